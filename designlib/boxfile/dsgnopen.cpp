// Opening a design file and building its Design. dsgnOpen sits on the
// reader's open step (dsgnOpenFile) and the direct variable lookups; the
// build walks the item stream once with dsgnNextElement and inserts what it
// meets into layers that mirror the file's groups. Callers: the plug-ins'
// quick test of a file (DSGN_OPEN_QUICK), the fold interface (DSGN_OPEN_FOLD).
#include "designlib/boxfile/dsgnopen.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "designlib/annot/annot.h"
#include "designlib/doc/dvar.h"
#include "designlib/objfile/objimport.h"
#include "designlib/doc/rule.h"

// "FOLDA.I%d$" has room for four digits.
#define DSGN_FOLD_MAX 9999

// Numbers read as integers: truncated, clamped, NaN as 0.
static int32_t toInt(float value)
{
    return ruleClampInt((double)value, INT32_MIN, INT32_MAX);
}

// The two sources of variables: the open box design file, or the Design of
// an object-file design (state mark 2).
static int readNumber(DesignReader *reader, bool fromDesign, const char *name, float *value)
{
    if (fromDesign)
        return reader->design != nullptr ? dvarGetNumber(reader->design, name, value) : (*value = 0.0f, 0);
    return dsgnGetNumber(reader, name, value);
}

static int readString(DesignReader *reader, bool fromDesign, const char *name, char *text, int size)
{
    if (fromDesign) {
        if (reader->design != nullptr)
            return dvarGetString(reader->design, name, text, size);
        if (size > 0)
            text[0] = '\0';
        return 0;
    }
    return dsgnGetString(reader, name, text, size);
}

// The file's fold group read in one pass: a lookup of each name would read
// the whole variables area twice a fold, seconds for thousands of folds at
// every open. The table ends at the first n whose angle or name is missing.
static void readFileFoldTable(DesignReader *reader)
{
    std::vector<DsgnFoldVar> vars;
    if (!dsgnReadFoldVars(reader, &vars, DSGN_FOLD_MAX)) {
        reader->foldCount = 0;
        return;
    }
    int length = 0;
    while (length < static_cast<int>(vars.size()) && vars[length].hasAngle && vars[length].hasName)
        length++;
    reader->foldCount = length;
    if (length > 0)
        reader->foldTable = (FoldAngleEntry *)std::calloc((size_t)length, sizeof(FoldAngleEntry));
    if (length > 0 && reader->foldTable == nullptr)
        reader->foldCount = 0;
    for (int n = 0; n < reader->foldCount; n++) {
        FoldAngleEntry *entry = &reader->foldTable[n];
        entry->angle = vars[n].angle;
        std::memcpy(entry->name, vars[n].name, sizeof entry->name);
        entry->state = 1;
    }
}

static void readFoldTable(DesignReader *reader, bool fromDesign)
{
    std::free(reader->foldTable);
    reader->foldTable = nullptr;
    if (reader->foldCount <= 0) {
        reader->foldCount = 0;
        return;
    }
    char name[32];
    char text[sizeof(reader->foldTable[0].name)];
    float angle;
    int length = 0;
    if (!fromDesign) {
        readFileFoldTable(reader);
        return;
    }
    while (length < DSGN_FOLD_MAX) {
        std::snprintf(name, sizeof name, "FOLDA.A%d", length + 1);
        if (!readNumber(reader, fromDesign, name, &angle))
            break;
        std::snprintf(name, sizeof name, "FOLDA.I%d$", length + 1);
        if (!readString(reader, fromDesign, name, text, 2))
            break;
        length++;
    }
    reader->foldCount = length;
    if (length == 0)
        return;
    reader->foldTable = (FoldAngleEntry *)std::calloc((size_t)length, sizeof(FoldAngleEntry));
    if (reader->foldTable == nullptr) {
        reader->foldCount = 0;
        return;
    }
    for (int n = 1; n <= length; n++) {
        FoldAngleEntry *entry = &reader->foldTable[n - 1];
        std::snprintf(name, sizeof name, "FOLDA.A%d", n);
        readNumber(reader, fromDesign, name, &entry->angle);
        std::snprintf(name, sizeof name, "FOLDA.I%d$", n);
        readString(reader, fromDesign, name, entry->name, (int)sizeof entry->name);
        entry->state = 1;
    }
}

void dsgnReadFoldAngles(DesignReader *reader)
{
    readFoldTable(reader, false);
}

void dsgnReadFoldAnglesFromDesign(DesignReader *reader)
{
    readFoldTable(reader, true);
}

void dsgnFreeDesign(Design **slot)
{
    if (slot == nullptr || *slot == nullptr)
        return;
    Design *design = *slot;
    *slot = nullptr;
    nodeFreeTree(&design->root);
    dvarFreeTree(design->vars);
    ruleFreeList(&design->ruleTypes);
    std::free(design);
}

static Design *newDesign(const DesignReader *reader)
{
    Design *design = (Design *)std::calloc(1, sizeof(Design));
    if (design == nullptr)
        return nullptr;
    std::snprintf(design->fileName, sizeof design->fileName, "%s", reader->fileName);
    std::snprintf(design->fullPath, sizeof design->fullPath, "%s", reader->fullPath);
    design->unitScale = reader->unitScale;
    return design;
}

// The object-file branch of dsgnOpen: the Design is made and imported in
// every mode; a failed import frees it at once so that no mode can leak it.
static int openObjectFile(DesignReader *reader)
{
    reader->animation = 0;
    reader->hasFolds = 0;
    reader->twidth = 0.0f;
    reader->codePage = 0;
    reader->stateMark = 2;
    Design *design = newDesign(reader);
    if (design == nullptr)
        return 0;
    reader->design = design;
    reader->releaseDesign = dsgnFreeDesign;
    char status[IMP_STATUS_SIZE];
    impReadObjectFile(design, status);
    if (status[0] != '\0') {
        dsgnFreeDesign(&reader->design);
        return 0;
    }

    float value = 0.0f;
    if (dvarGetNumber(design, "SIDE", &value))
        reader->side = toInt(value);
    char text[8];
    if (dvarGetString(design, "UNI$", text, sizeof text))
        reader->unitScale = std::strcmp(text, "I") == 0 ? 25.4f : 1.0f;
    design->unitScale = reader->unitScale;

    char name[16];
    char layerName[DSGN_TEXT_MAX + 1];
    for (int n = 1; n <= DSGN_LAYER_NAMES; n++) {
        std::snprintf(name, sizeof name, "O%dN$", n);
        if (!dvarGetString(design, name, layerName, sizeof layerName))
            break;
        std::free(reader->layerNames[n - 1]);
        reader->layerNames[n - 1] = layerName[0] != '\0' ? strdup(layerName) : nullptr;
    }
    ruleLoadTable(design);
    static const struct {
        const char *name;
        float inches;
    } sizes[] = {{"ASIZE", 6.096f}, {"CAL", 0.4064f}, {"DSIZE", 20.32f}, {"IL", 0.2032f}, {"OG", 0.2032f}};
    for (const auto &size : sizes)
        dvarSetNumber(design, size.name, size.inches / reader->unitScale);
    reader->hasFolds = dvarGetNumber(design, "FOLDA.NFOLDS", &value) ? 1 : 0;
    reader->foldCount = 0;
    if (reader->hasFolds) {
        reader->foldCount = toInt(value);
        dsgnReadFoldAnglesFromDesign(reader);
    }
    return DSGN_FORMAT_OBJECT;
}

int dsgnOpen(DesignReader *reader, const char *key, const char *path, int mode)
{
    int format = dsgnOpenFile(reader, key, path, mode);
    if (format == DSGN_FORMAT_OBJECT)
        return openObjectFile(reader);
    if (format != DSGN_FORMAT_BOX)
        return 0;

    float value = 0.0f;
    char text[8];
    reader->animation = dsgnGetNumber(reader, "ANIM.U1.TIME", &value) ? 1 : 0;
    reader->hasFolds = dsgnGetNumber(reader, "FOLDA.NFOLDS", &value) ? 1 : 0;
    reader->foldCount = 0;
    if (reader->hasFolds) {
        reader->foldCount = toInt(value);
        dsgnReadFoldAngles(reader);
    }
    dsgnGetNumber(reader, "SIDE", &value);
    reader->side = toInt(value);
    reader->stateMark = dsgnGetNumber(reader, "STATE.CURX", &value) ? 1 : 0;
    dsgnGetNumber(reader, "TWIDTH", &reader->twidth);
    dsgnGetNumber(reader, "TYPES.CODEPG", &value);
    reader->codePage = toInt(value);
    dsgnGetString(reader, "UNI$", text, sizeof text);
    reader->unitScale = std::strcmp(text, "I") == 0 ? 25.4f : 1.0f;

    char name[16];
    char layerName[DSGN_TEXT_MAX + 1];
    for (int n = 1; n <= DSGN_LAYER_NAMES; n++) {
        std::snprintf(name, sizeof name, "O%dN$", n);
        if (!dsgnGetString(reader, name, layerName, sizeof layerName))
            break;
        std::free(reader->layerNames[n - 1]);
        reader->layerNames[n - 1] = layerName[0] != '\0' ? strdup(layerName) : nullptr;
    }

    if (dsgnOwnsDesignAtOpen(mode)) {
        Design *design = newDesign(reader);
        if (design == nullptr)
            return 0;
        design->vars = dsgnLoadVariables(reader);
        ruleLoadTable(design);
        reader->design = design;
        reader->releaseDesign = dsgnFreeDesign;
    }
    if (!dsgnStartItems(reader))
        return 0;
    return 1;
}

// A group directly inside the outermost one is left out when its type is
// above 5 and not one of these (the file's own bookkeeping groups).
static bool skippedGroupType(int32_t groupType)
{
    return groupType > 5 && groupType != 7 && groupType != 10 && groupType != 14 && groupType != 15;
}

static void addAnnotation(DesignReader *reader, LayerNode *layer)
{
    DesignElement *element = dsgnElementCopy(reader);
    if (element == nullptr)
        return;
    int16_t itemNumber = element->orderKey;
    DesignElement *strokes = nullptr;
    // The layers hold strokes only: arrows are expanded too.
    if (!annotExpand(element, 0, &strokes)) {
        elemFree(&element);
        return;
    }
    if (strokes == nullptr)
        return;
    LayerNode *tree = nullptr;
    layerBuild(strokes, 0, &tree);
    if (tree == nullptr)
        return;
    char name[16];
    std::snprintf(name, sizeof name, "T%d", (int)itemNumber);
    layerAdd(tree, name, itemNumber, layer);
}

void dsgnBuildDesign(DesignReader *reader)
{
    if (reader->stateMark == 2 || reader->file == nullptr)
        return;
    Design *design = newDesign(reader);
    if (design == nullptr)
        return;
    if (reader->design != nullptr && dsgnOwnsDesignAtOpen(reader->mode))
        dsgnFreeDesign(&reader->design);
    reader->design = nullptr;

    // Layers of the open groups: layers[0] is the root, layers[top] current.
    LayerNode *layers[DSGN_MAX_LEVEL + 2];
    int top = 0;
    layers[0] = layerNewNamed(" ");
    int skip = 0;
    layerDeferBoxes(layers[0]);

    if (dsgnNextElement(reader) != 0) {
        for (;;) {
            if (dsgnNextElement(reader) == 0)
                break;
            int level = reader->level;
            if (level < 1)
                break;
            int kind = reader->element.kind;
            if (kind == ELEM_GROUP_END) {
                // A group's layer keeps the real box of what it holds, also
                // when it holds annotations. Emptying the box of such a layer
                // would keep its text strokes out of region queries, but the
                // lines beside them too: the fold engine finds a panel's
                // lines by region queries and would lose them.
                if (skip == 0) {
                    if (top > 0)
                        top--;
                } else if (skip >= level) {
                    skip = 0;
                }
            } else if (kind == ELEM_GROUP) {
                if (skip > 0)
                    continue;
                if (reader->element.group.instance) {
                    skip = level - 1;
                    continue;
                }
                if (level == 2 && skippedGroupType(reader->element.lineType)) {
                    skip = 1;
                    continue;
                }
                DesignElement *group = dsgnElementCopy(reader);
                LayerNode *node = nullptr;
                if (group == nullptr)
                    continue;
                nodeInsertElement(design, group, layers[top], &node);
                if (node != nullptr && top + 1 < (int)(sizeof layers / sizeof layers[0]))
                    layers[++top] = node;
            } else if (kind == ELEM_LINE || kind == ELEM_BEZIER) {
                if (skip != 0)
                    continue;
                DesignElement *element = dsgnElementCopy(reader);
                if (element == nullptr)
                    continue;
                element->line.auxType = 0;
                nodeInsertElement(design, element, layers[top], nullptr);
            } else if (kind >= ELEM_TEXT && kind <= ELEM_DIM_DIAMETER) {
                if (skip != 0)
                    continue;
                addAnnotation(reader, layers[top]);
            }
        }
    }
    layerRefreshDeferredBoxes();
    design->root = layers[0];
    design->vars = dsgnLoadVariables(reader);
    reader->design = design;
    reader->releaseDesign = dsgnFreeDesign;
}

int dsgnReadFoldSettings(DesignReader *reader, char *baseFace, int size, FoldSettings *settings)
{
    int matched = 0;
    for (int i = 0; i < reader->foldCount && reader->foldTable != nullptr; i++)
        if (reader->foldTable[i].state == 2)
            matched++;
    bool fromDesign = reader->stateMark == 2;
    if (baseFace != nullptr)
        readString(reader, fromDesign, "FOLDA.BASEF$", baseFace, size);

    static const char *const names[21] = {"BCOLOR", "EXTCR", "FIXGAP", "FOVIEW", "GRAPH", "LANGLE", "LELEV",
                                          "L1COL",  "L2ANG", "L2COL",  "L2ELE",  "L3ANG", "L3COL",  "L3ELE",
                                          "NLIGHT", "PDIST", "PERSP",  "ROLL",   "THICK", "VANGLE", "VELEV"};
    float values[21];
    int found[21];
    for (int i = 0; i < 21; i++) {
        char name[24];
        std::snprintf(name, sizeof name, "FOLDA.%s", names[i]);
        values[i] = 0.0f;
        found[i] = readNumber(reader, fromDesign, name, &values[i]);
    }
    FoldSettings *s = settings;
    s->bcolor = found[0] ? values[0] : -1.0f;
    s->extcr = values[1];
    s->fixgap = values[2];
    s->foview = values[3];
    s->graph = values[4];
    s->langle = values[5];
    s->lelev = values[6];
    s->l1col = values[7];
    s->l2ang = values[8];
    s->l2col = values[9];
    s->l2ele = values[10];
    s->l3ang = values[11];
    s->l3col = values[12];
    s->l3ele = values[13];
    s->nlight = values[14];
    s->pdist = values[15];
    s->persp = values[16];
    s->roll = values[17];
    s->thick = found[18] ? values[18] : -1.0f;
    s->vangle = values[19];
    s->velev = values[20];
    if (toInt(s->nlight) == 0)
        s->nlight = 3.0f;
    if (s->l1col == 0.0f)
        s->l1col = 15132390.0f;
    if (s->l2col == 0.0f) {
        s->l2col = 11184810.0f;
        s->l2ang = 210.0f;
        s->l2ele = 30.0f;
    }
    if (s->l3col == 0.0f) {
        s->l3col = 9211020.0f;
        s->l3ang = 30.0f;
        s->l3ele = -70.0f;
    }
    return matched;
}
