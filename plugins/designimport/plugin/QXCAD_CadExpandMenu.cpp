// The expand command; see QXCAD_CadExpandMenu.h.
#include "plugins/designimport/plugin/QXCAD_CadExpandMenu.h"

#include "plugins/designimport/host/HandleListPairImport.h"
#include "framework/plugin/QXW_AILayer.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_ArtIterator.h"
#include "framework/plugin/QXW_PathStyle.h"
#include "plugins/designimport/host/QX_CadLayerOperations.h"
#include "plugins/designimport/ui/QX_CadExpandDlg.h"

namespace {

// Tags of an imported art that only a design layer's art carries.
constexpr const char* kLayerNameTag = "QPF_CG_LayerName";
constexpr const char* kLayerClassTag = "QPF_CG_LayerClass";
// Restyled art whose colour names no line type is drawn as a cut.
constexpr int32_t kDefaultLineType = 1;
constexpr size_t kLineTypeNameSize = 101;

bool HasArtType(AIArtHandle art)
{
    const char* value = nullptr;
    return sAITag->GetTag(art, kQX_ArtTypeTag, "string", &value) == 0 && value && value[0];
}

// Makes a top-level layer below all others.
ASErr InsertLastLayer(AILayerHandle* made)
{
    AILayerHandle last = nullptr, layer = nullptr;
    if (ASErr error = sAILayer->GetFirstLayer(&layer))
        return error;
    while (layer) {
        last = layer;
        if (ASErr error = sAILayer->GetNextLayer(layer, &layer))
            return error;
    }
    return sAILayer->InsertLayer(last, last ? kPlaceBelow : kPlaceAbove, made);
}

}  // namespace

QXCAD_CadExpandMenu::QXCAD_CadExpandMenu(QXW_AIPlugin* plugin, const char* group, const char* title,
                                         int32_t options)
    : QXW_AIMenu(plugin, group, title, options), cadDocument(new QX_CadLayerOperations),
      handleLists(new HandleListPairImport)
{}

QXCAD_CadExpandMenu::~QXCAD_CadExpandMenu()
{
    delete cadDocument;
    handleLists->fFirst.clear();
    handleLists->fSecond.clear();
    delete handleLists;
}

ASErr QXCAD_CadExpandMenu::Update(AIMenuMessage*)
{
    if (!sAIMenu || !fHandle)
        return 0;
    if (cadDocument->HasCadArt())
        sAIMenu->EnableItem(fHandle);
    else
        sAIMenu->DisableItem(fHandle);
    return 0;
}

ASErr QXCAD_CadExpandMenu::Go(AIMenuMessage*)
{
    QX_CadExpandDlg dialog;
    if (dialog.IsCancelled())
        return 0;
    AILayerHandle source = nullptr;
    if (ASErr error =
            cadDocument->FindTypedLayer(dialog.GetChosenLayer(), dialog.GetChosenLayerType(), &source))
        return error;
    if (!source || !sAILayer)
        return 0;

    AILayerHandle current = nullptr, made = nullptr;
    ASErr error = 0;
    if (sAILayer->GetCurrentLayer(&current) != 0 || !current) {
        error = InsertLastLayer(&made);
    } else if (cadDocument->IsCadLayer(current)) {
        AILayerHandle data = nullptr;
        if (handleLists->FindLayerByType(&data, kQX_DataLayerType) == 0 && data)
            error = sAILayer->InsertLayer(data, kPlaceBelow, &made);
        else
            error = InsertLastLayer(&made);
    } else {
        error = sAILayer->InsertLayer(current, kPlaceAbove, &made);
    }
    if (error)
        return error;
    if (!made)
        return 0;
    if (ASErr titleError = QXW_AILayer(made).SetTitle(dialog.GetNewLayerName()))
        return titleError;
    // A failed copy leaves the copies made so far on the new layer; the
    // failure is the user's to see all the same.
    return CopyLayerArt(source, made);
}

ASErr QXCAD_CadExpandMenu::CopyLayerArt(AILayerHandle source, AILayerHandle target)
{
    if (!source || !target)
        return 1;
    AIArtHandle group = nullptr;
    ASErr result = sAIArt->GetFirstArtOfLayer(target, &group);
    if (result)
        return result;
    if (!group)
        return 1;
    QXW_ArtIterator walk(source);
    walk.SetOptions(kQXW_WalkCompoundParts);
    AIArtHandle art = nullptr;
    while (walk.Next(&art)) {
        if (!HasArtType(art))
            continue;
        AIArtHandle copy = nullptr;
        result = sAIArt->DuplicateArt(art, kPlaceInsideOnBottom, group, &copy);
        if (result || !copy)
            break;
        if (HasArtType(copy)) {
            if ((result = sAITag->RemoveTag(copy, kQX_ArtTypeTag)))
                break;
            // The layer tags are not always there.
            sAITag->RemoveTag(copy, kLayerNameTag);
            sAITag->RemoveTag(copy, kLayerClassTag);
        }
        RestyleArt(copy);
    }
    return result;
}

void QXCAD_CadExpandMenu::RestyleArt(AIArtHandle art)
{
    int32_t lineType = kDefaultLineType;
    QX_CadDocumentToolkit::GetArtLineType(art, &lineType, kDefaultLineType);
    AIPathStyle style{};
    if (QXW_GetCurrentPathStyle(&style) != 0)
        return;
    float red = 0, green = 0, blue = 0, width = 1;
    float* dash = nullptr;
    int32_t dashCount = 0;
    QX_CadDocumentToolkit::GetLineTypeStyle(lineType, &red, &green, &blue, &dash, &dashCount, &width);
    char name[kLineTypeNameSize];
    QX_CadDocumentToolkit::GetLineTypeName(lineType, name, sizeof name);
    AICustomColorHandle colour = nullptr;
    if (cadDocument->GetOrCreateCustomColor(red, green, blue, name, &colour) != 0 || !colour) {
        delete[] dash;
        return;
    }
    style.fillPaint = false;
    style.strokePaint = true;
    style.stroke = AIColor{};
    style.stroke.kind = kAICustomColor;
    style.stroke.custom = colour;
    style.stroke.tint = 0;
    style.strokeOverprint = true;
    style.strokeWidth = width;
    style.dash = AIDashStyle{};
    if (dash && dashCount > 0) {
        int16_t length = static_cast<int16_t>(dashCount < kAIMaxDashLength ? dashCount : kAIMaxDashLength);
        style.dash.length = length;
        for (int16_t i = 0; i < length; ++i)
            style.dash.array[i] = dash[i];
    }
    delete[] dash;
    QXW_SetPathStyle(art, style);
}
