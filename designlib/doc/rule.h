// Rule types: the line types of a design. Codes 41 to 79 are special rules
// (perforations, waves, zigzags, scallops, zippers, S rules, tack breaks,
// side bevels) whose look the design defines in its "TYPES." variables; this
// module builds a design's RuleType list from them, each special rule with
// its pattern in the rule's own coordinates (x along the rule from the start
// of a period, y to its left), and looks rules up by code. The expansion of
// lines into patterns is ruleexp.cpp; the small geometry helpers that both
// use (arc sweeps, bulge arcs, points at an offset along a segment) are
// geom's and xform's.
//
// RuleType records come from a free list in library state; not re-entrant.
#pragma once

#include <cstdint>

#include "designlib/core/elem.h"
#include "designlib/doc/layer.h"

#define RULE_NAME_MAX 80
// "TYPES.TP%d." is a valid name part only up to three digits.
#define RULE_MAX_TYPES 999

enum {
    RULE_UNUSABLE = 0,
    RULE_CUT = 1,
    RULE_ZIPPER = 2,
    RULE_WAVE = 3,
    RULE_ZIGZAG = 4,
    RULE_SRULE = 5,
    RULE_STAGGERED = 6,
    RULE_SLANTED = 7,
    RULE_SCALLOP = 8,
    RULE_TACK_BREAK = 10,
    RULE_SIDE_BEVEL = 11,
    RULE_PLAIN = 12
};

struct RuleType {
    char name[RULE_NAME_MAX + 1];
    int16_t code;         // -99 for a TCODE above 99
    int16_t genericType;  // the ordinary line type the rule stands for
    int16_t rotary;
    float land;
    float blend;
    float width;  // negative mirrors the pattern across the rule
    float period;
    float patternLength;  // where the drawn pattern ends within a period
    int16_t burnType;
    float slot;
    float ruleHeight;
    RuleType *next;
    DesignElement *pattern;  // line and arc pieces, owned
    int32_t ruleClass;       // RULE_...
    float cut;               // CUT, BASE (zipper), CUTLEN (6, 7), TACKL (10)
    float gap;               // GAP, RUN (zipper), OFFSET (7), TACKR (10)
    int16_t gapType;         // GAPTP (cut rule)
    int16_t landEnd;         // LANEND (cut rule)
    float secondLength;      // OFFSET (zipper), SLEN (S rule)
    float nickWidth;         // NICKW (wave)
};

// Where the field readers look: the design and "TYPES.TP%d." with n.
struct RuleReadContext {
    Design *design;
    char prefix[24];
};

// ---- Table -------------------------------------------------------------------

// Returns the design's list to the pool and builds it anew from "TYPES."
// variables: types 1 .. min(NTYPE, 999). A type without TCODE is left out;
// one whose defining values are missing, or make its formula undefined,
// stays with class 0 and no pattern. The new list has the last type first.
void ruleLoadTable(Design *design);
// The design's rule with the code; on a miss the table is rebuilt once and
// searched again. Null when still missing or design is null. A record found
// stays valid until the table is rebuilt, which any later miss does.
RuleType *ruleFind(Design *design, int code);
// When the first element's line type is 41..79, every element of the list
// takes that rule's generic type (1 without a design or rule).
void ruleMapSpecial(Design *design, DesignElement *list);

// ---- Pool ------------------------------------------------------------------------

// The record (and its pattern) back to the pool; clears the slot.
void ruleFree(RuleType **slot);
void ruleFreeList(RuleType **slot);
// Gives the pooled records back to the heap (library shutdown).
void ruleReleasePool(void);
int rulePoolCount(void);

// ---- Field readers -------------------------------------------------------------

// Integer fields read as the number plus 0.5 truncated toward zero, clamped
// to int16 (NaN reads 0); 0 when missing. Each reports whether it exists.
int ruleReadInt(const char *field, int16_t *out, const RuleReadContext *context);
void ruleReadIntValue(const char *field, int16_t *out, const RuleReadContext *context);
int ruleReadFloat(const char *field, float *out, const RuleReadContext *context);
int ruleReadFloatValue(const char *field, float *out, const RuleReadContext *context);
// Float to integer without undefined behaviour: NaN gives 0, values beyond
// the range give its bound.
int32_t ruleClampInt(double value, int32_t low, int32_t high);

// A new line element (kind 1) with line type 1 and pen weight 0, zero geometry.
void ruleNewPiece(DesignElement **out);
