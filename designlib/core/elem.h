// The element store: DesignElement, the one record for every drawing element
// of a design (lines, arcs, groups, texts, arrows, dimensions, guides,
// rectangles, Bezier curves), and the per-kind free lists from which all of
// them are made. Every other module creates, copies and frees elements only
// through these functions.
//
// Records are sized for their kind: never copy a DesignElement by value or
// read another kind's payload; use elemCopy.
#pragma once

#include <cstddef>
#include <cstdint>

#include "designlib/core/geom.h"

enum {
    ELEM_GROUP_END = 0,
    ELEM_LINE = 1,   // line or arc
    ELEM_GROUP = 2,  // group begin (a layer)
    ELEM_TEXT = 3,
    ELEM_ARROW = 4,
    ELEM_DIM_LINEAR = 5,
    ELEM_DIM_ANGULAR = 6,
    ELEM_DIM_RADIUS = 7,
    ELEM_DIM_DIAMETER = 8,
    ELEM_GUIDE = 9,
    ELEM_RECT = 10,
    ELEM_BEZIER = 11,
    ELEM_KIND_COUNT = 12
};

// Pen weight 255 stands for a weight of 1.5.
#define ELEM_PEN_WEIGHT_1_5 255
// The flag byte value the curve tools put on an arc they made straight.
#define ELEM_FLAG_STRAIGHTENED 251

// Kind 1. The first three fields are laid out as in ElemBezier.
struct ElemLine {
    int16_t penWeight;
    uint8_t auxType;
    uint8_t flags;
    Segment seg;
    // Running number of a crease piece, given by the structure layer step
    // and read (and cleared) by the per-piece build to find the crease's
    // name. Full width because the flag byte wraps at 256 pieces, and
    // perforated creases reach that. In memory only: no file holds it.
    int32_t creaseNumber;
};

struct ElemGroupAttr {
    int16_t code;  // attribute code; size scales with the design when code % 10 > 0
    float size;
};

#define ELEM_GROUP_NAME_LEN 10
#define ELEM_INSTANCE_NAME_MAX 255

// Kind 2. The header's line-type field holds the layer type.
struct ElemGroup {
    BBox box;
    char name[ELEM_GROUP_NAME_LEN];  // blank-padded, not terminated
    uint8_t instance;                // 1 when the group places another design
    union {
        ElemGroupAttr attr;                         // ordinary group
        char fileName[ELEM_INSTANCE_NAME_MAX + 1];  // instance, NUL-terminated
    };
    AffineXform placement;  // meaningful for instances
};

// The frame shared by texts and dimension texts.
struct TextFrame {
    float height;
    float angle;    // radians
    uint32_t word;  // left unchanged by transforms
    Point2 pos;
    float width;        // measured width (scales with the design)
    float blockHeight;  // height of the whole block (scales with the design)
};

// Kind 3. The element owns text (heap, NUL-terminated, may be null).
struct ElemText {
    int16_t just;  // 0..8: row x 3 + column of the anchor
    TextFrame frame;
    float spacing;  // character-spacing factor
    float widthFactor;
    int32_t charCount;
    char *text;
};

// Kind 4.
struct ElemArrow {
    Point2 a;          // tail
    Point2 b;          // tip
    float headLength;  // scales with the design
    float size2;       // scales with the design
    float sweep;       // of the arc the arrow sits on; 0 on a straight shaft
    int16_t style;
};

// Longest user text a dimension keeps; writers cut longer texts.
#define ELEM_DIM_USER_TEXT_MAX 134

// Kinds 5 to 8 share this layout (and one free list).
struct ElemDim {
    float value;
    int16_t primaryFormat;
    int16_t secondaryFormat;
    int16_t unitsMode;
    int16_t placementMode;
    int16_t rounding;
    int16_t markStyle;
    TextFrame frame;
    int32_t dimKind;  // the element kind repeated
    Point2 p1, p2, p3, p4;
    float l1, l2;  // signed lengths; scale with the design
    float l3;      // scaled only when positive
    int16_t arrowStyle;
    int16_t textSizeCode;
    int16_t userTextLen;
    char userText[ELEM_DIM_USER_TEXT_MAX + 1];  // userTextLen characters, "{V}" is the value
};

// Kind 9: an infinite line (type 0) or a full circle (1 counter-clockwise,
// 2 clockwise).
struct ElemGuide {
    int16_t type;
    Point2 point;   // point of the line, or the circle's centre
    Point2 vector;  // unit direction, or radius vector to a point of the circle
};

// Kind 10.
struct ElemRect {
    Point2 centre;
    Point2 dir;  // unit direction of the width
    float height;
    float width;
};

// Kind 11. The first three fields are laid out as in ElemLine.
struct ElemBezier {
    int16_t penWeight;
    uint8_t auxType;
    uint8_t flags;
    Point2 p[4];  // runs from p[0] to p[3]
};

struct DesignElement {
    DesignElement *next;
    int32_t kind;
    int16_t orderKey;
    int16_t lineType;  // layer type in a group begin; 0 untyped
    union {
        ElemLine line;
        ElemGroup group;
        ElemText text;
        ElemArrow arrow;
        ElemDim dim;
        ElemGuide guide;
        ElemRect rect;
        ElemBezier bezier;
    };
};

// Size of the record of a kind (header and payload); 0 for an invalid kind.
size_t elemRecordSize(int kind);

// A record of the kind in *slot, from its free list or the heap, all fields
// zero (a text's string null) apart from kind. The kind must be 0..11.
void elemNew(DesignElement **slot, int kind);
// Returns the element to its free list (a text's string freed) and clears
// the slot. A null slot or element does nothing.
void elemFree(DesignElement **slot);
void elemFreeList(DesignElement **head);
DesignElement *elemCopy(const DesignElement *element);
DesignElement *elemCopyList(const DesignElement *head);

void elemAppend(DesignElement **head, DesignElement *element);
void elemPush(DesignElement **head, DesignElement *element);
void elemAppendTail(DesignElement *element, DesignElement **head, DesignElement **tail);
void elemConcat(DesignElement *list, DesignElement **head);
void elemUnlink(DesignElement *element, DesignElement **head);
void elemDelete(DesignElement **head, DesignElement **element);
void elemFreeFirst(DesignElement **head);
void elemFreeLast(DesignElement **head);
DesignElement *elemLast(DesignElement *head, DesignElement **out);

void elemStart(const DesignElement *element, Point2 *p);
void elemEnd(const DesignElement *element, Point2 *p);
void chainEnds(const DesignElement *head, Point2 *start, Point2 *end);
void elemReverseSeg(DesignElement *element);
void elemSegUpdate(DesignElement *element);

void elemSetStyle(DesignElement *head, int16_t penWeight, int16_t lineType);
void elemDropUntyped(bool alsoPenless, DesignElement **head);
DesignElement *elemNewGroup(void);

void elemReleasePools(void);
// Number of records waiting on the free list of the kind (a diagnostic).
int elemPoolCount(int kind);
