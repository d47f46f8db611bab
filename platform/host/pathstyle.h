// The host's current path style: what the next path the user draws gets.
// Tests set it to see that a plug-in starts from it.
#pragma once

#include "platform/hostapi/aipathstyle.h"

namespace standin {

// Kept in Host::Extension: filled white, stroked black, width 1, solid.
struct CurrentPathStyle {
    CurrentPathStyle();
    AIPathStyle style{};
};

}  // namespace standin
