// "AI Preference Suite": the host's preferences, values kept under a
// section (prefix) and a key (suffix). A null or empty section is the
// host's own section: keys without a section ("Guide/Color/red") live there.
// Each value has one kind; a read finds only a value of its own kind.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/hostapi/sptypes.h"

#define kAIPreferenceSuite "AI Preference Suite"

// A stored value of another kind is under the key.
constexpr ASErr kAIPreferenceKindError = kvFourCC("PKnd");
// A block read whose buffer is smaller than the stored block.
constexpr ASErr kAIPreferenceSizeError = kvFourCC("PSiz");

// An integer point, as palettes store their places (v down, h across).
struct AIPoint {
    int32_t h;
    int32_t v;
};

struct AIPreferenceSuite {
    // Every Get leaves its output as it is when nothing is stored under the
    // key (and answers 0), so that the caller's default stands.
    ASErr (*GetIntegerPreference)(const char* prefix, const char* suffix, int32_t* value);
    ASErr (*PutIntegerPreference)(const char* prefix, const char* suffix, int32_t value);
    ASErr (*GetBooleanPreference)(const char* prefix, const char* suffix, ASBoolean* value);
    ASErr (*PutBooleanPreference)(const char* prefix, const char* suffix, ASBoolean value);
    ASErr (*GetRealPreference)(const char* prefix, const char* suffix, double* value);
    ASErr (*PutRealPreference)(const char* prefix, const char* suffix, double value);
    // The text into `value` (size bytes, always terminated, cut at a
    // character boundary when it does not fit).
    ASErr (*GetStringPreference)(const char* prefix, const char* suffix, char* value, size_t size);
    ASErr (*PutStringPreference)(const char* prefix, const char* suffix, const char* value);
    ASErr (*GetPointPreference)(const char* prefix, const char* suffix, AIPoint* value);
    ASErr (*PutPointPreference)(const char* prefix, const char* suffix, const AIPoint* value);
    // A block of bytes: `size` holds the buffer's size on the way in and the
    // stored block's size on the way out; a buffer too small gets nothing
    // and kAIPreferenceSizeError.
    ASErr (*GetBlockPreference)(const char* prefix, const char* suffix, void* block, size_t* size);
    ASErr (*PutBlockPreference)(const char* prefix, const char* suffix, const void* block, size_t size);
};
