// Interior point of a region: a point inside a face for classifying the
// face against other regions, where the centre of an L- or ring-shaped
// face's box would lie outside it.
#pragma once

#include "designlib/core/geom.h"
#include "designlib/doc/layer.h"

// Writes into *out a point inside the region held by tree (closed chains of
// lines, arcs and Beziers), found by a horizontal and a vertical probe line;
// the centre of the tree's box when the probes find no span (no elements),
// (0, 0) for a null tree. The tree is not changed. The result carries no
// meaning.
int loopInteriorPoint(LayerNode *tree, Point2 *out);
