// The structural line type of document art, read from its colour: a line
// type is a swatch named after it, and art stroked with a swatch's colour
// carries that swatch's line type. Imported designs name their colours
// "<line type> Locked", so the suffix is dropped before the look-up. The
// toolkit's selection tools and export passes and the import plug-in's
// layer expansion all classify art here.
#include <string.h>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_CustomColor.h"
#include "framework/plugin/QX_CadDocument.h"

namespace {

// Swatch names are read into this many bytes (with the NUL); a longer name
// is cut at a character boundary and then names no line type.
constexpr size_t kSwatchNameSize = 101;

// Two colours are the same swatch colour when every field the host keeps
// for their kind agrees; a tint of a custom colour is another colour.
bool SameColor(const AIColor& a, const AIColor& b)
{
    if (a.kind != b.kind)
        return false;
    switch (a.kind) {
    case kAICustomColor:
        return a.custom == b.custom && a.tint == b.tint;
    case kAIPatternColor:
        return a.pattern == b.pattern;
    default:
        return a.tint == b.tint;
    }
}

}  // namespace

bool QX_CadDocument::ClassifyColor(const AIColor& color, int32_t* lineType, int32_t defaultType)
{
    *lineType = defaultType;
    if (!sAISwatchList)
        return false;
    AISwatchListRef list = nullptr;
    if (sAISwatchList->GetSwatchList(nullptr, &list) != 0 || !list)
        return false;
    int32_t count = 0;
    if (sAISwatchList->CountSwatches(list, &count) != 0)
        return false;
    for (int32_t index = 0; index < count; ++index) {
        AISwatchRef swatch = sAISwatchList->GetNthSwatch(list, index);
        AIColor swatchColor{};
        if (!swatch || sAISwatchList->GetAIColor(swatch, &swatchColor) != 0 || !SameColor(swatchColor, color))
            continue;
        char name[kSwatchNameSize];
        if (GetSwatchName(swatch, name, sizeof name) != 0)
            return false;
        if (char* locked = strstr(name, " Locked"))
            *locked = '\0';
        int32_t code = defaultType;
        if (!GetLineTypeCode(name, &code))
            return false;
        *lineType = code;
        return true;
    }
    return false;
}

bool QX_CadDocument::GetArtLineType(AIArtHandle art, int32_t* lineType, int32_t defaultType)
{
    *lineType = defaultType;
    if (!art || !sAIArt || !sAIPathStyle)
        return false;
    int16_t type = kAIUnknownArt;
    if (sAIArt->GetArtType(art, &type) != 0 || type != kAIPathArt)
        return false;
    AIPathStyle style{};
    if (sAIPathStyle->GetPathStyle(art, &style) != 0 || !style.strokePaint)
        return false;
    return ClassifyColor(style.stroke, lineType, defaultType);
}
