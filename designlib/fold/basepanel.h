// Base panel and folding: which panel of a built fold structure stays put,
// the order of the folds outward from it, and the 3D placement of every
// other panel, turned about its hinge by its fold angle. The fold interface
// asks for the base panel once, folds from a panel, and re-places the
// panels whenever angles change.
//
// A placement is the twelve floats of foldrec.h; a point (x, y) of a flat
// panel is placed as (x, y, 0).
//
// The stored-base-placement flag is a module static: not re-entrant.
#pragma once

#include "designlib/doc/layer.h"
#include "designlib/fold/foldrec.h"

// Chooses the base panel of the last structure of the fold document from
// the design's base-panel words ("FOLDA.BASEF$", "FOLDA.BASEFR") and, for
// the chosen panel, reads a stored base placement ("FOLDA.BS1."). Returns 1
// when a choice was made (*panel may still be null), 0 when the design gives
// no base (*panel null): no fold-table match, or several structures built.
int fstructChooseBasePanel(Design *document, FoldPanel **panel);

// Makes the panel the base of its structure, orders the folds outward from
// it, places every panel it reaches and takes the structures of the last
// build over from the engine (the next build no longer releases them).
// Returns 1.
int fstructFoldFromPanel(Design *document, FoldStructure *structure, FoldPanel *panel);

// Marks the base reached and orders the fold list breadth-first from it:
// the folds reached come first, in the order they were taken, the others
// after them. With check, folds that would close a cycle, lack a panel or an
// edge, or have a hinge shorter than 1.5 become open.
void fstructOrderFolds(FoldStructure *structure, FoldPanel *base, int check);

// Moves every fold of *list that is not open and touches the panel to the
// end of *queue, turning over those that have it as panel B so that it is
// always panel A.
void foldTakePanelFolds(FoldPanel *panel, FoldLine **list, FoldLine **queue);

// Empties *queue fold by fold (sorted each time), reaching panel B of each
// fold that stays closed and queueing its folds; the folds taken end up on
// the structure's work list.
void foldSpread(FoldStructure *structure, int check, FoldLine **queue);

// Places the panel B of every closed fold of the structure's fold list.
void fstructPlacePanels(Design *document, FoldStructure *structure);
void fstructPlaceFolds(Design *document, FoldStructure *structure, FoldLine *list);

// Places panel B of the fold from panel A's placement, turned about the
// hinge by pi minus the fold angle, the hinge raised by the board thickness
// offset while the fold state asks for it.
void foldPlacePanel(Design *document, FoldStructure *structure, FoldLine *fold);

// The height by which a hinge is raised off panel A for board of the
// caliper (millimetres) at the fold angle (radians).
float foldHingeOffset(float angle, int lineType, float caliper, float linerThickness, int fluted);

// The first fold of the list joining the same two panels as the fold, in
// either order; null when none.
FoldLine *foldFindTwin(const FoldLine *fold, FoldLine *list);

// Edges of line type 14 of every closed fold, and of every open fold with a
// twin, go back to line type 2.
void fstructRestoreCreaseTypes(FoldStructure *structure);

// Whether a stored base placement was read by the last base-panel choice
// and not yet used by a folding.
bool fstructStoredBasePlacement(void);
// Forgets a stored base placement (a new session starts without one).
void fstructClearStoredBasePlacement(void);
