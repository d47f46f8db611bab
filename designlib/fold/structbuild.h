// The fold structure build: reads the board, builds the structure layer,
// finds the outline of the design in its cut lines (closing small gaps,
// marking the others, separating pieces) and hands the single piece to the
// per-piece build. Every check of the outline is a result code; the places
// of the problems come back as three lists of marker elements.
#pragma once

#include <cstdint>

#include "designlib/core/elem.h"
#include "designlib/doc/contour.h"
#include "designlib/doc/layer.h"
#include "designlib/fold/folddoc.h"
#include "designlib/fold/foldrec.h"

enum {
    FSTRUCT_OK = 0,
    FSTRUCT_NO_PIECE = 6,
    FSTRUCT_OUTLINE_GAPS = 10,
    FSTRUCT_LOOSE_CUTS = 11,
    FSTRUCT_SEVERAL_PIECES = 12,
    // The build reached one of its work bounds (designlib/planar/workbound.h)
    // and gave up: the drawing is no design the engine can fold.
    FSTRUCT_WORK_BOUND = 13
};

struct FstructBuildRequest {
    Design *document = nullptr;  // the fold document: receives layers, crease names, structures
    Design *design = nullptr;    // the opened design
    bool allItems = false;       // false: the current item's layer filter applies too
    bool keepNames = true;       // crease pieces named, their names kept in the fold state
    int32_t strict = 0;          // foldStrictChecks: 0 forgives loose cuts (code 11)
    const GapSettings *gaps = nullptr;  // may be null
};

// The marker lists are the caller's, in the design's own coordinates.
struct FstructBuildResult {
    FoldStructure *first = nullptr;  // null with a code
    int32_t code = FSTRUCT_OK;
    DesignElement *rest = nullptr;        // dangling cut lines and crease copies
    DesignElement *closedGaps = nullptr;  // type-2 circles
    DesignElement *openGaps = nullptr;    // type-3 circles: gaps too wide to close
    bool hasCreases = false;              // the structure layer holds a line other than a cut
};

// Builds the fold structures of the design into the fold document, the
// outline always analysed. After a code nothing built is kept but the
// markers; without a document (or its fold state) or a design nothing is
// done and nothing is reported.
FstructBuildResult fstructBuild(const FstructBuildRequest &request);

struct FstructPiecesRequest {
    Design *document = nullptr;    // the fold document: takes the gap-closing distance of a first build
    Design *design = nullptr;      // the opened design
    LayerNode **layer = nullptr;   // the structure layer; freed when its elements go to the pieces
    bool analyseOutline = true;    // false: the whole layer is the one piece
    bool strictChecks = false;     // false forgives loose cuts (code 11)
    const GapSettings *gaps = nullptr;  // may be null
};

struct FstructPiecesResult {
    FoldPanel *pieces = nullptr;      // piece records: outline, face and outside layer
    int32_t code = FSTRUCT_OK;        // FSTRUCT_OUTLINE_GAPS or FSTRUCT_LOOSE_CUTS; then no pieces
    DesignElement *markers = nullptr;  // gap circles and loose cuts, the caller's
    bool hasCreases = false;           // the layer holds a line other than a cut
};

// The pieces of the structure layer, none when it holds no usable cut
// line. With one piece (or no analysis) that piece's face layer is the
// structure layer itself.
FstructPiecesResult fstructFindPieces(const FstructPiecesRequest &request);

// An open chain inside loop F with an end on piece S (F itself or the last
// piece of a walk); with holes given it must also touch a hole. Unlinked
// from *open, turned to start on S, its tree freed; null when none.
Contour *loopFindInnerChain(Contour *loop, Contour *piece, Contour *holes, Contour **open);
// Splits loop F along chain W (which starts on F), walking on through holes
// and further open chains until the walk comes back to F. Returns whether
// it split; on failure F is unchanged and the pieces go back where they
// came from.
bool loopSplitByChain(Contour *loop, Contour *chain, Contour **loops, Contour **holes, Contour **open,
                      Contour **used);
