// The box toolkit's extensions of the fold interface: walking a
// FoldSession's design for saving it with the box writer, walking the
// element lists the fold engine leaves behind, reading and setting single
// folds through their hinge lines, the panel under a point, the fold list
// and settings for saving, and the gap parameters of the next foldCompute.
// Like the rest of the fold interface everything is seen mirrored in x:
// every point handed out has its x negated, every point handed in is
// negated back.
//
// Calling order: foldInit and foldOpen first; the walk of the design, the
// fold count variable, the code page and layer names need only the opened
// design; folds, panels and result lists need a successful foldCompute.
// An iteration is one of the foldStart calls followed by foldNextElement
// until it returns 0, with the getters in between. Main thread only.
#pragma once

#include <cstdint>

#include "designlib/fold/foldiface.h"
#include "designlib/toolkit/boxwrite.h"

// Codes of foldNextElement.
enum {
    FOLD_ELEMENT_NONE = 0,  // none left, or a kind the walk does not hand out
    FOLD_ELEMENT_LAYER_START = 1,
    FOLD_ELEMENT_LAYER_END = 2,
    FOLD_ELEMENT_GROUP_START = 3,
    FOLD_ELEMENT_GROUP_END = 4,
    FOLD_ELEMENT_LINE = 7,  // line or arc
    FOLD_ELEMENT_BEZIER = 8,
    FOLD_ELEMENT_TEXT = 9
};

#define FOLD_SETTINGS_COUNT 21

// ---- Iterations --------------------------------------------------------------

// The design's elements for saving: layers (top-level groups), nested groups
// of classes 950 to 1000 (others are left out, their elements kept), lines,
// Beziers (arcs as Beziers) and texts, mirrored unless the design's "SIDE"
// is negative. Returns the number of entries; 0 without a design.
int foldStartElements(FoldSession *s);
// Result list 1, 2 or 3 of foldCompute (list 1's arcs as Beziers), or for
// any other number the engine's crease-gap markers; the list leaves its slot.
int foldStartResultList(FoldSession *s, int list);
// The engine's line list (leaving the engine), Beziers as arcs and lines.
int foldStartEngineList(FoldSession *s);
// Panel n's outline, mirrored and reversed; 0 for no such panel.
int foldStartPanelOutline(FoldSession *s, int n);
// Drops the current element, makes the next current and returns its code.
int foldNextElement(FoldSession *s);

// Getters of the current element (0 or empty for another kind or none).
int16_t foldElementLineType(FoldSession *s);
int16_t foldElementLayerClass(FoldSession *s);
float foldElementPointage(FoldSession *s);
// The layer's name: the design's "O<n>N$" for a group named "O<n>", else
// empty. Cut to size - 1 bytes.
void foldElementLayerName(FoldSession *s, char *text, int size);
int foldGetLine(FoldSession *s, Segment *seg);
// Order key, line type, pointage, auxiliary field, then P0..P3.
int foldGetBezier(FoldSession *s, float *words);
// The text (cut to size - 1 bytes), its anchor, size (height / 0.254) and
// angle. Returns the text's whole length, so a caller can tell a cut.
int foldGetText(FoldSession *s, char *text, int size, Point2 *anchor, float *textSize, float *angle);

// ---- Folds, panels, settings ---------------------------------------------------

int foldFoldCount(FoldSession *s);
// Fold n (1-based, n below 1 the first); null past the count or without a
// structure.
FoldLine *foldGetFold(FoldSession *s, int n);
int foldGetFoldLine(FoldSession *s, int n, FoldLineInfo *info);
// The last fold whose hinge has the info's start and end (x negated back),
// in either order, within 0.005; null when none.
FoldLine *foldFindFoldByLine(FoldSession *s, const FoldLineInfo *info);
int foldGetFoldLineEnds(FoldSession *s, const FoldLineInfo *info, int placed, float *start, float *end);
int foldGetAngleOfLine(FoldSession *s, const FoldLineInfo *info, float *degrees);
int foldSetAngleOfLine(FoldSession *s, FoldLineInfo *info, float degrees);
// 1-based panel containing the point (mirrored view); 0 when none, on a
// boundary, or without a structure.
int foldPanelAtPoint(FoldSession *s, float x, float y);
// For saving: the numbers of the folds leaving the base panel that are not
// open, separated by blanks (cut after the last number that fits size - 1
// bytes), the 21 settings with the fold design's crease-extension and
// gap-closing distances, and the fold count. Without a structure or fold
// design: 0, an empty list, the session's settings.
int foldGetFoldSettings(FoldSession *s, char *list, int size, float *settings);
int foldHasFoldCount(FoldSession *s);
int foldCodePage(FoldSession *s);
void foldSetGapParameters(FoldSession *s, int mode, float closeGaps, float largestGap, float extendCreases);
void foldMirrorTransform(AffineXform *xform);
