// Work bounds of the fold build; see workbound.h.
#include "designlib/planar/workbound.h"

#include <cmath>

namespace {

// limit = perUnit * n + floor (times n again for a quadratic kind). The
// floor lets a small drawing do whatever it likes; the factor is what a
// drawing may use per element.
struct BoundRule {
    const char *name;
    double perUnit;
    double floor;
    bool quadratic;
};

// Measured on the fixtures and the benchmark sheets (see
// tests/designlib/fold/fold_work_bound_test.cpp): every one stays below a
// tenth of each bound.
const BoundRule kRules[WORK_BOUND_KINDS] = {
    // Leaf pairs near enough to compare: a die line meets a handful of
    // neighbours; thousands of lines piled on one spot meet all others.
    {"overlap pairs", 256, 65536, false},
    // Double lines cut out of a line's middle: at most a few per line.
    {"overlap pieces", 4, 1024, false},
    // Crossings of the loop finder's lines: a traced outline crosses
    // little; a pile of curves crosses itself everywhere.
    {"crossing pieces", 16, 4096, false},
    // Passes of the crease split: one splits what crosses, the next finds
    // nothing; a few more may follow where splits make new crossings.
    {"crease passes", 1.0 / 64, 32, false},
    // Contour-inside tests of nesting (every contour against the others
    // left): quadratic in the contours by the algorithm itself.
    {"inside tests", 16, 65536, true},
};

double gScale[WORK_BOUND_KINDS] = {1, 1, 1, 1, 1};
double gFraction[WORK_BOUND_KINDS] = {0, 0, 0, 0, 0};
int gFirstReached = -1;
int gLastRefused = -1;  // kept past the reset, for the tests

}  // namespace

int64_t workBoundLimit(WorkBoundKind kind, int64_t n)
{
    if (kind < 0 || kind >= WORK_BOUND_KINDS)
        return 0;
    const BoundRule &r = kRules[kind];
    double units = n > 0 ? static_cast<double>(n) : 0.0;
    if (r.quadratic)
        units *= units;
    double limit = (r.perUnit * units + r.floor) * gScale[kind];
    if (!(limit < 9.0e18))
        return INT64_C(9000000000000000000);
    return limit < 1 ? 1 : static_cast<int64_t>(limit);
}

bool workBoundCharge(WorkBoundKind kind, int64_t used, int64_t limit)
{
    if (kind < 0 || kind >= WORK_BOUND_KINDS || limit <= 0)
        return true;
    double fraction = static_cast<double>(used) / static_cast<double>(limit);
    if (fraction > gFraction[kind])
        gFraction[kind] = fraction;
    if (used <= limit)
        return true;
    if (gFirstReached < 0)
        gFirstReached = gLastRefused = kind;
    return false;
}

bool workBoundReached(void)
{
    return gFirstReached >= 0;
}

int workBoundFirstReached(void)
{
    return gFirstReached;
}

void workBoundReset(void)
{
    gFirstReached = -1;
}

void workBoundSetScale(WorkBoundKind kind, double scale)
{
    if (kind >= 0 && kind < WORK_BOUND_KINDS && scale > 0)
        gScale[kind] = scale;
}

void workBoundTakeFractions(double fractions[WORK_BOUND_KINDS])
{
    for (int k = 0; k < WORK_BOUND_KINDS; k++) {
        fractions[k] = gFraction[k];
        gFraction[k] = 0;
    }
    gLastRefused = -1;
}

int workBoundLastRefused(void)
{
    return gLastRefused;
}

const char *workBoundName(WorkBoundKind kind)
{
    return kind >= 0 && kind < WORK_BOUND_KINDS ? kRules[kind].name : "";
}
