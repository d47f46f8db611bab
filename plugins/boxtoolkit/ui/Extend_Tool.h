// The trim and extend tool ("extend line"): a press on an end of an open
// path takes it as the target; a drag shows what a release would do through
// the highlighter; the release trims the path back to a point on it or
// extends it beyond its end, to a crossing with the path under the cursor
// (the boundary, prolonged at both ends) or, over empty space, along the end
// tangent to the cursor or back to the point of the path nearest to it.
#pragma once

#include "framework/plugin/QXW_AITool.h"
#include "plugins/boxtoolkit/geometry/TrimExtend.h"

class SegmentHiglighter;

class Extend_Tool : public QXW_AITool {
public:
    Extend_Tool(QXW_AIPlugin* plugin, const char* name, const AIAddToolData* data, int32_t options);

    ASErr EditOptions(AIToolMessage* message) override;
    ASErr TrackCursor(AIToolMessage* message) override;
    ASErr MouseDown(AIToolMessage* message) override;
    ASErr MouseDrag(AIToolMessage* message) override;
    ASErr MouseUp(AIToolMessage* message) override;
    ASErr Deselect(AIToolMessage* message) override;

    // Not owned; the plug-in object deletes it before the tool.
    void SetHighlighter(SegmentHiglighter* h) { highlighter = h; }

private:
    // The boundary under the cursor (null when none counts); a host error.
    ASErr BoundaryUnder(BezPoint cursor, AIArtHandle* boundary);
    // The pieces of the boundary, built again only when the art changes.
    const PieceList* BoundaryPieces(AIArtHandle boundary);
    void ForgetTarget();

    AIArtHandle targetPath;
    bool atStart;
    AIArtHandle boundaryPath;
    SegmentHiglighter* highlighter;

    // What a drag reads: the target's anchors as the press found them, and
    // the pieces of the last boundary under the cursor.
    AnchorPath targetAnchors;
    PieceList targetPieces;
    AIArtHandle piecesOf;
    bool piecesBuilt;
    PieceList boundaryPieces;
};

// Path-art forms of the tool's geometry (the anchor forms are in
// geometry/TrimExtend.h). Null art makes each of them answer false.
bool CursorBeyondEnd(AIArtHandle path, bool atStart, BezPoint cursor);
bool ExtendPointTowardCursor(AIArtHandle path, bool atStart, BezPoint cursor, BezPoint* out);
bool FindExtendTarget(AIArtHandle path, bool atStart, AIArtHandle boundary, BezPoint cursor, BezPoint* out);
bool FindTrimTarget(AIArtHandle path, bool atStart, AIArtHandle boundary, BezPoint cursor, BezPoint* out);
bool FindTrimPointNearCursor(AIArtHandle path, bool atStart, BezPoint cursor, BezPoint* out);
// The edits; true when the last host call succeeded, false when nothing
// changed.
bool ExtendPath(AIArtHandle path, bool atStart, AIArtHandle boundary, BezPoint cursor);
bool TrimPathToTarget(AIArtHandle path, bool atStart, AIArtHandle boundary, BezPoint cursor);
bool TrimPathAt(AIArtHandle path, BezPoint point, bool atStart);
// Every selected art and everything inside it deselected.
void DeselectAll();
// The annotations over the whole of document view 0 drawn again; stops
// quietly at the first host error.
void InvalidateDocumentView();
