// The structure layer of a fold build: a copy of the design's drawing, seen
// through the build's view transform, reduced to the lines that matter for
// folding, with its creases named, numbered, joined, extended to the cut
// lines and split at their crossings so that every crease later separates
// exactly two panels. Also the engine's line list, the crease-gap markers
// and the marker circles the build shows problems with.
//
// The crease-gap markers and the line list are module statics of the fold
// engine: not re-entrant.
#pragma once

#include <vector>

#include "designlib/core/elem.h"
#include "designlib/core/geom.h"
#include "designlib/doc/filter.h"
#include "designlib/doc/layer.h"
#include "designlib/fold/folddoc.h"
#include "designlib/planar/leafindex.h"

// Builds the structure layer of the design's layer and returns its root
// (owned by the caller). Settings may be null: the gap display distance is
// then 5 and the extension and closing distances come from "FOLDA.EXTCR"
// and "FOLDA.FIXGAP" (1.5875 when missing or 0). With keepNames set, the
// fold state's crease-name list receives one text per crease piece in
// numbering order and its variables source becomes the design.
LayerNode *fstructCollectStructure(Design *design, LayerNode *layer, Design *document,
                                   const QueryFilter *filter, const GapSettings *settings,
                                   const AffineXform *view, int keepNames);

// Whether the last fstructCollectStructure stopped splitting its creases at
// the bound on splits (its crease layer is then incomplete, and the build
// cannot use it).
bool fstructCreaseSplitsSpent(void);

// Copies of every line/arc and Bezier below the layer whose layer type is in
// "0..2,19,100.." and line type in "1..6,8..9,15,206,223,224".
DesignElement *fstructCollectLines(Design *design, LayerNode *layer);

// 0.014 times the larger side of the layer's box (0 for a null layer).
float fstructMarkerRadius(const LayerNode *layer);
// Turns a line/arc element into a full counter-clockwise circle of the
// radius around its midpoint, starting and ending at its lowest point.
void elemMakeMarkerCircle(DesignElement *element, float radius);

// The shared identity; never mirrors (returns false).
bool fstructIdentityTransform(Design *design, AffineXform *xform);
// The identity, mirrored in x (a = -1) when the design's "SIDE" is
// negative; returns whether it mirrored. A null design gives the identity.
bool fstructViewTransform(Design *design, AffineXform *xform);

// The crease-gap markers of the last structure layer built (owned by the
// module, replaced by every call of fstructCollectStructure).
DesignElement *fstructCreaseGapMarkers(void);
// The same list by reference, for callers that delete markers from it.
DesignElement **fstructCreaseGapMarkerList(void);
// The engine's line list (owned by the module).
DesignElement *fstructLineList(void);
// Replaces the engine's line list (the module takes the list).
void fstructSetLineList(DesignElement *list);
// Frees both module lists.
void fstructReleaseModuleLists(void);

// The line/arc leaves of a structure tree by their boxes, for the crease
// passes' searches around a crease: answers exactly as a region query over
// the tree does (the line/arc leaves whose own box and every ancestor's box
// meet the segment's box grown by the margin, in the tree's order), without
// walking a tree whose keys do not follow the drawing. The tree's shape
// must not change while the index is in use; an element moved in place is
// filed again by refresh.
class TreeLineIndex {
public:
    explicit TreeLineIndex(LayerNode *root) : leaves_(root) {}
    std::vector<DesignElement *> linesNear(const Segment *seg, float margin) const;
    // The leaf holding the element as a search down the tree by the box
    // finds it (every ancestor's box, grown by 0.01, meeting it), or null.
    LayerNode *leafOf(const DesignElement *element, const BBox *box);
    void refresh(LayerNode *leaf) { leaves_.refresh(leaf); }

private:
    TreeLeafIndex leaves_;
};
