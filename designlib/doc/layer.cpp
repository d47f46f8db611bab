// Layer tree and document model: the node and info pools, the insertion
// that keeps a layer's tree in key order with current boxes and key ranges,
// and layer paths. The design file reader and the object-file import build
// trees with it; the query, the fold engine and the annotation read them.
//
// Trees can be very deep (a long run of equal keys makes a chain), so every
// walk here uses a loop and, where it must branch, a NodeStack.
#include "designlib/doc/layer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "designlib/core/pool.h"
#include "designlib/core/xform.h"

// Waiting nodes are chained through left, infos through parentLayer. New
// nodes are carved from blocks, so a tree built in one go sits in a compact
// run of memory that its walks read in order.
static RecordPool g_nodePool = RECORD_POOL_OF(LayerNode, left);
static RecordPool g_infoPool = RECORD_POOL_OF(LayerInfo, parentLayer);

// ---- Walk stack ----------------------------------------------------------------

void nodeStackInit(NodeStack *stack)
{
    stack->items = stack->inlineItems;
    stack->count = 0;
    stack->capacity = static_cast<int>(sizeof stack->inlineItems / sizeof stack->inlineItems[0]);
}

void nodeStackPush(NodeStack *stack, LayerNode *node)
{
    if (stack->count == stack->capacity) {
        int capacity = stack->capacity * 2;
        LayerNode **items = static_cast<LayerNode **>(std::malloc(sizeof(LayerNode *) * capacity));
        if (items == nullptr)
            std::abort();
        std::memcpy(items, stack->items, sizeof(LayerNode *) * stack->count);
        if (stack->items != stack->inlineItems)
            std::free(stack->items);
        stack->items = items;
        stack->capacity = capacity;
    }
    stack->items[stack->count++] = node;
}

LayerNode *nodeStackPop(NodeStack *stack)
{
    if (stack->count == 0)
        return nullptr;
    return stack->items[--stack->count];
}

// nodeStackPush without the call while the stack has room (the walks over
// whole trees push every node).
static inline void stackPush(NodeStack *stack, LayerNode *node)
{
    if (stack->count < stack->capacity)
        stack->items[stack->count++] = node;
    else
        nodeStackPush(stack, node);
}

void nodeStackFree(NodeStack *stack)
{
    if (stack->items != stack->inlineItems)
        std::free(stack->items);
    nodeStackInit(stack);
}

// ---- Records and pools -----------------------------------------------------------

// The empty box as geomBBoxEmpty sets it, written in place.
static inline void setEmptyBox(BBox *box)
{
    box->xmin = GEOM_BBOX_EMPTY;
    box->ymin = GEOM_BBOX_EMPTY;
    box->xmax = -GEOM_BBOX_EMPTY;
    box->ymax = -GEOM_BBOX_EMPTY;
}

LayerNode *nodeNew(void)
{
    LayerNode *node = poolTakeOf<LayerNode>(&g_nodePool);
    setEmptyBox(&node->box);
    return node;
}

LayerInfo *layerInfoNew(void)
{
    return poolTakeOf<LayerInfo>(&g_infoPool);
}

void nodeRelease(LayerNode **node)
{
    if (node == nullptr || *node == nullptr)
        return;
    poolGive(&g_nodePool, *node);
    *node = nullptr;
}

void layerInfoRelease(LayerInfo *info)
{
    poolGive(&g_infoPool, info);
}

// Returns a whole tree's nodes and layer records to their pools without
// recursion; the leaves' elements go back to the element store only when
// `freeElements` is set (otherwise some other list still owns them).
static void nodeFreeTreeWalk(LayerNode **slot, bool freeElements)
{
    if (slot == nullptr || *slot == nullptr)
        return;
    NodeStack stack;
    nodeStackInit(&stack);
    stackPush(&stack, *slot);
    *slot = nullptr;
    while (stack.count > 0) {
        LayerNode *x = stack.items[--stack.count];
        if (x->type != NODE_LEAF) {
            if (x->left != nullptr)
                stackPush(&stack, x->left);
            if (x->right != nullptr)
                stackPush(&stack, x->right);
        } else if (freeElements) {
            elemFree(&x->element);
        }
        if (x->info != nullptr)
            poolGive(&g_infoPool, x->info);
        poolGive(&g_nodePool, x);
    }
    nodeStackFree(&stack);
}

void nodeFreeTree(LayerNode **node)
{
    nodeFreeTreeWalk(node, true);
}

void nodeFreeTreeKeep(LayerNode **treeSlot)
{
    nodeFreeTreeWalk(treeSlot, false);
}

// geomBBoxUnion written in place (the same comparisons, so the same bits).
static inline void unionInto(const BBox &src, BBox *dst)
{
    if (src.xmin < dst->xmin)
        dst->xmin = src.xmin;
    if (src.ymin < dst->ymin)
        dst->ymin = src.ymin;
    if (src.xmax > dst->xmax)
        dst->xmax = src.xmax;
    if (src.ymax > dst->ymax)
        dst->ymax = src.ymax;
}

LayerNode *nodeCopyTree(const LayerNode *tree)
{
    if (tree == nullptr)
        return nullptr;
    // Trees of equal keys can be chains thousands of nodes deep: the walk
    // keeps its nodes on a heap stack, each with the copy's slot to fill.
    struct Step {
        const LayerNode *from;
        LayerNode *parent;
        LayerNode **slot;
    };
    LayerNode *copy = nullptr;
    std::vector<Step> stack;
    // Each original with its copy, in the walk's order; sorted by the
    // original's address afterwards to look the next links up (a few
    // thousand lookups: a hash table's node per entry would cost more).
    struct Copied {
        const DesignElement *original;
        DesignElement *copy;
    };
    std::vector<Copied> copies;
    stack.push_back({tree, nullptr, &copy});
    bool plain = true;
    while (!stack.empty() && plain) {
        Step step = stack.back();
        stack.pop_back();
        const LayerNode *x = step.from;
        if (x->info != nullptr || (x->type != NODE_LEAF && x->type != NODE_BRANCH)) {
            plain = false;
            break;
        }
        LayerNode *n = nodeNew();
        n->type = x->type;
        n->box = x->box;
        n->unbounded = x->unbounded;
        n->chainState = x->chainState;
        n->lowKey = x->lowKey;
        n->highKey = x->highKey;
        n->parent = step.parent;
        *step.slot = n;
        if (x->type == NODE_LEAF) {
            const DesignElement *e = x->element;
            if (e != nullptr) {
                n->element = e->kind == ELEM_GROUP ? nullptr : elemCopy(e);
                if (n->element == nullptr) {
                    plain = false;
                    break;
                }
                copies.push_back({e, n->element});
            }
            continue;
        }
        if (x->right != nullptr)
            stack.push_back({x->right, n, &n->right});
        if (x->left != nullptr)
            stack.push_back({x->left, n, &n->left});
    }
    std::vector<Copied> byOriginal;
    if (plain) {
        byOriginal = copies;
        const std::less<const DesignElement *> before;
        std::sort(byOriginal.begin(), byOriginal.end(),
                  [&](const Copied &x, const Copied &y) { return before(x.original, y.original); });
        // One element in two leaves would be freed twice.
        for (size_t i = 1; i < byOriginal.size() && plain; i++)
            plain = byOriginal[i - 1].original != byOriginal[i].original;
        for (size_t i = 0; i < copies.size() && plain; i++) {
            const DesignElement *next = copies[i].original->next;
            if (next == nullptr)
                continue;
            auto found = std::lower_bound(
                byOriginal.begin(), byOriginal.end(), next,
                [&](const Copied &x, const DesignElement *key) { return before(x.original, key); });
            if (found == byOriginal.end() || found->original != next)
                plain = false;
            else
                copies[i].copy->next = found->copy;
        }
    }
    if (!plain) {
        // Unlinked first: freeing the tree frees each leaf's element.
        for (Copied &c : copies)
            c.copy->next = nullptr;
        nodeFreeTree(&copy);
        return nullptr;
    }
    return copy;
}

LayerNode *nodeJoin(LayerNode *left, LayerNode *right)
{
    LayerNode *node = nodeNew();
    node->type = NODE_BRANCH;
    node->left = left;
    node->right = right;
    left->parent = node;
    right->parent = node;
    node->box = left->box;
    unionInto(right->box, &node->box);
    node->unbounded = (left->unbounded || right->unbounded) ? 1 : 0;
    node->lowKey = left->lowKey < right->lowKey ? left->lowKey : right->lowKey;
    node->highKey = left->highKey > right->highKey ? left->highKey : right->highKey;
    return node;
}

void nodeReleasePool(void)
{
    poolReleaseAll(&g_nodePool);
}

void layerInfoReleasePool(void)
{
    poolReleaseAll(&g_infoPool);
}

int nodePoolCount(void)
{
    return poolWaiting(&g_nodePool);
}

int layerInfoPoolCount(void)
{
    return poolWaiting(&g_infoPool);
}

bool nodeIsEmpty(const LayerNode *node)
{
    return node == nullptr || node->box.xmin >= GEOM_BBOX_EMPTY_TEST || node->left == nullptr;
}

void scopeInit(Design *design, LayerNode *node, LayerScope *scope)
{
    std::memset(static_cast<void *>(scope), 0, sizeof *scope);
    scope->design = design;
    scope->node = node;
    scope->xform = *xformIdentity();
}

void scopeCopy(const LayerScope *scope, LayerScope *copy)
{
    if (scope == copy)
        return;
    copy->design = scope->design;
    copy->node = scope->node;
    copy->pathCount = scope->pathCount;
    copy->xformFlag = scope->xformFlag;
    copy->flag2 = scope->flag2;
    copy->xform = scope->xform;
    int used = scope->pathCount;
    if (used < 0)
        used = 0;
    if (used > SCOPE_PATH_MAX)
        used = SCOPE_PATH_MAX;
    for (int i = 0; i < used; i++)
        copy->path[i] = scope->path[i];
}

Design *scopeDesign(const LayerScope *scope)
{
    if (scope->node != nullptr && scope->node->info != nullptr)
        return scope->design;
    return nullptr;
}

// ---- Making layers ---------------------------------------------------------------------

// Copies up to ten characters that pass keep() into a blank-padded name.
static void layerSetName(char *name, const char *text, bool (*keep)(unsigned char))
{
    int n = 0;
    if (text != nullptr) {
        while (n < LAYER_NAME_LEN && text[n] != '\0' && keep(static_cast<unsigned char>(text[n]))) {
            name[n] = text[n];
            n++;
        }
    }
    for (; n < LAYER_NAME_LEN; n++)
        name[n] = ' ';
}

static bool keepAny(unsigned char)
{
    return true;
}

static bool keepPrintable(unsigned char c)
{
    return c >= 33 && c <= 127;
}

// std::fmin's answer, without the call where the order is plain: only
// equal values (+0 against -0) and NaN go to it.
static inline float fminAsLibrary(float a, float b)
{
    if (a < b)
        return a;
    if (b < a)
        return b;
    return std::fmin(a, b);
}

static inline float fmaxAsLibrary(float a, float b)
{
    if (a > b)
        return a;
    if (b > a)
        return b;
    return std::fmax(a, b);
}

// The box elemBBox gives a straight segment (its two ends' box), the same
// bits; most leaves are straight lines.
static inline void straightBox(const Segment &seg, BBox *box)
{
    box->xmin = fminAsLibrary(seg.start.x, seg.end.x);
    box->xmax = fmaxAsLibrary(seg.start.x, seg.end.x);
    box->ymin = fminAsLibrary(seg.start.y, seg.end.y);
    box->ymax = fmaxAsLibrary(seg.start.y, seg.end.y);
}

// A group begin becomes a layer node (the group element is freed), a guide
// or rectangle an unbounded leaf with the empty box, anything else a leaf
// with the element's box. Null for an empty slot.
LayerNode *nodeFromElement(DesignElement **slot)
{
    if (slot == nullptr || *slot == nullptr)
        return nullptr;
    DesignElement *e = *slot;
    LayerNode *node = nodeNew();
    node->lowKey = e->orderKey;
    node->highKey = e->orderKey;
    if (e->kind == ELEM_GROUP) {
        node->type = NODE_LAYERS;
        node->box = e->group.box;
        LayerInfo *info = layerInfoNew();
        std::memcpy(info->name, e->group.name, LAYER_NAME_LEN);
        info->layerType = e->lineType;
        if (!e->group.instance) {
            info->attrCode = e->group.attr.code;
            info->attrSize = e->group.attr.size;
        }
        node->info = info;
        elemFree(slot);
        return node;
    }
    node->element = e;
    if (e->kind == ELEM_GUIDE || e->kind == ELEM_RECT)
        node->unbounded = 1;
    else if (e->kind == ELEM_LINE && e->line.seg.radius <= 0.0f)
        straightBox(e->line.seg, &node->box);
    else
        elemBBox(e, &node->box);
    return node;
}

LayerNode *layerNewNamed(const char *text)
{
    LayerNode *node = nodeNew();
    node->type = NODE_LAYERS;
    node->info = layerInfoNew();
    layerSetName(node->info->name, text, keepAny);
    return node;
}

void nodeMakeLayer(LayerNode **node)
{
    if (node == nullptr || *node == nullptr)
        return;
    LayerInfo *info = layerInfoNew();
    std::memset(info->name, ' ', LAYER_NAME_LEN);
    (*node)->info = info;
    (*node)->type = NODE_LAYERS;
}

// The name is the leading run of printable characters (33 to 127): 'C100
// extra' names the layer "C100".
LayerNode *layerAdd(LayerNode *node, const char *name, int16_t key, LayerNode *parentLayer)
{
    if (node == nullptr)
        return nullptr;
    if (node->info == nullptr) {
        if (node->type == NODE_LEAF) {
            LayerNode *leaf = nodeFromElement(&node->element);
            node->left = leaf;
            if (leaf != nullptr)
                leaf->parent = node;
            node->right = nullptr;
            node->type = NODE_BRANCH;
            nodeChainForget(node);
        }
        node->info = layerInfoNew();
    }
    node->info->instance = nullptr;
    node->info->parentLayer = nullptr;
    layerSetName(node->info->name, name, keepPrintable);
    node->type = NODE_LAYERS;
    node->lowKey = key;
    node->highKey = key;
    return nodeInsert(node, parentLayer);
}

LayerNode *nodeInsertElement(Design *design, DesignElement *element, LayerNode *layer, LayerNode **nodeOut)
{
    (void)design;
    LayerNode *node = nodeFromElement(&element);
    if (nodeOut != nullptr)
        *nodeOut = node;
    if (node == nullptr)
        return nullptr;
    return nodeInsert(node, layer);
}

// Sets the parent layer of the first layer node on every path down from
// node through branches of type 2 and above; does not look inside layers.
void nodeSetSubLayerParent(LayerNode *node, LayerNode *layer)
{
    NodeStack stack;
    nodeStackInit(&stack);
    nodeStackPush(&stack, node);
    LayerNode *x;
    while (stack.count > 0) {
        x = nodeStackPop(&stack);
        if (x == nullptr)
            continue;
        if (x->info != nullptr) {
            x->info->parentLayer = layer;
            continue;
        }
        if (x->type > NODE_BRANCH) {
            nodeStackPush(&stack, x->right);
            nodeStackPush(&stack, x->left);
        }
    }
    nodeStackFree(&stack);
}

// A node whose state is unknown has only unknown ancestors, so the walk
// stops at the first one; it always reaches the parent, since the node may
// just have been hung below a node whose state is still known.
void nodeChainForget(LayerNode *node)
{
    if (node == nullptr)
        return;
    node->chainState = NODE_CHAIN_UNKNOWN;
    for (LayerNode *a = node->parent; a != nullptr && a->chainState != NODE_CHAIN_UNKNOWN; a = a->parent)
        a->chainState = NODE_CHAIN_UNKNOWN;
}

// ---- Deferred boxes ------------------------------------------------------------------

// While a reader builds a whole design, insertion leaves the ancestors'
// boxes alone (keys, types and flags are kept as always) and one pass at the
// end computes every box from its children. Keys wrapping around make trees
// hundreds deep, so refreshing boxes to the root on every insertion cost
// most of the open. The end pass gives the boxes insertion would have left:
// each box is a function of its children's boxes, which insertion keeps true
// at every node; only a -0 coordinate breaks that, as insertion stops where
// a box compares equal (and -0 == 0) but may differ in sign. So the first
// node entering with a -0 in its box ends the deferral there.
static LayerNode *g_deferredRoot = nullptr;

// The box of a node over two children: both boxes joined, but a layer of
// type 991 lends its box alone to a branch whose other child is a leaf.
static BBox boxOfTwo(const LayerNode *l, const LayerNode *r)
{
    BBox box = l->box;
    if (!(l->info != nullptr && l->info->layerType == 991 && r->type == NODE_LEAF))
        geomBBoxUnion(&r->box, &box);
    return box;
}

// A node's box from its children, exactly as the refresh computes it; a node
// without children keeps its own.
static void boxFromChildren(LayerNode *a)
{
    LayerNode *l = a->left;
    LayerNode *r = a->right;
    if (l == nullptr)
        l = r, r = nullptr;
    if (l == nullptr)
        return;
    a->box = r == nullptr ? l->box : boxOfTwo(l, r);
}

// Every box of the tree from the leaves up (children before parents).
static void refreshAllBoxes(LayerNode *root)
{
    if (root == nullptr)
        return;
    NodeStack stack;
    nodeStackInit(&stack);
    // Each node goes on twice: first to push its children, then (marked by
    // its low bit) to take their boxes.
    nodeStackPush(&stack, root);
    while (stack.count > 0) {
        LayerNode *x = nodeStackPop(&stack);
        uintptr_t bits = reinterpret_cast<uintptr_t>(x);
        if (bits & 1u) {
            boxFromChildren(reinterpret_cast<LayerNode *>(bits & ~uintptr_t(1)));
            continue;
        }
        if (x->type == NODE_LEAF || (x->left == nullptr && x->right == nullptr))
            continue;
        stackPush(&stack, reinterpret_cast<LayerNode *>(bits | 1u));
        if (x->right != nullptr)
            stackPush(&stack, x->right);
        if (x->left != nullptr)
            stackPush(&stack, x->left);
    }
    nodeStackFree(&stack);
}

static bool isNegativeZero(float v)
{
    return v == 0.0f && std::signbit(v);
}

static bool boxHasNegativeZero(const BBox &b)
{
    return isNegativeZero(b.xmin) || isNegativeZero(b.ymin) || isNegativeZero(b.xmax) ||
           isNegativeZero(b.ymax);
}

static bool subtreeHasNegativeZero(LayerNode *node)
{
    NodeStack stack;
    nodeStackInit(&stack);
    nodeStackPush(&stack, node);
    bool found = false;
    LayerNode *x;
    while (!found && (x = nodeStackPop(&stack)) != nullptr) {
        found = boxHasNegativeZero(x->box);
        if (x->type != NODE_LEAF) {
            if (x->left != nullptr)
                nodeStackPush(&stack, x->left);
            if (x->right != nullptr)
                nodeStackPush(&stack, x->right);
        }
    }
    nodeStackFree(&stack);
    return found;
}

void layerDeferBoxes(LayerNode *root)
{
    layerRefreshDeferredBoxes();
    g_deferredRoot = root;
}

void layerRefreshDeferredBoxes(void)
{
    LayerNode *root = g_deferredRoot;
    g_deferredRoot = nullptr;
    refreshAllBoxes(root);
}

// Before node enters layer's tree while boxes are deferred: a -0 in it ends
// the deferral, the deferred root's boxes and those of the tree being
// entered (which a reader may build apart before hanging it in) made
// current first.
static void checkDeferral(LayerNode *node, LayerNode *layer)
{
    if (g_deferredRoot == nullptr || !subtreeHasNegativeZero(node))
        return;
    LayerNode *top = layer;
    while (top->parent != nullptr)
        top = top->parent;
    LayerNode *root = g_deferredRoot;
    layerRefreshDeferredBoxes();
    if (top != root)
        refreshAllBoxes(top);
}

// Type, box, keys and unbounded flag of the ancestors, stopping at the
// first ancestor where none of them changed: an insertion costs its depth.
// A layer node keeps its own keys; a layer of type 991 lends its box alone
// to a branch whose other child is a leaf. The cached chain state is
// cleared first, whatever the refresh finds unchanged.
void nodeRefreshUp(LayerNode *node)
{
    if (node == nullptr)
        return;
    nodeChainForget(node);
    const bool boxes = g_deferredRoot == nullptr;
    bool typeDue = true, boxDue = boxes, keysDue = true, unboundedDue = true;
    for (LayerNode *a = node->parent; a != nullptr && (typeDue || boxDue || keysDue || unboundedDue);
         a = a->parent) {
        LayerNode *l = a->left;
        LayerNode *r = a->right;
        if (l == nullptr)
            l = r, r = nullptr;
        if (l == nullptr)
            continue;
        if (r == nullptr) {
            if (boxes)
                a->box = l->box;
            a->unbounded = l->unbounded;
            if (a->type != NODE_INSTANCE)
                a->type = (l->type < NODE_LAYERS && a->info == nullptr) ? NODE_BRANCH : NODE_LAYERS;
            keysDue = false;
            continue;
        }
        if (typeDue) {
            int32_t type = (l->type > NODE_BRANCH || r->type > NODE_BRANCH || a->info != nullptr)
                               ? NODE_LAYERS
                               : NODE_BRANCH;
            if (a->type == NODE_INSTANCE)
                type = NODE_INSTANCE;
            typeDue = type != a->type;
            a->type = type;
        }
        if (boxDue) {
            BBox box = boxOfTwo(l, r);
            boxDue = !geomBBoxEqual(&box, &a->box);
            a->box = box;
        }
        if (keysDue) {
            if (a->info != nullptr) {
                keysDue = false;
            } else {
                keysDue = l->lowKey != a->lowKey || r->highKey != a->highKey;
                a->lowKey = l->lowKey;
                a->highKey = r->highKey;
            }
        }
        if (unboundedDue) {
            uint8_t unbounded = (l->unbounded || r->unbounded) ? 1 : 0;
            unboundedDue = unbounded != a->unbounded;
            a->unbounded = unbounded;
        }
    }
}

// c stays in place and becomes the branch above a copy f of itself and the
// new node n. A layer moves into f with its info, so its sub-layers must
// name f as their parent layer from now on.
static void nodeSplit(LayerNode *c, LayerNode *n, bool newOnLeft)
{
    LayerNode *f = nodeNew();
    *f = *c;
    if (newOnLeft) {
        c->left = n;
        c->right = f;
    } else {
        c->left = f;
        c->right = n;
    }
    f->parent = c;
    n->parent = c;
    if (f->type != NODE_LEAF) {
        if (f->left != nullptr)
            f->left->parent = f;
        if (f->right != nullptr)
            f->right->parent = f;
    }
    if (f->type == NODE_LAYERS) {
        c->info = nullptr;
        if (f->info != nullptr) {
            nodeSetSubLayerParent(f->left, f);
            nodeSetSubLayerParent(f->right, f);
        }
    } else if (f->type == NODE_INSTANCE) {
        c->info = nullptr;
        c->type = NODE_LAYERS;
    } else {
        c->type = n->type > NODE_BRANCH ? NODE_LAYERS : NODE_BRANCH;
    }
    nodeRefreshUp(f);
}

// Inserts n into the tree of layer t in key order. The target layer keeps
// its node (it is split only when it is itself a leaf); a sub-layer met on
// the way may be split, its info moving into a new node. So a caller holding
// a sub-layer's record fills it before inserting its siblings, or finds it
// again by name: the old record is now an anonymous branch of the parent's
// tree, and what went into it would land in the parent's key space.
//
// Ties: a node with the key of existing entries lands after all of them.
// At a branch whose two sides meet at n's key the walk goes right, and a
// non-layer branch whose keys all equal n's is split with n on its right,
// so runs of equal keys cost O(1) each instead of walking a chain. A
// sub-layer node whose key n shares is split with n after it: its
// children live in another key space and must not receive n.
LayerNode *nodeInsert(LayerNode *node, LayerNode *layer)
{
    if (node == nullptr || layer == nullptr || node == layer)
        return nullptr;
    checkDeferral(node, layer);
    LayerNode *n = node;
    LayerNode *t = layer;
    LayerNode *c = t;
    int nlo = n->lowKey;
    int nhi = n->highKey;
    bool merged = false;
    for (;;) {
        int lo, hi;
        if (c == t && c->left != nullptr) {
            lo = c->type == NODE_LEAF ? c->lowKey : c->left->lowKey;
            hi = c->right != nullptr ? c->right->highKey : lo;
        } else {
            lo = c->lowKey;
            hi = c->highKey;
        }
        if (c != t && c->type != NODE_LEAF) {
            if (c->info == nullptr && nlo == nhi && c->lowKey == nlo && c->highKey == nlo) {
                nodeSplit(c, n, false);
                break;
            }
            if (c->info != nullptr && nhi >= lo && nlo <= hi) {
                nodeSplit(c, n, false);
                break;
            }
        }
        if (c->left == nullptr) {
            if (c != t) {
                nodeSplit(c, n, nhi < lo);
                break;
            }
            c->box = n->box;
            c->unbounded = n->unbounded;
            if (c->type == NODE_LEAF)
                c->type = NODE_BRANCH;
            if (n->type > NODE_BRANCH && c->type != NODE_INSTANCE)
                c->type = NODE_LAYERS;
            if (c->info == nullptr) {
                c->lowKey = n->lowKey;
                c->highKey = n->highKey;
            }
            if (n->type == NODE_LEAF || n->info != nullptr) {
                c->left = n;
                n->parent = c;
            } else {
                c->left = n->left;
                c->right = n->right;
                if (c->left != nullptr)
                    c->left->parent = c;
                if (c->right != nullptr)
                    c->right->parent = c;
                nodeRelease(&n);
                merged = true;
            }
            nodeRefreshUp(c);
            break;
        }
        if (c->right == nullptr) {
            if (c == t && c->type != NODE_LEAF) {
                if (nhi < lo) {
                    c->right = c->left;
                    c->left = n;
                } else {
                    c->right = n;
                }
                n->parent = c;
                nodeRefreshUp(n);
                break;
            }
            nodeSplit(c, n, nhi < lo);
            break;
        }
        LayerNode *l = c->left;
        LayerNode *r = c->right;
        int16_t leftSpan = static_cast<int16_t>(l->highKey - lo);
        int16_t rightSpan = static_cast<int16_t>(hi - r->lowKey);
        if (nhi >= lo && nlo <= hi) {
            if (nlo == nhi && nlo == l->highKey && nlo == r->lowKey)
                c = r;
            else
                c = nlo <= l->highKey ? l : r;
            continue;
        }
        if (nlo > hi) {
            if (c == t || (c->info == nullptr && rightSpan < leftSpan)) {
                c = r;
                continue;
            }
            nodeSplit(c, n, false);
            break;
        }
        if (c == t || (c->info == nullptr && leftSpan < rightSpan)) {
            c = l;
            continue;
        }
        nodeSplit(c, n, true);
        break;
    }
    if (merged)
        return nullptr;
    if (n->type > NODE_BRANCH) {
        for (LayerNode *a = n->parent; a != nullptr; a = a->parent) {
            if (a->type < NODE_LAYERS)
                a->type = NODE_LAYERS;
            if (a == t)
                break;
        }
    }
    nodeRefreshUp(n);
    if (n->info != nullptr) {
        n->info->parentLayer = t;
        return t;
    }
    return n;
}

// ---- Layer paths ---------------------------------------------------------------------------

static bool isNameChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// The next layer up for a path text: the parent layer, else the innermost
// unused path entry, else the nearest layer above in the tree.
static LayerNode *pathParent(const LayerNode *x, const LayerScope *scope, int *pathLeft)
{
    if (x->info != nullptr && x->info->parentLayer != nullptr)
        return x->info->parentLayer;
    if (*pathLeft > 0)
        return scope->path[--*pathLeft];
    LayerNode *p = x->parent;
    while (p != nullptr && p->info == nullptr)
        p = p->parent;
    return p;
}

void layerPathText(const LayerScope *scope, char *text, int capacity, int *length)
{
    NodeStack chain;
    nodeStackInit(&chain);
    int pathLeft = scope->pathCount;
    if (pathLeft > SCOPE_PATH_MAX)
        pathLeft = SCOPE_PATH_MAX;
    for (LayerNode *x = scope->node; x != nullptr; x = pathParent(x, scope, &pathLeft)) {
        if (x->info != nullptr && x->info->name[0] != ' ')
            nodeStackPush(&chain, x);
    }
    int n = 0;
    LayerNode *x;
    while ((x = nodeStackPop(&chain)) != nullptr) {
        if (n < capacity)
            text[n++] = ':';
        for (int i = 0; i < LAYER_NAME_LEN && n < capacity; i++) {
            if (x->info->name[i] != ' ')
                text[n++] = x->info->name[i];
        }
    }
    nodeStackFree(&chain);
    if (n == 0 && capacity > 0)
        text[n++] = ':';
    *length = n;
}

// The direct sub-layer of node named name (10 characters), walking the
// node's own tree in key order without entering other layers.
static LayerNode *layerFindChild(LayerNode *node, const char *name)
{
    NodeStack stack;
    nodeStackInit(&stack);
    if (node->type != NODE_LEAF) {
        nodeStackPush(&stack, node->right);
        nodeStackPush(&stack, node->left);
    }
    LayerNode *found = nullptr;
    while (stack.count > 0) {
        LayerNode *x = nodeStackPop(&stack);
        if (x == nullptr)
            continue;
        if (x->info != nullptr) {
            if (std::memcmp(x->info->name, name, LAYER_NAME_LEN) == 0) {
                found = x;
                break;
            }
            continue;
        }
        if (x->type > NODE_BRANCH) {
            nodeStackPush(&stack, x->right);
            nodeStackPush(&stack, x->left);
        }
    }
    nodeStackFree(&stack);
    return found;
}

// A name is a run of capitals and digits; what ends it decides the status:
// the text's last character (a trailing ':' or lower-case letter, or the
// eleventh capital) is an invalid name, a capital or digit further on a
// name that is too long, anything else but ':' an invalid name.
void layerResolvePath(const char *text, int length, const LayerScope *scope, LayerScope *result, char *status)
{
    std::memcpy(status, LAYER_STATUS_OK, 6);
    if (text == nullptr || length < 0)
        length = 0;
    int a = 0;
    if (length > 0 && text[0] == ':') {
        Design *design = scope->design;
        scopeInit(design, design != nullptr ? design->root : nullptr, result);
        a = 1;
        if (result->node == nullptr)
            std::memcpy(status, LAYER_STATUS_NOT_FOUND, 6);
    } else {
        LayerScope copy;
        scopeCopy(scope, &copy);
        *result = copy;
        if (length > 0 && text[0] == '^') {
            while (a < length && text[a] == '^') {
                LayerNode *x = result->node;
                result->node = (x != nullptr && x->info != nullptr) ? x->info->parentLayer : nullptr;
                a++;
            }
            if (a < length && text[a] == ':')
                a++;
            if (result->node == nullptr)
                std::memcpy(status, LAYER_STATUS_NOT_FOUND, 6);
        }
    }
    while (a < length && status[0] == ' ') {
        if (text[a] == ':')
            a++;
        char name[LAYER_NAME_LEN];
        int n = 0;
        while (n < LAYER_NAME_LEN && a + n < length && isNameChar(text[a + n])) {
            name[n] = text[a + n];
            n++;
        }
        int next = a + n;
        if (next == length - 1) {
            std::memcpy(status, LAYER_STATUS_BAD_NAME, 6);
        } else if (next < length && text[next] != ':') {
            std::memcpy(status, isNameChar(text[next]) ? LAYER_STATUS_TOO_LONG : LAYER_STATUS_BAD_NAME, 6);
        } else if (n == 0) {
            std::memcpy(status, LAYER_STATUS_BAD_NAME, 6);
        }
        if (status[0] != ' ')
            break;
        for (int i = n; i < LAYER_NAME_LEN; i++)
            name[i] = ' ';
        a = next;
        LayerNode *found = result->node != nullptr ? layerFindChild(result->node, name) : nullptr;
        if (found == nullptr) {
            std::memcpy(status, LAYER_STATUS_NOT_FOUND, 6);
            break;
        }
        LayerInstance *instance = found->info->instance;
        if (instance != nullptr) {
            if (result->pathCount >= SCOPE_PATH_MAX || instance->design == nullptr ||
                instance->design->root == nullptr) {
                std::memcpy(status, LAYER_STATUS_NOT_FOUND, 6);
                break;
            }
            result->path[result->pathCount++] = found;
            result->design = instance->design;
            result->node = instance->design->root;
        } else {
            result->node = found;
        }
    }
    result->xformFlag = 0;
}

LayerNode *layerFind(Design *design, LayerNode *node, const char *text)
{
    LayerScope scope, result;
    char status[6];
    scopeInit(design, node, &scope);
    layerResolvePath(text, text != nullptr ? static_cast<int>(std::strlen(text)) : 0, &scope, &result,
                     status);
    if (std::memcmp(status, LAYER_STATUS_OK, 6) != 0)
        return nullptr;
    return result.node;
}
