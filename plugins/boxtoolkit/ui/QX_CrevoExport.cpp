// The toolkit's side of turning document art into a box design: export
// passes that sort art into the design's layers by line type, and point
// texts made for design texts so that their outlines can be written.
#include <string.h>

#include <vector>

#include "designlib/runtime/sys.h"
#include "designlib/toolkit/boxwrite.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_TextEngineRefs.h"
#include "framework/plugin/QXW_ArtIterator.h"
#include "framework/plugin/QXW_LayerIterator.h"
#include "plugins/boxtoolkit/ui/QX_CadExport.h"
#include "plugins/boxtoolkit/ui/QX_CrevoExport.h"
#include "plugins/boxtoolkit/ui/ToolkitContext.h"

namespace {

constexpr double kPointsPerMillimetre = 2.8346457;
// The line type whose colour design texts take: "Dimensions and text".
constexpr int32_t kTextLineType = 20;

// The layer a pass's first object begins, by its line type.
void BeginLayerFor(BoxWriter* writer, int32_t lineType)
{
    switch (lineType) {
    case 1:
    case 2:
    case 4:
    case 5:
    case 15:
    case 16:
        boxBeginLayer(writer, "", 0);
        break;
    case 11:
        boxBeginLayer(writer, "Bleed Outline", 7);
        break;
    case 20:
        boxBeginLayer(writer, "Overall Dimensions", 4);
        break;
    case 85:
        boxBeginLayer(writer, "Coating", 10);
        break;
    default:
        boxBeginLayer(writer, "Annotation", 5);
        break;
    }
}

// Size and design-text colour on the whole text.
ASErr StyleText(AIArtHandle text, QX_CadExport* document, const std::vector<SysU16>& characters, int length,
                double size)
{
    if (!sATETextRange || !sATECharFeatures || !sAIATEPaint || !sATEApplicationPaint)
        return 1;
    float red = 0, green = 0, blue = 0, width = 0;
    float* dash = nullptr;
    int32_t dashCount = 0;
    QX_CadDocumentToolkit::GetLineTypeStyle(kTextLineType, &red, &green, &blue, &dash, &dashCount, &width);
    delete[] dash;
    char name[64];
    QX_CadDocumentToolkit::GetLineTypeName(kTextLineType, name, sizeof name);
    AICustomColorHandle custom = nullptr;
    if (ASErr error = document->GetOrCreateCustomColor(red, green, blue, name, &custom))
        return error;

    QXW_TextEngineRefs refs;
    AIColor fill{};
    fill.kind = kAICustomColor;
    fill.custom = custom;
    fill.tint = 0;
    if (ASErr error = sAITextFrame->GetATETextRange(text, &refs.range))
        return error;
    if (ASErr error = sATETextRange->InsertAfter(
            refs.range, reinterpret_cast<const ASUnicode*>(characters.data()), length))
        return error;
    if (ASErr error = sATECharFeatures->Initialize(&refs.features))
        return error;
    if (ASErr error = sATECharFeatures->SetFontSize(refs.features, size))
        return error;
    if (ASErr error = sAIATEPaint->CreateATEApplicationPaint(&fill, &refs.paint))
        return error;
    if (ASErr error = sATECharFeatures->SetFillColor(refs.features, refs.paint))
        return error;
    return sATETextRange->SetLocalCharFeatures(refs.range, refs.features);
}

}  // namespace

bool QX_CrevoExport::ExportArtIfLineType(AIArtHandle art, BoxWriter* writer, const int32_t* types,
                                         int32_t count, bool* layerStarted)
{
    QX_CadExport* cadDocument = context.GetCadDocument();
    if (!cadDocument || !layerStarted)
        return false;
    int32_t lineType = 0;
    if (types) {
        if (!cadDocument->GetArtLineType(art, &lineType, 0) || count <= 0)
            return false;
        bool listed = false;
        for (int32_t i = 0; i < count && !listed; ++i)
            listed = types[i] == lineType;
        if (!listed)
            return false;
    } else {
        lineType = -1;  // the "Annotation" layer
    }
    if (!*layerStarted) {
        BeginLayerFor(writer, lineType);
        *layerStarted = true;
    }
    int32_t depth = 0;
    cadDocument->ExportArt(writer, art, 2, &depth, kQXW_CollectInnerGroups, 0);
    return true;
}

void QX_CrevoExport::ExportArtSetByLineTypes(BoxWriter* writer, AIArtSet set, const int32_t* types,
                                             int32_t count)
{
    if (!sAIArtSet || !sAIArt)
        return;
    size_t members = 0;
    if (sAIArtSet->CountArtSet(set, &members) != 0 || members == 0)
        return;
    bool layerStarted = false;
    size_t i = 0;
    while (i < members) {
        AIArtHandle art = nullptr;
        int16_t type = kAIUnknownArt;
        if (sAIArtSet->IndexArtSet(set, i, &art) != 0 || sAIArt->GetArtType(art, &type) != 0) {
            ++i;
            continue;
        }
        if (type == kAIGroupArt) {
            // Leaves and compound paths only: a walk that handed out inner
            // groups as well as their contents would write them twice.
            QXW_ArtIterator walk(art);
            walk.SetOptions(0);
            AIArtHandle inside = nullptr;
            while (walk.Next(&inside))
                if (!ExportArtIfLineType(inside, writer, types, count, &layerStarted))
                    sAIArtSet->AddArtToArtSet(set, inside);
            sAIArtSet->RemoveArtFromArtSet(set, art);
        } else if (ExportArtIfLineType(art, writer, types, count, &layerStarted)) {
            sAIArtSet->RemoveArtFromArtSet(set, art);
        } else {
            ++i;
        }
        if (sAIArtSet->CountArtSet(set, &members) != 0)
            return;
    }
}

AIArtHandle QX_CrevoExport::CreatePointText(const char* text, double x, double y, double size, double angle)
{
    QX_CadExport* cadDocument = context.GetCadDocument();
    if (!text || !cadDocument || !sAIArt || !sAITextFrame || !sAITransformArt || !sAIRealMath)
        return nullptr;
    QXW_LayerIterator layers(kQXW_LayerEditable, 0);
    AILayerHandle layer = nullptr;
    AIArtHandle layerArt = nullptr;
    if (!layers.Next(&layer) || sAIArt->GetFirstArtOfLayer(layer, &layerArt) != 0 || !layerArt)
        return nullptr;
    std::vector<SysU16> characters(strlen(text) + 1);
    int length = sysUtf8ToU16(text, characters.data(), static_cast<int>(characters.size()));

    AIRealPoint anchor{x * kPointsPerMillimetre, y * kPointsPerMillimetre};
    AIArtHandle made = nullptr;
    if (sAITextFrame->NewPointText(kPlaceInsideOnTop, layerArt, kHorizontalTextOrientation, anchor, &made) !=
            0 ||
        !made)
        return nullptr;
    if (StyleText(made, cadDocument, characters, length, size) != 0) {
        sAIArt->DisposeArt(made);
        return nullptr;
    }

    // The text's lower left corner on the anchor, then turned about it (or,
    // unturned, moved right by a quarter of its size).
    AIRealRect bounds{};
    AIRealMatrix move{};
    if (sAIArt->GetArtTransformBounds(made, nullptr, kVisibleBounds, &bounds) == 0) {
        sAIRealMath->AIRealMatrixSetTranslate(&move, anchor.h - bounds.left, anchor.v - bounds.bottom);
        sAITransformArt->TransformArt(made, &move, 1, kTransformObjects);
    }
    if (angle != 0) {
        sAIRealMath->AIRealMatrixSetTranslate(&move, -anchor.h, -anchor.v);
        sAIRealMath->AIRealMatrixConcatRotate(&move, angle);
        sAIRealMath->AIRealMatrixConcatTranslate(&move, anchor.h, anchor.v);
    } else {
        sAIRealMath->AIRealMatrixSetTranslate(&move, size / 4, 0);
    }
    sAITransformArt->TransformArt(made, &move, 1, kTransformObjects);
    return made;
}
