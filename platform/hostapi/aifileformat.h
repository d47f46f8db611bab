// "AI File Format Suite": a plug-in adds the file formats it reads, and the
// host then offers them in its Open and Place commands, sending "AI Check",
// "AI Get Parameters" and "AI Go" (caller "AI File Format") to the plug-in
// that added the format.
#pragma once

#include <stdint.h>

#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

#define kAIFileFormatSuite "AI File Format Suite"

// How the host reads the file in "AI Go": as a new document (File > Open)
// or into the current one (File > Place).
enum : int32_t {
    kAIFileFormatOpenOption = 1,
    kAIFileFormatPlaceOption = 4,
};

// What the host shows of a format: the Mac file type, the title in its
// menus (a length byte, then the characters), where the title sorts among
// the others, and the file name extension without its dot.
struct AIFileFormatData {
    uint32_t macFileType;
    const unsigned char* title;
    int32_t titleOrder;
    const char* extension;
};

struct AIFileFormatSuite {
    // Adds the format under `name` for the plug-in; the handle is null when
    // the host refuses it.
    ASErr (*AddFileFormat)(SPPluginRef plugin, const char* name, const AIFileFormatData* data,
                           int32_t options, AIFileFormatHandle* fileFormat, int32_t extendedOptions);
};
