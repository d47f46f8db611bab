// Special-rule expansion: lines of line types 41 to 79 handed out by an
// ElementQuery become their rule's generic type or the pieces of its
// pattern, laid along them with the right phase. Consecutive lines of one
// rule that continue each other form a run in the query, along which the
// pattern goes on without restarting. Also the clipping of an element to an
// axis-parallel box and small helpers on a query's transform.
//
// Elements handed in must be the caller's own (queries opened with copies):
// the expansion frees them or keeps them in the query's run.
#pragma once

#include "designlib/core/elem.h"
#include "designlib/doc/query.h"
#include "designlib/doc/rule.h"

enum {
    RULE_MODE_EXPAND = 101,  // every usable special rule is expanded
    RULE_MODE_BEVEL = 102,   // side bevels only (and rules of burn type 2)
    RULE_MODE_RETYPE = 103   // never expands: generic types only
};

// An element or run needing more periods than this is re-typed instead.
#define RULE_MAX_PERIODS 100000

// The pieces one design may expand to in all: a base plus so many for each
// special line handed in. A line of a real design rarely makes more than a
// hundred pieces (a 40 mm wave of period 8 makes ten), but the per-line cap
// above lets a file of one kilobyte become some 60,000 pieces, which the
// import turns into more than 100,000 curves and the fold into minutes of
// splitting. A line whose expansion would pass the bound keeps its generic
// type instead and marks the design (ruleExpandsTooFar); callers refuse
// such a design, so what the bound cut is never shown or folded.
#define RULE_DESIGN_PIECES_BASE 20000
#define RULE_PIECES_PER_LINE 1000

// The design's bound on pieces at this point (it grows with the lines
// handed in); 0 for no design.
int64_t ruleExpansionBudget(const Design *design);
// True once a line of the design was refused for passing the bound.
bool ruleExpandsTooFar(const Design *design);
// Forgets the design's counts, for a caller that expands it again from the
// start (a second fold build of one session).
void ruleResetExpansion(Design *design);

// Hands one element (or an empty slot, to flush) to the expansion. On
// return the slot holds the output: the pieces of a finished run, then the
// element itself, its expansion, or nothing when it joined the run. changed
// tells whether anything was replaced, re-typed or held back. flush ends the
// pending run before this element. spare is unused.
void ruleExpandElement(Design *design, ElementQuery *query, int mode, int keep, DesignElement **slot,
                       int *changed, int flush, void *spare);
// Expands the pending run into out (appended) and empties it.
void ruleFlushRun(Design *design, ElementQuery *query, int mode, DesignElement **out);
// 0 when the element continues the query's run, 1 when it does not.
int ruleRunContinues(ElementQuery *query, const DesignElement *element);
void ruleNoteElement(ElementQuery *query, const DesignElement *element);
void ruleAddLine(const Point2 *a, const Point2 *b, int16_t lineType, int16_t penWeight, uint8_t auxType,
                 DesignElement **out, DesignElement **list);
void ruleAddLineLike(const Point2 *a, const Point2 *b, const DesignElement *reference, DesignElement **list);
float ruleMirrorSign(float value, const ElementQuery *query);
