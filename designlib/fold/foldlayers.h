// The layers in which the fold engine files a built piece inside the fold
// document: "UNFOLDED" at the root, one "D%d" layer per piece below it, one
// "FACE%d" layer per panel with its "OUTSIDE", "INSIDE", "PRINT" and
// "BACKPRINT" layers, the numbered print groups inside the print layers and
// the closed loops of element lists that panels and print groups are made
// of. The per-piece build files its structure here; the panel contents add
// print groups.
//
// Inserting a node may move a sibling layer's record into a new node (see
// nodeInsert), so layer pointers kept in panels and structures are found
// again by path after the filing (fstructRelinkLayers).
#pragma once

#include <cstdint>

#include "designlib/doc/contour.h"
#include "designlib/doc/layer.h"
#include "designlib/fold/foldrec.h"

// Keys of the fold document's layers.
#define FOLD_UNFOLDED_KEY 100
#define FOLD_OUTSIDE_KEY 100
#define FOLD_INSIDE_KEY 200
#define FOLD_PRINT_KEY 300
#define FOLD_BACKPRINT_KEY 400
#define FOLD_OUTLINE_GROUP_KEY 90
#define FOLD_PRINT_GROUP_KEY_MAX 28999
// Layer type and attribute code of a panel's outline group.
#define FOLD_OUTLINE_GROUP_TYPE 999
#define FOLD_GROUP_ATTR_CODE 10

enum {
    FOLD_GROUP_OUTLINE = 0,
    FOLD_GROUP_PRINT = 1,
    FOLD_GROUP_BACKPRINT = 2
};

// Adds node as a sub-layer of the panel's print layer (section 0 or 1) or
// backprint layer (section 2), making that layer when the panel has none:
// section 0 as "JQ" keyed 90, otherwise as print group "F%d" keyed 99 + m
// (m: the layer's last key minus 98, 1 when that is below 1). Returns the
// new layer's LayerInfo with layerType and attrCode set, or null when the
// key would pass 28999 (node is then freed with its elements).
LayerInfo *panelPrintGroupLayer(LayerNode *node, int16_t layerType, int16_t attrCode, int section,
                                FoldPanel *panel);

// The closed loops of list whose signed area is not negative, found by the
// loop finder (mode 8, tolerance 0.005) in a copy split at its own
// crossings; list is not changed. Each contour owns its elements and tree.
Contour *chainClosedLoops(const DesignElement *list);
// Copies of the elements of those loops, loop after loop; null when none.
DesignElement *chainClosedLoopElements(const DesignElement *list);

// Outline kind of a closed outline list: 2 when an element after the first
// is a bridge (line type 99) or some element does not end where the next
// one starts, else 1.
int16_t panelOutlineKind(const DesignElement *outline);

// Files the structure's panels in the fold document below pieceLayer (which
// is emptied; with the document's only structure it becomes "UNFOLDED", an
// earlier "UNFOLDED" being freed) and relinks the layers of every
// structure. Fold creases that lived in pieceLayer are pointed at an edge
// of the fold, since the piece layer's elements are freed here.
void fstructFileLayers(Design *document, FoldStructure *structure, LayerNode *pieceLayer);

// Finds the structures' piece and panel layers again by name and position;
// for structure (may be null) the panels also take their OUTSIDE, INSIDE,
// PRINT and BACKPRINT layers, outline, outline kind and inside elements.
void fstructRelinkLayers(Design *document, FoldStructure *structure);
