// "AI Art Style Suite": the style an art is drawn with, and the art that
// shows an art's style.
#pragma once

#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

#define kAIArtStyleSuite "AI Art Style Suite"

// A style of a document, shared by all its art that looks alike; valid
// while the document is open.
typedef struct AIArtStyleRec* AIArtStyleHandle;

struct AIArtStyleSuite {
    // The styled art of `art` (null when its style adds nothing to draw).
    ASErr (*GetStyledArt)(AIArtHandle art, AIArtHandle* styled);
    // The art's style (null when it has none).
    ASErr (*GetArtStyle)(AIArtHandle art, AIArtStyleHandle* style);
};
