// Per-piece fold build: see piecebuild.h. Called once per build by the fold
// structure build for the design's single piece.
#include "designlib/fold/piecebuild.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "designlib/core/isect.h"
#include "designlib/core/xform.h"
#include "designlib/doc/curve.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/doc/query.h"
#include "designlib/doc/rule.h"
#include "designlib/fold/flatten.h"
#include "designlib/fold/foldlayers.h"
#include "designlib/fold/foldmat.h"
#include "designlib/fold/panelcontents.h"
#include "designlib/fold/panelsearch.h"
#include "designlib/loops/loopfind.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/classify.h"
#include "designlib/planar/leafindex.h"
#include "designlib/planar/msplit.h"

// Turns the lines of one piece layer into folds and the panels they join, and returns them as a
// structure held by the document. The scan makes a fold of each straight crease and sets aside the
// creases that cannot fold; hinge ends are then tied to nearby cuts, the folds are sorted, and a
// panel is searched on either side of each. Fallback, unjoined and window panels are weeded out
// before contents and outlines are finished. The order matters, because later steps read the line
// counters, fold links and cut lines left by earlier ones. A piece without creases gets one open
// fold on its right-most line, so the same path serves it.
#define PIECE_FLAT_ANGLE 3.14159265f

void foldSetReversed(FoldLine *fold, int lineType, bool fluted)
{
    // Types 8, 9 and 224 start out reversed. Fluted board then flips types 4 and 9, so on fluted
    // board 4, 8 and 224 are reversed and 9 is not, while on plain board 4 is not and 9 is.
    bool reversed = lineType == 8 || lineType == 9 || lineType == 224;
    if (fluted)
        reversed = reversed != (lineType == 4 || lineType == 9);
    fold->reversed = reversed ? 1 : 0;
}

// ---- The fold table -----------------------------------------------------------------

namespace {

// The design's fold table, read once per build: each entry's full name text
// mapped to its smallest index, so a crease takes the first entry of its
// name without a scan per crease, whatever "FOLDA.NFOLDS" claims.
struct FoldTable {
    // Tells a table that was read and found empty from one not read yet, so a design without a
    // table is asked only once per build.
    bool loaded = false;
    std::unordered_map<std::string, int> byName;
};

void loadFoldTable(Design *source, FoldTable *table)
{
    // Set before the early return below, so that a missing source or count is not looked up again
    // for the next crease.
    table->loaded = true;
    float value = 0;
    if (source == nullptr || !dvarGetNumber(source, "FOLDA.NFOLDS", &value))
        return;
    // The half added guards against a count stored slightly low: 2.9999 becomes 3.4999 and counts
    // as 3. The clamp bounds the loop even for a negative or huge stored count.
    int count = ruleClampInt(static_cast<double>(value) + 0.5, 0, FOLD_TABLE_MAX);
    static char text[DVAR_TEXT_MAX + 1];
    for (int j = 1; j <= count; j++) {
        char name[32];
        std::snprintf(name, sizeof name, "FOLDA.I%d$", j);
        // A gap in the numbering is skipped and does not end the table, so entries after it keep
        // their own index.
        if (!dvarGetString(source, name, text, sizeof text))
            continue;
        // emplace leaves an existing key alone. As j rises, a name held by entries 2 and 5 stays
        // mapped to 2. The key is a copy of the text, so the next read may overwrite the shared
        // buffer.
        table->byName.emplace(text, j);
    }
}

// Name, angle and order of a fold from the crease-name list and the fold
// table; returns whether the fold matched an entry with an angle.
bool applyFoldTable(Design *document, FoldLine *fold, int32_t index, FoldTable *table)
{
    FoldState *state = document->fold;
    // The index counts from 1; 0 or less means that the crease carries no name. Index 1 takes the
    // list head, since the walk below then makes no step.
    if (index <= 0)
        return false;
    DesignElement *text = state->creaseNames;
    for (int i = 1; i < index && text != nullptr; i++)
        text = text->next;
    if (text == nullptr || text->kind != ELEM_TEXT || text->text.text == nullptr)
        return false;
    size_t length = std::strlen(text->text.text);
    // The fold gets its own copy of the name, and keeps it even when the table has no entry for
    // it.
    fold->name = static_cast<char *>(std::malloc(length + 1));
    if (fold->name == nullptr)
        return false;
    std::memcpy(fold->name, text->text.text, length + 1);
    if (!table->loaded)
        loadFoldTable(state->variablesSource, table);
    auto found = table->byName.find(fold->name);
    // A missing variables source also ends here: the loader then leaves the map empty, so the
    // lookups below run only with a source that has supplied a name.
    if (found == table->byName.end())
        return false;
    char name[32];
    float value = 0;
    std::snprintf(name, sizeof name, "FOLDA.O%d", found->second);
    // The order is stored whether or not an angle follows, so a fold can be ordered by the table
    // and still count as unmatched. The clamp keeps a large value from wrapping in the 16-bit
    // field.
    if (dvarGetNumber(state->variablesSource, name, &value))
        fold->order = static_cast<int16_t>(ruleClampInt(value, INT16_MIN, INT16_MAX));
    else
        fold->order = 0;
    std::snprintf(name, sizeof name, "FOLDA.A%d", found->second);
    // Without a finite angle the fold keeps the flat angle it was given by the scan.
    if (!dvarGetNumber(state->variablesSource, name, &value) || !std::isfinite(value))
        return false;
    fold->angle = value;
    return true;
}

bool isCurve(const DesignElement *e)
{
    return e->kind == ELEM_LINE || e->kind == ELEM_BEZIER;
}

void pointAtHalf(const DesignElement *e, Point2 *p)
{
    // Lines are measured along the segment, which also covers segments with a radius; other curves
    // go through the general midpoint routine.
    if (e->kind == ELEM_LINE)
        geomSegPointAt(&e->line.seg, e->line.seg.length / 2, p);
    else
        elemMidPoint(e, p);
}

// Copies the ends in the segment's own direction. The panel searches rely on this order: side A is
// searched from start to end and side B from end to start.
void setHinge(FoldLine *fold, const Segment *seg)
{
    fold->start[0] = seg->start.x;
    fold->start[1] = seg->start.y;
    fold->end[0] = seg->end.x;
    fold->end[1] = seg->end.y;
    Point2 middle;
    geomSegPointAt(seg, seg->length / 2, &middle);
    fold->middle[0] = middle.x;
    fold->middle[1] = middle.y;
}

float hingeLength(const FoldLine *f)
{
    return geomDistance(f->start[0], f->start[1], f->end[0], f->end[1]);
}

// A fold hangs on two separate chains, next and orderNext, and has to leave both before its record
// is released. A caller walking either chain must have saved the following fold first.
void unlinkFold(FoldStructure *s, FoldLine *fold)
{
    for (FoldLine **link = &s->folds; *link != nullptr; link = &(*link)->next)
        if (*link == fold) {
            *link = fold->next;
            break;
        }
    for (FoldLine **link = &s->foldOrder; *link != nullptr; link = &(*link)->orderNext)
        if (*link == fold) {
            *link = fold->orderNext;
            break;
        }
    fold->next = nullptr;
    foldLineRelease(fold);
}

// Takes the panel off the list, clears basePanel if it pointed here, and frees the five layer
// trees before the record through which they are reached. Folds and enclosing links that still
// name the panel are not touched; callers deal with those themselves.
void unlinkPanel(FoldStructure *s, FoldPanel *panel)
{
    for (FoldPanel **link = &s->panels; *link != nullptr; link = &(*link)->next)
        if (*link == panel) {
            *link = panel->next;
            break;
        }
    if (s->basePanel == panel)
        s->basePanel = nullptr;
    nodeFreeTree(&panel->outsideLayer);
    nodeFreeTree(&panel->insideLayer);
    nodeFreeTree(&panel->printLayer);
    nodeFreeTree(&panel->backprintLayer);
    nodeFreeTree(&panel->faceLayer);
    foldPanelRelease(&panel);
}

// Step 2 of pieceBuildFolds over one element of the piece layer.
void scanElement(Design *document, FoldStructure *s, DesignElement *e, int16_t counter, FoldTable *table,
                 DesignElement **curved, DesignElement **other, bool *matched)
{
    // The counter starts at 1, so a positive value marks a line as still unused. The later window
    // and outline steps test it against 0.
    e->line.penWeight = counter;
    int32_t index = 0;
    if (e->kind == ELEM_LINE) {
        index = e->line.creaseNumber;
        // The crease number is taken once and cleared; from here on it lives only in the local
        // index, which picks the name for the fold.
        e->line.creaseNumber = 0;
    }
    bool foldType = ruleIsFoldType(e->lineType);
    bool degenerate;
    if (e->kind == ELEM_BEZIER) {
        degenerate = geomSamePoint(&e->bezier.p[0], &e->bezier.p[3]);
    } else {
        float length = e->line.seg.length;
        // Fold-type lines need more length than others: a 0.5 long line counts as degenerate if it
        // is a fold type but is kept if it is a cut.
        degenerate = foldType ? length <= 0.6f : length <= 0.005f;
    }
    if (degenerate) {
        // Retyping the tiny crease to 0 keeps it in the layer but stops later steps from taking it
        // for a crease.
        if (faceIsStraightCrease(e))
            e->lineType = 0;
        return;
    }
    if (faceIsStraightCrease(e)) {
        FoldLine *fold = foldLineNew();
        // The fold points at the layer's own element, not a copy, so that element must stay alive
        // as long as the fold's crease is read.
        fold->crease = e;
        fold->angle = PIECE_FLAT_ANGLE;
        setHinge(fold, &e->line.seg);
        float length = e->line.seg.length;
        // Gives a unit vector; a hinge from (0,0) to (3,4) has length 5 and direction (0.6, 0.8).
        // The degenerate test above has already turned away lengths near zero, so the division is
        // defined.
        fold->direction[0] = (fold->end[0] - fold->start[0]) / length;
        fold->direction[1] = (fold->end[1] - fold->start[1]) / length;
        foldSetReversed(fold, e->lineType, s->fluted != 0);
        // Both chains grow at the head, so before sorting they hold the creases in reverse scan
        // order.
        fold->next = s->folds;
        s->folds = fold;
        fold->orderNext = s->foldOrder;
        s->foldOrder = fold;
        if (applyFoldTable(document, fold, index, table))
            *matched = true;
        return;
    }
    if (foldType) {
        // Fold types that are not straight creases make no hinge. A copy keeps the original type
        // for the caller's lists, while the element in the layer is marked rejected so that it can
        // be recognised later.
        DesignElement *copy = elemCopy(e);
        bool isCurved = e->lineType == 2 || e->lineType == 8 || e->lineType == 223;
        elemAppend(isCurved ? curved : other, copy);
        e->lineType = FACE_REJECTED_TYPE;
    }
}

}  // namespace

// ---- Crossings, default fold, bridges ---------------------------------------------------

static bool innerAt(float t, float length, float margin)
{
    return margin < t && t < length - margin;
}

PieceLeaves::PieceLeaves(LayerNode *pieceLayer) : layer_(pieceLayer) {}

PieceLeaves::~PieceLeaves() = default;

// Builds the index on first use and only for a layer reported as scattered; otherwise the result
// is null, which callers pass straight on. The flag is set either way, so the scattered test is
// not repeated until the layer changes.
const TreeLeafIndex *PieceLeaves::index()
{
    if (!filed_) {
        filed_ = true;
        if (TreeLeafIndex::scattered(layer_))
            index_.reset(new TreeLeafIndex(layer_));
    }
    return index_.get();
}

// Must be called after a line is added to the layer, or later searches would go on using an index
// made without it.
void PieceLeaves::changed()
{
    index_.reset();
    filed_ = false;
}

// Appends copies of creases that are crossed away from their ends, first by other creases and then
// by type 1 lines, and returns how many copies it made. A crease crossed at several places is
// copied once for each, so the result counts hits and not creases. The layer itself is left
// unchanged.
int pieceCrossingCreases(LayerNode *pieceLayer, FoldStructure *structure, const GapSettings *gaps,
                         DesignElement **list, PieceLeaves *leaves)
{
    float m = gaps != nullptr ? std::fmax(0.25f, 0.5f * gaps->extendCreasesUpTo) : 4.0f;
    int copies = 0;
    QueryFilter cuts;
    filterInit(&cuts);
    for (FoldLine *f = structure->foldOrder; f != nullptr; f = f->orderNext) {
        if (f->crease == nullptr)
            continue;
        const Segment *fs = &f->crease->line.seg;
        // A quarter of the length caps the margin, so the middle half of even a short crease is
        // still tested. With m = 4, a crease of length 8 uses 2 and one of length 40 uses 4.
        float fMargin = std::fmin(m, fs->length / 4);
        // Starting after f visits each pair once, so the body has to test both creases. Each is
        // judged by its own margin: where one crease ends on the middle of another, only the other
        // is copied.
        for (FoldLine *g = f->orderNext; g != nullptr; g = g->orderNext) {
            if (g->crease == nullptr)
                continue;
            const Segment *gs = &g->crease->line.seg;
            Point2 p1, p2;
            int count = 0;
            isectSegmentsTol(fs, gs, 1.0f, &count, &p1, &p2);
            if (count < 1)
                continue;
            float gMargin = std::fmin(m, gs->length / 4);
            if (innerAt(geomDistance(fs->start.x, fs->start.y, p1.x, p1.y), fs->length, fMargin)) {
                elemAppend(list, elemCopy(f->crease));
                copies++;
            }
            if (innerAt(geomDistance(gs->start.x, gs->start.y, p1.x, p1.y), gs->length, gMargin)) {
                elemAppend(list, elemCopy(g->crease));
                copies++;
            }
        }
        // The slack past the ends of a cut is the smaller of the crease margin and the gap-closing
        // distance, or just the margin without gap settings.
        float d = (gaps != nullptr && fMargin > gaps->closeGapsUpTo) ? gaps->closeGapsUpTo : fMargin;
        LayerScope scope;
        scopeInit(nullptr, pieceLayer, &scope);
        ElementQuery *q = nullptr;
        queryOpen(&scope, f->crease, 1.0f, &cuts, 0, nullptr, false, &q);
        if (q == nullptr)
            continue;
        q->markerMode = 0;
        treeLeafIndexEach(leaves != nullptr ? leaves->index() : nullptr, q, [&](DesignElement *e) {
            if (e == nullptr || e->kind != ELEM_LINE || e->lineType != 1)
                return;
            Point2 p1, p2;
            int count = 0;
            isectSegmentsTol(fs, &e->line.seg, 1.0f, &count, &p1, &p2);
            if (count < 1 ||
                !innerAt(geomDistance(fs->start.x, fs->start.y, p1.x, p1.y), fs->length, fMargin))
                return;
            Point2 foot;
            float along, offset;
            geomProject(&p1, &e->line.seg, &foot, &along, &offset);
            // The crossing must fall on the cut or within d of its ends. For a cut of length 10
            // and d = 0.5, positions from -0.5 to 10.5 count, so a cut that stops just short of
            // the crease still crosses it.
            if (along >= -d && along <= e->line.seg.length + d) {
                elemAppend(list, elemCopy(f->crease));
                copies++;
            }
        });
    }
    return copies;
}

// A cut line that runs on past a corner crosses the line it meets; its part
// beyond the last crossing ends on nothing and is no edge of the piece. When
// the right-most point of a piece is the free end of such an overshoot, the
// hinge is cut back to that crossing, so that the default fold lies on the
// outline and its middle inside it, as when the corner meets exactly. A
// right-most end that meets another line, and crossings within 0.005 of an
// end (the line's own joints), leave the hinge as it is.
void trimOvershoot(LayerNode *pieceLayer, Segment *seg)
{
    // Arcs are left alone, and so are lines no longer than the two 0.005 end zones together, which
    // have no room for a crossing. Written as a negated test, it also turns away a length that is
    // not a number.
    if (seg->radius > 0 || !(seg->length > 2 * 0.005f))
        return;
    bool endIsRight = seg->end.x >= seg->start.x;
    DesignElement *probe = elemNewLine(&seg->start, &seg->end);
    LayerScope scope;
    scopeInit(nullptr, pieceLayer, &scope);
    ElementQuery *q = nullptr;
    queryOpen(&scope, probe, 0.005f, nullptr, 0, nullptr, false, &q);
    const Point2 rightEnd = endIsRight ? seg->end : seg->start;
    // Starts at the far, left end, so that any crossing between the ends improves on it and the
    // one nearest the right-most end wins. On a line of length 100 whose end is on the right,
    // crossings at 40 and 97 leave 97.
    float cut = endIsRight ? 0 : seg->length;
    bool crossed = false, endMeets = false;
    if (q != nullptr) {
        q->markerMode = 0;
        DesignElement *e;
        while ((q = queryNext(&q, &e)) != nullptr) {
            if (e == nullptr || e->kind != ELEM_LINE)
                continue;
            const Segment &other = e->line.seg;
            // The hinge is a copy of a line in this layer, so the query can find that line too.
            // Left in, it would touch its own right end and the hinge would never be trimmed.
            if (geomSamePoint(&other.start, &seg->start) && geomSamePoint(&other.end, &seg->end))
                continue;
            Point2 foot;
            float onOther = 0, distance = 0;
            elemNearest(&rightEnd, e, &foot, &onOther, &distance);
            if (distance <= 0.005f)
                endMeets = true;
            Point2 points[2];
            int count = 0;
            isectSegments(seg, &e->line.seg, &count, &points[0], &points[1]);
            for (int i = 0; i < count && i < 2; i++) {
                float along = geomDistance(seg->start.x, seg->start.y, points[i].x, points[i].y);
                if (along <= 0.005f || along >= seg->length - 0.005f)
                    continue;
                if (endIsRight ? along > cut : along < cut) {
                    cut = along;
                    crossed = true;
                }
            }
        }
    }
    elemFree(&probe);
    // The decision waits for the whole query, because a line that meets the right end may turn up
    // after a crossing has been found.
    if (!crossed || endMeets)
        return;
    Point2 at;
    geomSegPointAt(seg, cut, &at);
    // Only the right-most end moves; the other end and the direction of the segment stay.
    geomSegMoveEnd(endIsRight ? 1 : 0, &at, seg);
}

// Replaces whatever folds the structure has with a single flat, open one on the right-most line.
// The direction is fixed at (0, 1), whichever way that line was drawn.
void pieceDefaultFold(LayerNode *pieceLayer, FoldStructure *structure)
{
    Point2 right;
    Segment seg = {};
    seg.radius = -1;
    layerRightmost(pieceLayer, &right, &seg);
    trimOvershoot(pieceLayer, &seg);
    FoldLine *fold = foldLineNew();
    fold->angle = PIECE_FLAT_ANGLE;
    fold->open = 1;
    setHinge(fold, &seg);
    fold->direction[0] = 0;
    fold->direction[1] = 1;
    foldLineReleaseList(&structure->folds);
    structure->folds = fold;
    // The release above frees the records that foldOrder was chaining as well, so both heads must
    // be set to the new fold.
    structure->foldOrder = fold;
}

// Joins a hinge end to the nearest type 1 line within 2.0 by adding a short type 1 line to the
// layer, so that outlines can be followed through a small gap. At most one line is added per call,
// and an added line can itself be found by later calls.
void foldBridgeToCut(LayerNode *pieceLayer, const Point2 *point, PieceLeaves *leaves)
{
    DesignElement *probe = elemNewLine(point, point);
    LayerScope scope;
    scopeInit(nullptr, pieceLayer, &scope);
    ElementQuery *q = nullptr;
    queryOpen(&scope, probe, 2.0f, nullptr, 0, nullptr, false, &q);
    float best = 1e10f;
    Point2 nearest = *point;
    if (q != nullptr) {
        q->markerMode = 0;
        treeLeafIndexEach(leaves != nullptr ? leaves->index() : nullptr, q, [&](DesignElement *e) {
            if (e == nullptr || e->kind != ELEM_LINE || e->lineType != 1)
                return;
            const Segment *s = &e->line.seg;
            Point2 foot;
            float along, offset;
            geomProject(point, s, &foot, &along, &offset);
            // Keeps the nearest point on the segment itself. For a line of length 10, a projection
            // at -1 gives its start, one at 12 gives its end, and one at 4 gives the foot.
            Point2 q2 = along < 0 ? s->start : along > s->length ? s->end : foot;
            float d = geomDistance(point->x, point->y, q2.x, q2.y);
            if (d < best) {
                best = d;
                nearest = q2;
            }
        });
    }
    elemFree(&probe);
    // An end within 0.005 already touches and needs no bridge. If nothing was found, best is still
    // 1e10 and fails the upper limit.
    if (!(best > 0.005f && best < 2.0f))
        return;
    DesignElement *bridge = elemNewLine(point, &nearest);
    bridge->lineType = 1;
    bridge->line.penWeight = FOLD_BRIDGE_PEN;
    // The bridge is numbered after the last key in the layer, so existing keys stay as they are.
    int16_t counter = layerLastKey(pieceLayer);
    LayerNode *slot = pieceLayer;
    layerAppendNumbered(bridge, &slot, &counter);
    if (leaves != nullptr)
        leaves->changed();
}

// ---- Sorting ----------------------------------------------------------------------------

int foldEdgeType(const FoldLine *fold)
{
    if (fold->panelA == nullptr)
        return 2;
    float best = 1e10f;
    int type = 2;
    for (const DesignElement *e = fold->panelA->outline; e != nullptr; e = e->next) {
        if (!isCurve(e))
            continue;
        Point2 s, t;
        elemStart(e, &s);
        elemEnd(e, &t);
        float same = geomDistance(s.x, s.y, fold->start[0], fold->start[1]) +
                     geomDistance(t.x, t.y, fold->end[0], fold->end[1]);
        float swapped = geomDistance(s.x, s.y, fold->end[0], fold->end[1]) +
                        geomDistance(t.x, t.y, fold->start[0], fold->start[1]);
        float d = std::fmin(same, swapped);
        if (d < best) {
            best = d;
            type = e->lineType;
        }
    }
    return type;
}

// Compares with a small tolerance, because the flat angle is a rounded float and an angle read
// from the table may differ in its last digits.
static bool angled(const FoldLine *f)
{
    return std::fabs(f->angle - PIECE_FLAT_ANGLE) > 0.00001f;
}

// Tells whether r must move ahead of its predecessor p. Closed folds come before open ones, then
// positive orders ascending, then folds without an order. Among those, mode 1 puts angled folds
// first; after that, edges of type 3 go last and longer hinges lead. A tie answers false, which
// keeps equal folds in place.
static bool rightFirst(int mode, const FoldLine *p, const FoldLine *r)
{
    if (p->open != r->open)
        return p->open && !r->open;
    if (r->order > 0 && p->order <= 0)
        return true;
    if (r->order > 0 && p->order > 0)
        return p->order > r->order;
    if (p->order > 0)
        return false;
    if (mode == 1 && angled(r) != angled(p))
        return angled(r);
    int pe = foldEdgeType(p), re = foldEdgeType(r);
    if ((pe == 3) != (re == 3))
        return pe == 3;
    // In mode 1 a hinge must be more than a quarter longer to move ahead. Against a length of 10,
    // a length of 12 gives 9.6 and stays, while 13 gives 10.4 and moves.
    if (mode == 1)
        return hingeLength(r) * 0.8f > hingeLength(p);
    return hingeLength(r) > hingeLength(p);
}

// Sorts by exchanging neighbours and relinks only the next chain; orderNext is stale afterwards
// and the caller has to rebuild it.
void foldSortFolds(int mode, FoldLine **head)
{
    int n = 0;
    for (FoldLine *f = *head; f != nullptr; f = f->next)
        n++;
    // The length rule of mode 1 is no strict ordering: 10, 12, 14 stays as it is, although 14
    // would pass 10 if they were neighbours. The limit on passes ends the loop without relying on
    // the rule being consistent.
    for (int pass = 0; pass <= n; pass++) {
        bool exchanged = false;
        for (FoldLine **link = head; *link != nullptr && (*link)->next != nullptr; link = &(*link)->next) {
            FoldLine *p = *link, *r = p->next;
            if (!rightFirst(mode, p, r))
                continue;
            // After the exchange the link holds r, so the loop step moves on to p, which can
            // travel further down the list in the same pass.
            p->next = r->next;
            r->next = p;
            *link = r;
            exchanged = true;
        }
        if (!exchanged)
            break;
    }
}

// Picks the type 1 curve whose midpoint lies furthest right, not the one with the right-most end.
// Of equal midpoints the first found wins, and null means there is none.
DesignElement *layerRightmostCut(Design *document, LayerNode *pieceLayer)
{
    QueryFilter filter;
    filterInit(&filter);
    filter.layerMode = 2;
    filter.flags[FILTER_SPECIAL_992] = 0;
    LayerScope scope;
    scopeInit(document, pieceLayer, &scope);
    ElementQuery *q = nullptr;
    queryOpen(&scope, nullptr, GEOM_TOL, &filter, 0, nullptr, false, &q);
    DesignElement *best = nullptr;
    float bestX = -1e30f;
    if (q == nullptr)
        return nullptr;
    q->markerMode = 0;
    DesignElement *e;
    while ((q = queryNext(&q, &e)) != nullptr) {
        if (e == nullptr || !isCurve(e) || e->lineType != 1)
            continue;
        Point2 mid;
        elemMidPoint(e, &mid);
        if (mid.x > bestX) {
            bestX = mid.x;
            best = e;
        }
    }
    return best;
}

// ---- Fallback panels ---------------------------------------------------------------------

static bool joined(const FoldStructure *s, const FoldPanel *panel)
{
    for (const FoldLine *f = s->folds; f != nullptr; f = f->next)
        if ((f->panelA == panel && f->panelB != nullptr && f->panelB != panel) ||
            (f->panelB == panel && f->panelA != nullptr && f->panelA != panel))
            return true;
    return false;
}

// Works in two rounds. First every fallback panel gives its outline and folds to the panel around
// it and is removed; then, if at least two panels remain, those that no fold joins to another are
// removed too. A lone panel survives the second round unjoined.
void pieceMergeFallbackPanels(FoldStructure *s)
{
    for (FoldPanel *p = s->panels; p != nullptr; p = p->next) {
        if (!p->fallback || p->outline == nullptr)
            continue;
        Point2 start;
        elemStart(p->outline, &start);
        // All hosts are looked up before the first panel is removed, while the panel list is still
        // complete.
        p->enclosing = panelAtPoint(s->panels, &start);
    }
    FoldPanel *next;
    for (FoldPanel *p = s->panels; p != nullptr; p = next) {
        next = p->next;
        if (!p->fallback)
            continue;
        FoldPanel *host = p->enclosing;
        DesignElement *firstCopy = nullptr;
        if (host != nullptr) {
            DesignElement *copies = elemCopyList(p->outline);
            int16_t counter = layerLastKey(host->outsideLayer);
            // The copies join the host's outline list and are numbered into
            // its outline layer after its last key.
            firstCopy = copies;
            DesignElement *list = copies;
            while (list != nullptr) {
                DesignElement *e = list;
                list = e->next;
                // Each element is cut loose before it is appended, so that it does not drag the
                // rest of the list along and get numbered out of turn.
                e->next = nullptr;
                elemAppend(&host->outline, e);
                layerAppendNumbered(e, &host->outsideLayer, &counter);
            }
            host->outlineKind = 2;
        }
        for (FoldLine *f = s->folds; f != nullptr; f = f->next) {
            if (f->panelA == p) {
                f->panelA = host;
                // The fold's edge pointed into the outline of the panel about to be freed, so it
                // is matched again by its ends among the copies now owned by the host.
                elemFindSameEnds(&f->edgeA, firstCopy);
            }
            if (f->panelB == p) {
                f->panelB = host;
                elemFindSameEnds(&f->edgeB, firstCopy);
            }
        }
        // Clears links to the panel before its record goes. Panels not yet visited may have it as
        // their host, and would otherwise read released memory.
        for (FoldPanel *q = s->panels; q != nullptr; q = q->next)
            if (q->enclosing == p)
                q->enclosing = nullptr;
        unlinkPanel(s, p);
    }
    int panels = 0;
    for (FoldPanel *p = s->panels; p != nullptr; p = p->next)
        panels++;
    if (s->folds == nullptr || panels < 2)
        return;
    for (FoldPanel *p = s->panels; p != nullptr; p = next) {
        next = p->next;
        if (joined(s, p))
            continue;
        FoldLine *last = nullptr;
        for (FoldLine *f = s->folds; f != nullptr; f = f->next)
            if (f->panelA == p || f->panelB == p)
                last = f;
        // The panel is unjoined, so the other side of this fold is empty or the same panel.
        // Removing the fold therefore takes no joint away from another panel.
        if (last != nullptr)
            unlinkFold(s, last);
        // Any other fold still naming the panel would keep a released record.
        for (FoldLine *f = s->folds; f != nullptr; f = f->next) {
            if (f->panelA == p) {
                f->panelA = nullptr;
                f->edgeA = nullptr;
            }
            if (f->panelB == p) {
                f->panelB = nullptr;
                f->edgeB = nullptr;
            }
        }
        unlinkPanel(s, p);
    }
}

// ---- Creases across windows -----------------------------------------------------------------

// Whether an element of the outline lies on e (both its ends within 0.01).
static bool outlineOn(const DesignElement *outline, const DesignElement *e)
{
    for (const DesignElement *o = outline; o != nullptr; o = o->next) {
        if (o->kind == e->kind && elemEndsLieOn(o, e, 0.01f))
            return true;
    }
    return false;
}

// The holes of the piece's cut lines (closed loops at even nesting depth:
// its windows), each with its tree.
static Contour *pieceHoles(FacePieceElements *piece)
{
    DesignElement *cuts = nullptr, *tail = nullptr;
    for (const DesignElement *e : piece->curves())
        if (e->lineType == RULE_CUT)
            elemAppendTail(elemCopy(e), &cuts, &tail);
    LayerNode *tree = nullptr;
    layerBuild(cuts, 1, &tree);
    if (tree == nullptr)
        return nullptr;
    loopSplitTrees(tree, tree);
    DesignElement *gaps = nullptr;
    float areaSum, areaDiff;
    int16_t outer, count, level;
    Contour *loops = nullptr;
    loopFindLoops(LOOP_MODE_DEPTH, 0.01f, &tree, &gaps, &areaSum, &areaDiff, &outer, &loops, &count, &level);
    elemFreeList(&gaps);
    nodeFreeTree(&tree);
    Contour *holes = nullptr;
    while (loops != nullptr) {
        Contour *c = loops;
        loops = c->next;
        c->next = nullptr;
        if (c->orientationClass == LOOP_CLASS_HOLE && c->tree != nullptr) {
            c->next = holes;
            holes = c;
        } else {
            contourFree(&c);
        }
    }
    return holes;
}

// A crease piece inside a window folds nothing: the panel searches from it
// find the parts of the window as panels, joined only to each other. Where
// the folds make more than one group of joined panels, or a group of two,
// every group all of whose creases lie inside windows is dropped, and the
// cut lines its panels used up count again, so that a window such a crease
// lay in alone becomes a hole of its panel. The crease stays in the piece.
static void dropWindowFolds(FoldStructure *s, FacePieceElements *piece)
{
    std::vector<FoldPanel *> panels;
    for (FoldPanel *p = s->panels; p != nullptr; p = p->next)
        panels.push_back(p);
    auto indexOf = [&panels](const FoldPanel *p) {
        for (size_t i = 0; i < panels.size(); i++)
            if (panels[i] == p)
                return static_cast<int>(i);
        return -1;
    };
    std::vector<int> group(panels.size());
    for (size_t i = 0; i < group.size(); i++)
        group[i] = static_cast<int>(i);
    // Follows the links to the group's representative, pointing each visited entry at its
    // grandparent on the way so that later lookups get shorter.
    auto root = [&group](int i) {
        while (group[i] != i)
            i = group[i] = group[group[i]];
        return i;
    };
    for (FoldLine *f = s->folds; f != nullptr; f = f->next) {
        int a = indexOf(f->panelA), b = indexOf(f->panelB);
        // Open folds, and folds with an empty side, do not tie panels together.
        if (!f->open && a >= 0 && b >= 0)
            group[root(a)] = root(b);
    }
    std::vector<int> size(panels.size(), 0);
    int groups = 0;
    bool pair = false;
    for (size_t i = 0; i < panels.size(); i++)
        size[root(static_cast<int>(i))]++;
    for (size_t i = 0; i < panels.size(); i++)
        if (root(static_cast<int>(i)) == static_cast<int>(i)) {
            groups++;
            pair = pair || size[i] == 2;
        }
    // One group that is not a pair can hold no separate window part, so the costly hole search is
    // skipped. A single pair still has to be checked, since both its panels may be parts of a
    // window.
    if (groups < 2 && !pair)
        return;
    Contour *holes = pieceHoles(piece);
    if (holes == nullptr)
        return;
    // A group is in a window unless one of its folds is not.
    std::vector<char> inWindow(panels.size(), 0), seen(panels.size(), 0);
    for (FoldLine *f = s->folds; f != nullptr; f = f->next) {
        int a = indexOf(f->panelA), b = indexOf(f->panelB);
        if (f->open || a < 0 || b < 0 || f->crease == nullptr)
            continue;
        Point2 mid;
        elemMidPoint(f->crease, &mid);
        bool inside = false;
        for (Contour *h = holes; h != nullptr && !inside; h = h->next)
            inside = loopClassifyPoint(&mid, h->tree, GEOM_TOL) == LOOP_INSIDE;
        int g = root(a);
        // The first fold seen sets the group's flag and each further one can only clear it. Folds
        // inside at true, false, true leave false. A group with no fold tested here keeps 0 and is
        // not dropped.
        inWindow[g] = (seen[g] ? inWindow[g] : 1) && inside;
        seen[g] = 1;
    }
    contourFreeList(&holes);
    std::vector<FoldPanel *> dropped;
    for (size_t i = 0; i < panels.size(); i++)
        if (inWindow[root(static_cast<int>(i))])
            dropped.push_back(panels[i]);
    if (dropped.empty())
        return;
    auto isDropped = [&dropped](const FoldPanel *p) {
        return p != nullptr && std::find(dropped.begin(), dropped.end(), p) != dropped.end();
    };
    for (DesignElement *e : piece->curves()) {
        // Only lines whose counter is 0, which an outline has used up, are candidates for being
        // given back.
        if (e->line.penWeight != 0 || faceIsStraightCrease(e))
            continue;
        bool used = false, kept = false;
        for (FoldPanel *p : panels) {
            if (!outlineOn(p->outline, e))
                continue;
            if (isDropped(p))
                used = true;
            else
                kept = true;
        }
        // Any positive counter lets the panel contents take it.
        if (used && !kept)
            e->line.penWeight = 1;
    }
    FoldLine *next;
    // Folds go before panels, so that no fold is left naming a released panel. The next fold is
    // saved because unlinking frees the current one.
    for (FoldLine *f = s->folds; f != nullptr; f = next) {
        next = f->next;
        if (isDropped(f->panelA) || isDropped(f->panelB))
            unlinkFold(s, f);
    }
    for (FoldPanel *p : dropped)
        unlinkPanel(s, p);
}

// ---- The build ---------------------------------------------------------------------------

static void shareAngles(FoldStructure *s)
{
    for (FoldLine *f = s->folds; f != nullptr; f = f->next) {
        if (f->open || f->panelA == nullptr || f->panelB == nullptr)
            continue;
        float angle = f->angle;
        auto same = [f](const FoldLine *g) {
            return (g->panelA == f->panelA && g->panelB == f->panelB) ||
                   (g->panelA == f->panelB && g->panelB == f->panelA);
        };
        for (FoldLine *g = s->folds; g != nullptr; g = g->next)
            if (same(g) && !g->open && angled(g))
                angle = g->angle;
        for (FoldLine *g = s->folds; g != nullptr; g = g->next)
            if (same(g))
                g->angle = angle;
    }
}

// Fills the empty structure s from the layer and returns a result code. The layer is changed on
// the way: creases are retyped, counters set, bridges added and a layer of unfoldable creases may
// be attached.
int pieceBuildFolds(Design *document, Design *design, LayerNode *pieceLayer, FoldStructure *s, int strict,
                    const GapSettings *gaps, int16_t *outsideClass, int16_t *insideClass)
{
    s->basePanel = nullptr;
    *outsideClass = 0;
    *insideClass = 0;
    DesignElement *curved = nullptr, *other = nullptr, *crossing = nullptr;
    bool matched = false;
    FoldTable table;
    QueryFilter filter;
    foldCreaseFilter(2, &filter);
    {
        LayerScope scope;
        scopeInit(design, pieceLayer, &scope);
        ElementQuery *q = nullptr;
        queryOpen(&scope, nullptr, GEOM_TOL, &filter, 0, nullptr, false, &q);
        int16_t counter = 0;
        if (q != nullptr) {
            q->markerMode = 0;
            DesignElement *e;
            while ((q = queryNext(&q, &e)) != nullptr) {
                if (e == nullptr || !isCurve(e))
                    continue;
                // Stops at the largest 16-bit value; wrapping round would give negative counters,
                // which the later tests for a positive one would take as used.
                counter = static_cast<int16_t>(counter < INT16_MAX ? counter + 1 : INT16_MAX);
                scanElement(document, s, e, counter, &table, &curved, &other, &matched);
            }
        }
    }
    filterReset(&filter);
    // Every crease's crossing test and both ends' bridge searches query the
    // layer near one place.
    PieceLeaves leaves(pieceLayer);
    // Runs before bridges are added, so only lines drawn in the piece are tested. The copies it
    // collects decide the result code further down.
    if (strict > 0)
        pieceCrossingCreases(pieceLayer, s, gaps, &crossing, &leaves);
    bool noCreases = s->folds == nullptr;
    s->noCreases = noCreases;
    s->propagated = 0;
    if (noCreases)
        pieceDefaultFold(pieceLayer, s);

    int failed = 0;
    if (!noCreases)
        for (FoldLine *f = s->folds; f != nullptr; f = f->next) {
            Point2 a = {f->start[0], f->start[1]}, b = {f->end[0], f->end[1]};
            foldBridgeToCut(pieceLayer, &a, &leaves);
            foldBridgeToCut(pieceLayer, &b, &leaves);
        }
    // The sort comes before the panel searches, so ordered and angled folds are searched first.
    foldSortFolds(1, &s->folds);
    s->foldsSorted = 1;
    // The default fold lies on the piece's own outline, drawn whichever way
    // round the designer drew it (and mirrored in a view from the back): its
    // panel A is searched like the outline's, a clockwise walk being the
    // same piece seen from the other side. Searched as a crease, the
    // clockwise walk would only stand in as a fallback panel, the
    // counter-clockwise one from the other end would be dropped as its
    // duplicate and the merge would leave no panel.
    int mode = noCreases ? FACE_MODE_OUTLINE : FACE_MODE_FOLD;
    // Created after the bridges are in the layer and then shared by every search and by the window
    // step.
    FacePieceElements pieceElements(design, pieceLayer);
    FoldLine *next;
    for (FoldLine *f = s->folds; f != nullptr; f = next) {
        next = f->next;
        Point2 middle = {f->middle[0], f->middle[1]};
        // A side that already has its panel is not searched again.
        if (f->panelA == nullptr) {
            Point2 a = {f->start[0], f->start[1]}, b = {f->end[0], f->end[1]};
            faceFindPanel(document, design, pieceLayer, s, &a, &b, &middle, mode, &failed, &other,
                          &pieceElements);
        }
        if (f->panelB == nullptr) {
            Point2 a = {f->start[0], f->start[1]}, b = {f->end[0], f->end[1]};
            // Swapping the two ends makes the search look at the other side of the hinge.
            faceFindPanel(document, design, pieceLayer, s, &b, &a, &middle, FACE_MODE_FOLD, &failed, &other,
                          &pieceElements);
        }
        // A crease with no panel on either side folds nothing and is dropped. The default fold is
        // kept even then, as it is the only one.
        if (!noCreases && f->panelA == nullptr && f->panelB == nullptr)
            unlinkFold(s, f);
    }
    if (!noCreases)
        dropWindowFolds(s, &pieceElements);
    // Sorting and unlinking left orderNext in the old scan order; this makes both chains run in
    // the final sorted order.
    s->foldOrder = s->folds;
    for (FoldLine *f = s->folds; f != nullptr; f = f->next)
        f->orderNext = f->next;
    if (!noCreases && pieceLayer != nullptr) {
        // Searches from the right-most cut as well, if no outline has used it yet (its counter is
        // still positive), so that a panel no crease led to can be found.
        DesignElement *cut = layerRightmostCut(document, pieceLayer);
        if (cut != nullptr && cut->kind == ELEM_LINE && !faceIsStraightCrease(cut) &&
            cut->line.penWeight > 0) {
            Point2 a = cut->line.seg.start, b = cut->line.seg.end, middle;
            pointAtHalf(cut, &middle);
            faceFindPanel(document, design, pieceLayer, s, &a, &b, &middle, FACE_MODE_OUTLINE, &failed,
                          &other, &pieceElements);
        }
        // All creases may have been dropped by now. The piece is then handled like one without
        // creases, though s->noCreases still records that it had some.
        if (s->folds == nullptr) {
            pieceDefaultFold(pieceLayer, s);
            noCreases = true;
        }
    }
    if (document->fold != nullptr)
        document->fold->foldTableUsed = matched ? 1 : 0;
    if (s->panels == nullptr) {
        elemFreeList(&curved);
        elemFreeList(&other);
        elemFreeList(&crossing);
        return PIECE_NO_PANELS;
    }
    pieceMergeFallbackPanels(s);
    if (noCreases && s->folds != nullptr && s->panels != nullptr) {
        // The default fold is tied to the first panel only after the merge, which may have removed
        // the panel the search had found.
        s->folds->panelA = s->panels;
        s->folds->panelB = nullptr;
        s->folds->open = 1;
        s->basePanel = s->panels;
    }
    if (noCreases)
        elemFreeList(&other);
    int code = PIECE_OK;
    DesignElement *kept;
    // Curved creases outrank crossing ones, and both change the result code. Other unfoldable
    // creases are only kept for the layer below and leave the result as PIECE_OK.
    if (curved != nullptr) {
        elemFreeList(&crossing);
        elemFreeList(&other);
        code = PIECE_CURVED_CREASES;
        kept = curved;
    } else if (crossing != nullptr) {
        elemFreeList(&other);
        code = PIECE_CROSSING_CREASES;
        kept = crossing;
    } else {
        kept = other;
    }
    if (kept != nullptr) {
        elemSetLineType(kept, FACE_REJECTED_TYPE);
        LayerNode *layer = nullptr;
        // Whichever list was kept becomes the contents of a new layer under the piece, so these
        // creases stay in the drawing without taking part in the fold.
        layerBuild(kept, 0, &layer);
        layerAdd(layer, "NONFOL", FOLD_NONFOL_KEY, pieceLayer);
    }
    int16_t oc = 0, ic = 0;
    // The first walk's classes go into throwaway variables; the ones handed back come from the
    // second walk, made after every panel has been cleaned.
    piecePrintWalk(document, pieceLayer, s->panels, 0, &oc, &ic);
    for (FoldPanel *p = s->panels; p != nullptr; p = p->next)
        panelClean(s, p);
    piecePrintWalk(document, pieceLayer, s->panels, 1, outsideClass, insideClass);
    // Outlines are flattened last, so both walks and the cleaning still work on the original
    // curves.
    for (FoldPanel *p = s->panels; p != nullptr; p = p->next)
        panelReplaceOutline(s, p, elemFlattenCapped(noCreases ? -1.0f : 0.0f, p->outline));
    fstructCountLists(s);
    // Angles are shared only if some crease took an angle from the table; otherwise every fold is
    // still flat.
    if (document->fold != nullptr && document->fold->foldTableUsed)
        shareAngles(s);
    return code;
}

// Frees the layer trees of each panel first, because fstructReleaseList then gives up the records
// that lead to them.
static void releaseStructure(FoldStructure *s)
{
    for (FoldPanel *p = s->panels; p != nullptr; p = p->next) {
        nodeFreeTree(&p->outsideLayer);
        nodeFreeTree(&p->insideLayer);
        nodeFreeTree(&p->printLayer);
        nodeFreeTree(&p->backprintLayer);
        nodeFreeTree(&p->faceLayer);
    }
    fstructReleaseList(s, 0);
}

// Collects copies, so the caller's list stays usable whatever later happens to the layer.
static void copyLineType100(LayerNode *pieceLayer, DesignElement **out)
{
    ElementQuery *q = nullptr;
    queryOpenLayer(pieceLayer, nullptr, GEOM_TOL, xformIdentity(), &q);
    if (q == nullptr)
        return;
    q->markerMode = 0;
    DesignElement *e;
    while ((q = queryNext(&q, &e)) != nullptr)
        if (e != nullptr && isCurve(e) && e->lineType == FACE_REJECTED_TYPE)
            elemAppend(out, elemCopy(e));
}

// Releases the document's earlier structures, builds a new one and returns it. On success the
// document's list holds the same pointer, so the caller must not free it. On any other code the
// structure is taken off the list, released, and null is returned.
FoldStructure *fstructBuildPiece(Design *document, Design *design, LayerNode *pieceLayer, float caliper,
                                 float linerThickness, const GapSettings *gaps, const char *flute, int strict,
                                 int *code, DesignElement **resultList)
{
    *code = PIECE_OK;
    if (document == nullptr || document->fold == nullptr) {
        *code = PIECE_NO_PANELS;
        return nullptr;
    }
    FoldState *state = document->fold;
    state->pieceWord = 0;
    foldReleaseStructures(document);
    FoldStructure *s = fstructNew();
    fstructAppend(document, s);
    if (design != nullptr)
        std::snprintf(s->sourcePath, sizeof s->sourcePath, "%s", design->fullPath);
    std::memset(&s->outsideMaterial, 0, sizeof s->outsideMaterial);
    std::memset(&s->insideMaterial, 0, sizeof s->insideMaterial);
    foldMaterialWithHighlight(0xC8C8C8, &s->outsideMaterial);
    foldMaterialWithHighlight(FOLD_PRINTED_COLOUR, &s->insideMaterial);
    s->caliper = caliper;
    s->linerThickness = linerThickness;
    // Has to be set before the build, because the scan reads it to decide which creases are
    // reversed. A null or empty flute name means plain board.
    s->fluted = flute != nullptr && flute[0] != '\0';
    if (flute != nullptr)
        std::snprintf(s->flute, sizeof s->flute, "%s", flute);
    int16_t outsideClass = 0, insideClass = 0;
    *code = pieceBuildFolds(document, design, pieceLayer, s, strict, gaps, &outsideClass, &insideClass);
    fstructPieceMaterials(design, s, flute, outsideClass, insideClass);
    if (s->panels == nullptr)
        *code = PIECE_NO_PANELS;
    if (*code == PIECE_OK) {
        fstructFileLayers(document, s, pieceLayer);
        return s;
    }
    for (FoldStructure **link = &state->structures; *link != nullptr; link = &(*link)->next)
        if (*link == s) {
            *link = nullptr;
            break;
        }
    // The count is taken afresh from the list, so that it agrees with what is left after the
    // removal.
    state->structureCount = 0;
    for (FoldStructure *t = state->structures; t != nullptr; t = t->next)
        state->structureCount++;
    // Only codes above 7 hand the rejected creases back, and only if the caller passed a list to
    // receive them.
    if (*code > 7 && resultList != nullptr)
        copyLineType100(pieceLayer, resultList);
    releaseStructure(s);
    return nullptr;
}
