// Outline flattening: arcs and Bezier curves replaced by straight pieces so
// that a panel's outline is a polygon for triangulation and its inside
// elements are plain lines. Used by the per-piece build and panel cleaning.
#pragma once

#include "designlib/core/elem.h"

// Above this many elements a flattening is redone coarser.
#define FLATTEN_ELEMENT_CAP 800

// A flattened copy of list: every arc (positive radius) and Bezier becomes n
// straight pieces ending at the curve points for parameters i / n, keeping
// the element's line type, pen weight and aux type; other elements are
// copied. mode < 0 and mode 0 take n from the arc's radius and sweep (fine
// and coarse), mode > 0 is a chord tolerance. list is not changed.
DesignElement *elemFlatten(float mode, const DesignElement *list);
// elemFlatten, redone with tolerances 0.3 and then 0.8 while the copy has
// more than FLATTEN_ELEMENT_CAP elements (the last is kept whatever its size).
DesignElement *elemFlattenCapped(float mode, const DesignElement *list);
// The number of pieces elemFlatten makes of one element (1 for a line).
int elemFlattenCount(float mode, const DesignElement *element);
