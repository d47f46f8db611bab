// The import plug-in's operations on the structural design layers of the
// current document: which layers belong to a placed design, locking and
// unlocking them, selecting and moving their design art, the bleed bounds,
// the stroke of locked imported lines and the look-up of a design sublayer.
// The importer, the move tool and the expand command call them; only the
// import plug-in compiles this file.
#include "plugins/designimport/host/QX_CadLayerOperations.h"

#include <string.h>

#include <string>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_ArtIterator.h"
#include "framework/plugin/QXW_AILayer.h"
#include "framework/plugin/QX_CadDocument.h"

namespace {

// Titles are compared up to this many characters, as the host hands them.
constexpr size_t kTitleBytes = 1024;

// The layer's type; empty for an untyped layer. A failed read is answered.
std::string TypeOfLayer(AILayerHandle layer, ASErr* error)
{
    char type[256];
    *error = QX_ReadLayerType(layer, type, sizeof type);
    return *error ? std::string() : std::string(type);
}

// Typed, and not as the guide layer. An untyped layer is no error here: the
// operations pass it by.
ASErr TypedOtherThanGuide(AILayerHandle layer, bool* flag)
{
    ASErr error = 0;
    std::string type = TypeOfLayer(layer, &error);
    *flag = !error && !type.empty() && type != kQX_GuideLayerType;
    return error;
}

bool IsCadArt(AIArtHandle art)
{
    const char* value = nullptr;
    return sAITag->GetTag(art, kQX_ArtTypeTag, "string", &value) == 0 && value && value[0] != '\0';
}

// Calls `visit` for the layer's sublayers in order, stopping at the first
// error (of the host or of `visit`).
template <class Visit>
ASErr ForEachSublayer(AILayerHandle layer, Visit visit)
{
    AILayerHandle sub = nullptr;
    if (ASErr error = sAILayer->GetLayerFirstChild(layer, &sub))
        return error;
    while (sub) {
        if (ASErr error = visit(sub))
            return error;
        if (ASErr error = sAILayer->GetNextLayerSibling(sub, &sub))
            return error;
    }
    return 0;
}

template <class Visit>
ASErr ForEachTopLayer(Visit visit)
{
    AILayerHandle layer = nullptr;
    if (ASErr error = sAILayer->GetFirstLayer(&layer))
        return error;
    while (layer) {
        if (ASErr error = visit(layer))
            return error;
        if (ASErr error = sAILayer->GetNextLayer(layer, &layer))
            return error;
    }
    return 0;
}

// The CAD art of the layer's tree, as the walk hands it out.
template <class Visit>
ASErr ForEachCadArt(AILayerHandle layer, Visit visit)
{
    QXW_ArtIterator walk(layer);
    walk.SetOptions(kQXW_WalkCompoundParts);
    AIArtHandle art = nullptr;
    while (walk.Next(&art)) {
        if (!IsCadArt(art))
            continue;
        if (ASErr error = visit(art))
            return error;
    }
    return 0;
}

void Unite(const double r[4], bool* held, double* left, double* bottom, double* right, double* top)
{
    if (r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0)
        return;
    if (!*held) {
        *left = r[0], *bottom = r[1], *right = r[2], *top = r[3];
        *held = true;
        return;
    }
    if (r[0] < *left)
        *left = r[0];
    if (r[1] < *bottom)
        *bottom = r[1];
    if (r[2] > *right)
        *right = r[2];
    if (r[3] > *top)
        *top = r[3];
}

}  // namespace

bool QX_CadLayerOperations::IsCadLayer(AILayerHandle layer)
{
    if (!layer)
        return false;
    ASErr error = 0;
    std::string type = TypeOfLayer(layer, &error);
    if (!error && !type.empty() && type != kQX_GuideLayerType)
        return true;
    bool below = false;
    ForEachSublayer(layer, [&](AILayerHandle sub) -> ASErr {
        below = IsCadLayer(sub);
        return below ? 1 : 0;  // found: stop
    });
    return below;
}

ASErr QX_CadLayerOperations::SetLayerCadEditable(AILayerHandle layer, bool editable)
{
    ASErr error = 0;
    std::string type = TypeOfLayer(layer, &error);
    if (error)
        return error;
    if (!type.empty() && type != kQX_GuideLayerType && LayerHasCadArt(layer)) {
        if ((error = sAILayer->SetLayerEditable(layer, editable)))
            return error;
    }
    return ForEachSublayer(layer, [&](AILayerHandle sub) { return SetLayerCadEditable(sub, editable); });
}

ASErr QX_CadLayerOperations::SetCadLayersEditable(bool editable)
{
    return ForEachTopLayer([&](AILayerHandle layer) { return SetLayerCadEditable(layer, editable); });
}

ASErr QX_CadLayerOperations::RelockLayer(AILayerHandle layer, bool* found)
{
    ASErr error = 0;
    std::string type = TypeOfLayer(layer, &error);
    if (error)
        return error;
    if (!type.empty() && type != kQX_VarnishLayerType && type != kQX_GuideLayerType &&
        LayerHasCadArt(layer)) {
        ASBoolean editable = false;
        if ((error = sAILayer->GetLayerEditable(layer, &editable)))
            return error;
        if (editable) {
            if (found)
                *found = false;
            if ((error = sAILayer->SetLayerEditable(layer, false)))
                return error;
        }
    }
    return ForEachSublayer(layer, [&](AILayerHandle sub) { return RelockLayer(sub, found); });
}

ASErr QX_CadLayerOperations::RelockCadLayers(bool* found)
{
    if (found)
        *found = true;
    return ForEachTopLayer([&](AILayerHandle layer) { return RelockLayer(layer, found); });
}

ASErr QX_CadLayerOperations::SelectLayerCadArt(AILayerHandle layer, bool selected)
{
    return ForEachCadArt(layer, [&](AIArtHandle art) {
        return sAIArt->SetArtUserAttr(art, kAIArtSelected, selected ? kAIArtSelected : 0);
    });
}

ASErr QX_CadLayerOperations::SelectCadArtUnder(AILayerHandle layer, bool selected)
{
    bool typedOtherThanGuide = false;
    if (ASErr error = TypedOtherThanGuide(layer, &typedOtherThanGuide))
        return error;
    if (typedOtherThanGuide) {
        if (ASErr error = SelectLayerCadArt(layer, selected))
            return error;
    }
    return ForEachSublayer(layer, [&](AILayerHandle sub) { return SelectCadArtUnder(sub, selected); });
}

ASErr QX_CadLayerOperations::SelectCadArt(bool selected)
{
    if (ASErr error = DeselectAll())
        return error;
    return ForEachTopLayer([&](AILayerHandle layer) { return SelectCadArtUnder(layer, selected); });
}

ASErr QX_CadLayerOperations::TransformLayerCadArt(AILayerHandle layer, const AIRealMatrix& matrix)
{
    return ForEachCadArt(layer, [&](AIArtHandle art) {
        return sAITransformArt->TransformArt(art, &matrix, 1.0f, kTransformObjects);
    });
}

ASErr QX_CadLayerOperations::TransformCadArt(const AIRealMatrix& matrix)
{
    return ForEachTopLayer([&](AILayerHandle layer) -> ASErr {
        bool typedOtherThanGuide = false;
        if (ASErr error = TypedOtherThanGuide(layer, &typedOtherThanGuide))
            return error;
        return typedOtherThanGuide ? TransformLayerCadArt(layer, matrix) : 0;
    });
}

ASErr QX_CadLayerOperations::MoveCadArt(double dx, double dy)
{
    AIRealMatrix move{1, 0, 0, 1, static_cast<float>(dx), static_cast<float>(dy)};
    return TransformCadArt(move);
}

ASErr QX_CadLayerOperations::GetBleedBounds(AILayerHandle layer, double* left, double* bottom, double* right,
                                     double* top)
{
    if (!left || !bottom || !right || !top)
        return kSPBadParameterError;
    *left = *bottom = *right = *top = 0;
    ASErr error = 0;
    std::string type = TypeOfLayer(layer, &error);
    if (error)
        return error;
    bool held = false;
    if (type == kQX_BleedLayerType) {
        double own[4];
        if ((error = GetTaggedArtBounds(layer, &own[0], &own[1], &own[2], &own[3], kQX_BleedArtType)))
            return error;
        Unite(own, &held, left, bottom, right, top);
    }
    return ForEachSublayer(layer, [&](AILayerHandle sub) -> ASErr {
        double r[4];
        if (ASErr failed = GetBleedBounds(sub, &r[0], &r[1], &r[2], &r[3]))
            return failed;
        Unite(r, &held, left, bottom, right, top);
        return 0;
    });
}

ASErr QX_CadLayerOperations::GetAllBleedBounds(double* left, double* bottom, double* right, double* top)
{
    if (!left || !bottom || !right || !top)
        return kSPBadParameterError;
    *left = *bottom = *right = *top = 0;
    bool held = false;
    return ForEachTopLayer([&](AILayerHandle layer) -> ASErr {
        double r[4];
        if (ASErr error = GetBleedBounds(layer, &r[0], &r[1], &r[2], &r[3]))
            return error;
        Unite(r, &held, left, bottom, right, top);
        return 0;
    });
}

QX_CadLayerOperations::LockedLineStyle QX_CadLayerOperations::GetLockedLineStyle(int32_t lineType)
{
    const bool crease =
        lineType == 2 || lineType == 8 || lineType == 16 || lineType == 223 || lineType == 224;
    const bool blue = crease || lineType == 0 || lineType == 1 || (lineType >= 3 && lineType <= 7) ||
                      (lineType >= 9 && lineType <= 11) || (lineType >= 13 && lineType <= 15) ||
                      lineType == 17 || lineType == 19 || lineType == 20 || lineType == 85 ||
                      (lineType >= 207 && lineType <= 213);
    LockedLineStyle style{};
    style.red = blue ? 0.0f : 1.0f;
    style.green = 0.0f;
    style.blue = blue ? 1.0f : 0.0f;
    style.width = 1.0f;
    if (crease) {
        style.dash[0] = style.dash[1] = 10.0f;
        style.dashCount = 2;
    }
    return style;
}

ASErr QX_CadLayerOperations::FindTypedLayer(const char* title, const char* type, AILayerHandle* out)
{
    if (!title || !type || !out)
        return kSPBadParameterError;
    *out = nullptr;
    auto matches = [&](AILayerHandle layer, bool* same) -> ASErr {
        *same = false;
        ASErr error = 0;
        std::string layerType = TypeOfLayer(layer, &error);
        if (error || layerType != type)
            return error;
        char layerTitle[kTitleBytes];
        if ((error = QXW_AILayer(layer).GetTitle(layerTitle, sizeof layerTitle)))
            return error;
        *same = strcmp(layerTitle, title) == 0;
        return 0;
    };
    // A found layer ends the walk through a marker that is no host error.
    constexpr ASErr kFound = -1;
    ASErr result = ForEachTopLayer([&](AILayerHandle layer) -> ASErr {
        bool same = false;
        if (ASErr error = matches(layer, &same))
            return error;
        if (same) {
            *out = layer;
            return kFound;
        }
        return ForEachSublayer(layer, [&](AILayerHandle sub) -> ASErr {
            if (ASErr error = matches(sub, &same))
                return error;
            if (!same)
                return 0;
            *out = sub;
            return kFound;
        });
    });
    return result == kFound ? 0 : result;
}
