// "SP Blocks Suite": named blocks of host memory. A plug-in that exports a
// suite keeps its function table in one, so that the table outlives any
// object of the plug-in that made it.
#pragma once

#include <stddef.h>

#include "platform/hostapi/sptypes.h"

#define kSPBlocksSuite "SP Blocks Suite"

struct SPBlocksSuite {
    // A new zero-filled block of `size` bytes; `debugName` is kept with it.
    ASErr (*AllocateBlock)(size_t size, const char* debugName, void** block);
    ASErr (*FreeBlock)(void* block);
};
