// Element tools of the curve tools and chains: element lists by line type,
// reversing, lengths and tiny pieces, nearest points, trimming, offsetting,
// new line and circle elements, and clipping to a box. Above the curve
// tools (curve.h), below the chains (chain.h) and the rule expansion.
#pragma once

#include <cstdint>

#include "designlib/core/elem.h"
#include "designlib/core/geom.h"

int elemCount(const DesignElement *head);
// Frees every line or arc of that line type.
void elemDeleteType(int16_t lineType, DesignElement **slot);
// Unlinks and frees every element for which drop(element, context) is true;
// the others keep their order.
void elemDeleteIf(DesignElement **slot, bool (*drop)(const DesignElement *element, const void *context),
                  const void *context);
void elemSetLineType(DesignElement *head, int16_t lineType);
// Unlinks the lines, arcs and Beziers of that line type and returns them in
// their former order; other kinds stay in the list.
DesignElement *elemTakeType(int16_t lineType, DesignElement **slot);
// Copies of the elements of any kind with that line type, in order.
DesignElement *elemCopyType(int16_t lineType, const DesignElement *head);
// Reverses a line, arc or Bezier in place; other kinds stay.
void elemReverse(DesignElement *element);
// Reverses the order of the list and every line, arc and Bezier in it.
void elemReverseList(DesignElement **slot);
// Nearest point of one curve element, clamped to its ends: the foot, how far
// along the element it lies and its distance. Kinds other than lines, arcs
// and Beziers give distance 1e10.
void elemNearest(const Point2 *p, const DesignElement *element, Point2 *foot, float *along, float *distance);

// A line or arc's stored length; a Bezier's length by chords with a curvature
// correction (within about 3 % of the true length); 0 for other kinds.
float elemLength(const DesignElement *element);
float elemListLength(const DesignElement *head);
// Removes and frees every line, arc and Bezier shorter than minimum, counting
// them in *count (which may be null); other kinds stay.
void elemDropShorter(DesignElement **slot, int *count, float minimum);
void elemDropTiny(DesignElement **slot);
void elemDropTinyCount(DesignElement **slot, int *count);
// Trims a curve element at a point on it: mode 1 (or 3) keeps the part from
// the start to the point, mode 2 (or 4) the part from the point to the end.
// The kept end lands exactly on p; other modes and kinds change nothing.
void elemTrimAt(int mode, const Point2 *p, DesignElement *element);
// A copy of a line or arc moved sideways by distance (positive to the right
// of the direction of travel, so a counter-clockwise arc grows). An arc whose
// new length or radius falls below minimum becomes the straight line between
// its new ends (flag byte 251) and is dropped unless keep is set; a copy
// shorter than 0.005 is dropped. *copy receives the copy or null; the new
// ends are returned either way (either pointer may be null).
void elemOffset(const DesignElement *element, float distance, bool keep, float minimum, DesignElement **copy,
                Point2 *newStart, Point2 *newEnd);
// A straight line of line type 14, pen weight 0.
DesignElement *elemNewLine(const Point2 *start, const Point2 *end);
// A full counter-clockwise circle starting and ending at its lowest point.
DesignElement *elemNewCircle(const Point2 *centre, float diameter, int16_t lineType);

// Appends to out the parts of the element inside the box and consumes the
// element. Groups, arrows, dimensions, rectangles and group ends pass
// whole; texts and guides give nothing.
void elemClipToBox(DesignElement *element, const BBox *box, DesignElement **out);
