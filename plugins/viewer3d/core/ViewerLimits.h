// Sizes the viewer's parts share.
#pragma once

#include <stddef.h>

// Placed paths are read into and copied through buffers of this size.
constexpr size_t kQX3DPathSize = 1024;
