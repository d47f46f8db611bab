// "AI Art Style Parser Suite": reads an art style into its parts. A parser
// is a host object made and disposed of by the caller; parsing a style
// fills it, and the getters answer for the style parsed last.
#pragma once

#include "platform/hostapi/aiartstyle.h"
#include "platform/hostapi/aipathstyle.h"
#include "platform/hostapi/sptypes.h"

#define kAIArtStyleParserSuite "AI Art Style Parser Suite"

typedef struct AIStyleParserRec* AIStyleParser;

struct AIArtStyleParserSuite {
    ASErr (*NewParser)(AIStyleParser* parser);
    ASErr (*DisposeParser)(AIStyleParser parser);
    ASErr (*ParseStyle)(AIStyleParser parser, AIArtStyleHandle style);
    // Whether the parsed style strokes its art, and the stroke's colour
    // (left as it was when not stroked).
    ASErr (*GetStroke)(AIStyleParser parser, ASBoolean* stroked, AIColor* color);
};
