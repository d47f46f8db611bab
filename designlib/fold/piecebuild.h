// Per-piece fold build: turns the piece layer that the fold structure build
// prepared in the fold document into a FoldStructure: one FoldLine per
// straight crease, the panels on both sides of every fold, the elements
// inside each panel and the print distributed onto them, the board
// materials and the fold document layers. Also the checks behind result
// codes 1 (no panels), 8 (creases across panels) and 9 (curved creases).
//
// While it runs, every line, arc and Bezier of the piece layer carries its
// crease counter (1, 2, 3, ... in query order) in its pen-weight word; the
// bridging cuts made here carry FOLD_BRIDGE_PEN.
#pragma once

#include <cstdint>
#include <memory>

#include "designlib/core/elem.h"
#include "designlib/doc/layer.h"
#include "designlib/fold/folddoc.h"
#include "designlib/fold/foldrec.h"

class TreeLeafIndex;

enum {
    PIECE_OK = 0,
    PIECE_NO_PANELS = 1,
    PIECE_CROSSING_CREASES = 8,
    PIECE_CURVED_CREASES = 9
};

#define FOLD_BRIDGE_PEN 29999
#define FOLD_NONFOL_KEY 30000
// Largest fold-table entry read: the last index a name part "I%d$" holds.
#define FOLD_TABLE_MAX 9999

// Builds the structure of a piece. Returns it (filed in the document, with
// the piece layer become its "UNFOLDED" node) when *code is 0; otherwise
// null, the structure released, and for codes above 7 copies of the
// offending creases (line type 100) appended to *resultList when given. The
// piece layer stays the caller's unless the build succeeds.
FoldStructure *fstructBuildPiece(Design *document, Design *design, LayerNode *pieceLayer, float caliper,
                                 float linerThickness, const GapSettings *gaps, const char *flute, int strict,
                                 int *code, DesignElement **resultList);

// Folds and panels of the structure (whose lists are empty); returns 0, 1,
// 8 or 9 and the print classes of the print walk.
int pieceBuildFolds(Design *document, Design *design, LayerNode *pieceLayer, FoldStructure *structure,
                    int strict, const GapSettings *gaps, int16_t *outsideClass, int16_t *insideClass);

// The piece layer's leaves filed by their boxes, for the many region
// queries of one piece's build (a crossing test per crease, a bridge search
// per hinge end): filed at the first ask where the layer's keys do not
// follow the drawing (elsewhere the queries walk the tree, which prunes
// well), and again after the layer changed.
class PieceLeaves {
public:
    explicit PieceLeaves(LayerNode *pieceLayer);
    ~PieceLeaves();
    PieceLeaves(const PieceLeaves &) = delete;
    PieceLeaves &operator=(const PieceLeaves &) = delete;
    // The index to take the queries' leaves from, or null: walk the tree.
    const TreeLeafIndex *index();
    // An element went into the layer (or left it, or moved).
    void changed();

private:
    LayerNode *layer_;
    std::unique_ptr<TreeLeafIndex> index_;
    bool filed_ = false;
};

// Appends to *list a copy of every crease that crosses another crease or a
// cut line away from its ends; returns the number of copies. With leaves
// (of pieceLayer), the cut lines near each crease come from it.
int pieceCrossingCreases(LayerNode *pieceLayer, FoldStructure *structure, const GapSettings *gaps,
                         DesignElement **list, PieceLeaves *leaves = nullptr);
// The structure's only fold, open, on the segment holding the piece's
// right-most point.
void pieceDefaultFold(LayerNode *pieceLayer, FoldStructure *structure);
// Appends a cut line (pen weight FOLD_BRIDGE_PEN) from point to the nearest
// cut line when that lies between 0.005 and 2 away.
// With leaves (of pieceLayer), the cut lines near the point come from it,
// and it learns of the bridge.
void foldBridgeToCut(LayerNode *pieceLayer, const Point2 *point, PieceLeaves *leaves = nullptr);
// Bubble sort of the fold list (at most n + 1 passes): closed before open,
// ordered before unordered and by order, angled before flat (mode 1), edges
// of line type 3 after others, then longer hinges first.
void foldSortFolds(int mode, FoldLine **head);
// Line type of panel A's outline element lying on the fold; 2 when none.
int foldEdgeType(const FoldLine *fold);
// The cut line (line type 1) whose midpoint lies furthest right; null when
// none.
DesignElement *layerRightmostCut(Design *document, LayerNode *pieceLayer);
// Merges fallback panels into the panels around them and removes panels
// that no fold joins to another.
void pieceMergeFallbackPanels(FoldStructure *structure);
// The reversed flag of a fold made from a crease of that line type.
void foldSetReversed(FoldLine *fold, int lineType, bool fluted);
