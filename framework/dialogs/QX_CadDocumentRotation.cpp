// Turning the whole current document by quarter turns for the 3D preview.
//
// A rotation completes or changes nothing: each step that fails turns back
// what the steps before it changed, and the layers that had to be unlocked
// or shown get their state back on every path.
#include <vector>

#include "framework/dialogs/QX_CadDocumentRotation.h"

#include "framework/dialogs/JQADM_Alerts.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_ArtIterator.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/hostapi/vuborders.h"

namespace {

// The borders-and-margins suite of the maker's other plug-in: acquired on
// first use and kept for the life of the plug-in.
QXW_SuiteRef<VUBordersSuite> sVUBorders;

// Transform option bits of the host used for every turn: objects, their
// gradients and patterns, linked masks and everything they hold.
constexpr int32_t kTurnOptions = 0x16F;

bool KnownAngle(int32_t angle)
{
    return angle == 0 || angle == 90 || angle == 180 || angle == 270;
}

// Opens the current document's dictionary; 'NOF!' or 'NODI' without one.
ASErr OpenDictionary(AIDictionaryRef* dictionary)
{
    *dictionary = nullptr;
    AIDocumentHandle document = nullptr;
    if (sAIDocument->GetDocument(&document) != 0 || !document)
        return kQX_NoDocumentError;
    if (sAIDocument->GetDictionary(dictionary) != 0 || !*dictionary)
        return kQX_NoDictionaryError;
    return 0;
}

void RestoreLayers(const std::vector<AILayerHandle>& unlocked, const std::vector<AILayerHandle>& shown)
{
    for (AILayerHandle layer : unlocked)
        sAILayer->SetLayerEditable(layer, false);
    for (AILayerHandle layer : shown)
        sAILayer->SetLayerVisible(layer, false);
}

// Makes the layer editable and visible, noting what it changed.
ASErr Prepare(AILayerHandle layer, std::vector<AILayerHandle>* unlocked, std::vector<AILayerHandle>* shown)
{
    ASBoolean editable = true, visible = true;
    if (ASErr error = sAILayer->GetLayerEditable(layer, &editable))
        return error;
    if (!editable) {
        if (ASErr error = sAILayer->SetLayerEditable(layer, true))
            return error;
        unlocked->push_back(layer);
    }
    if (ASErr error = sAILayer->GetLayerVisible(layer, &visible))
        return error;
    if (!visible) {
        if (ASErr error = sAILayer->SetLayerVisible(layer, true))
            return error;
        shown->push_back(layer);
    }
    return 0;
}

// Moves one object and, for that time, the masks inside it that do not
// move with their art.
ASErr TransformObject(AIArtHandle object, const AIRealMatrix& matrix)
{
    std::vector<AIMaskRef> linked;
    QXW_ArtIterator inside(object);
    inside.SetOptions(kQXW_CollectContainers);
    AIArtHandle art = nullptr;
    while (inside.Next(&art)) {
        AIMaskRef mask = nullptr;
        if (sAIMask->GetMask(art, &mask) != 0 || !mask || sAIMask->GetLinked(mask))
            continue;
        if (sAIMask->SetLinked(mask, true) == 0)
            linked.push_back(mask);
    }
    ASErr result = sAITransformArt->TransformArt(object, &matrix, 1.0f, kTurnOptions);
    for (AIMaskRef mask : linked)
        sAIMask->SetLinked(mask, false);
    return result;
}

// Turns the borders and margins records by the angle.
void TurnBorders(int32_t angle, VUBordersRect* r, VUBordersSides* e)
{
    VUBordersRect R = *r;
    VUBordersSides E = *e;
    switch (angle) {
    case 90:
        *r = {-R.top, R.right, -R.bottom, R.left};
        *e = {E.top, E.right, E.bottom, E.left};
        break;
    case 180:
        *r = {-R.right, -R.bottom, -R.left, -R.top};
        *e = {E.right, E.bottom, E.left, E.top};
        break;
    case 270:
        *r = {R.bottom, -R.left, R.top, -R.right};
        *e = {E.bottom, E.left, E.top, E.right};
        break;
    default:
        break;
    }
}

// The art alone, turned back by the rest of a full turn.
void TurnArtBack(int32_t angle)
{
    AIRealMatrix back;
    if (QX_CadDocumentRotation::GetRotationMatrix((360 - angle) % 360, &back) == 0)
        QX_CadDocumentRotation::TransformAllArt(back);
}

}  // namespace

ASErr QX_CadDocumentRotation::GetPreviewRotate(int32_t* value)
{
    if (!value)
        return kSPBadParameterError;
    *value = 0;
    AIDictionaryRef dictionary = nullptr;
    if (ASErr error = OpenDictionary(&dictionary))
        return error;
    int32_t read = 0;
    if (sAIDictionary->GetIntegerEntry(dictionary, sAIDictionary->Key(kQX_PreviewRotateKey), &read) == 0)
        *value = read;
    sAIDictionary->Release(dictionary);
    return 0;
}

ASErr QX_CadDocumentRotation::SetPreviewRotate(int32_t value)
{
    AIDictionaryRef dictionary = nullptr;
    if (ASErr error = OpenDictionary(&dictionary))
        return error;
    ASErr result =
        sAIDictionary->SetIntegerEntry(dictionary, sAIDictionary->Key(kQX_PreviewRotateKey), value);
    sAIDictionary->Release(dictionary);
    return result;
}

ASErr QX_CadDocumentRotation::GetPageCenter(double* x, double* y)
{
    if (!x || !y)
        return kSPBadParameterError;
    *x = *y = 0;
    AIRealPoint size{0, 0}, origin{0, 0};
    if (ASErr error = sAIDocument->GetDocumentPageSize(&size))
        return error;
    if (ASErr error = sAIDocument->GetDocumentRulerOrigin(&origin))
        return error;
    *x = size.h * 0.5 - origin.h;
    *y = size.v * 0.5 - origin.v;
    return 0;
}

ASErr QX_CadDocumentRotation::GetRotationMatrix(int32_t angle, AIRealMatrix* matrix)
{
    if (!matrix)
        return kSPBadParameterError;
    *matrix = {1, 0, 0, 1, 0, 0};
    double px = 0, py = 0;
    if (ASErr error = GetPageCenter(&px, &py))
        return error;
    float x = float(px), y = float(py);
    switch (angle) {
    case 90:
        *matrix = {0, 1, -1, 0, x + y, y - x};
        break;
    case 180:
        *matrix = {-1, 0, 0, -1, 2 * x, 2 * y};
        break;
    case 270:
        *matrix = {0, -1, 1, 0, x - y, x + y};
        break;
    default:
        break;
    }
    return 0;
}

ASErr QX_CadDocumentRotation::UnlockAndShowSublayers(AILayerHandle layer, std::vector<AILayerHandle>* unlocked,
                                             std::vector<AILayerHandle>* shown)
{
    if (!unlocked || !shown)
        return kSPBadParameterError;
    AILayerHandle sub = nullptr;
    if (ASErr error = sAILayer->GetLayerFirstChild(layer, &sub))
        return error;
    for (; sub;) {
        if (ASErr error = Prepare(sub, unlocked, shown))
            return error;
        if (ASErr error = UnlockAndShowSublayers(sub, unlocked, shown))
            return error;
        if (ASErr error = sAILayer->GetNextLayerSibling(sub, &sub))
            return error;
    }
    return 0;
}

ASErr QX_CadDocumentRotation::TransformAllArt(const AIRealMatrix& matrix)
{
    // The top-level layers straight from the layer suite: the layer iterator
    // would work out every layer's flags, and with them walk each layer's
    // whole tree for selected art, twice over for a turn.
    std::vector<AILayerHandle> layers;
    std::vector<AILayerHandle> unlocked, shown;
    AILayerHandle layer = nullptr;
    ASErr error = sAILayer->GetFirstLayer(&layer);
    while (!error && layer) {
        layers.push_back(layer);
        error = Prepare(layer, &unlocked, &shown);
        if (!error)
            error = UnlockAndShowSublayers(layer, &unlocked, &shown);
        if (!error)
            error = sAILayer->GetNextLayer(layer, &layer);
    }
    if (error) {
        RestoreLayers(unlocked, shown);
        return error;
    }

    // Every object of every layer, groups as wholes.
    std::vector<AIArtHandle> objects;
    for (AILayerHandle each : layers) {
        QXW_ArtIterator walk(each);
        walk.SetOptions(kQXW_CollectInnerGroups);
        AIArtHandle object = nullptr;
        while (walk.Next(&object))
            objects.push_back(object);
    }

    ASErr result = 0;
    size_t moved = 0;
    for (; moved < objects.size(); ++moved)
        if ((result = TransformObject(objects[moved], matrix)))
            break;
    if (result) {
        // Turn back what has moved, so that no object is left half-way.
        AIRealMatrix inverse = matrix;
        if (sAIRealMath->AIRealMatrixInvert(&inverse) == 0)
            while (moved > 0)
                TransformObject(objects[--moved], inverse);
    }
    RestoreLayers(unlocked, shown);
    return result;
}

ASErr QX_CadDocumentRotation::RotateAllArt(int32_t angle)
{
    AIRealMatrix matrix;
    if (ASErr error = GetRotationMatrix(angle, &matrix))
        return error;
    if (ASErr error = TransformAllArt(matrix))
        return error;
    if (angle == 0)
        return 0;
    if (!sVUBorders) {
        const void* suite = nullptr;
        if (!sSPBasic || sSPBasic->AcquireSuite(kVUBordersSuite, kVUBordersSuiteVersion, &suite) != 0 ||
            !suite)
            return 0;  // the other plug-in is not there: nothing to turn along
        sVUBorders = static_cast<const VUBordersSuite*>(suite);
    }
    AIDocumentHandle document = nullptr;
    ASErr error = sAIDocument->GetDocument(&document);
    VUBordersRect rect{0, 0, 0, 0};
    VUBordersSides sides{0, 0, 0, 0};
    if (!error)
        error = sVUBorders->Get(document, &rect, &sides, 0);
    if (!error) {
        TurnBorders(angle, &rect, &sides);
        error = sVUBorders->Set(document, &rect, &sides, 0);
    }
    if (error == kVUNoBordersError)
        return 0;
    if (error)
        TurnArtBack(angle);
    return error;
}

ASErr QX_CadDocumentRotation::RotateDocument(int32_t angle, int32_t previewRotate)
{
    if (!KnownAngle(angle))
        return kSPBadParameterError;
    QX_CadDocument cad;
    AIDocumentViewHandle view = nullptr;
    AIRealPoint centre{0, 0};
    int32_t oldPreview = 0, oldAngle = 0;
    ASErr error = sAIDocumentView->GetNthDocumentView(0, &view);
    if (!error)
        error = sAIDocumentView->GetDocumentViewCenter(view, &centre);
    if (!error)
        error = GetPreviewRotate(&oldPreview);
    if (!error)
        error = RotateAllArt(angle);
    if (error) {
        JQADM_MessageAlert("Cannot rotate file");
        return error;
    }

    AIRealMatrix matrix;
    error = GetRotationMatrix(angle, &matrix);
    if (!error) {
        AIRealPoint turned = centre;
        sAIRealMath->AIRealMatrixXformPoint(&matrix, &centre, &turned);
        error = sAIDocumentView->SetDocumentViewCenter(view, &turned);
    }
    if (!error)
        error = SetPreviewRotate(previewRotate);
    bool hasCad = !error && cad.HasCadArt();
    if (hasCad) {
        cad.GetAngle(&oldAngle);
        int32_t turned = oldAngle + angle;
        if (turned >= 360)
            turned -= 360;
        error = cad.SetAngle(turned);
    }
    if (error) {
        if (angle != 0)
            RotateAllArt((360 - angle) % 360);
        sAIDocumentView->SetDocumentViewCenter(view, &centre);
        SetPreviewRotate(oldPreview);
        if (hasCad)
            cad.SetAngle(oldAngle);
        JQADM_MessageAlert("Cannot rotate file");
        return error;
    }
    return 0;
}
