// Panel search: the region enclosed by cut and crease lines on one side of
// a fold, found by walking a closed contour from a probe point on the hinge
// (traceContour) with growing steps so that gaps up to the gap-closing
// distance are jumped, refined, checked against the panels found already,
// and turned into a new FoldPanel whose outline elements are matched to the
// folds. The per-piece build calls faceFindPanel for both sides of every
// fold and once inside the piece's right-most cut line.
//
// Outline elements carry the crease counter of the piece element they came
// from in their pen-weight word (set by the per-piece build); the search
// matches folds by it and clears it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "designlib/core/elem.h"
#include "designlib/core/geom.h"
#include "designlib/doc/filter.h"
#include "designlib/doc/layer.h"
#include "designlib/fold/foldrec.h"
#include "designlib/planar/leafindex.h"

// A single traced element is a loop only when it turns more than this.
#define FACE_SINGLE_ARC_SWEEP 4.71238897f
// Line type of a hinge for which no panel was found.
#define FACE_REJECTED_TYPE 100

enum {
    FACE_MODE_FOLD = 0,
    FACE_MODE_OUTLINE = 1
};

// One loop search.
struct LoopSearch {
    Design *design;
    const ListLeafIndex *candidates;  // the piece layer's cut and crease lines, when usable
    LayerNode *layer;                 // else copies of them (owned by the search)
    const TreeLeafIndex *layerIndex;  // layer's leaves by box, or null: traces query layer
    Point2 probe;              // where every traced loop starts and ends
    DesignElement *result;     // accepted counter-clockwise loop
    DesignElement *clockwise;  // first accepted clockwise loop without spikes
    DesignElement *spiky;      // first clockwise loop that lost pieces to its spikes
    float heading;             // the walk's start angle: the hinge's direction
    uint8_t singleArc;         // accept one element turning more than 3/4 of a turn
    uint8_t clockwiseFlag;     // the last traced loop turned clockwise
    QueryFilter filter;        // cuts and creases
    uint8_t reverse;           // reverse clockwise loops (outline mode)
    uint8_t creaseMet;         // the last loop ran back along a straight crease
    uint8_t turnBack;          // the traces walk back from free ends (slits)
};

// A line/arc of a fold line type that is straight.
bool faceIsStraightCrease(const DesignElement *element);

// One trace of the search's layer with the step; sets result to the
// accepted counter-clockwise loop or null (a result held before is not
// freed: the caller keeps it), keeps a clockwise loop aside, and sets the
// flags.
void faceTraceLoop(LoopSearch *search, float step);

// The piece layer's elements the panel searches of one piece go over,
// gathered once for all of them (each when first asked): the cut and crease
// lines the traces walk, filed by their boxes, and the lines and Beziers a
// found panel may use up. The layer must not change while it is in use but
// for the pen weights the searches clear, which are read in place.
class FacePieceElements {
public:
    FacePieceElements(Design *design, LayerNode *pieceLayer);
    ~FacePieceElements();
    FacePieceElements(const FacePieceElements &) = delete;
    FacePieceElements &operator=(const FacePieceElements &) = delete;
    // The cut and crease lines in the order a query of the layer hands
    // them out.
    const ListLeafIndex &candidates();
    // Every line and Bezier outside special layers, in query order.
    const std::vector<DesignElement *> &curves();

private:
    Design *design_;
    LayerNode *pieceLayer_;
    std::unique_ptr<ListLeafIndex> candidates_;
    bool curvesTaken_ = false;
    std::vector<DesignElement *> curves_;
};

// Searches the panel from the hinge start towards its end with the probe
// on the hinge, adds it to the structure and matches it to the folds. A
// hinge without a panel is appended (line type 100) to *rejected and counted
// in *failed when not even a clockwise loop stands in for it. The searches
// of one piece may share one pieceElements; without it the search gathers
// its own.
void faceFindPanel(Design *document, Design *design, LayerNode *pieceLayer, FoldStructure *structure,
                   const Point2 *start, const Point2 *end, const Point2 *probe, int mode, int *failed,
                   DesignElement **rejected, FacePieceElements *pieceElements = nullptr);

// The steps of the gap search for gap-closing distance g: those of 0.795,
// 1.5875, 2.0, 2.5, 3.0 not above g, then g; returns their number (at most 6).
int faceStepList(float g, float *steps);

// Length-weighted centre of the list's curve elements and their total
// length; the centre is (0, 0) for a list without length.
void chainCentroid(const DesignElement *list, Point2 *centre, float *totalLength);

// f runs back along e, starting where e ends (same kind).
bool elemRetracedBy(const DesignElement *e, const DesignElement *f);

// One retrace within a chain: f runs back along e (elemRetracedBy), and
// fPrev is the element just before f.
struct ChainRetrace {
    DesignElement *e;
    DesignElement *f;
    DesignElement *fPrev;
};

// Every retrace of the chain by a later element other than the chain's
// last, in the order of a scan over all pairs (by e, then by f). Looks up
// each end among the elements starting near it, so that a long outline
// costs about its length rather than its square.
std::vector<ChainRetrace> chainRetraces(DesignElement *chain);

// Whether the retrace of e by f leaves a slit too narrow to walk: another
// line/arc of the loop, none of e, eNext, f, fPrev and coinciding with none,
// ends closer than distance to e's end, while e does not coincide with f nor
// eNext with fPrev. False for e not a line/arc, and for e directly before f
// with f directly after e.
bool chainSlitTooNarrow(const DesignElement *loop, float distance, const DesignElement *e,
                        const DesignElement *eNext, const DesignElement *f, const DesignElement *fPrev);
