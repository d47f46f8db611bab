// The highlight of the trim and extend tool in the document window: the
// hover mark on a path end under the cursor and, while a press is under
// way, the path as it will remain, the prolongation to an extension target,
// the target mark and the dashed prolongation of a boundary the target lies
// on. The tool sets the fields; the host's "AI Draw" paints them.
#pragma once

#include "designlib/core/geom.h"
#include "framework/plugin/QXW_AIAnnotation.h"
#include "platform/hostapi/admtypes.h"

class SegmentHiglighter : public QXW_AIAnnotation {
public:
    SegmentHiglighter(QXW_AIPlugin* plugin, const char* name);

    ASErr Draw(AIAnnotatorMessage* message) override;

    AIArtHandle path;
    Point2 target;  // artwork coordinates
    bool boundaryRecorded;
    AIArtHandle boundaryPath;
    bool extendMode;
    bool trimMode;
    bool onBoundary;
    bool atStart;
    bool active;
    Point2 hoverAnchor;
    AIArtHandle hoverPath;
    bool hover;
};

// The hover mark around the view point of the highlighter's hover anchor;
// `origin` is the drawer's top left corner in view coordinates.
void DrawHoverMarker(SegmentHiglighter* highlighter, AIAnnotatorMessage* message, ADMDrawerRef drawer,
                     ADMPoint origin);
// Dashes of about 8 pixels between two points of the drawer; nothing
// between equal points.
void DrawDashedLine(ADMDrawerRef drawer, ADMPoint from, ADMPoint to);
// The whole highlight; the host's last error, 1 when the highlighted path
// is missing or unusable.
ASErr DrawHighlight(SegmentHiglighter* highlighter, AIAnnotatorMessage* message);
