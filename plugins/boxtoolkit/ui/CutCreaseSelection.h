// The check-and-fold palette's operations on cut and crease paths of the
// current document: whether selected art is made only of cut and crease
// paths or only of one line type, selecting every cut and crease path, and
// splitting the selected paths at their corner anchors so that every
// straight side or smooth run of a hand-drawn outline becomes a path of its
// own. Line types are read from the paths' stroke colours
// (QX_CadDocumentToolkit::GetArtLineType): 1 cut, 2 crease.
#pragma once

#include <stdint.h>

#include "platform/hostapi/aipath.h"
#include "platform/hostapi/handles.h"

// True when the art is, or holds, anything other than a cut or crease path;
// an empty group or compound path holds nothing else.
bool HasNonCutCreaseArt(AIArtHandle art);
// True when every path in the art is of that line type; an empty group or
// compound path is.
bool IsAllOfLineType(AIArtHandle art, int32_t lineType);
// Sets or clears the selected attribute of every cut and crease path in the
// art; other art is left alone.
void SelectCutAndCreasePaths(AIArtHandle art, bool select);
// Makes the document's selection exactly its cut and crease paths, on every
// top-level layer.
void SelectAllCutsAndCreases();
// Replaces every selected path of two or more anchors by its pieces between
// corner anchors, each a new selected path with the path's style above it.
// A closed path is also split at its first anchor. Locked or hidden art,
// art on a locked or hidden layer and art of a placed design (tagged with
// its design art type) are left whole: their pieces could not be edited,
// or would lose the design's tags.
void SplitSelectedPaths();

// Whether the anchor's handles leave the path with a corner there: one
// handle on the point, handles not on one line through the point, or both
// pointing the same way (a cusp). The same for the anchor with its handles
// swapped, so that a path split the other way round comes apart alike.
bool IsCornerAnchor(const AIPathSegment& anchor);
