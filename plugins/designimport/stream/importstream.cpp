// The import stream over the design reader: walks a box design file with
// dsgnNextElement (or an object-file design's layer tree with a query) and
// turns what it meets into the importer's codes. Group starts and ends
// become layer and annotation-group codes, lines and curves are filtered,
// mirrored and matched with the fold table, special rules wait for the end
// of their group to be expanded, and annotations are expanded at once; what
// an expansion gives is queued and handed out one element per call. The
// importer of the import plug-in is the only caller.
#include "plugins/designimport/stream/importstream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "designlib/annot/annot.h"
#include "designlib/core/xform.h"
#include "designlib/doc/curve.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/rule.h"
#include "designlib/doc/ruleexp.h"
#include "designlib/toolkit/curvearc.h"

// Internal result of a step that delivers nothing: read on.
#define IMPORT_READ_ON (-1)

// ---- Opening and closing -----------------------------------------------------

void dsgnInitImport(ImportStream *stream)
{
    std::memset(stream, 0, sizeof *stream);
    dsgnInitReader(&stream->reader);
    stream->pendingCode = IMPORT_NO_PENDING;
}

int dsgnOpenImport(ImportStream *stream, const char *key, const char *path, int mode)
{
    int format = dsgnOpen(&stream->reader, key, path, mode);
    stream->openMode = mode;
    stream->mirrored = stream->reader.side == 1 && mode == DSGN_OPEN_QUICK;
    stream->mirror = AffineXform{0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 1.0f};
    if (format == 0)
        stream->ended = true;
    return format;
}

void dsgnCloseImport(ImportStream *stream)
{
    elemFreeList(&stream->rules);
    stream->rulesTail = nullptr;
    elemFreeList(&stream->queue);
    stream->queueTail = nullptr;
    stream->pieceCount = 0;
    queryClose(&stream->query);
    std::free(stream->foldOrder);
    stream->foldOrder = nullptr;
    stream->foldOrderCount = 0;
    dsgnClose(&stream->reader);
    // In the modes where the reader keeps the Design for its caller, the
    // stream is that caller.
    if (stream->reader.design != nullptr)
        dsgnFreeDesign(&stream->reader.design);
    stream->ended = true;
}

// ---- Small helpers -------------------------------------------------------------

static bool droppedLineType(int lineType)
{
    return lineType == 12 || lineType == 18 || lineType == 93 || lineType == 94 || lineType == 96 ||
           (lineType >= 170 && lineType <= 204) || (lineType >= 217 && lineType <= 222) || lineType > 224;
}

static bool specialRuleType(int lineType)
{
    return lineType >= 41 && lineType <= 79;
}

static bool acceptedLayerCode(int code)
{
    return (code >= 0 && code <= 5) || code == 7 || code == 10 || code == 14 || code == 15;
}

static void appendRule(ImportStream *stream, DesignElement *element)
{
    if (element == nullptr)
        return;
    element->next = nullptr;
    elemAppendTail(element, &stream->rules, &stream->rulesTail);
}

// Appends a whole chain to the queue and moves its tail to the chain's end.
static void appendQueue(ImportStream *stream, DesignElement *chain)
{
    while (chain != nullptr) {
        DesignElement *next = chain->next;
        chain->next = nullptr;
        elemAppendTail(chain, &stream->queue, &stream->queueTail);
        chain = next;
    }
}

static void clearCurve(ImportCurve *curve, int16_t lineType, int32_t angleValue)
{
    curve->header[0] = (float)lineType;
    curve->header[1] = (float)angleValue;
}

// Hands out the first waiting arc piece as the current curve.
static int deliverPiece(ImportStream *stream)
{
    stream->curve = stream->pieces[0];
    dsgnShiftBezierPieces(stream);
    return IMPORT_BEZIER;
}

// The current segment as a line (7) or, for an arc, its first piece (8).
static int deliverSegment(ImportStream *stream)
{
    if (stream->segment.radius > 0.0f) {
        dsgnArcToBeziers(stream, &stream->segment);
        if (stream->pieceCount > 0)
            return deliverPiece(stream);
    }
    return IMPORT_LINE;
}

// ---- Arcs as curves ------------------------------------------------------------------

void dsgnArcToBeziers(ImportStream *stream, const Segment *arc)
{
    CurvePiece pieces[4];
    int count = curveSplitArcToBeziers(arc, pieces);
    if (count < 0)
        count = 0;
    if (count > 4)
        count = 4;
    for (int i = 0; i < count; i++) {
        ImportCurve *curve = &stream->pieces[i];
        clearCurve(curve, stream->lineType, stream->angleValue);
        curve->points[0] = pieces[i].start;
        curve->points[1] = pieces[i].control1;
        curve->points[2] = pieces[i].control2;
        curve->points[3] = pieces[i].end;
    }
    stream->pieceCount = count;
}

void dsgnShiftBezierPieces(ImportStream *stream)
{
    if (stream->pieceCount <= 0) {
        stream->pieceCount = 0;
        return;
    }
    stream->pieceCount--;
    for (int i = 0; i < stream->pieceCount; i++)
        stream->pieces[i] = stream->pieces[i + 1];
}

void xformBezierPoints(const AffineXform *transform, ImportCurve *curve)
{
    for (Point2 &point : curve->points) {
        Point2 moved;
        xformPoint(point.x, point.y, transform, &moved);
        point = moved;
    }
}

// ---- Creases and the fold table --------------------------------------------------

// The angle value is hundredths of a degree: written with integers it reads
// the same in every locale, and equals "%4.2f" of value x 0.01.
static void formatHundredths(int32_t value, char *text, size_t size)
{
    long long magnitude = value < 0 ? -(long long)value : (long long)value;
    std::snprintf(text, size, "%s%lld.%02lld", value < 0 ? "-" : "", magnitude / 100, magnitude % 100);
}

// Names are kept in the table's field cut to this many characters.
#define IMPORT_FOLD_NAME_KEPT ((int)sizeof(((FoldAngleEntry *)nullptr)->name) - 1)

// Whether entry n (from 1) of the fold table, whose kept name already
// equals the identifier as far as it goes, names the crease: a name that
// fills the field may have been cut there and is read again in full from
// the design's variables.
static bool foldEntryNames(ImportStream *stream, int n, const char *identifier)
{
    const FoldAngleEntry *entry = &stream->reader.foldTable[n - 1];
    if ((int)strnlen(entry->name, sizeof entry->name) < IMPORT_FOLD_NAME_KEPT)
        return std::strcmp(entry->name, identifier) == 0;
    char name[32];
    std::snprintf(name, sizeof name, "FOLDA.I%d$", n);
    static char full[DSGN_TEXT_MAX + 1];
    if (stream->reader.stateMark == 2) {
        if (stream->reader.design == nullptr)
            return false;
        dvarGetString(stream->reader.design, name, full, (int)sizeof full);
    } else {
        dsgnGetString(&stream->reader, name, full, (int)sizeof full);
    }
    return std::strcmp(full, identifier) == 0;
}

// The kept name of an entry against a key of at most the kept length.
static int compareFoldName(const ImportStream *stream, int32_t index, const char *key)
{
    const FoldAngleEntry *entry = &stream->reader.foldTable[index];
    return std::strncmp(entry->name, key, sizeof entry->name);
}

static void buildFoldOrder(ImportStream *stream)
{
    const DesignReader *reader = &stream->reader;
    int32_t count = reader->foldTable != nullptr && reader->foldCount > 0 ? reader->foldCount : 0;
    stream->foldOrder = count > 0 ? (int32_t *)std::malloc(sizeof(int32_t) * (size_t)count) : nullptr;
    stream->foldOrderCount = stream->foldOrder != nullptr ? count : 0;
    for (int32_t i = 0; i < stream->foldOrderCount; i++)
        stream->foldOrder[i] = i;
    const FoldAngleEntry *table = reader->foldTable;
    std::sort(stream->foldOrder, stream->foldOrder + stream->foldOrderCount, [table](int32_t a, int32_t b) {
        int order = std::strncmp(table[a].name, table[b].name, sizeof table[a].name);
        return order != 0 ? order < 0 : a < b;
    });
}

static void hingeEntry(ImportStream *stream, int index)
{
    FoldAngleEntry *entry = &stream->reader.foldTable[index];
    const Segment *seg = &stream->segment;
    entry->hinge[0] = seg->start;
    entry->hinge[2] = seg->end;
    geomSegPointAt(seg, seg->length * 0.5f, &entry->hinge[1]);
    entry->state = 2;
}

void dsgnMatchFoldCrease(ImportStream *stream)
{
    DesignReader *reader = &stream->reader;
    if (reader->foldTable == nullptr || reader->foldCount <= 0)
        return;
    char angle[32];
    formatHundredths(stream->angleValue, angle, sizeof angle);
    const char *path = stream->groupPath[0] == ':' ? stream->groupPath + 1 : stream->groupPath;
    char identifier[IMPORT_GROUP_PATH_MAX + 40];
    std::snprintf(identifier, sizeof identifier, "(%s,%s)", path, angle);

    if (stream->foldOrder == nullptr)
        buildFoldOrder(stream);
    // The entries whose kept name is the identifier as far as a name is
    // kept, in table order: the run that starts at the first kept name not
    // below that key.
    char key[IMPORT_FOLD_NAME_KEPT + 1];
    size_t keyLength = strnlen(identifier, IMPORT_FOLD_NAME_KEPT);
    std::memcpy(key, identifier, keyLength);
    key[keyLength] = '\0';
    int32_t low = 0;
    int32_t high = stream->foldOrderCount;
    while (low < high) {
        int32_t middle = low + (high - low) / 2;
        if (compareFoldName(stream, stream->foldOrder[middle], key) < 0)
            low = middle + 1;
        else
            high = middle;
    }
    int first = -1;
    int last = -1;
    for (int32_t at = low; at < stream->foldOrderCount; at++) {
        int32_t index = stream->foldOrder[at];
        if (compareFoldName(stream, index, key) != 0)
            break;
        if (!foldEntryNames(stream, index + 1, identifier))
            continue;
        if (first < 0)
            first = index;
        else
            last = index;
    }
    if (first >= 0)
        hingeEntry(stream, first);
    if (last >= 0)
        hingeEntry(stream, last);
}

bool dsgnGetFoldLine(const ImportStream *stream, int n, FoldTableLine *line)
{
    *line = FoldTableLine{};
    const DesignReader *reader = &stream->reader;
    if (n < 1 || reader->foldTable == nullptr)
        return false;
    int seen = 0;
    for (int i = 0; i < reader->foldCount; i++) {
        const FoldAngleEntry *entry = &reader->foldTable[i];
        if (entry->state != 2 || ++seen != n)
            continue;
        line->start = entry->hinge[0];
        line->middle = entry->hinge[1];
        line->end = entry->hinge[2];
        line->angle = entry->angle;
        return true;
    }
    return false;
}

// ---- The queue and the special rules -----------------------------------------------

// Delivers the first queued element that makes a code; IMPORT_READ_ON when
// the queue held none.
static int takeQueued(ImportStream *stream)
{
    while (stream->queue != nullptr) {
        DesignElement *element = stream->queue;
        stream->queue = element->next;
        if (stream->queue == nullptr)
            stream->queueTail = nullptr;
        element->next = nullptr;
        int code = IMPORT_READ_ON;
        if (element->kind == ELEM_LINE) {
            stream->segment = element->line.seg;
            stream->lineType = element->lineType;
            stream->angleValue = element->orderKey;
            code = deliverSegment(stream);
        } else if (element->kind == ELEM_TEXT) {
            const ElemText *text = &element->text;
            stream->textHeight = text->frame.height;
            stream->textAngle = text->frame.angle;
            stream->textPoint = text->frame.pos;
            std::snprintf(stream->text, sizeof stream->text, "%s", text->text != nullptr ? text->text : "");
            stream->lineType = element->lineType;
            stream->angleValue = element->orderKey;
            code = IMPORT_TEXT;
        }
        // Expansions give only lines, arcs and texts; anything else would
        // have no getter, and reporting it as the end would cut the design.
        elemFree(&element);
        if (code != IMPORT_READ_ON)
            return code;
    }
    return IMPORT_READ_ON;
}

int dsgnTakeQueuedElement(ImportStream *stream)
{
    int code = takeQueued(stream);
    return code == IMPORT_READ_ON ? IMPORT_END : code;
}

void dsgnExpandQueuedRules(ImportStream *stream)
{
    if (stream->rules == nullptr)
        return;
    Design *design = stream->reader.design;
    DesignElement *rules = stream->rules;
    stream->rules = nullptr;
    stream->rulesTail = nullptr;
    elemApproxBeziers(&rules);

    LayerScope scope;
    scopeInit(design, design != nullptr ? design->root : nullptr, &scope);
    ElementQuery *query = nullptr;
    queryOpen(&scope, nullptr, 0.005f, nullptr, 0, xformIdentity(), false, &query);
    // Every element starts a run of its own (flush), so each one's pattern
    // starts at its own start.
    while (rules != nullptr) {
        DesignElement *slot = rules;
        rules = rules->next;
        slot->next = nullptr;
        int changed = 0;
        ruleExpandElement(design, query, RULE_MODE_EXPAND, 0, &slot, &changed, 1, nullptr);
        appendQueue(stream, slot);
    }
    if (query != nullptr) {
        DesignElement *rest = nullptr;
        ruleFlushRun(design, query, RULE_MODE_EXPAND, &rest);
        appendQueue(stream, rest);
        queryClose(&query);
    }
}

// ---- Groups ------------------------------------------------------------------------------

static void layerNumberOf(const ElemGroup *group, int32_t *number)
{
    char name[ELEM_GROUP_NAME_LEN + 1];
    std::memcpy(name, group->name, ELEM_GROUP_NAME_LEN);
    name[ELEM_GROUP_NAME_LEN] = '\0';
    int n = 0;
    if (name[0] == 'S' || std::sscanf(name, "O%d", &n) != 1)
        n = 0;
    *number = n;
}

static void appendGroupName(ImportStream *stream, const ElemGroup *group)
{
    if ((unsigned char)group->name[0] < 33)
        return;
    size_t length = std::strlen(stream->groupPath);
    if (length + 2 + ELEM_GROUP_NAME_LEN > sizeof stream->groupPath)
        return;
    stream->groupPath[length++] = ':';
    for (int i = 0; i < ELEM_GROUP_NAME_LEN; i++) {
        unsigned char c = (unsigned char)group->name[i];
        if (c >= 33)
            stream->groupPath[length++] = (char)c;
    }
    stream->groupPath[length] = '\0';
}

static bool depthInRange(int depth)
{
    return depth >= 0 && depth <= DSGN_MAX_LEVEL + 1;
}

// A group of the given depth (0 the outermost) starts: its code, or
// IMPORT_READ_ON.
static int groupStart(ImportStream *stream, const DesignElement *group, int depth)
{
    if (depth <= 0) {
        stream->walkStarted = true;
        return IMPORT_READ_ON;
    }
    if (stream->skipDepth > 0 || !depthInRange(depth))
        return IMPORT_READ_ON;
    stream->groupFlags[depth] = IMPORT_GROUP_PLAIN;
    stream->pathLength[depth] = (int32_t)std::strlen(stream->groupPath);
    appendGroupName(stream, &group->group);
    int code = group->lineType;
    if (code == 99) {
        stream->skipDepth = depth;
        return IMPORT_READ_ON;
    }
    if (code < 950 || code >= 2000) {
        if (depth != 1)
            return IMPORT_READ_ON;
        if (!acceptedLayerCode(code)) {
            stream->skipDepth = depth;
            return IMPORT_READ_ON;
        }
        stream->groupFlags[depth] = IMPORT_GROUP_LAYER;
        stream->layerClass = code;
        stream->lineType = (int16_t)code;
        layerNumberOf(&group->group, &stream->layerNumber);
        return IMPORT_LAYER_START;
    }
    if (code <= 1000) {
        stream->groupFlags[depth] = IMPORT_GROUP_ANNOTATION;
        return IMPORT_GROUP_START;
    }
    stream->skipDepth = depth;
    return IMPORT_READ_ON;
}

// The group of the given depth ends: its code, a pending code behind the
// expanded special rules, or IMPORT_READ_ON.
static int groupEnd(ImportStream *stream, int depth)
{
    int result = IMPORT_READ_ON;
    if (depth <= 0) {
        result = IMPORT_END;
    } else {
        if (stream->skipDepth > 0 && depth > stream->skipDepth)
            return IMPORT_READ_ON;
        if (stream->skipDepth == depth)
            stream->skipDepth = 0;
        if (depthInRange(depth)) {
            int32_t length = stream->pathLength[depth];
            if (length >= 0 && length < (int32_t)sizeof stream->groupPath)
                stream->groupPath[length] = '\0';
            if (stream->groupFlags[depth] == IMPORT_GROUP_ANNOTATION)
                result = IMPORT_GROUP_END;
            else if (stream->groupFlags[depth] == IMPORT_GROUP_LAYER)
                result = IMPORT_LAYER_END;
            stream->groupFlags[depth] = IMPORT_GROUP_PLAIN;
        }
    }
    if (stream->rules != nullptr) {
        dsgnExpandQueuedRules(stream);
        if (stream->queue != nullptr) {
            int code = takeQueued(stream);
            if (code != IMPORT_READ_ON) {
                if (result != IMPORT_READ_ON)
                    stream->pendingCode = result;
                return code;
            }
        }
    }
    return result;
}

// ---- Elements ------------------------------------------------------------------------------

// A line or arc met in the walk: its code, or IMPORT_READ_ON when it was
// dropped or set aside with the special rules.
static int takeLine(ImportStream *stream, const DesignElement *element)
{
    int16_t lineType = element->lineType;
    if (droppedLineType(lineType))
        return IMPORT_READ_ON;
    stream->lineType = lineType;
    stream->angleValue = element->orderKey;
    stream->segment = element->line.seg;
    if (stream->mirrored)
        xformSegment(&stream->mirror, &stream->segment);
    if (lineType > 1) {
        int baseType = lineType;
        if (specialRuleType(lineType)) {
            RuleType *rule = ruleFind(stream->reader.design, lineType);
            if (rule != nullptr) {
                if (rule->ruleClass == RULE_SIDE_BEVEL) {
                    lineType = 1;
                    baseType = 0;
                } else {
                    baseType = rule->genericType;
                }
            }
        }
        stream->lineType = lineType;
        if ((baseType >= 2 && baseType <= 6) || baseType == 15)
            dsgnMatchFoldCrease(stream);
    }
    if (specialRuleType(lineType)) {
        DesignElement *copy = elemCopy(element);
        if (copy != nullptr) {
            copy->lineType = lineType;
            copy->line.seg = stream->segment;
            appendRule(stream, copy);
        }
        return IMPORT_READ_ON;
    }
    return deliverSegment(stream);
}

static int takeBezier(ImportStream *stream, const DesignElement *element)
{
    stream->lineType = element->lineType;
    stream->angleValue = element->orderKey;
    clearCurve(&stream->curve, stream->lineType, stream->angleValue);
    for (int i = 0; i < 4; i++)
        stream->curve.points[i] = element->bezier.p[i];
    if (stream->mirrored)
        xformBezierPoints(&stream->mirror, &stream->curve);
    if (!specialRuleType(element->lineType))
        return IMPORT_BEZIER;
    DesignElement *copy = elemCopy(element);
    if (copy != nullptr) {
        for (int i = 0; i < 4; i++)
            copy->bezier.p[i] = stream->curve.points[i];
        appendRule(stream, copy);
    }
    return IMPORT_READ_ON;
}

// Texts, arrows and dimensions: expanded into the queue (owned is consumed).
static int takeAnnotation(ImportStream *stream, DesignElement *owned)
{
    if (owned == nullptr)
        return IMPORT_READ_ON;
    owned->next = nullptr;
    if (stream->mirrored)
        xformElement(&stream->mirror, owned);
    DesignElement *expanded = nullptr;
    if (!annotExpand(owned, 0, &expanded)) {
        elemFree(&owned);
        return IMPORT_READ_ON;
    }
    appendQueue(stream, expanded);
    return takeQueued(stream);
}

// One element met in either walk; element stays the caller's.
static int takeElement(ImportStream *stream, const DesignElement *element)
{
    if (stream->skipDepth > 0)
        return IMPORT_READ_ON;
    switch (element->kind) {
    case ELEM_LINE:
        return takeLine(stream, element);
    case ELEM_BEZIER:
        return takeBezier(stream, element);
    case ELEM_TEXT:
    case ELEM_ARROW:
    case ELEM_DIM_LINEAR:
    case ELEM_DIM_ANGULAR:
    case ELEM_DIM_RADIUS:
    case ELEM_DIM_DIAMETER: {
        DesignElement *copy = elemCopy(element);
        if (copy != nullptr)
            copy->next = nullptr;
        return takeAnnotation(stream, copy);
    }
    default:
        return IMPORT_READ_ON;
    }
}

// ---- The stream ---------------------------------------------------------------------------

// What is already waiting goes first: the rest of an arc, then the queue,
// then a code held back behind them. The pieces must come before the held
// code, or an arc expanded at a group's end would spill past that end.
static int deliverWaiting(ImportStream *stream)
{
    if (stream->pieceCount > 0)
        return deliverPiece(stream);
    if (stream->queue != nullptr) {
        int code = takeQueued(stream);
        if (code != IMPORT_READ_ON)
            return code;
    }
    if (stream->pendingCode != IMPORT_NO_PENDING) {
        int code = stream->pendingCode;
        stream->pendingCode = IMPORT_NO_PENDING;
        return code;
    }
    return IMPORT_READ_ON;
}

static void failWalk(ImportStream *stream)
{
    stream->failed = true;
    elemFreeList(&stream->rules);
    stream->rulesTail = nullptr;
}

static int nextFromFile(ImportStream *stream)
{
    DesignReader *reader = &stream->reader;
    for (;;) {
        int code = deliverWaiting(stream);
        if (code != IMPORT_READ_ON)
            return code;
        int read = dsgnNextElement(reader);
        if (read == 0) {
            // The outermost group's end delivers 0 itself; a walk that
            // stops before it has given up on the file.
            failWalk(stream);
            return IMPORT_END;
        }
        const DesignElement *element = &reader->element;
        if (element->kind == ELEM_GROUP) {
            code = groupStart(stream, element, reader->level - 1);
        } else if (element->kind == ELEM_GROUP_END) {
            code = groupEnd(stream, read - 1);
        } else {
            code = takeElement(stream, element);
        }
        if (code != IMPORT_READ_ON)
            return code;
    }
}

int dsgnNextDesignElement(ImportStream *stream)
{
    Design *design = stream->reader.design;
    if (!stream->queryOpened) {
        stream->queryOpened = true;
        if (design == nullptr || design->root == nullptr) {
            stream->failed = design == nullptr;
            return IMPORT_END;
        }
        LayerScope scope;
        scopeInit(design, design->root, &scope);
        queryOpen(&scope, nullptr, 0.005f, nullptr, 0, xformIdentity(), true, &stream->query);
        if (stream->query != nullptr)
            stream->query->markerMode = 1;
    }
    for (;;) {
        int code = deliverWaiting(stream);
        if (code != IMPORT_READ_ON)
            return code;
        if (stream->query == nullptr)
            return groupEnd(stream, 0);
        DesignElement *element = nullptr;
        stream->query = queryNext(&stream->query, &element);
        if (stream->query == nullptr) {
            elemFree(&element);
            // The layer tree is walked out: its end is the design's.
            code = groupEnd(stream, 0);
            if (code != IMPORT_READ_ON)
                return code;
            continue;
        }
        if (element == nullptr)
            continue;
        element->next = nullptr;
        int depth = queryLayerLevel(stream->query);
        if (element->kind == ELEM_GROUP) {
            code = groupStart(stream, element, depth);
        } else if (element->kind == ELEM_GROUP_END) {
            // The root's own end marker: the walk is over.
            if (depth <= 0)
                queryClose(&stream->query);
            code = groupEnd(stream, depth);
        } else {
            code = takeElement(stream, element);
        }
        elemFree(&element);
        if (code != IMPORT_READ_ON)
            return code;
    }
}

int dsgnNextImportElement(ImportStream *stream)
{
    if (stream->ended)
        return IMPORT_END;
    int code = stream->reader.stateMark == 2 ? dsgnNextDesignElement(stream) : nextFromFile(stream);
    // A design whose special rules passed their bound is not the design
    // any more (lines past it kept their generic type): the walk gives up
    // at once rather than deliver the rest.
    if (ruleExpandsTooFar(stream->reader.design) && !stream->failed) {
        failWalk(stream);
        code = IMPORT_END;
    }
    if (code == IMPORT_END)
        stream->ended = true;
    return code;
}

bool dsgnImportFailed(const ImportStream *stream)
{
    return stream->failed;
}

bool dsgnImportExpandsTooFar(const ImportStream *stream)
{
    return ruleExpandsTooFar(stream->reader.design);
}

// ---- Getters -------------------------------------------------------------------------------

int dsgnHasFoldData(const ImportStream *stream)
{
    return stream->reader.hasFolds;
}

int dsgnHasAnimation(const ImportStream *stream)
{
    return stream->reader.animation;
}

int dsgnCodePage(const ImportStream *stream)
{
    return stream->reader.codePage;
}

int dsgnElementType(const ImportStream *stream)
{
    return stream->lineType;
}

void dsgnLayerClassName(const ImportStream *stream, char *buffer, int size)
{
    if (size < 1)
        return;
    static const struct {
        int code;
        const char *name;
    } names[] = {{0, "Main"},
                 {1, "Manufacturing"},
                 {2, "Windows and cutouts"},
                 {3, "Dimensions"},
                 {4, "Overall Dimensions"},
                 {5, "Annotation"},
                 {6, "Print registration"},
                 {7, "Outside Bleed"},
                 {10, "Outside Coating1"},
                 {13, "Output Layer"},
                 {14, "Outside Coating2"},
                 {15, "Outside Coating3"},
                 {16, "Inside Bleed"},
                 {18, "Inside Coating"}};
    for (const auto &entry : names) {
        if (entry.code == stream->layerClass) {
            std::snprintf(buffer, (size_t)size, "%s", entry.name);
            return;
        }
    }
    std::snprintf(buffer, (size_t)size, "Layer class %d", (int)stream->layerClass);
}

void dsgnLayerName(const ImportStream *stream, char *buffer, int size)
{
    if (size < 1)
        return;
    buffer[0] = '\0';
    int n = stream->layerNumber;
    if (n < 1 || n > DSGN_LAYER_NAMES || stream->reader.layerNames[n - 1] == nullptr)
        return;
    std::snprintf(buffer, (size_t)size, "%s", stream->reader.layerNames[n - 1]);
}

Segment dsgnGetLine(const ImportStream *stream)
{
    return stream->segment;
}

ImportCurve dsgnGetBezier(const ImportStream *stream)
{
    return stream->curve;
}

void dsgnGetText(const ImportStream *stream, char *buffer, int size, Point2 *anchor, float *textSize,
                 float *angle)
{
    if (size >= 1)
        std::snprintf(buffer, (size_t)size, "%s", stream->text);
    float h = stream->textHeight;
    float a = stream->textAngle;
    float c = std::cos(a);
    float s = std::sin(a);
    anchor->x = stream->textPoint.x + 0.31f * h * c - 0.35f * h * s;
    anchor->y = stream->textPoint.y + 0.35f * h * c + 0.31f * h * s;
    *textSize = h / 0.254f;
    *angle = a;
}
