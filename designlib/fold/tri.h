// Panel outline and triangulation: the fold interface hands out every panel
// as triangles of its flat outline. A panel's windows are joined into its
// outline chain by pairs of line-type-99 bridge lines, so the polygon made of
// the outline's start points touches itself: each bridge runs there and
// back, and its two ends come twice.
//
// The triangulation is a plane sweep: it cuts the polygon into pieces
// monotone in y and triangulates each piece along its two chains, so it
// takes O(n log n) for any outline, however thin or serrated. The same
// triangles serve the folded and the flat geometry of the panel.
#pragma once

#include <cstdint>

#include "designlib/core/elem.h"
#include "designlib/core/geom.h"

// Gives every window joined into the outline list by a bridge pair (a
// line-type-99 element P and the first later one whose end is P's start) a
// vertex on the outer boundary level with the window's leftmost end point,
// splitting the outer element crossed nearest to its left (only elements
// running downwards across that level, lines and arcs). The list is changed
// in place; an outline without bridge pairs stays as it is.
void fstructPanelOutline(DesignElement *list);

// Triangles of the polygon of n points (outline order), as a malloc'd
// array of *count index triples that belongs to the caller. For n >= 3
// there are n - 2 triangles, every position is a corner of one, and the
// triangles wind as the outline does (counter-clockwise for a
// counter-clockwise outline). Points on a straight run of the outline (the
// hinge points a neighbour panel shares) are fanned from a vertex off their
// line, so no triangle has zero area unless the outline itself folds onto a
// line there, or touches itself at a point other than along a bridge
// (windows meeting at a corner, a window meeting the outline), or repeats
// a point at once: there the triangles still tile the region, and the
// count is made up by triangles without area, each with two corners at
// that point. The result depends on the points alone. Fewer than three
// points give *count 0 and null, no point being read. mode must be 0.
// An outline that crosses itself gets its n - 2 triangles all the same, cut
// off corner by corner.
int32_t *fstructTriangulate(const Point2 *points, int n, int mode, int *count);
