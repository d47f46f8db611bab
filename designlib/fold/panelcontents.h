// Panel contents: once the panels of a piece are found, every other element
// of the piece is given to the panel it lies on. Cut and crease lines inside
// a panel become its inside elements (windows become holes in its outline),
// and the print layers are clipped to the panels and filed as numbered print
// groups in each panel's "PRINT" or "BACKPRINT" layer. A print layer of the
// board-colour kind ("JQ", attribute code 10) is not distributed; its class
// is reported instead.
//
// The walk reads the piece layer in marker mode, so each layer's contents
// come framed by a group begin (class = layer type, name, attribute code)
// and a group end.
#pragma once

#include <cstdint>

#include "designlib/core/elem.h"
#include "designlib/doc/layer.h"
#include "designlib/fold/foldrec.h"

enum {
    PRINT_WALK_OUTSIDE = 0,         // inside elements (per-piece build)
    PRINT_WALK_PRINT = 1,           // print groups (per-piece build)
    PRINT_WALK_PIECES_OUTSIDE = 2,  // the same two passes over the pieces of a design
    PRINT_WALK_PIECES_PRINT = 3
};

// Layer classes the walk treats specially.
#define PRINT_CLASS_INSIDE_SECTION 17
#define PRINT_CLASS_SKIPPED 992
#define PRINT_CLASS_FIRST 1000
#define PRINT_CLASS_LAST 1999

struct PrintWalk {
    Design *document;
    int mode;
    int section;           // 0 outside pass; 1 outside, 2 inside in the print passes
    uint8_t cutLinesOnly;  // clip regions from the outline's cut lines only
    FoldPanel *panels;
    int groupDepth;  // level of the current print group, 0 none
    int insideDepth;
    int firstPrintDepth;
    int16_t currentClass;
    int16_t groupAttrCode;  // remembered for the current group, 0 none
    int16_t groupClass;
    float groupAttrSize;
    DesignElement *collected;
    DesignElement *collectedTail;
};

// Walks the piece layer's own elements: modes 0 and 2 fill the panels'
// inside lists, modes 1 and 3 their print layers. *outsideClass and
// *insideClass start at 0 and receive the classes of board-colour print
// layers met (of the outside, or within a class-17 section).
void piecePrintWalk(Design *document, LayerNode *pieceLayer, FoldPanel *panels, int mode,
                    int16_t *outsideClass, int16_t *insideClass);
// Hands the collection to panelTakeGroup (with the print group's class
// when one is remembered in a print pass) and empties it.
void panelFlushGroup(PrintWalk *walk);
// Distributes one collection onto the panels whose outline box overlaps
// it; consumes the collection.
void panelTakeGroup(PrintWalk *walk, DesignElement *collection, int16_t layerClass);

// The first panel without the fallback flag whose outline holds the point
// (inside, not on its boundary); null when none.
FoldPanel *panelAtPoint(FoldPanel *first, const Point2 *point);
// *element becomes the list's element with the same start and end points,
// in either direction; null when there is none.
void elemFindSameEnds(DesignElement **element, DesignElement *list);

// Replaces the panel's outline (and outline layer, freed with its elements)
// by outline; fold edges on the panel move to the new elements with the
// same ends.
void panelReplaceOutline(FoldStructure *structure, FoldPanel *panel, DesignElement *outline);

// Cleans the inside elements and outline of a panel that has inside
// elements or an outline of kind 2: inside parts lying on the outline are
// removed, closed cut loops become holes of the outline, short open runs
// are dropped, and the rest (flattened, mode -1 for a piece without
// creases, else 0) forms the inside layer. Fold edges on the panel follow
// the outline's new elements.
void panelClean(FoldStructure *structure, FoldPanel *panel);
