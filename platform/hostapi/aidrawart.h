// "AI Draw Art Suite": the host draws art into a drawing port (a dialog
// manager drawer's, for instance one on an image) as it draws it in the
// document window, through the record below. Each host generation has a
// record of its own, its version equal to the suite version the host
// serves: 1009 (host 15), 1008 (host 14) and 1007 (host 13); a record
// whose version is not the suite's is refused, since the layouts differ.
#pragma once

#include <stdint.h>

#include "platform/hostapi/aigeometry.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/messages.h"
#include "platform/hostapi/sptypes.h"

#define kAIDrawArtSuite "AI Draw Art Suite"
constexpr int16_t kAIDrawArtVersion15 = 1009;
constexpr int16_t kAIDrawArtVersion14 = 1008;
constexpr int16_t kAIDrawArtVersion13 = 1007;

// Record flags: draw the art as the document's preview shows it.
constexpr int32_t kAIDrawArtPreviewMask = 0x1;
// Output types: a drawing port (the only one the host serves here).
constexpr int16_t kAIDrawArtPortOutput = 2;
// Begin options: the pass draws over what the port already holds.
constexpr uint32_t kAIDrawArtOverPortOption = 0x1000000;

// Where the art goes: the port and the rectangle of it drawn into (port
// pixels, y down); nothing is drawn outside the rectangle.
struct AIDrawArtOutputPort {
    void* port;
    AIRect rect;
};

// An RGB colour, each component 0 to 65535.
struct AIDrawArtRGB {
    uint16_t red, green, blue;
};

// Host 13's record (version 1007). Artwork point (x, y) lands on port pixel
// ((x - origin.h) · matrix.a, (origin.v - y) · matrix.d).
struct AIDrawArtData1007 {
    int16_t version;
    int32_t flags;
    int16_t type;
    AIRealPoint origin;
    AIRealMatrix matrix;
    AIArtHandle art;
    float greekThreshold;  // text smaller than this many pixels is greeked
    AIDrawArtOutputPort output;
};

// Host 14's record (version 1008): the colour the selection marks are drawn
// in comes before the output.
struct AIDrawArtData1008 {
    int16_t version;
    int32_t flags;
    int16_t type;
    AIRealPoint origin;
    AIRealMatrix matrix;
    AIArtHandle art;
    float greekThreshold;
    AIDrawArtRGB selectionColor;
    AIDrawArtOutputPort output;
};

// Host 15's record (version 1009): a clip rectangle in port pixels (all
// zero: none) follows the selection colour.
struct AIDrawArtData {
    int16_t version;
    int32_t flags;
    int16_t type;
    AIRealPoint origin;
    AIRealMatrix matrix;
    AIArtHandle art;
    float greekThreshold;
    AIDrawArtRGB selectionColor;
    AIRect destClipRect;
    AIDrawArtOutputPort output;
};

// Every version serves these calls, each taking its own version's record.
// A pass holds one port: the art drawn between its begin and its end
// reaches the port by the end.
struct AIDrawArtSuite {
    ASErr (*BeginDrawArt)(void* data, int32_t flags, uint32_t options);
    ASErr (*DrawArt)(void* data, int32_t flags);
    ASErr (*EndDrawArt)(void* data, int32_t flags);
};
