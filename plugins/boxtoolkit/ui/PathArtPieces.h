// Path pieces of host path art: the forms of the path geometry that read a
// path through the host's art and path suites, and the write-back of edited
// anchors. Everything else of the geometry works on the anchors these read.
#pragma once

#include "platform/hostapi/handles.h"
#include "plugins/boxtoolkit/geometry/TrimExtend.h"

// The anchors and closing of path art; false for missing art, art that is
// not a path, or a host error while reading.
bool ReadAnchorPath(AIArtHandle art, AnchorPath* out);
// Replaces the path's anchors with `path`'s (inserting or deleting at the
// end as the count changes); true when the last host call succeeded.
bool WriteAnchorPath(AIArtHandle art, const AnchorPath& path);

// See the anchor forms in geometry/TrimExtend.h and geometry/PathPieces.h.
bool EndTangentPiece(AIArtHandle art, bool atStart, PathPiece* out);
bool PathToPieces(AIArtHandle art, PieceList& list);
int ClassifyPointOnPath(BezPoint point, AIArtHandle art);
