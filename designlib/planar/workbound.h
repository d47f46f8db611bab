// Work bounds of the fold build. Every loop of the build that can grow its
// own input or its cost (overlap splitting whose pieces are split again,
// the loop finder's crossing split after gap closing, the structure
// layer's crease passes, the contour-inside tests of nesting and depth)
// counts its work against a bound derived from the size of its input. A
// loop that reaches its bound stops where it is, leaving its data
// consistent, and raises the build's refusal flag; the fold build reads
// the flag after each stage and ends with a code of its own. No real
// design comes near a bound: each is more than ten times what the
// project's fixtures and benchmark sheets use (measured by a test).
//
// Module state, single-threaded like the rest of the engine.
#pragma once

#include <cstdint>

enum WorkBoundKind {
    WORK_OVERLAP_PAIRS = 0,  // overlap splitting: leaf pairs compared, per call
    WORK_OVERLAP_PIECES,     // overlap splitting: elements cut in two, per call
    WORK_CROSSING_PIECES,    // loop finder: crossings split after gap closing, per call
    WORK_CREASE_PASSES,      // structure layer: split passes over the creases
    WORK_INSIDE_TESTS,       // contour nesting and depth: contour-inside tests, per call
    WORK_BOUND_KINDS
};

// The bound of a kind for an input of n (elements, or contours for the
// inside tests), scaled by the test hook.
int64_t workBoundLimit(WorkBoundKind kind, int64_t n);

// Records that a loop of the kind has used `used` of `limit`; false (and
// the refusal flag raised, naming the kind) once used exceeds limit.
bool workBoundCharge(WorkBoundKind kind, int64_t used, int64_t limit);

// Whether any bound was reached since the last reset, and the first kind
// that was (-1 when none).
bool workBoundReached(void);
int workBoundFirstReached(void);
// Clears the flag; the fold build calls it at its start.
void workBoundReset(void);

// ---- Test hooks -----------------------------------------------------------------------

// Multiplies the bound of a kind (1 restores it).
void workBoundSetScale(WorkBoundKind kind, double scale);
// The largest used / limit a loop of the kind has recorded since the last
// call of workBoundTakeFractions, which clears them and the kind below;
// measurement only.
void workBoundTakeFractions(double fractions[WORK_BOUND_KINDS]);
// The kind whose bound was reached first since then (-1 none); a reset
// does not clear it.
int workBoundLastRefused(void);
const char *workBoundName(WorkBoundKind kind);
