// Rule types: builds a design's RuleType list from its "TYPES." variables and
// draws each special rule's pattern once, in the rule's own coordinates, so
// that the expansion (ruleexp.cpp) only copies, scales and lays it. Callers
// are the opening of a design (after the variables are read), the expansion
// and the fold engine's sorting of cut and crease lines.
//
// The formulas of some classes divide by values that come from the file (a
// scallop's width, an S rule's angle); such a rule gets class 0 and no
// pattern rather than a pattern of infinities.
#include "designlib/doc/rule.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "designlib/doc/chain.h"
#include "designlib/core/pool.h"
#include "designlib/doc/dvar.h"
#include "designlib/core/isect.h"
#include "designlib/core/xform.h"

static RecordPool g_rulePool = RECORD_POOL_OF(RuleType, next);

// ---- Pool ------------------------------------------------------------------------

// A record from the pool, every field zero.
static RuleType *ruleNew(void)
{
    return poolTakeOf<RuleType>(&g_rulePool);
}

void ruleFree(RuleType **slot)
{
    if (slot == nullptr || *slot == nullptr)
        return;
    RuleType *rule = *slot;
    *slot = nullptr;
    elemFreeList(&rule->pattern);
    poolGive(&g_rulePool, rule);
}

void ruleFreeList(RuleType **slot)
{
    if (slot == nullptr)
        return;
    while (*slot != nullptr) {
        RuleType *rule = *slot;
        *slot = rule->next;
        ruleFree(&rule);
    }
}

void ruleReleasePool(void)
{
    poolReleaseAll(&g_rulePool);
}

int rulePoolCount(void)
{
    return poolWaiting(&g_rulePool);
}

// ---- Field readers -------------------------------------------------------------

int32_t ruleClampInt(double value, int32_t low, int32_t high)
{
    if (std::isnan(value))
        return 0;
    if (value <= (double)low)
        return low;
    if (value >= (double)high)
        return high;
    return (int32_t)value;
}

static int ruleReadVar(const char *field, float *out, const RuleReadContext *context)
{
    char name[64];
    std::snprintf(name, sizeof name, "%s%s", context->prefix, field);
    return dvarGetNumber(context->design, name, out);
}

int ruleReadInt(const char *field, int16_t *out, const RuleReadContext *context)
{
    float value = 0.0f;
    int found = ruleReadVar(field, &value, context);
    *out = (int16_t)ruleClampInt((double)value + 0.5, INT16_MIN, INT16_MAX);
    return found;
}

void ruleReadIntValue(const char *field, int16_t *out, const RuleReadContext *context)
{
    ruleReadInt(field, out, context);
}

int ruleReadFloat(const char *field, float *out, const RuleReadContext *context)
{
    float value = 0.0f;
    int found = ruleReadVar(field, &value, context);
    *out = value;
    return found;
}

int ruleReadFloatValue(const char *field, float *out, const RuleReadContext *context)
{
    return ruleReadFloat(field, out, context);
}

void ruleNewPiece(DesignElement **out)
{
    elemNew(out, ELEM_LINE);
    if (*out == nullptr)
        return;
    (*out)->lineType = 1;
    (*out)->line.penWeight = 0;
    (*out)->line.seg.radius = -1.0f;
}

// ---- Patterns ------------------------------------------------------------------

static DesignElement *addLine(DesignElement **pattern, float x1, float y1, float x2, float y2,
                              int16_t lineType)
{
    DesignElement *piece = nullptr;
    ruleNewPiece(&piece);
    if (piece == nullptr)
        return nullptr;
    piece->lineType = lineType;
    piece->line.seg.start = Point2{x1, y1};
    piece->line.seg.end = Point2{x2, y2};
    geomSegUpdate(&piece->line.seg);
    elemAppend(pattern, piece);
    return piece;
}

static DesignElement *addArc(DesignElement **pattern, Point2 start, Point2 end, Point2 centre, float radius,
                             float sweep)
{
    DesignElement *piece = nullptr;
    ruleNewPiece(&piece);
    if (piece == nullptr)
        return nullptr;
    Segment *seg = &piece->line.seg;
    seg->start = start;
    seg->end = end;
    seg->centre = centre;
    seg->radius = radius;
    seg->sweep = sweep;
    seg->length = std::fabs(sweep) * radius;
    elemAppend(pattern, piece);
    return piece;
}

static DesignElement *addBulge(DesignElement **pattern, Point2 a, Point2 t, Point2 b)
{
    DesignElement *piece = nullptr;
    ruleNewPiece(&piece);
    if (piece == nullptr)
        return nullptr;
    geomBulgeArc(&a, &b, &t, piece);
    elemAppend(pattern, piece);
    return piece;
}

// The piece moved by dx along the rule and mirrored across it.
static void addShiftedMirror(DesignElement **pattern, const DesignElement *piece, float dx)
{
    if (piece == nullptr)
        return;
    DesignElement *copy = elemCopy(piece);
    if (copy == nullptr)
        return;
    Segment *seg = &copy->line.seg;
    seg->start = Point2{seg->start.x + dx, -seg->start.y};
    seg->end = Point2{seg->end.x + dx, -seg->end.y};
    seg->centre = Point2{seg->centre.x + dx, -seg->centre.y};
    if (seg->radius >= 0.0f)
        seg->sweep = -seg->sweep;
    elemAppend(pattern, copy);
}

static bool allFinite(const DesignElement *pattern)
{
    for (const DesignElement *e = pattern; e != nullptr; e = e->next) {
        const Segment *s = &e->line.seg;
        const float v[] = {s->length, s->radius,   s->start.x,  s->start.y, s->end.x,
                           s->end.y,  s->centre.x, s->centre.y, s->sweep};
        for (float f : v)
            if (!std::isfinite(f))
                return false;
    }
    return true;
}

static void patternWave(RuleType *rule, const RuleReadContext *ctx)
{
    float p = rule->period, w = rule->width;
    ruleReadFloat("NICKW", &rule->nickWidth, ctx);
    float nick = w < 0.0f ? -rule->nickWidth : rule->nickWidth;
    DesignElement *first =
        addBulge(&rule->pattern, Point2{0.0f, 0.0f}, Point2{p / 4.0f, w / 2.0f}, Point2{p / 2.0f, 0.0f});
    if (first == nullptr)
        return;
    if (std::fabs(nick) > GEOM_TOL) {
        Segment line{};
        line.radius = -1.0f;
        line.start = Point2{-p / 4.0f, nick / 2.0f};
        line.end = Point2{3.0f * p / 4.0f, nick / 2.0f};
        geomSegUpdate(&line);
        int count = 0;
        Point2 p1{}, p2{};
        isectSegments(&first->line.seg, &line, &count, &p1, &p2);
        if (count == 2) {
            if (p2.x < p1.x) {
                Point2 t = p1;
                p1 = p2;
                p2 = t;
            }
            first->line.seg.start = p1;
            first->line.seg.end = p2;
            geomSegUpdate(&first->line.seg);
        }
    }
    addShiftedMirror(&rule->pattern, first, p / 2.0f);
}

static void patternZigzag(RuleType *rule, const RuleReadContext *ctx)
{
    float p = rule->period, w = rule->width;
    float b = 0.0f;
    ruleReadFloat("BLEND", &b, ctx);
    rule->blend = b;
    float h = w / 2.0f, q = p / 4.0f;
    float l = q * q - std::fabs(w) * b + h * h;
    float u = l > 0.0f ? std::sqrt(l) : 0.0f;
    float s = (std::fabs(h) - b) / q;
    bool rounded = b > GEOM_TOL && u > 0.0f;
    Point2 t{q, h};
    if (rounded) {
        float z = 1.0f - s * b / u;
        if (z > 1e-5f) {
            float m = (s + b / u) / z;
            float root = std::sqrt(m * m + 1.0f);
            t = Point2{u / root, m * u / root};
        } else {
            t = Point2{0.0f, h - b};
        }
        if (w < 0.0f)
            t.y = -t.y;
    }
    addLine(&rule->pattern, 0.0f, 0.0f, t.x, t.y, 1);
    Point2 end = t;
    DesignElement *arc = nullptr;
    if (rounded) {
        arc = addBulge(&rule->pattern, t, Point2{q, h}, Point2{p / 2.0f - t.x, t.y});
        end = Point2{p / 2.0f - t.x, t.y};
    }
    addLine(&rule->pattern, end.x, end.y, p - end.x, -end.y, 1);
    if (rounded)
        addShiftedMirror(&rule->pattern, arc, p / 2.0f);
    addLine(&rule->pattern, p - t.x, -t.y, p, 0.0f, 1);
}

static bool patternScallop(RuleType *rule, const RuleReadContext *ctx)
{
    float p = rule->period, w = rule->width;
    float b = 0.0f;
    ruleReadFloat("BLEND", &b, ctx);
    rule->blend = b;
    float a = std::fabs(w), h = p / 2.0f;
    if (a < 1e-6f)
        return false;
    float j = (a * a + h * h - 2.0f * b * a) / (2.0f * a);
    if (std::fabs(b + j) < 1e-6f)
        return false;
    float i = h * b / (b + j);
    float e = b * b >= i * i ? b - std::sqrt(b * b - i * i) : b;
    float sign = w < 0.0f ? -1.0f : 1.0f;
    e *= sign;
    // The end arcs turn until they meet the middle arc at (I, E): the angle
    // whose tangent is h over the rise between the two centres (J + b - a).
    // h / (J + b) would leave each arc short of the point it is said to end at.
    float sweep = std::atan2(h, j + b - a) * sign;
    addArc(&rule->pattern, Point2{0.0f, 0.0f}, Point2{i, e}, Point2{0.0f, b * sign}, b, sweep);
    addArc(&rule->pattern, Point2{i, e}, Point2{p - i, e}, Point2{h, (a - j) * sign}, std::fabs(j),
           -2.0f * sweep);
    addArc(&rule->pattern, Point2{p - i, e}, Point2{p, 0.0f}, Point2{p, b * sign}, b, sweep);
    return true;
}

static bool patternSRule(RuleType *rule, const RuleReadContext *ctx)
{
    float s = 0.0f, w = rule->width;
    if (!ruleReadFloat("SLEN", &s, ctx))
        return false;
    rule->secondLength = s;
    float d, phi;
    geomPolar(s, w, &d, &phi);
    float alpha = geomAngleNorm(2.0f * phi);
    float sine = std::sin(alpha);
    if (std::fabs(sine) < 1e-6f)
        return false;
    float r = (s / 2.0f) / sine;
    float radius = std::fabs(r);
    addArc(&rule->pattern, Point2{0.0f, -w / 2.0f}, Point2{s / 2.0f, 0.0f}, Point2{0.0f, r - w / 2.0f},
           radius, alpha);
    addArc(&rule->pattern, Point2{s / 2.0f, 0.0f}, Point2{s, w / 2.0f}, Point2{s, w / 2.0f - r}, radius,
           -alpha);
    rule->patternLength = s;
    return true;
}

static bool patternStaggered(RuleType *rule, const RuleReadContext *ctx)
{
    float p = rule->period, w = rule->width, l = 0.0f;
    if (!ruleReadFloat("CUTLEN", &l, ctx))
        return false;
    rule->cut = l;
    float k = (p / 2.0f - l) / 2.0f;
    addLine(&rule->pattern, k, -w / 2.0f, p / 2.0f - k, -w / 2.0f, 1);
    addLine(&rule->pattern, p / 2.0f + k, w / 2.0f, p - k, w / 2.0f, 1);
    rule->patternLength = p - k;
    return true;
}

static bool patternSlanted(RuleType *rule, const RuleReadContext *ctx)
{
    float w = rule->width, l = 0.0f, o = 0.0f;
    if (!ruleReadFloat("CUTLEN", &l, ctx))
        return false;
    ruleReadFloat("OFFSET", &o, ctx);
    rule->cut = l;
    rule->gap = o;
    float square = (l / 2.0f) * (l / 2.0f) - (w / 2.0f) * (w / 2.0f);
    if (square < 0.0f)
        return false;
    float t = std::sqrt(square);
    float y1 = o - t, y2 = o + t;
    if (w < 0.0f) {
        y1 = -y1;
        y2 = -y2;
    }
    addLine(&rule->pattern, 0.0f, y1, std::fabs(w), y2, 1);
    rule->patternLength = std::fabs(w);
    return true;
}

// Steps 4: a cut rule with its period and one or two pieces.
static void buildCutRule(RuleType *rule, const RuleReadContext *ctx)
{
    rule->ruleClass = RULE_CUT;
    ruleReadInt("GAPTP", &rule->gapType, ctx);
    ruleReadInt("LANEND", &rule->landEnd, ctx);
    ruleReadInt("BURNTP", &rule->burnType, ctx);
    int hasGap = ruleReadFloat("GAP", &rule->gap, ctx);
    int hasLand = ruleReadFloat("LAND", &rule->land, ctx);
    if (hasGap && hasLand) {
        rule->period = rule->cut + rule->gap;
        int16_t first = rule->genericType;
        if (first == 3 || first == 5 || first == 6)
            first = 1;
        else if (first == 7 || first == 15)
            first = 4;
        addLine(&rule->pattern, 0.0f, 0.0f, rule->cut, 0.0f, first);
        if (rule->gapType >= 1) {
            addLine(&rule->pattern, rule->cut, 0.0f, rule->cut + rule->gap, 0.0f, rule->gapType);
            rule->patternLength = rule->cut + rule->gap;
        } else {
            rule->patternLength = rule->cut;
        }
    } else {
        rule->ruleClass = RULE_UNUSABLE;
    }
    ruleReadFloat("SLOT", &rule->slot, ctx);
}

// Steps 5 to 8: zippers and the special classes.
static void buildSpecialRule(RuleType *rule, const RuleReadContext *ctx)
{
    rule->ruleClass = RULE_ZIPPER;
    ruleReadFloat("SLOT", &rule->slot, ctx);
    float value = 0.0f;
    if (ruleReadFloat("ZIPPER", &value, ctx)) {
        if (!ruleReadFloat("BASE", &rule->cut, ctx)) {
            rule->ruleClass = RULE_UNUSABLE;
            return;
        }
        rule->period = value;
        ruleReadFloat("RUN", &rule->gap, ctx);
        ruleReadFloat("LAND", &rule->land, ctx);
        ruleReadFloat("WIDTH", &rule->width, ctx);
        ruleReadInt("BURNTP", &rule->burnType, ctx);
        ruleReadFloat("BLEND", &rule->blend, ctx);
        ruleReadFloat("OFFSET", &rule->secondLength, ctx);
        return;
    }
    static const struct {
        const char *field;
        int32_t ruleClass;
    } classes[] = {{"WAVE", RULE_WAVE},         {"ZIGZAG", RULE_ZIGZAG},    {"SRULE", RULE_SRULE},
                   {"SPERF", RULE_STAGGERED},   {"EPERF", RULE_SLANTED},    {"SCALOP", RULE_SCALLOP},
                   {"TACKBR", RULE_TACK_BREAK}, {"SIDBEV", RULE_SIDE_BEVEL}};
    rule->ruleClass = RULE_PLAIN;
    float u = 0.0f;
    for (const auto &entry : classes) {
        if (ruleReadFloat(entry.field, &u, ctx)) {
            rule->ruleClass = entry.ruleClass;
            break;
        }
    }
    if (rule->ruleClass == RULE_SIDE_BEVEL) {
        u = 100.0f;
        rule->patternLength = 100.0f;
    } else if (rule->ruleClass == RULE_PLAIN) {
        u = 0.0f;
    }
    float w = 0.0f;
    if (rule->ruleClass != RULE_PLAIN && !ruleReadFloat("WIDTH", &w, ctx)) {
        rule->ruleClass = RULE_UNUSABLE;
        return;
    }
    rule->width = w;
    if (rule->ruleClass == RULE_TACK_BREAK)
        rule->burnType = 0;
    else
        ruleReadInt("BURNTP", &rule->burnType, ctx);
    rule->period = u;
    rule->patternLength = u;

    bool drawn = true;
    switch (rule->ruleClass) {
    case RULE_SIDE_BEVEL:
    case RULE_PLAIN:
        addLine(&rule->pattern, 0.0f, w, 100.0f, w, 1);
        rule->patternLength = 100.0f;
        break;
    case RULE_WAVE:
        patternWave(rule, ctx);
        break;
    case RULE_ZIGZAG:
        patternZigzag(rule, ctx);
        break;
    case RULE_SCALLOP:
        drawn = patternScallop(rule, ctx);
        break;
    case RULE_SRULE:
        drawn = patternSRule(rule, ctx);
        break;
    case RULE_STAGGERED:
        drawn = patternStaggered(rule, ctx);
        break;
    case RULE_SLANTED:
        drawn = patternSlanted(rule, ctx);
        break;
    case RULE_TACK_BREAK:
        ruleReadFloat("TACKL", &rule->cut, ctx);
        ruleReadFloat("TACKR", &rule->gap, ctx);
        rule->patternLength = 0.0f;
        break;
    default:
        break;
    }
    if (!drawn || !allFinite(rule->pattern)) {
        elemFreeList(&rule->pattern);
        rule->ruleClass = RULE_UNUSABLE;
    }
}

static void loadTable(Design *design);

// The stamp is set only after a complete build: a build cut short by the
// pool leaves the next miss to try again.
void ruleLoadTable(Design *design)
{
    if (design == nullptr)
        return;
    design->ruleTableBuilt = false;
    loadTable(design);
    if (design->ruleTableBuilt) {
        design->ruleTableVersion = design->typesVersion;
        design->ruleTableVars = design->vars;
        design->ruleTableHead = design->ruleTypes;
    }
}

static void loadTable(Design *design)
{
    ruleFreeList(&design->ruleTypes);
    float ntype = 0.0f;
    dvarGetNumber(design, "TYPES.NTYPE", &ntype);
    int32_t count = ruleClampInt((double)ntype, 0, RULE_MAX_TYPES);
    RuleReadContext ctx;
    ctx.design = design;
    for (int32_t n = 1; n <= count; n++) {
        std::snprintf(ctx.prefix, sizeof ctx.prefix, "TYPES.TP%d.", (int)n);
        float tcode = 0.0f;
        if (!ruleReadFloat("TCODE", &tcode, &ctx))
            continue;
        RuleType *rule = ruleNew();
        if (rule == nullptr)
            return;
        rule->next = design->ruleTypes;
        design->ruleTypes = rule;
        rule->ruleClass = RULE_CUT;
        rule->code = (int16_t)(tcode > 99.0f ? -99 : ruleClampInt((double)tcode, INT16_MIN, 99));

        int16_t generic = 0;
        bool cutRule = false;
        if (ruleReadInt("GENTP", &generic, &ctx)) {
            if (generic == 4)
                generic = 15;
            else if (generic == 15)
                generic = 4;
            rule->genericType = generic;
            rule->rotary = 0;
            ruleReadInt("ROTARY", &rule->rotary, &ctx);
            char nameVar[48];
            std::snprintf(nameVar, sizeof nameVar, "%sNAME$", ctx.prefix);
            if (dvarGetString(design, nameVar, rule->name, sizeof rule->name)) {
                ruleReadFloat("RULHT", &rule->ruleHeight, &ctx);
                if (ruleReadFloat("CUT", &rule->cut, &ctx)) {
                    cutRule = true;
                    if (rule->genericType == 4) {
                        if (rule->cut <= GEOM_TOL)
                            cutRule = false;
                        else
                            rule->genericType = 7;
                    }
                }
            }
        }
        if (cutRule) {
            buildCutRule(rule, &ctx);
        } else {
            rule->cut = 0.0f;
            buildSpecialRule(rule, &ctx);
        }
    }
    design->ruleTableBuilt = true;
}

// A miss rebuilds the table only when it may have changed since it was
// built (a "TYPES." variable set, the variables or the list replaced): a
// rebuild from the same variables gives the same codes, and a design whose
// lines name an undefined rule thousands of times would otherwise rebuild a
// table of hundreds of types on every one of them.
RuleType *ruleFind(Design *design, int code)
{
    if (design == nullptr)
        return nullptr;
    for (int pass = 0; pass < 2; pass++) {
        for (RuleType *rule = design->ruleTypes; rule != nullptr; rule = rule->next)
            if (rule->code == code)
                return rule;
        bool current = design->ruleTableBuilt && design->ruleTableVersion == design->typesVersion &&
                       design->ruleTableVars == design->vars && design->ruleTableHead == design->ruleTypes;
        if (pass == 0 && !current)
            ruleLoadTable(design);
        else
            break;
    }
    return nullptr;
}

void ruleMapSpecial(Design *design, DesignElement *list)
{
    if (list == nullptr || list->lineType < 41 || list->lineType > 79)
        return;
    RuleType *rule = ruleFind(design, list->lineType);
    elemSetLineType(list, rule != nullptr ? rule->genericType : 1);
}
