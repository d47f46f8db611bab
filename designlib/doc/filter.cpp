// Query filters: kind flags, criterion chains and their tests, the element
// description the criteria read, and the parser of type-set range lists.
// The query tests every candidate with filterTestElement; the fold engine
// builds its structural-line filters with filterForTypes.
#include "designlib/doc/filter.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "designlib/core/pool.h"

// Criterion records; waiting ones are chained through nextCrit.
static RecordPool g_critPool = RECORD_POOL_OF(QueryCriterion, nextCrit);

// ---- Filters ---------------------------------------------------------------------

void filterInit(QueryFilter *filter)
{
    filterSetAllKinds(filter);
    filter->criteria = nullptr;
    filter->window = nullptr;
    filter->maxDepth = 0;
    filter->layerMode = 0;
}

void filterSetAllKinds(QueryFilter *filter)
{
    for (uint8_t &flag : filter->flags)
        flag = 1;
}

// Flags 11 and 12 select special layers and descriptions, not element
// kinds, so they do not count here.
bool filterAllKinds(const QueryFilter *filter)
{
    if (filter == nullptr)
        return true;
    for (int i = 0; i <= FILTER_RECTS; i++)
        if (!filter->flags[i])
            return false;
    return true;
}

void filterCopyKinds(QueryFilter *to, const QueryFilter *from)
{
    std::memcpy(to->flags, from->flags, sizeof to->flags);
}

void filterReset(QueryFilter *filter)
{
    filterSetAllKinds(filter);
    filterFreeCriteria(&filter->criteria);
    filterFreeCriteria(&filter->window);
    filter->maxDepth = 0;
    filter->layerMode = 0;
}

// ---- Criteria --------------------------------------------------------------------

QueryCriterion *filterNewCriterion(void)
{
    return poolTakeOf<QueryCriterion>(&g_critPool);
}

QueryCriterion *filterCopyCriterion(const QueryCriterion *c)
{
    QueryCriterion *copy = filterNewCriterion();
    copy->code = c->code;
    std::memcpy(copy->text, c->text, sizeof copy->text);
    return copy;
}

void filterReleaseCriterion(QueryCriterion **c)
{
    if (c == nullptr || *c == nullptr)
        return;
    (*c)->nextRange = nullptr;
    poolGive(&g_critPool, *c);
    *c = nullptr;
}

// Range chains can be thousands long (one record per item of a text), so
// the release walks with an explicit work list instead of recursing.
void filterFreeCriteria(QueryCriterion **head)
{
    if (head == nullptr || *head == nullptr)
        return;
    int capacity = 16;
    int count = 0;
    QueryCriterion **work = static_cast<QueryCriterion **>(std::malloc(sizeof(QueryCriterion *) * capacity));
    if (work == nullptr)
        std::abort();
    work[count++] = *head;
    *head = nullptr;
    while (count > 0) {
        QueryCriterion *c = work[--count];
        QueryCriterion *links[2] = {c->nextRange, c->nextCrit};
        filterReleaseCriterion(&c);
        for (QueryCriterion *link : links) {
            if (link == nullptr)
                continue;
            if (count == capacity) {
                capacity *= 2;
                QueryCriterion **grown =
                    static_cast<QueryCriterion **>(std::realloc(work, sizeof(QueryCriterion *) * capacity));
                if (grown == nullptr)
                    std::abort();
                work = grown;
            }
            work[count++] = link;
        }
    }
    std::free(work);
}

void filterReleasePool(void)
{
    poolReleaseAll(&g_critPool);
}

int filterPoolCount(void)
{
    return poolWaiting(&g_critPool);
}

bool critInRange(int value, const QueryCriterion *c)
{
    return c->range.low <= value && value <= c->range.high;
}

bool critInRealRange(const QueryCriterion *c, float value)
{
    return c->realRange.low - GEOM_TOL <= value && value <= c->realRange.high + GEOM_TOL;
}

#define KIND_BIT(k) (1u << (k))
#define KINDS_DIMS (KIND_BIT(5) | KIND_BIT(6) | KIND_BIT(7) | KIND_BIT(8))
#define KINDS_CURVES (KIND_BIT(ELEM_LINE) | KIND_BIT(ELEM_BEZIER))

// The element kinds each criterion code applies to.
static unsigned critKinds(int code)
{
    switch (code) {
    case 8:
    case 10:
        return KIND_BIT(1) | KIND_BIT(3) | KIND_BIT(4) | KINDS_DIMS | KIND_BIT(9) | KIND_BIT(10) |
               KIND_BIT(11);
    case 9:
    case 11:
    case 12:
    case 13:
    case 19:
    case 20:
    case 21:
    case 36:
    case 37:
    case 38:
        return KINDS_CURVES;
    case 14:
    case 42:
        return KIND_BIT(3) | KIND_BIT(4) | KINDS_DIMS;
    case 15:
    case 16:
    case 35:
    case 43:
        return KIND_BIT(3) | KINDS_DIMS;
    case 17:
        return KIND_BIT(1) | KIND_BIT(4) | KIND_BIT(10);
    case 18:
    case 22:
    case 28:
    case 39:
    case 40:
    case 41:
    case 44:
        return KIND_BIT(1);
    case 23:
        return KIND_BIT(1) | KIND_BIT(10);
    case 24:
        return KINDS_DIMS;
    case 25:
    case 26:
    case 27:
        return KIND_BIT(ELEM_GROUP);
    default:
        return 0;  // 33 and 34 are layer tests only
    }
}

bool critApplies(int code, int kind)
{
    if (kind < 0 || kind >= 32)
        return false;
    return (critKinds(code) & KIND_BIT(kind)) != 0;
}

// Whether one range record matches the described element.
static bool critMatches(bool designFlag, const QueryCriterion *c, const ElemDescription *d)
{
    bool straight = d->radius <= 0.0f;
    switch (c->code) {
    case 8:
        return true;
    case 9:
        return critInRange(d->auxType, c);
    case 10:
    case 35:
    case 36:
        return critInRange(d->lineType, c);
    case 11:
        if (d->lineType >= 41 && d->lineType <= 79)
            return designFlag ? false : critInRange(20, c);
        return critInRange(d->lineType, c);
    case 14:
    case 42:
        return critInRealRange(c, d->size1);
    case 16:
        return critInRealRange(c, d->size3);
    case 17:
    case 40:
        return critInRealRange(c, d->length);
    case 18:
        return !straight && critInRealRange(c, d->radius);
    case 19:
    case 37:
        return critInRealRange(c, d->penWeight);
    case 21:
    case 38:
        return critInRange(d->attr, c);
    case 22:
        return !straight && critInRange(-d->attr, c);
    case 23:
    case 39:
        return critInRealRange(c, d->height);
    case 24:
        return critInRealRange(c, d->dimAttr);
    case 25:
        return d->instance || critInRange(d->layerType, c);
    case 44:
        return critInRealRange(c, d->size2);
    default:
        return false;  // 12, 13, 15, 20, 26, 27, 28, 41, 43 never match
    }
}

bool filterTestKind(const DesignElement *element, const QueryFilter *filter)
{
    if (element->kind == ELEM_GROUP || filterAllKinds(filter))
        return true;
    switch (element->kind) {
    case ELEM_LINE:
        return filter->flags[element->line.seg.radius <= 0.0f ? FILTER_LINES : FILTER_ARCS] != 0;
    case ELEM_BEZIER:
        return filter->flags[FILTER_BEZIERS] != 0;
    case ELEM_GUIDE:
        return filter->flags[FILTER_GUIDES] != 0;
    case ELEM_TEXT:
        return filter->flags[FILTER_TEXTS] != 0;
    case ELEM_DIM_LINEAR:
    case ELEM_DIM_ANGULAR:
    case ELEM_DIM_RADIUS:
    case ELEM_DIM_DIAMETER:
        return filter->flags[FILTER_DIMS] != 0;
    case ELEM_ARROW:
        return filter->flags[FILTER_ARROWS] != 0;
    case ELEM_RECT:
        return filter->flags[FILTER_RECTS] != 0;
    default:
        return false;
    }
}

// Texts, arrows and dimensions describe only their kind (and the Bezier its
// pen and types); everything left unset reads zero, so a criterion that
// applies to those kinds compares against 0 rather than stale memory.
void elemDescribe(const DesignElement *element, ElemDescription *description)
{
    std::memset(static_cast<void *>(description), 0, sizeof *description);
    ElemDescription *d = description;
    d->kind = element->kind;
    switch (element->kind) {
    case ELEM_LINE:
        d->lineType = element->lineType;
        d->auxType = element->line.auxType;
        d->length = element->line.seg.length;
        d->radius = element->line.seg.radius;
        d->penWeight = element->line.penWeight == ELEM_PEN_WEIGHT_1_5 ? 1.5f : element->line.penWeight;
        break;
    case ELEM_BEZIER:
        d->lineType = element->lineType;
        d->auxType = element->bezier.auxType;
        d->penWeight = element->bezier.penWeight == ELEM_PEN_WEIGHT_1_5 ? 1.5f : element->bezier.penWeight;
        break;
    case ELEM_GROUP:
        std::memcpy(d->name, element->group.name, ELEM_GROUP_NAME_LEN);
        if (element->group.instance) {
            d->instance = 1;
            d->designName = element->group.fileName;
        } else {
            d->layerType = element->lineType;
        }
        break;
    case ELEM_GUIDE:
        d->lineType = element->lineType;
        break;
    case ELEM_RECT:
        d->lineType = element->lineType;
        d->length = element->rect.width;
        d->height = element->rect.height;
        break;
    default:
        break;
    }
}

// A criterion that does not apply to the element's kind rejects it when
// the filter takes every kind (the caller asked about an attribute this
// element does not have), except for groups and the codes that only ever
// concern some kinds (25, 35 to 44).
bool filterTestCriteria(bool designFlag, const ElemDescription *description, const QueryFilter *filter)
{
    if (filter == nullptr)
        return true;
    for (const QueryCriterion *c = filter->criteria; c != nullptr; c = c->nextCrit) {
        if (critApplies(c->code, description->kind)) {
            bool any = false;
            for (const QueryCriterion *r = c; r != nullptr && !any; r = r->nextRange)
                any = critMatches(designFlag, r, description);
            if (!any)
                return false;
        } else if (description->kind != ELEM_GROUP && c->code != 25 && !(c->code >= 35 && c->code <= 44) &&
                   filterAllKinds(filter)) {
            return false;
        }
    }
    return true;
}

bool filterTestElement(bool designFlag, const QueryFilter *filter, const DesignElement *element)
{
    if (element->kind == ELEM_GROUP_END)
        return false;
    if (!filterTestKind(element, filter))
        return false;
    if (filter != nullptr && filter->layerMode == 1 && filterAllKinds(filter) && element->kind != ELEM_GROUP)
        return false;
    // Without criteria the kinds decide: most queries set none, and would
    // otherwise describe every element they meet for nothing.
    if (filter == nullptr || filter->criteria == nullptr)
        return true;
    ElemDescription description;
    elemDescribe(element, &description);
    return filterTestCriteria(designFlag, &description, filter);
}

// ---- Range lists ---------------------------------------------------------------------

static bool isRangeSeparator(char c)
{
    return c == ',' || static_cast<unsigned char>(c) <= 32;
}

static bool endsRangeToken(char c)
{
    return c == '.' || c == '\0' || isRangeSeparator(c);
}

// The number at the start of a token, as strtol reads it, clamped to 16
// bits; no digits read 0.
static int16_t rangeNumber(const char *token)
{
    errno = 0;
    char *end;
    long value = std::strtol(token, &end, 10);
    if (end == token)
        return 0;
    if (value > 32767)
        value = 32767;
    if (value < -32768)
        value = -32768;
    return static_cast<int16_t>(value);
}

// Each item consumes at least one character, so every text ends: a stray
// '.' becomes the item 0..0 and the parse moves past it.
QueryCriterion *filterParseRanges(const char *text, int code)
{
    if (text == nullptr)
        return nullptr;
    QueryCriterion *first = nullptr;
    QueryCriterion *last = nullptr;
    size_t i = 0;
    for (;;) {
        while (text[i] != '\0' && isRangeSeparator(text[i]))
            i++;
        if (text[i] == '\0')
            break;
        size_t start = i;
        while (!endsRangeToken(text[i]))
            i++;
        int16_t low = rangeNumber(text + start);
        int16_t high = low;
        if (text[i] == '.' && text[i + 1] == '.') {
            i += 2;
            size_t upper = i;
            while (!endsRangeToken(text[i]))
                i++;
            high = i == upper ? 32767 : rangeNumber(text + upper);
        }
        if (i == start)
            i++;
        QueryCriterion *c = filterNewCriterion();
        c->code = code;
        c->range.low = low;
        c->range.high = high;
        if (last == nullptr)
            first = c;
        else
            last->nextRange = c;
        last = c;
    }
    return first;
}

void filterForTypes(const char *layerRanges, const char *lineTypeRanges, QueryFilter *filter)
{
    filterInit(filter);
    for (uint8_t &flag : filter->flags)
        flag = 0;
    filter->flags[FILTER_LINES] = 1;
    filter->flags[FILTER_ARCS] = 1;
    filter->flags[FILTER_BEZIERS] = 1;
    filter->layerMode = 2;
    QueryCriterion *layers =
        filterParseRanges(layerRanges != nullptr ? layerRanges : "0..2,100..", CRIT_LAYER_TYPE);
    QueryCriterion *lineTypes = filterParseRanges(lineTypeRanges, CRIT_RULE_TYPE);
    if (layers != nullptr) {
        layers->nextCrit = lineTypes;
        filter->criteria = layers;
    } else {
        filter->criteria = lineTypes;
    }
}

bool ruleIsFoldType(int lineType)
{
    int16_t t = static_cast<int16_t>(lineType);
    return (t >= 2 && t <= 6) || t == 8 || t == 9 || t == 15 || t == 206 || t == 223 || t == 224;
}
