// The fold document, the Design in which the fold engine files its pieces
// and panels and whose fold data is a FoldState, and the gap distances that
// the fold interface hands to every build.
#pragma once

#include "designlib/doc/layer.h"
#include "designlib/fold/foldrec.h"

// Gap distances of a build, in this order.
struct GapSettings {
    float closeGapsUpTo;      // the fold state's gap-closing distance
    float showGapsUpTo;       // the engine's gap display distance
    float extendCreasesUpTo;  // the fold state's crease-extension distance
};

// A new fold document: record cleared, root layer named with one blank, fold
// data a new FoldState with its defaults. Null only when memory runs out.
Design *foldNewDesign(void);
// Frees a fold document made by foldNewDesign: its layer tree, the
// structures and crease names of its fold state, the state and the record.
// Clears the pointer; a null document does nothing.
void foldFreeDesign(Design **document);
