// "AI Tag Suite": named values kept on an art object.
#pragma once

#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

#define kAITagSuite "AI Tag Suite"

// The art has no tag of that name (or of that type).
constexpr ASErr kAIBadTagError = kvFourCC("TAG?");

struct AITagSuite {
    // Stores the tag. For the type "string" `value` is a NUL-terminated text.
    ASErr (*SetTag)(AIArtHandle art, const char* name, const char* type, const void* value);
    // For the type "string" `value` is a `const char**` that receives the
    // host's copy, valid until the tag or its art changes.
    ASErr (*GetTag)(AIArtHandle art, const char* name, const char* type, void* value);
    // Removes the tag; kAIBadTagError when the art has none of that name.
    ASErr (*RemoveTag)(AIArtHandle art, const char* name);
};
