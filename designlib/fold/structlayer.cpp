// The structure layer of a fold build and its crease preparation: one walk
// over the design that copies what matters for folding into a new layer
// tree and takes the creases out, then three passes over the creases (join
// collinear pieces, extend them to the cut lines, split them at crossings)
// before they come back as the layer "CREASES".
//
// The passes compare a crease only with tree elements found by a region
// search around it (answered from a grid of the tree's leaves, as the region
// query down the tree would answer it), so that neither a design's size nor
// its key order multiplies their cost.
#include "designlib/fold/structlayer.h"
#include "designlib/planar/workbound.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "designlib/core/isect.h"
#include "designlib/core/xform.h"
#include "designlib/doc/curve.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/doc/query.h"
#include "designlib/doc/rule.h"
#include "designlib/doc/ruleexp.h"
#include "designlib/planar/boxgrid.h"
#include "designlib/loops/gapclose.h"
#include "designlib/planar/msplit.h"
#include "designlib/fold/panelsearch.h"

namespace {

DesignElement *gCreaseGapMarkers = nullptr;
DesignElement *gLineList = nullptr;
bool gCreaseSplitsSpent = false;  // the last collect stopped at kMaxCreaseSplits

bool admittedType(int t)
{
    return (t >= 1 && t <= 6) || t == 8 || t == 9 || t == 14 || t == 15 || (t >= 41 && t <= 79) || t == 206 ||
           t == 223 || t == 224;
}

bool isLine(const DesignElement *e)
{
    return e != nullptr && e->kind == ELEM_LINE;
}

// One layer of the structure tree while the walk is inside it.
struct OpenLayer {
    char name[LAYER_NAME_LEN + 1];
    int16_t key;
    int16_t layerType;
    int16_t attrCode;
    float attrSize;
    DesignElement *head;
    DesignElement *tail;
    std::vector<LayerNode *> children;
};

// A balanced tree over a key-ordered list, keys kept.
LayerNode *balanced(DesignElement **cursor, int count)
{
    if (count == 1) {
        DesignElement *e = *cursor;
        *cursor = e->next;
        e->next = nullptr;
        return nodeFromElement(&e);
    }
    int half = count / 2;
    LayerNode *left = balanced(cursor, half);
    LayerNode *right = balanced(cursor, count - half);
    return nodeJoin(left, right);
}

// Closes an open layer into a layer node with its elements and sub-layers.
LayerNode *closeLayer(OpenLayer *open)
{
    int count = 0;
    for (DesignElement *e = open->head; e != nullptr; e = e->next)
        count++;
    LayerNode *node = nullptr;
    if (count > 0) {
        DesignElement *cursor = open->head;
        node = balanced(&cursor, count);
    } else {
        node = nodeNew();
    }
    open->head = open->tail = nullptr;
    layerAdd(node, open->name[0] != '\0' ? open->name : " ", open->key, nullptr);
    node->info->layerType = open->layerType;
    node->info->attrCode = open->attrCode;
    node->info->attrSize = open->attrSize;
    for (LayerNode *child : open->children)
        nodeInsert(child, node);
    open->children.clear();
    return node;
}

void openFromGroup(const DesignElement *g, OpenLayer *open)
{
    int n = 0;
    for (int i = 0; i < ELEM_GROUP_NAME_LEN; i++) {
        char c = g->group.name[i];
        if (c > ' ' && c < 127)
            open->name[n++] = c;
        else if (n > 0)
            break;
    }
    open->name[n] = '\0';
    open->key = g->orderKey;
    open->layerType = g->lineType;
    open->attrCode = g->group.instance ? 0 : g->group.attr.code;
    open->attrSize = g->group.instance ? 0.0f : g->group.attr.size;
    open->head = open->tail = nullptr;
}

// The path of the query's current layer without its leading ':' (empty for
// the root), whole however deep the layer lies.
std::string currentPath(const ElementQuery *q)
{
    std::vector<char> text(256);
    int length = 0;
    for (;;) {
        layerPathText(&q->scope, text.data(), static_cast<int>(text.size()), &length);
        if (length < static_cast<int>(text.size()))
            break;
        text.resize(text.size() * 2);
    }
    std::string path(text.data(), static_cast<size_t>(length));
    if (!path.empty() && path[0] == ':')
        path.erase(0, 1);
    return path;
}

struct Walk {
    Design *design;
    Design *document;
    int keepNames;
    int32_t number;  // last crease number given
    DesignElement *namesTail;
    DesignElement *creases;
    DesignElement *creasesTail;
    DesignElement *aside;
    DesignElement *asideTail;
    bool runCrease;  // the pending special-rule run is of a crease rule
};

void nameCreasePieces(Walk *w, const ElementQuery *q, DesignElement *pieces)
{
    std::string path;
    bool havePath = false;
    int16_t key = 0;
    bool first = true;
    for (DesignElement *p = pieces; p != nullptr; p = p->next) {
        if (!isLine(p))
            continue;
        if (first)
            key = p->orderKey;
        else
            key = static_cast<int16_t>(key + 1);
        first = false;
        p->orderKey = key;
        p->line.creaseNumber = ++w->number;
        if (!w->keepNames)
            continue;
        if (!havePath) {
            path = currentPath(q);
            havePath = true;
        }
        std::vector<char> name(path.size() + 32);
        std::snprintf(name.data(), name.size(), "(%s,%4.2f)", path.c_str(), key / 100.0);
        DesignElement *t = nullptr;
        elemNew(&t, ELEM_TEXT);
        size_t len = std::strlen(name.data());
        t->text.text = static_cast<char *>(std::malloc(len + 1));
        if (t->text.text != nullptr)
            std::memcpy(t->text.text, name.data(), len + 1);
        t->text.charCount = static_cast<int32_t>(len);
        elemAppendTail(t, &w->document->fold->creaseNames, &w->namesTail);
    }
}

void appendAll(DesignElement *list, DesignElement **head, DesignElement **tail)
{
    DesignElement *next;
    for (DesignElement *e = list; e != nullptr; e = next) {
        next = e->next;
        e->next = nullptr;
        elemAppendTail(e, head, tail);
    }
}

// Step 3 of the walk for a line/arc or Bezier: routes the element (which
// the walk owns) to the creases, the set-aside list or the current layer.
void takeCurve(Walk *w, ElementQuery *q, DesignElement *e, OpenLayer *layer)
{
    if (e->lineType == kLineTypeBridge)
        e->lineType = 1;
    if (elemLength(e) < 0.005f || !admittedType(e->lineType)) {
        elemFree(&e);
        return;
    }
    bool crease = faceIsStraightCrease(e);
    DesignElement *expanded = nullptr;
    bool setAside = false;
    if (e->lineType >= 41 && e->lineType <= 79) {
        RuleType *rule = ruleFind(w->design, e->lineType);
        if (rule != nullptr) {
            int generic = rule->genericType;
            crease = generic == 3 || generic == 5 || generic == 15;
            if (rule->ruleClass == RULE_SIDE_BEVEL) {
                e->lineType = 1;
            } else if (rule->ruleClass >= RULE_ZIPPER && rule->ruleClass <= RULE_SCALLOP) {
                DesignElement *slot = e;
                int changed = 0;
                ruleExpandElement(w->design, q, RULE_MODE_EXPAND, 0, &slot, &changed, 0, nullptr);
                if (changed) {
                    // A run the element joined is expanded later: its pieces
                    // are creases when the rule's are.
                    w->runCrease = crease;
                    expanded = slot;
                    setAside = true;
                    e = nullptr;
                } else {
                    e = slot;
                }
            } else {
                ruleMapSpecial(w->design, e);
                if (isLine(e))
                    crease = faceIsStraightCrease(e);
            }
        }
    }
    if (setAside) {
        if (crease)
            nameCreasePieces(w, q, expanded);
        appendAll(expanded, &w->aside, &w->asideTail);
        return;
    }
    if (e == nullptr)
        return;
    if (crease && isLine(e)) {
        e->next = nullptr;
        nameCreasePieces(w, q, e);
        elemAppendTail(e, &w->creases, &w->creasesTail);
        return;
    }
    if (e->kind == ELEM_BEZIER) {
        DesignElement *slot = e;
        elemApproxBeziers(&slot);
        appendAll(slot, &w->aside, &w->asideTail);
        return;
    }
    elemAppendTail(e, &layer->head, &layer->tail);
}

// Pieces a pending special-rule run still holds, flushed into the set-aside
// list.
void flushRun(Walk *w, ElementQuery *q)
{
    DesignElement *slot = nullptr;
    int changed = 0;
    ruleExpandElement(w->design, q, RULE_MODE_EXPAND, 0, &slot, &changed, 1, nullptr);
    if (slot == nullptr)
        return;
    if (w->runCrease)
        nameCreasePieces(w, q, slot);
    appendAll(slot, &w->aside, &w->asideTail);
}

// ---- Tree helpers ------------------------------------------------------------------

// The leaf holding element below root (found by box), or null.
LayerNode *findLeaf(LayerNode *root, const DesignElement *element, const BBox *box)
{
    NodeStack stack;
    nodeStackInit(&stack);
    nodeStackPush(&stack, root);
    LayerNode *found = nullptr;
    LayerNode *x;
    while (found == nullptr && (x = nodeStackPop(&stack)) != nullptr) {
        if (x->type == NODE_LEAF) {
            if (x->element == element)
                found = x;
            continue;
        }
        BBox grown;
        geomBBoxGrow(&x->box, 0.01f, &grown);
        if (!(grown.xmin <= box->xmax && box->xmin <= grown.xmax && grown.ymin <= box->ymax &&
              box->ymin <= grown.ymax))
            continue;
        if (x->type == NODE_INSTANCE)
            continue;
        nodeStackPush(&stack, x->right);
        nodeStackPush(&stack, x->left);
    }
    nodeStackFree(&stack);
    return found;
}

// The tree's line/arc elements (originals) that a query around seg with the
// margin finds.
std::vector<DesignElement *> queryLinesNear(LayerNode *root, const Segment *seg, float margin)
{
    std::vector<DesignElement *> out;
    DesignElement *region = nullptr;
    elemNew(&region, ELEM_LINE);
    region->line.seg = *seg;
    ElementQuery *q = nullptr;
    queryOpenLayer(root, region, margin, xformIdentity(), &q);
    if (q != nullptr) {
        q->markerMode = 0;
        DesignElement *e;
        while ((q = queryNext(&q, &e)) != nullptr)
            if (isLine(e))
                out.push_back(e);
    }
    elemFree(&region);
    return out;
}

}  // namespace

std::vector<DesignElement *> TreeLineIndex::linesNear(const Segment *seg, float margin) const
{
    if (!leaves_.usable())
        return queryLinesNear(leaves_.root(), seg, margin);
    BBox segmentBox, region;
    geomSegBBox(seg, &segmentBox);
    geomBBoxGrow(&segmentBox, margin, &region);
    std::vector<DesignElement *> out;
    for (LayerNode *leaf : leaves_.leavesMeeting(region))
        if (isLine(leaf->element))
            out.push_back(leaf->element);
    return out;
}

LayerNode *TreeLineIndex::leafOf(const DesignElement *element, const BBox *box)
{
    LayerNode *leaf = leaves_.usable() ? leaves_.leafOf(element) : nullptr;
    if (leaf == nullptr)
        return findLeaf(leaves_.root(), element, box);
    for (const LayerNode *a = leaf->parent; a != nullptr; a = a->parent) {
        BBox grown;
        geomBBoxGrow(&a->box, 0.01f, &grown);
        if (!(grown.xmin <= box->xmax && box->xmin <= grown.xmax && grown.ymin <= box->ymax &&
              box->ymin <= grown.ymax))
            return nullptr;
        if (a == leaves_.root())
            return leaf;
    }
    return nullptr;
}

namespace {

bool straight(const DesignElement *e)
{
    return isLine(e) && e->line.seg.radius < 0.0f;
}

// ---- Crease index ------------------------------------------------------------------

// The creases of one pass in a grid of cells, so that a crease meets only
// the creases whose boxes come near it, in list order (by a position that
// pieces split off in the pass take between their neighbours).
class CreaseIndex {
public:
    explicit CreaseIndex(DesignElement *list)
    {
        double position = 0;
        for (DesignElement *e = list; e != nullptr; e = e->next)
            if (isLine(e))
                add(e, position++);
    }
    void add(DesignElement *e, double position)
    {
        order_[e] = position;
        update(e);
    }
    // Registers the crease's present box (after it grew).
    void update(DesignElement *e)
    {
        BBox b;
        geomSegBBox(&e->line.seg, &b);
        grid_.add(e, b);
    }
    void remove(DesignElement *e) { order_.erase(e); }
    double position(DesignElement *e) const
    {
        auto it = order_.find(e);
        return it == order_.end() ? -1 : it->second;
    }
    // Creases (still indexed) whose boxes come within margin of the box and
    // whose position lies after the given one, in list order.
    std::vector<DesignElement *> near(const BBox &box, float margin, double after) const
    {
        std::vector<std::pair<double, DesignElement *>> found;
        auto consider = [&](DesignElement *e) {
            auto it = order_.find(e);
            if (it == order_.end() || !(it->second > after))
                return;
            BBox b;
            geomSegBBox(&e->line.seg, &b);
            if (b.xmin - margin <= box.xmax && box.xmin - margin <= b.xmax && b.ymin - margin <= box.ymax &&
                box.ymin - margin <= b.ymax)
                found.push_back({it->second, e});
        };
        if (!grid_.visit(box, margin, consider))
            for (auto &entry : order_)
                consider(entry.first);
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        std::vector<DesignElement *> out;
        out.reserve(found.size());
        for (auto &f : found)
            out.push_back(f.second);
        return out;
    }

private:
    BoxGrid<DesignElement *> grid_;
    std::unordered_map<DesignElement *, double> order_;
};

BBox segBox(const Segment *s)
{
    BBox b;
    geomSegBBox(s, &b);
    return b;
}

// ---- Joining -------------------------------------------------------------------------

bool tryJoin(const TreeLineIndex &lines, const CreaseIndex &index, DesignElement *a, DesignElement *b)
{
    Segment *sa = &a->line.seg;
    Segment *sb = &b->line.seg;
    Point2 foot;
    float alongS, offS, alongE, offE;
    geomProject(&sb->start, sa, &foot, &alongS, &offS);
    geomProject(&sb->end, sa, &foot, &alongE, &offE);
    if (std::fabs(offS) >= 0.005f || std::fabs(offE) >= 0.005f)
        return false;
    Segment keepA = *sa, keepB = *sb;
    if (alongS < 0.0f || alongE < 0.0f) {
        geomSegReverse(sa);
        geomProject(&sb->start, sa, &foot, &alongS, &offS);
        geomProject(&sb->end, sa, &foot, &alongE, &offE);
    }
    if (alongS > alongE) {
        geomSegReverse(sb);
        std::swap(alongS, alongE);
    }
    Segment g = *sa;
    geomSegPointAt(sa, sa->length - 0.005f, &g.start);
    geomSegPointAt(sa, alongS + 0.005f, &g.end);
    geomSegUpdate(&g);
    bool blocked = g.length > 10.0f;
    std::vector<DesignElement *> covering;
    if (!blocked) {
        for (DesignElement *o : lines.linesNear(&g, 1.5f)) {
            int n = 0;
            Point2 p1, p2;
            if (isectSegmentsTol(&g, &o->line.seg, 1.5f, &n, &p1, &p2) > 0) {
                blocked = true;
                break;
            }
            float as, os, ae, oe;
            geomProject(&o->line.seg.start, &g, &foot, &as, &os);
            geomProject(&o->line.seg.end, &g, &foot, &ae, &oe);
            if (as >= 0 && as <= g.length && ae >= 0 && ae <= g.length)
                covering.push_back(o);
        }
    }
    std::vector<DesignElement *> others;
    if (!blocked)
        others = index.near(segBox(&g), 1.5f, -1.0);
    for (DesignElement *c : others) {
        if (blocked)
            break;
        if (c == a || c == b)
            continue;
        int n = 0;
        Point2 p1, p2;
        if (isectSegmentsTol(&g, &c->line.seg, 1.5f, &n, &p1, &p2) > 0)
            blocked = true;
    }
    if (!blocked) {
        Segment joined = *sa;
        joined.end = sb->end;
        geomSegUpdate(&joined);
        if (joined.length >= sa->length && joined.length >= sb->length) {
            for (DesignElement *o : covering)
                o->lineType = 14;
            *sa = joined;
            return true;
        }
    }
    *sa = keepA;
    *sb = keepB;
    return false;
}

void joinCreases(const TreeLineIndex &lines, DesignElement **creases)
{
    CreaseIndex index(*creases);
    std::vector<DesignElement *> joined;  // freed when the pass is over
    for (DesignElement *a = *creases; a != nullptr; a = a->next) {
        if (!straight(a))
            continue;
        bool again = true;
        while (again) {
            // Only creases whose boxes come within the longest gap of A can
            // join it; after a join A is compared again with all after it.
            again = false;
            for (DesignElement *b : index.near(segBox(&a->line.seg), 10.01f, index.position(a))) {
                if (!straight(b) || !tryJoin(lines, index, a, b))
                    continue;
                elemUnlink(b, creases);
                index.remove(b);
                joined.push_back(b);
                index.update(a);
                again = true;
                break;
            }
        }
    }
    for (DesignElement *b : joined)
        elemFree(&b);
}

// ---- Extension ----------------------------------------------------------------------

void noteReach(float t, float length, float *n, float *m)
{
    if (t < 0.05f && t > *n)
        *n = t;
    if (t > length - 0.05f && t < *m)
        *m = t;
}

void nearestEnd(const Point2 *p, const Point2 *q, float *best, Point2 *where, bool *found)
{
    float d = geomDistance(p->x, p->y, q->x, q->y);
    if (d < 0.0201f && d < *best) {
        *best = d;
        *where = *q;
        *found = true;
    }
}

void extendCrease(TreeLineIndex &lines, CreaseIndex &index, DesignElement *z, float e)
{
    float j = e + 0.005f;
    Segment *sz = &z->line.seg;
    float length = sz->length;
    float n = -100.0f, m = 100.0f + length;
    float bestS = 1e30f, bestE = 1e30f;
    Point2 nearS = {0, 0}, nearE = {0, 0};
    bool foundS = false, foundE = false;
    IsectState *st = isectState();
    for (DesignElement *o : lines.linesNear(sz, j)) {
        const Segment *so = &o->line.seg;
        nearestEnd(&sz->start, &so->start, &bestS, &nearS, &foundS);
        nearestEnd(&sz->start, &so->end, &bestS, &nearS, &foundS);
        nearestEnd(&sz->end, &so->start, &bestE, &nearE, &foundE);
        nearestEnd(&sz->end, &so->end, &bestE, &nearE, &foundE);
        int count = 0;
        Point2 p1, p2;
        if (isectSegmentsTol(sz, so, j, &count, &p1, &p2) > 0) {
            float t[2] = {st->alongA1, st->alongA2};
            float s[2] = {st->alongB1, st->alongB2};
            for (int i = 0; i < count && i < 2; i++)
                if (s[i] > -0.005f && s[i] < so->length + 0.005f)
                    noteReach(t[i], length, &n, &m);
        } else {
            Point2 foot;
            float a1, o1, a2, o2;
            geomProject(&so->start, sz, &foot, &a1, &o1);
            geomProject(&so->end, sz, &foot, &a2, &o2);
            if (std::fabs(o1) < 0.05f && std::fabs(o2) < 0.05f) {
                if (a1 < 0.05f && a2 < 0.05f && std::fmax(a1, a2) > n)
                    n = std::fmax(a1, a2);
                if (a1 > length - 0.05f && a2 > length - 0.05f && std::fmin(a1, a2) < m)
                    m = std::fmin(a1, a2);
            }
        }
    }
    for (DesignElement *o : index.near(segBox(sz), j, -1.0)) {
        if (o == z)
            continue;
        int count = 0;
        Point2 p1, p2;
        if (isectSegmentsTol(sz, &o->line.seg, j, &count, &p1, &p2) > 0) {
            float t[2] = {st->alongA1, st->alongA2};
            float s[2] = {st->alongB1, st->alongB2};
            for (int i = 0; i < count && i < 2; i++)
                if (s[i] > -j && s[i] < o->line.seg.length + j)
                    noteReach(t[i], length, &n, &m);
        }
    }
    if (n < -j || m > length + j) {
        float qs = 100.0f, qe = 100.0f;
        DesignElement *cs = nullptr, *ce = nullptr;
        float ts = 0, te = 0;
        Point2 ps = {0, 0}, pe = {0, 0};
        for (DesignElement *o : lines.linesNear(sz, j)) {
            const Segment *so = &o->line.seg;
            int count = 0;
            Point2 p1, p2;
            if (isectSegmentsTol(sz, so, j, &count, &p1, &p2) <= 0)
                continue;
            float t = st->alongA1, s = st->alongB1;
            Point2 at = st->p1B;
            if (!(s > -j && s < so->length + j))
                continue;
            float q = s > so->length / 2 ? s - so->length : -s;
            if (t < j && q < qs) {
                qs = q;
                cs = o;
                ts = t;
                ps = at;
            }
            if (t > length - j && q < qe) {
                qe = q;
                ce = o;
                te = t;
                pe = at;
            }
        }
        struct Candidate {
            DesignElement *o;
            float q, t;
            Point2 p;
            bool start;
        } cands[2] = {{cs, qs, ts, ps, true}, {ce, qe, te, pe, false}};
        for (Candidate &c : cands) {
            if (c.o == nullptr || c.q >= j)
                continue;
            if (c.start ? n >= -j : m <= length + j)
                continue;  // that end already reaches something
            if (c.q > 0.005f) {
                Segment *so = &c.o->line.seg;
                Point2 foot;
                float s, off;
                geomProject(&c.p, so, &foot, &s, &off);
                int which = s > so->length / 2 ? 1 : 0;
                Segment moved = *so;
                geomSegMoveEnd(which, &c.p, &moved);
                if (moved.length >= so->length) {
                    BBox old;
                    geomSegBBox(so, &old);
                    LayerNode *leaf = lines.leafOf(c.o, &old);
                    *so = moved;
                    if (leaf != nullptr) {
                        nodeRefreshUp(leaf);
                        lines.refresh(leaf);
                    }
                }
            }
            if (c.start)
                n = c.t;
            else
                m = c.t;
        }
    }
    bool startReaches = n > -j, endReaches = m < length + j;
    if (!startReaches && !endReaches) {
        z->lineType = 1;
        return;
    }
    Segment copy = *sz;
    Point2 p;
    if (startReaches) {
        geomSegPointAt(sz, n, &p);
        copy.start = p;
    }
    if (endReaches) {
        geomSegPointAt(sz, m, &p);
        copy.end = p;
    }
    geomSegUpdate(&copy);
    if (copy.length >= sz->length)
        *sz = copy;
    if (foundS && geomDistance(sz->start.x, sz->start.y, nearS.x, nearS.y) < 0.02f) {
        sz->start = nearS;
        geomSegUpdate(sz);
    }
    if (foundE && geomDistance(sz->end.x, sz->end.y, nearE.x, nearE.y) < 0.02f) {
        sz->end = nearE;
        geomSegUpdate(sz);
    }
}

// ---- Splitting ------------------------------------------------------------------------

// A keeps the part before p, a copy the part after it, inserted after A.
void splitAt(DesignElement *a, const Point2 *p)
{
    DesignElement *rest = elemCopy(a);
    elemTrimAt(1, p, a);
    elemTrimAt(2, p, rest);
    rest->next = a->next;
    a->next = rest;
}

// No split point lies closer than this to either end of the piece it splits,
// whatever the gap settings: a piece shorter than the library's coincidence
// tolerance is no line to the rest of the engine (the walk drops such
// elements), and a split at a crease's own start leaves a piece of length 0
// and a copy of the whole crease, which the pass then visits and splits
// again without end (a closing distance of 0 allowed exactly that).
const float kSplitMarginFloor = GEOM_TOL;

// The most splits one structure layer's creases may take. Every split adds
// a piece, so this bounds the passes too; it is the number of cut elements
// the outline search takes (a design past either is not one the engine
// builds: fstructBuild then ends with the code of a design with no piece).
const int kMaxCreaseSplits = 29900;

float splitMargin(float k, float length)
{
    return std::fmax(kSplitMarginFloor, std::fmin(k, length / 4));
}

// One pass over the creases; true when it split something. *splitsLeft is
// the bound above, counted down; at 0 the pass stops where it is.
bool splitPass(const TreeLineIndex &lines, DesignElement *creases, float k, const GapSettings *settings, int *splitsLeft)
{
    bool split = false;
    IsectState *st = isectState();
    CreaseIndex index(creases);
    // A piece split off takes a position between its crease and the next.
    auto splitIndexed = [&index, splitsLeft](DesignElement *e, const Point2 *p) {
        double here = index.position(e);
        double next = e->next != nullptr ? index.position(e->next) : here + 1;
        splitAt(e, p);
        index.add(e->next, (here + next) / 2);
        --*splitsLeft;
    };
    for (DesignElement *a = creases; a != nullptr && *splitsLeft > 0; a = a->next) {
        if (!isLine(a) || a->lineType == 1)
            continue;
        for (DesignElement *b : index.near(segBox(&a->line.seg), 1.0f, index.position(a))) {
            if (b->lineType == 1 || *splitsLeft <= 0)
                continue;
            int count = 0;
            Point2 p1, p2;
            if (isectSegmentsTol(&a->line.seg, &b->line.seg, 1.0f, &count, &p1, &p2) <= 0)
                continue;
            float along = st->alongA1, bAlong = st->alongB1;
            Point2 pa = st->p1A, pb = st->p1B;
            float la = a->line.seg.length, lb = b->line.seg.length;
            float ma = splitMargin(k, la), mb = splitMargin(k, lb);
            if (along > ma && along < la - ma) {
                splitIndexed(a, &pa);
                split = true;
            }
            if (bAlong > mb && bAlong < lb - mb && *splitsLeft > 0) {
                splitIndexed(b, &pb);
                split = true;
            }
        }
        bool again = true;
        while (again && *splitsLeft > 0) {
            again = false;
            for (DesignElement *c : lines.linesNear(&a->line.seg, 1.0f)) {
                if (c->lineType != 1)
                    continue;
                int count = 0;
                Point2 p1, p2;
                if (isectSegmentsTol(&a->line.seg, &c->line.seg, 1.0f, &count, &p1, &p2) <= 0)
                    continue;
                float along = st->alongA1, cAlong = st->alongB1;
                Point2 pa = st->p1A;
                float la = a->line.seg.length;
                float mm = std::fmin(k, la / 4);
                if (settings != nullptr && mm > settings->closeGapsUpTo)
                    mm = settings->closeGapsUpTo;
                mm = std::fmax(mm, kSplitMarginFloor);
                if (along > mm && along < la - mm && cAlong > -mm && cAlong < c->line.seg.length + mm) {
                    splitIndexed(a, &pa);
                    split = true;
                    again = true;  // go on with the first part
                    break;
                }
            }
        }
    }
    return split;
}

float designDistance(Design *design, const char *name)
{
    float value = 0;
    if (design == nullptr || !dvarGetNumber(design, name, &value) || value == 0.0f)
        return 1.5875f;
    return value;
}

// Adds list as a sub-layer of root (keys in steps of 1), key = root's last
// key + 10.
void addSubLayer(LayerNode *root, DesignElement *list, const char *name)
{
    int16_t key = static_cast<int16_t>(layerLastKey(root) + 10);
    LayerNode *tree = nullptr;
    layerBuild(list, 1, &tree);
    if (tree == nullptr)
        return;
    layerAdd(tree, name, key, root);
}

}  // namespace

LayerNode *fstructCollectStructure(Design *design, LayerNode *layer, Design *document,
                                   const QueryFilter *filter, const GapSettings *settings,
                                   const AffineXform *view, int keepNames)
{
    gCreaseSplitsSpent = false;
    FoldState *state = document != nullptr ? document->fold : nullptr;
    if (state != nullptr) {
        if (keepNames)
            state->variablesSource = design;
        elemFreeList(&state->creaseNames);
    }
    Walk w = {};
    w.design = design;
    w.document = document;
    w.keepNames = keepNames && state != nullptr;

    LayerScope scope;
    scopeInit(design, layer, &scope);
    ElementQuery *q = nullptr;
    // Level option 1: the item filter's key ranges pick the start layer's
    // items, so repeats of a many-up sheet outside the current item stay out.
    queryOpen(&scope, nullptr, 0.005f, filter, 1, view != nullptr ? view : xformIdentity(), true, &q);
    std::vector<OpenLayer *> stack;
    LayerNode *root = nullptr;
    int skipDepth = 0;  // stack depth of the layer being skipped, 0 none
    // The innermost open layer becomes a node of its parent, or of the
    // collected root once no layer is open.
    auto closeInnermost = [&]() {
        OpenLayer *open = stack.back();
        stack.pop_back();
        LayerNode *node = closeLayer(open);
        delete open;
        if (stack.empty()) {
            if (root == nullptr)
                root = node;
            else
                nodeInsert(node, root);
        } else {
            stack.back()->children.push_back(node);
        }
    };
    if (q != nullptr) {
        q->markerMode = 1;
        DesignElement *e;
        while ((q = queryNext(&q, &e)) != nullptr) {
            if (e == nullptr) {
                flushRun(&w, q);
                continue;
            }
            if (e->kind == ELEM_GROUP) {
                OpenLayer *open = new OpenLayer();
                openFromGroup(e, open);
                stack.push_back(open);
                int t = e->lineType;
                if (skipDepth == 0 && ((t >= 1001 && t <= 1999) || t == 992))
                    skipDepth = static_cast<int>(stack.size());
                elemFree(&e);
                continue;
            }
            if (e->kind == ELEM_GROUP_END) {
                elemFree(&e);
                if (stack.empty())
                    continue;
                closeInnermost();
                if (skipDepth > static_cast<int>(stack.size()))
                    skipDepth = 0;
                if (skipDepth == 0)
                    flushRun(&w, q);
                continue;
            }
            if (stack.empty()) {
                // Elements before any layer marker: keep them in a root.
                OpenLayer *open = new OpenLayer();
                std::memset(open->name, 0, sizeof open->name);
                stack.push_back(open);
            }
            OpenLayer *current = stack.back();
            switch (e->kind) {
            case ELEM_ARROW:
            case ELEM_DIM_LINEAR:
            case ELEM_DIM_ANGULAR:
            case ELEM_DIM_RADIUS:
            case ELEM_DIM_DIAMETER:
            case ELEM_GUIDE:
            case ELEM_RECT:
                if (skipDepth == 0) {
                    elemFree(&e);
                    break;
                }
                elemAppendTail(e, &current->head, &current->tail);
                break;
            case ELEM_LINE:
            case ELEM_BEZIER:
                if (skipDepth == 0) {
                    takeCurve(&w, q, e, current);
                    break;
                }
                elemAppendTail(e, &current->head, &current->tail);
                break;
            default:
                elemAppendTail(e, &current->head, &current->tail);
                break;
            }
        }
    }
    while (!stack.empty())
        closeInnermost();
    if (root == nullptr)
        root = layerNewNamed(" ");

    // Set-aside pieces: straight creases of the plain crease types join the
    // creases; the rest becomes "SPRULES".
    DesignElement *rest = nullptr, *restTail = nullptr;
    DesignElement *next;
    for (DesignElement *e = w.aside; e != nullptr; e = next) {
        next = e->next;
        e->next = nullptr;
        if (e->lineType == 2 || e->lineType == 8 || e->lineType == 223) {
            elemAppendTail(e, &w.creases, &w.creasesTail);
            continue;
        }
        if (e->lineType == 13)
            e->lineType = 14;
        elemAppendTail(e, &rest, &restTail);
    }
    if (rest != nullptr)
        addSubLayer(root, rest, "SPRULES");

    elemFreeList(&gCreaseGapMarkers);
    float show = settings != nullptr ? settings->showGapsUpTo : 5.0f;
    gCreaseGapMarkers = loopGapLines(document, root, w.creases, 0, show);
    float radius = fstructMarkerRadius(root);
    for (DesignElement *m = gCreaseGapMarkers; m != nullptr; m = m->next)
        elemMakeMarkerCircle(m, radius);

    if (w.creases == nullptr)
        return root;
    float extend, closing;
    if (settings != nullptr) {
        extend = settings->extendCreasesUpTo;
        closing = settings->closeGapsUpTo;
    } else {
        extend = designDistance(design, "FOLDA.EXTCR");
        closing = designDistance(design, "FOLDA.FIXGAP");
    }
    (void)closing;
    if (state != nullptr && state->structures == nullptr)
        state->extendCreases = extend;

    TreeLineIndex lines(root);
    joinCreases(lines, &w.creases);
    {
        CreaseIndex index(w.creases);
        for (DesignElement *z = w.creases; z != nullptr; z = z->next)
            if (isLine(z)) {
                extendCrease(lines, index, z, extend);
                index.update(z);
            }
    }
    float k = settings != nullptr ? std::fmax(0.25f, extend / 2) : 4.0f;
    int splitsLeft = kMaxCreaseSplits;
    // A pass splits what crosses and the next one finds nothing; passes
    // that go on finding new crossings are bounded by the creases' count.
    const int64_t passLimit = workBoundLimit(WORK_CREASE_PASSES, elemCount(w.creases));
    int64_t passes = 1;
    while (splitPass(lines, w.creases, k, settings, &splitsLeft) && splitsLeft > 0 &&
           workBoundCharge(WORK_CREASE_PASSES, ++passes, passLimit)) {}
    workBoundCharge(WORK_CREASE_PASSES, passes, passLimit);
    gCreaseSplitsSpent = splitsLeft <= 0;
    addSubLayer(root, w.creases, "CREASES");
    return root;
}

DesignElement *fstructCollectLines(Design *design, LayerNode *layer)
{
    if (layer == nullptr)
        return nullptr;
    QueryFilter filter;
    filterForTypes("0..2,19,100..", "1..6,8..9,15,206,223,224", &filter);
    LayerScope scope;
    scopeInit(design, layer, &scope);
    ElementQuery *q = nullptr;
    queryOpen(&scope, nullptr, 0.005f, &filter, 0, xformIdentity(), true, &q);
    DesignElement *head = nullptr, *tail = nullptr;
    if (q != nullptr) {
        q->markerMode = 0;
        DesignElement *e;
        while ((q = queryNext(&q, &e)) != nullptr) {
            if (e == nullptr)
                continue;
            if (e->kind == ELEM_LINE || e->kind == ELEM_BEZIER)
                elemAppendTail(e, &head, &tail);
            else
                elemFree(&e);
        }
    }
    filterFreeCriteria(&filter.criteria);
    return head;
}

float fstructMarkerRadius(const LayerNode *layer)
{
    if (layer == nullptr || layer->box.xmax < layer->box.xmin)
        return 0.0f;
    float w = layer->box.xmax - layer->box.xmin;
    float h = layer->box.ymax - layer->box.ymin;
    return 0.014f * std::fmax(w, h);
}

void elemMakeMarkerCircle(DesignElement *element, float radius)
{
    if (element == nullptr || element->kind != ELEM_LINE)
        return;
    Point2 c;
    elemMidPoint(element, &c);
    Segment *s = &element->line.seg;
    s->centre = c;
    s->radius = radius;
    s->start.x = c.x;
    s->start.y = c.y - radius;
    s->end = s->start;
    s->sweep = 6.28318531f;
    s->length = radius * 6.28318531f;
}

bool fstructIdentityTransform(Design *design, AffineXform *xform)
{
    (void)design;
    *xform = *xformIdentity();
    return false;
}

bool fstructViewTransform(Design *design, AffineXform *xform)
{
    *xform = *xformIdentity();
    float side = 0;
    if (design == nullptr || !dvarGetNumber(design, "SIDE", &side) || !(side < 0.0f))
        return false;
    xform->a = -1.0f;
    return true;
}

bool fstructCreaseSplitsSpent(void)
{
    return gCreaseSplitsSpent;
}

DesignElement *fstructCreaseGapMarkers(void)
{
    return gCreaseGapMarkers;
}

DesignElement **fstructCreaseGapMarkerList(void)
{
    return &gCreaseGapMarkers;
}

DesignElement *fstructLineList(void)
{
    return gLineList;
}

void fstructSetLineList(DesignElement *list)
{
    elemFreeList(&gLineList);
    gLineList = list;
}

void fstructReleaseModuleLists(void)
{
    elemFreeList(&gCreaseGapMarkers);
    elemFreeList(&gLineList);
}
