// The structural line type of document art, read from its colour: a line
// type is a swatch named after it, and art stroked with a swatch's colour
// carries that swatch's line type. Imported designs name their colours
// "<line type> Locked", so the suffix is dropped before the look-up. Paths
// are read by their stroke, texts by the colours of their runs, other art
// by the stroke of its art style. The toolkit's selection tools and export
// passes and the import plug-in's layer expansion all classify art here.
#include "plugins/caddoc/QX_CadDocumentToolkit.h"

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

bool QX_CadDocumentToolkit::ClassifyColor(const AIColor& color, int32_t* lineType, int32_t defaultType)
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

namespace {

// Classifies the fill or stroke paint a run's features set (`get` reads
// it); false when they set none or it names no line type.
bool ClassifyRunPaint(CharFeaturesRef features,
                      ASErr (*get)(CharFeaturesRef, ASBoolean*, ApplicationPaintRef*), int32_t* lineType,
                      int32_t defaultType)
{
    ASBoolean assigned = false;
    ApplicationPaintRef paint = nullptr;
    bool found = false;
    if (get(features, &assigned, &paint) == 0 && assigned && paint) {
        AIColor color{};
        found = sAIATEPaint->GetAIColor(paint, &color) == 0 &&
                QX_CadDocumentToolkit::ClassifyColor(color, lineType, defaultType);
    }
    if (paint)
        sATEApplicationPaint->Release(paint);
    return found;
}

// A text's line type is that of the first run whose fill, or else stroke,
// colour names one.
bool TextLineType(AIArtHandle text, int32_t* lineType, int32_t defaultType)
{
    if (!sAITextFrame || !sATETextRange || !sATETextRunsIterator || !sATECharFeatures || !sAIATEPaint ||
        !sATEApplicationPaint)
        return false;
    TextRangeRef range = nullptr;
    if (sAITextFrame->GetATETextRange(text, &range) != 0 || !range)
        return false;
    TextRunsIteratorRef runs = nullptr;
    bool found = false;
    if (sATETextRange->GetTextRunsIterator(range, &runs) == 0 && runs) {
        ASBoolean more = false;
        while (!found && sATETextRunsIterator->IsNotDone(runs, &more) == 0 && more) {
            TextRangeRef run = nullptr;
            CharFeaturesRef features = nullptr;
            if (sATETextRunsIterator->Item(runs, &run) == 0 && run &&
                sATETextRange->GetUniqueCharFeatures(run, &features) == 0 && features) {
                found = ClassifyRunPaint(features, sATECharFeatures->GetFillColor, lineType, defaultType) ||
                        ClassifyRunPaint(features, sATECharFeatures->GetStrokeColor, lineType, defaultType);
            }
            if (features)
                sATECharFeatures->Release(features);
            if (run)
                sATETextRange->Release(run);
            if (!found && sATETextRunsIterator->Next(runs) != 0)
                break;
        }
        sATETextRunsIterator->Release(runs);
    }
    sATETextRange->Release(range);
    if (!found)
        *lineType = defaultType;
    return found;
}

// Other art by the stroke its art style draws.
bool StyledLineType(AIArtHandle art, int32_t* lineType, int32_t defaultType)
{
    if (!sAIArtStyle || !sAIArtStyleParser)
        return false;
    AIArtStyleHandle style = nullptr;
    if (sAIArtStyle->GetArtStyle(art, &style) != 0 || !style)
        return false;
    AIStyleParser parser = nullptr;
    if (sAIArtStyleParser->NewParser(&parser) != 0 || !parser)
        return false;
    ASBoolean stroked = false;
    AIColor stroke{};
    bool found = sAIArtStyleParser->ParseStyle(parser, style) == 0 &&
                 sAIArtStyleParser->GetStroke(parser, &stroked, &stroke) == 0 && stroked &&
                 QX_CadDocumentToolkit::ClassifyColor(stroke, lineType, defaultType);
    sAIArtStyleParser->DisposeParser(parser);
    return found;
}

}  // namespace

bool QX_CadDocumentToolkit::GetArtLineType(AIArtHandle art, int32_t* lineType, int32_t defaultType)
{
    *lineType = defaultType;
    if (!art || !sAIArt)
        return false;
    int16_t type = kAIUnknownArt;
    if (sAIArt->GetArtType(art, &type) != 0)
        return false;
    if (type == kAITextFrameArt)
        return TextLineType(art, lineType, defaultType);
    if (type != kAIPathArt)
        return StyledLineType(art, lineType, defaultType);
    AIPathStyle style{};
    if (!sAIPathStyle || sAIPathStyle->GetPathStyle(art, &style) != 0 || !style.strokePaint)
        return false;
    return ClassifyColor(style.stroke, lineType, defaultType);
}
