// The document model: a Design and its layer tree. A layer is a binary tree
// of LayerNodes ordered by the 16-bit order keys of its contents; leaves hold
// one DesignElement each, branches carry the box and key range of everything
// below them, and a layer node carries a LayerInfo. Sub-layers sit in their
// parent layer's tree at the position of their own key. Layer paths such as
// ":C100:U1" name layers; LayerScope says where an operation stands.
//
// The same header declares the numbering side of layer trees (building a tree
// from an element list, renumbering, series sub-layers, key searches and tree
// edits), implemented in laynum.cpp.
//
// Nodes and infos come from free lists in library state; not re-entrant.
#pragma once

#include <cstdint>

#include "designlib/core/elem.h"
#include "designlib/core/geom.h"

// Records of other modules that a Design refers to.
struct DesignVarNode;
struct RuleType;
struct FoldState;
struct LayerNode;

#define DSGN_PATH_MAX 256

struct Design {
    char fileName[DSGN_PATH_MAX];  // NUL-terminated
    char fullPath[DSGN_PATH_MAX];  // NUL-terminated
    DesignVarNode *vars;
    LayerNode *root;  // layer named with one blank (ten blanks)
    RuleType *ruleTypes;
    FoldState *fold;
    float unitScale;  // 25.4 for inch designs, else 1
    // Bumped by every change of a "TYPES." variable through dvar.cpp; with
    // the three below, ruleFind knows the rule table is current and a miss
    // needs no rebuild (rule.cpp).
    uint32_t typesVersion;
    uint32_t ruleTableVersion;
    const DesignVarNode *ruleTableVars;
    const RuleType *ruleTableHead;
    bool ruleTableBuilt;
    // What the special-rule expansion has made of this design so far
    // (ruleexp.h): the special lines handed in, the pieces laid, and
    // whether a line was refused for passing the design's bound.
    int64_t ruleLines;
    int64_t rulePieces;
    uint8_t ruleTooFar;
};

enum {
    NODE_LEAF = 0,     // holds one element
    NODE_BRANCH = 1,   // subtree holds leaves only
    NODE_LAYERS = 2,   // a layer somewhere below, or a layer node itself
    NODE_INSTANCE = 3  // a layer placing another design
};

// LayerNode::chainState.
enum {
    NODE_CHAIN_UNKNOWN = 0,
    NODE_CHAIN_CONTINUOUS = 1,
    NODE_CHAIN_BROKEN = 2  // a gap, or not a plain run of element leaves
};

#define LAYER_NAME_LEN 10

// Placement of another design inside a layer.
struct LayerInstance {
    AffineXform placement;
    Design *design;
};

struct LayerInfo {
    char name[LAYER_NAME_LEN];  // blank-padded, not terminated
    int16_t layerType;          // 991: box of leaf siblings ignored; 992..1999 special
    int16_t attrCode;
    float attrSize;
    LayerInstance *instance;
    LayerNode *parentLayer;  // the layer into whose tree this one was inserted
};

struct LayerNode {
    int32_t type;  // NODE_...
    BBox box;
    uint8_t unbounded;  // a guide or rectangle below: region tests never prune it
    // Whether the leaves below form one continuous chain (each element ends
    // where the next one starts), cached for the point classifier:
    // NODE_CHAIN_UNKNOWN, NODE_CHAIN_CONTINUOUS or NODE_CHAIN_BROKEN. Sits
    // in the padding after unbounded, so the record does not grow.
    // Invariant: a node whose state is unknown has only unknown ancestors.
    // Every change of a node's children, element or box clears the state of
    // the node and its ancestors (nodeRefreshUp and nodeChainForget do), so
    // an element changed in place (trimmed, reversed, its ends moved) must be
    // followed by nodeRefreshUp on its leaf, or nodeChainForget where the
    // ancestors' boxes are deliberately left as they are.
    uint8_t chainState;
    int16_t lowKey;
    int16_t highKey;
    LayerNode *parent;
    union {
        LayerNode *left;         // branches
        DesignElement *element;  // leaves
    };
    LayerNode *right;
    LayerInfo *info;  // exactly on layer nodes
};

#define SCOPE_PATH_MAX 15

struct LayerScope {
    Design *design;
    LayerNode *node;
    LayerNode *path[SCOPE_PATH_MAX];  // instance layers entered, innermost last
    int16_t pathCount;
    uint8_t xformFlag;  // queries apply the transform
    uint8_t flag2;
    AffineXform xform;
};

// Six-character statuses of layer paths and series layers (not terminated
// in the caller's field; these literals are).
#define LAYER_STATUS_OK "      "
#define LAYER_STATUS_NOT_FOUND "USNNOT"
#define LAYER_STATUS_BAD_NAME "UISNAM"
#define LAYER_STATUS_TOO_LONG "USNLNG"
#define LAYER_STATUS_NOT_LAYER "UILSEC"

// ---- Records and pools -------------------------------------------------------

// A node from the pool or the heap: all zero, the empty box.
LayerNode *nodeNew(void);
LayerInfo *layerInfoNew(void);
// Back to the pool; what the record refers to is not looked at.
void nodeRelease(LayerNode **node);
void layerInfoRelease(LayerInfo *info);
// Frees a whole tree: nodes, infos and the elements of the leaves. Instances
// and the designs they place stay. Clears the pointer.
void nodeFreeTree(LayerNode **node);
// A new plain branch over two subtrees: their boxes and flags joined, the
// key range of both; both point back to it.
LayerNode *nodeJoin(LayerNode *left, LayerNode *right);
// Give a pool's memory back to the heap once every record has come back to
// it; while some record is still in use the pool keeps it all.
void nodeReleasePool(void);
void layerInfoReleasePool(void);
// Diagnostics: records waiting on the pools.
int nodePoolCount(void);
int layerInfoPoolCount(void);

bool nodeIsEmpty(const LayerNode *node);

void scopeInit(Design *design, LayerNode *node, LayerScope *scope);
void scopeCopy(const LayerScope *scope, LayerScope *copy);
Design *scopeDesign(const LayerScope *scope);

// ---- Making layers -------------------------------------------------------------

LayerNode *nodeFromElement(DesignElement **slot);
LayerNode *layerNewNamed(const char *text);
void nodeMakeLayer(LayerNode **node);
LayerNode *layerAdd(LayerNode *node, const char *name, int16_t key, LayerNode *parentLayer);
LayerNode *nodeInsertElement(Design *design, DesignElement *element, LayerNode *layer, LayerNode **nodeOut);
LayerNode *nodeInsert(LayerNode *node, LayerNode *layer);
// Also clears the cached chain state of node and its ancestors.
void nodeRefreshUp(LayerNode *node);
// Building a whole tree by insertion (a reader): until
// layerRefreshDeferredBoxes, insertions and refreshes leave the boxes of
// branches and layers as they are, and the refresh then computes every box
// of root's tree once, the same boxes as refreshing on every insertion gives.
// Only one tree at a time; its nodes' boxes must not be read meanwhile.
void layerDeferBoxes(LayerNode *root);
void layerRefreshDeferredBoxes(void);
// Clears the cached chain state of node and its ancestors only.
void nodeChainForget(LayerNode *node);
void nodeSetSubLayerParent(LayerNode *node, LayerNode *layer);

// ---- Layer paths ---------------------------------------------------------------

// Writes the path of the scope's node into text (not terminated) and its
// length; a path longer than capacity is cut at capacity.
void layerPathText(const LayerScope *scope, char *text, int capacity, int *length);
// status receives six characters (not terminated).
void layerResolvePath(const char *text, int length, const LayerScope *scope, LayerScope *result,
                      char *status);
LayerNode *layerFind(Design *design, LayerNode *node, const char *text);

// ---- Walk stack -----------------------------------------------------------------

// Trees may be arbitrarily deep (equal keys make long chains), so walks keep
// their own stack instead of recursing. Starts in the record, grows on the heap.
struct NodeStack {
    LayerNode **items;
    int count;
    int capacity;
    LayerNode *inlineItems[32];
};

void nodeStackInit(NodeStack *stack);
void nodeStackPush(NodeStack *stack, LayerNode *node);
LayerNode *nodeStackPop(NodeStack *stack);  // null when empty
void nodeStackFree(NodeStack *stack);

// ---- Keys and numbering (laynum.cpp) ---------------------------------------------

// Keys handed out by the numbering never exceed this; a key walk answers
// LAYER_KEY_NONE when no further item exists.
#define LAYER_KEY_MAX 29999
#define LAYER_KEY_NONE 30001

int layerKeyStep(int first, int last, int count);
int16_t layerLastKey(const LayerNode *tree);
void layerMaxKeyUpTo(const LayerNode *tree, int limit, int16_t *out);
void layerMaxKeyBelow(const LayerNode *tree, int limit, int16_t *out);
void layerFindKey(LayerNode *tree, int key, LayerNode **out);
void layerDeleteKey(LayerNode *tree, int key);
void layerAppendNumbered(DesignElement *element, LayerNode **treeSlot, int16_t *counter);
void layerBuild(DesignElement *list, int step, LayerNode **treeOut);
void layerRenumber(DesignElement *list, LayerNode *tree);
int layerNextSeries(const LayerScope *scope, int series, char *letterOut, int16_t *layerKeyOut,
                    int16_t *itemKeyOut, char *status);

DesignElement *nodeCollectElements(LayerNode *tree, DesignElement **firstOut);
void nodeAdoptChildren(LayerNode *node);
void nodeRemove(LayerNode *node);
void nodeFreeTreeKeep(LayerNode **treeSlot);
// A copy of a tree of element leaves and plain branches: the same shape,
// boxes, keys and states, each leaf with a copy of its element, and the
// copies linked by next as the originals are. Null for an empty tree, one
// with layers, instances or groups, or one whose elements link to elements
// outside it: such a tree is not copied.
LayerNode *nodeCopyTree(const LayerNode *tree);
void nodeClear(LayerNode *node);
LayerNode *layerInsertElement(DesignElement *element, LayerNode *tree, LayerNode **leafOut);
