// Board materials, crease filters and the item filter of the fold engine:
// see foldmat.h. Design variables are read through ruleClampInt wherever a
// number becomes an integer, so that a NaN or an absurd value in a file
// gives a bounded answer instead of undefined behaviour.
#include "designlib/fold/foldmat.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "designlib/doc/dvar.h"
#include "designlib/doc/rule.h"
#include "designlib/planar/chainlayer.h"

int32_t foldScaleColour(int32_t colour, float factor)
{
    int32_t result = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int channel = (colour >> shift) & 0xFF;
        int scaled = static_cast<int>(static_cast<float>(channel) * factor);
        result |= (scaled & 0xFF) << shift;
    }
    return result;
}

void foldMaterialFromColour(int32_t colour, FoldMaterial *material)
{
    material->colour = colour;
    material->ambient = foldScaleColour(colour, 0.3f);
    material->specular = 0;
    material->word = 0;
}

void foldMaterialWithHighlight(int32_t colour, FoldMaterial *material)
{
    material->colour = colour;
    material->ambient = foldScaleColour(colour, 0.3f);
    material->specular = foldScaleColour(0xFFFFFF, material->specularPercent / 100.0f);
    material->word = 0;
}

void foldMaterialUpdatePercent(FoldMaterial *material)
{
    int largest = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        int channel = (material->specular >> shift) & 0xFF;
        if (channel > largest)
            largest = channel;
    }
    material->specularPercent = static_cast<float>(largest) / 2.55f;
}

void foldCreaseFilter(int set, QueryFilter *filter)
{
    filterForTypes(FOLD_LAYER_TYPES, set == 1 ? FOLD_CREASE_TYPES : FOLD_CUT_CREASE_TYPES, filter);
    filter->layerMode = 2;
}

static int32_t packedVariable(Design *design, const char *name)
{
    float value = 0;
    if (!dvarGetNumber(design, name, &value))
        return 0;
    return ruleClampInt(value, INT32_MIN, INT32_MAX);
}

void fstructPieceMaterials(Design *design, FoldStructure *structure, const char *flute, int16_t outsideClass,
                           int16_t insideClass)
{
    FoldMaterial *outside = &structure->outsideMaterial;
    FoldMaterial *inside = &structure->insideMaterial;
    float value = 0;
    if (design != nullptr && dvarGetNumber(design, "BRD.OCOL", &value)) {
        outside->colour = packedVariable(design, "BRD.OCOL");
        outside->ambient = packedVariable(design, "BRD.OAMB");
        outside->specular = packedVariable(design, "BRD.OSPEC");
        inside->colour = packedVariable(design, "BRD.ICOL");
        inside->ambient = packedVariable(design, "BRD.IAMB");
        inside->specular = packedVariable(design, "BRD.ISPEC");
        float transparency = 0;
        dvarGetNumber(design, "BRD.TRANSP", &transparency);
        structure->transparency = transparency;
    } else if (flute != nullptr && flute[0] != '\0') {
        foldMaterialFromColour(FOLD_HIGHLIGHT_COLOUR, outside);
        foldMaterialFromColour(FOLD_HIGHLIGHT_COLOUR, inside);
    } else {
        foldMaterialFromColour(0xC8C8C8, outside);
        foldMaterialFromColour(0xB3BFC6, inside);
    }
    foldMaterialUpdatePercent(inside);
    foldMaterialUpdatePercent(outside);
    if (outsideClass != 0)
        foldMaterialFromColour(FOLD_PRINTED_COLOUR, outside);
    if (insideClass != 0)
        foldMaterialFromColour(FOLD_PRINTED_COLOUR, inside);
}

// A design variable rounded to an integer (0 for NaN, bounded for huge
// values); returns whether it exists.
static bool roundedVariable(Design *design, const char *name, int *out)
{
    float value = 0;
    if (!dvarGetNumber(design, name, &value))
        return false;
    *out = ruleClampInt(static_cast<double>(value) + 0.5, INT32_MIN + 1, INT32_MAX - 1);
    return true;
}

int foldItemIndex(Design *design, int id)
{
    for (int k = 1; k < INT32_MAX; k++) {
        char name[32];
        std::snprintf(name, sizeof(name), "TYPES.I%d.ID", k);
        int itemId = 0;
        if (!roundedVariable(design, name, &itemId))
            return 0;
        if (itemId == id)
            return k;
    }
    return 0;
}

int foldCurrentItem(Design *design)
{
    int count = 0, current = 0;
    if (design == nullptr || !roundedVariable(design, "TYPES.NITEMS", &count) ||
        !roundedVariable(design, "TYPES.CITEM", &current))
        return 1;
    if (count < 1 || current < 1 || foldItemIndex(design, current) == 0)
        return 1;
    return current;
}

namespace {

struct KeyList {
    int16_t keys[FOLD_ITEM_KEY_MAX];
    int count;
    bool overflow;
};

void keyListAdd(KeyList *list, int key)
{
    if (list->count >= FOLD_ITEM_KEY_MAX) {
        list->overflow = true;
        return;
    }
    list->keys[list->count++] = static_cast<int16_t>(key);
}

// The overlay numbers of the text as layer keys (number x 100). A number
// whose key would pass the largest order key is skipped, however many
// digits it has.
void addOverlayKeys(const char *text, int sKey, KeyList *list)
{
    const char *p = text;
    for (;;) {
        while (*p == ' ')
            p++;
        if (*p < '0' || *p > '9')
            return;
        long number = 0;
        bool tooLarge = false;
        for (; *p >= '0' && *p <= '9'; p++) {
            if (!tooLarge)
                number = number * 10 + (*p - '0');
            if (number * 100 > LAYER_KEY_MAX)
                tooLarge = true;
        }
        if (tooLarge)
            continue;
        int key = static_cast<int>(number * 100);
        if (key != sKey)
            keyListAdd(list, key);
    }
}

}  // namespace

void foldItemFilter(Design *design, int id, QueryFilter *filter)
{
    filterInit(filter);
    if (design == nullptr || id < 1)
        return;
    KeyList list = {};
    int index = id <= 799 ? foldItemIndex(design, id) : 0;
    if (index > 0) {
        char name[32];
        char overlay[DVAR_TEXT_MAX + 1];
        std::snprintf(name, sizeof(name), "TYPES.I%d.OV$", index);
        dvarGetString(design, name, overlay, sizeof(overlay));
        if (overlay[0] != '\0') {
            int sKey = 0;
            LayerNode *s = layerFind(design, design->root, "S");
            if (s != nullptr && s->info != nullptr && s->lowKey != 0) {
                sKey = s->lowKey;
                keyListAdd(&list, sKey);
            }
            addOverlayKeys(overlay, sKey, &list);
        }
    }
    int key = 49;
    for (;;) {
        int next = 0;
        layerKeyAfter(design->root, key, &next);
        if (next > 10100 || next == LAYER_KEY_NONE || next <= key)
            break;
        key = next;
        LayerNode *item = nullptr;
        layerFindKey(design->root, key, &item);
        if (item != nullptr && item->info != nullptr)
            keyListAdd(&list, key);
    }
    if (list.overflow || list.count == 0)
        return;
    QueryCriterion *first = nullptr, *last = nullptr;
    for (int i = 0; i < list.count; i++) {
        QueryCriterion *c = filterNewCriterion();
        c->code = CRIT_ANY;
        c->range.low = list.keys[i];
        c->range.high = list.keys[i];
        if (last == nullptr)
            first = c;
        else
            last->nextRange = c;
        last = c;
    }
    filter->criteria = first;
}
