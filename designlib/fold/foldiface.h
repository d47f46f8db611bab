// The fold interface: the one door through which the plug-ins use the fold
// engine. A caller opens a box design file into a FoldSession, builds and
// checks its fold structure, picks the base panel, folds, and fetches each
// panel as triangles, once placed in 3D and once flat. Angles are degrees
// here and radians inside the engine; lengths are design millimetres.
//
// Sessions share the engine's module statics (last build, line list, pools):
// use them one after another on one thread, never interleaved.
#pragma once

#include <cstdint>

#include "designlib/boxfile/dsgnopen.h"
#include "designlib/boxfile/dsgnread.h"
#include "designlib/core/elem.h"
#include "designlib/doc/layer.h"
#include "designlib/fold/folddoc.h"
#include "designlib/fold/foldrec.h"

struct FoldTriangleCache;
struct FoldReplacedCreases;

// One open design with its fold structure. The caller owns the record and
// brackets its use with foldInit and foldCleanup.
struct FoldSession {
    DesignReader reader;       // its built Design is taken over by design
    Design *design;            // the design opened by foldOpen, or null
    Design *foldDesign;        // the fold document, made on first need
    FoldStructure *structure;  // first structure of the last foldCompute, or null
    int32_t reserved;
    int32_t basePanelChosen;  // set by the first foldBasePanel
    FoldSettings settings;    // the design's FOLDA view settings
    DesignElement *walkList;  // the box toolkit's element walk
    DesignElement *walkCursor;
    // Markers left by the build: [0] rest markers (loose cuts, offending
    // creases), [1] circles of closed gaps, [2] circles of gaps left open.
    DesignElement *resultLists[3];
    // Each panel's flat polygon and triangles, kept from the first request
    // until the next foldCompute.
    FoldTriangleCache *triangleCache;
    // The creases the last foldCompute replaced by layers of their pieces,
    // as drawn: the next compute puts them back first, so that it sees the
    // design as opened.
    FoldReplacedCreases *replacedCreases;
};

// One panel as triangles. Both arrays come from malloc and belong to the
// caller, who returns them with foldFreePanelGeometry.
struct PanelGeometry {
    int32_t pointCount;
    int32_t triangleCount;
    float *points;       // pointCount x (x, y, z)
    int32_t *triangles;  // triangleCount x three 0-based indices into points
};

// Engine settings, one per process. With foldStrictChecks at 0 loose cut
// lines are forgiven and creases crossing panels are not checked.
extern int32_t foldStrictChecks;  // 1 at start
extern float foldShowGapsUpTo;    // 3.175 at start

// The codes of foldCompute for a design it refuses: one whose build reached
// a work bound (the fold structure build's own code, FSTRUCT_WORK_BOUND),
// and one whose special rules expand to more pieces than a design may
// (ruleexp.h), which is not folded at all.
enum { FOLD_WORK_BOUND = 13, FOLD_EXPANDS_TOO_FAR = 14 };

int foldInit(FoldSession *s);
// 1 when the design was opened with the box design file key, else 0 (the
// session then holds no design and stays valid for foldCleanup). A session
// that already holds a design opens no other (0).
int foldOpen(FoldSession *s, const char *key, const char *path);
// 0 when the fold structure was built, else a fold check code (1, 6, 8, 9,
// 10, 11, 12; 6 also without an opened design; FOLD_WORK_BOUND, FOLD_EXPANDS_TOO_FAR). Replaces the structure and
// the result lists of an earlier run, and the design's straight creases by
// the pieces the build cut them into. A second run on the same session
// sees the design as it was opened: the crease layers the first run made
// are found again and give way to their creases before the build. After a
// code the structure is null.
int foldCompute(FoldSession *s);
int foldPanelCount(FoldSession *s);
// 1-based base panel, 0 when none: chosen from the design's fold settings
// on the first call, reported from the structure afterwards.
int foldBasePanel(FoldSession *s);
// Makes panel n (1-based) the base and folds the structure from it. 1 when
// done; 0 with no structure or n outside 1..foldPanelCount.
int foldFromPanel(FoldSession *s, int n);
void foldSetAllAngles(FoldSession *s, float degrees);
// Panel n placed in 3D (placed non-zero) or flat and mirrored in x; both
// list the same points in the same order with the same triangles. Returns
// the triangle count; 0 with a cleared record when there is no such panel.
int foldGetPanelGeometry(FoldSession *s, int n, int placed, PanelGeometry *out);
void foldFreePanelGeometry(FoldSession *s, PanelGeometry *geometry);
void foldCleanup(FoldSession *s);

// 1 only when both "FOLDA.FIXGAP" and "FOLDA.EXTCR" were present; writes the
// distances used (1.5625 and 8 for missing ones) to both pointers and into
// the fold state, making the fold document when it is missing.
int foldReadGapSettings(FoldSession *s, float *closeGaps, float *extendCreases);
// Stores the angle (radians); a reversed fold stores it negated, and 0 as
// -0.0000001 so that it still counts as reversed.
void foldSetAngle(FoldLine *fold, float radians);
// Deletes from *markers every circle that repeats one of list (same centre,
// radius within 0.01).
void foldDropDuplicateArcs(DesignElement *list, DesignElement **markers);
// Deletes from *markers every circle that repeats an earlier one of it.
void foldDropRepeatedArcs(DesignElement **markers);
