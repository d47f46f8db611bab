// Which model the viewer shows for the current document: the refresh reads
// the placed design's path, reuses the document's model or loads a new one
// (with the orientation, fold-90 flag and panel order stored in the
// document), tells the user why a load failed, and drops the models of
// closed documents.
#include <math.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "carton3d/D3X_Solid.h"
#include "carton3d/D3_Carton.h"
#include "carton3d/QX_LoadedModel.h"
#include "designlib/runtime/loc.h"
#include "framework/dialogs/JQADM_MessageDialog.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_Resources.h"
#include "framework/plugin/QX_CadDocument.h"
#include "plugins/shared/IsBoxFile.h"
#include "plugins/viewer3d/ui/QX_3DGuideTool.h"
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "plugins/viewer3d/ui/QX_DrawGuideAnnotator.h"
#include "plugins/viewer3d/ui/QX_DrawPanelAnnotator.h"
#include "plugins/viewer3d/ui/QX_PlacedDesignReader.h"

namespace {

const QX_FoldCalls* sFoldCalls = nullptr;

#define kCannotConvert "The Plyview 3D box file cannot be converted to 3D"
#define kTiltFormat "Kelvra Plyview 3D has tilted the box %.2f degrees to level it."

struct LoadMessage {
    int32_t code;  // a QX_LoadedModel load code
    const char* message;
    const char* secondary;
};

const LoadMessage kLoadMessages[] = {
    {QX_LoadedModel::kUnreadable, "The structural design file cannot be opened",
     "Kelvra Plyview 3D is unable to read in the structural design file that is placed in the host document"},
    {QX_LoadedModel::kNoCarton, kCannotConvert,
     "The Plyview 3D box file that is placed in the host document contains gaps in the boundary."},
    {QX_LoadedModel::kOpenCuts, kCannotConvert, "The cut lines of the Plyview 3D box file do not form a loop."},
    {QX_LoadedModel::kCurvedCreases, kCannotConvert,
     "The Plyview 3D box file that is placed in the host document contains curved creases. Curved creases "
     "are "
     "not supported in Kelvra Plyview 3D."},
};
const LoadMessage kOtherLoadMessage = {
    0, kCannotConvert,
    "Kelvra Plyview 3D is unable to make a 3 dimensional model of the Plyview 3D box file that is placed in "
    "the host document."};

void ShowOK(const char* message, bool translateMessage, const char* secondary)
{
    JQADM_MessageDialog dialog(message, translateMessage, secondary, true, "OK", nullptr, true);
}

void ShowLoadFailure(int code)
{
    const char* message = nullptr;
    const char* secondary = nullptr;
    QX_3DLoadFailureText(code, &message, &secondary);
    ShowOK(message, true, secondary);
}

}  // namespace

void QX_3DShowTilt(double degrees)
{
    // The translation is the format only when it reads the same arguments.
    const char* translated = TranslateForHost(kTiltFormat);
    const char* format = locSameArguments(translated, kTiltFormat) ? translated : kTiltFormat;
    char message[1024];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    snprintf(message, sizeof message, format, degrees);
#pragma GCC diagnostic pop
    ShowOK(message, false,
           "This correction has happened to get more panels perfectly horizontal or vertical.");
}

void QX_3DLoadFailureText(int code, const char** message, const char** secondary)
{
    const LoadMessage* shown = &kOtherLoadMessage;
    for (const LoadMessage& m : kLoadMessages)
        if (m.code == code)
            shown = &m;
    *message = shown->message;
    *secondary = shown->secondary;
}

void QX_3DMvdPlugin::SetFoldCalls(const QX_FoldCalls* calls)
{
    sFoldCalls = calls;
}

void QX_3DMvdPlugin::ShowModel(QX_LoadedModel* model, bool updateTexture)
{
    D3X_Solid* solid = model ? model->model : nullptr;
    if (palette)
        palette->SetModel(solid, updateTexture && solid);
    if (guideTool)
        guideTool->SetModel(solid);
}

void QX_3DMvdPlugin::DropModel(QX_LoadedModel* model)
{
    if (!model)
        return;
    D3X_Solid* solid = model->model;
    if (palette && palette->GetModel() == solid)
        palette->SetModel(nullptr, false);
    if (guideTool && solid && static_cast<D3X_Solid*>(guideTool->GetCarton()) == solid)
        guideTool->SetModel(nullptr);
    // The annotators are cleared whichever model they show: the refresh that
    // follows every drop sets them again, and the guide drawn may belong to
    // the carton (a grabbed guide).
    if (panelAnnotator)
        panelAnnotator->SetPanel(nullptr, nullptr, false);
    if (guideAnnotator)
        guideAnnotator->SetGuide(nullptr);
    if (currentModel == model)
        currentModel = nullptr;
    for (auto& entry : modelMap)
        if (entry.second == model)
            entry.second = nullptr;
    delete model;
}

ASErr QX_3DMvdPlugin::RefreshDocument(bool force, bool quiet)
{
    // After shutdown the palette and annotator are gone or going; a load
    // in progress lets messages in through its dialogs, and a second
    // refresh then would load over the first.
    if (!palette || shutDown || refreshing || !sAIDocument)
        return 0;
    AIDocumentHandle document = nullptr;
    if (sAIDocument->GetDocument(&document) != 0 || !document) {
        currentModel = nullptr;
        ShowModel(nullptr, false);
        if (panelAnnotator)
            panelAnnotator->SetPanel(nullptr, nullptr, false);
        return 0;
    }
    refreshing = true;
    const intptr_t key = QX_ModelMapKey(document);
    currentModel = modelMap[key];

    char path[kQX3DPathSize];
    QX_PlacedDesignReader reader;
    if (reader.GetPlacedPath(path, sizeof path) == 0) {
        double left, bottom, right, top;
        if (!cadDocument || cadDocument->GetDieBounds(&left, &bottom, &right, &top) != 0)
            path[0] = '\0';
    }

    if (placedFileCheck.IsBoxFile(this, path)) {
        if (currentModel && currentModel->path && strcmp(currentModel->path, path) == 0 && !force) {
            ShowModel(currentModel, false);
        } else {
            // Nothing may point into the old model while the load's
            // messages are up.
            DropModel(currentModel);
            currentModel = LoadModel(path, force, quiet);
            modelMap[key] = currentModel;
            ShowModel(currentModel, true);
        }
    } else {
        DropModel(currentModel);
        ShowModel(nullptr, false);
    }

    if (panelAnnotator) {
        D3X_Solid* solid = currentModel ? currentModel->model : nullptr;
        if (solid)
            panelAnnotator->SetPanel(solid, solid->selectedFlap, palette && palette->IsShowingFaceOutlines());
        else
            panelAnnotator->SetPanel(nullptr, nullptr, false);
    }
    modelMap[key] = currentModel;
    refreshing = false;
    return 0;
}

QX_LoadedModel* QX_3DMvdPlugin::LoadModel(const char* path, bool force, bool quiet)
{
    char copy[kQX3DPathSize];
    if (!path || strlen(path) >= sizeof copy)
        return nullptr;
    strcpy(copy, path);
    QX_LoadedModel* loaded = nullptr;
    try {
        loaded = sFoldCalls ? new QX_LoadedModel(copy, *sFoldCalls) : new QX_LoadedModel(copy);
    } catch (int code) {
        if (!quiet)
            ShowLoadFailure(code);
        return nullptr;
    }
    D3X_Solid* solid = loaded->model;
    D3_Carton* carton = solid && solid->IsCarton() ? static_cast<D3_Carton*>(solid) : nullptr;

    float x = NAN, y = NAN, z = NAN;
    bool stored = cadDocument && cadDocument->GetUpVector(&x, &y, &z) == 0;
    // A stored text that does not read as a direction counts as none.
    stored = stored && isfinite(x) && isfinite(y) && isfinite(z) && (x != 0 || y != 0 || z != 0);
    if (!stored || force) {
        double degrees = 0;
        if (carton && carton->LevelUpVector(degrees)) {
            if (!quiet)
                QX_3DShowTilt(degrees);
            if (cadDocument)
                cadDocument->SetUpVector(float(carton->upVector.x), float(carton->upVector.y),
                                         float(carton->upVector.z));
        }
    } else if (solid) {
        D3_Vector up{x, y, z};
        if (carton)
            carton->SetUpVector(up);
        else
            solid->upVector = up;
    }

    bool documentFold90 = false;
    if (loaded->fold90 && cadDocument) {
        if (cadDocument->GetFold90(&documentFold90) != 0)
            documentFold90 = false;
        if (!documentFold90) {
            if (!quiet)
                ShowOK(
                    "The Plyview 3D box file has no folding angles", true,
                    "The Plyview 3D box file has no folding angles defined. All crease lines are folded 90 "
                    "degrees.");
            cadDocument->SetFold90(true);
        }
    }

    if (carton) {
        const int32_t count = carton->GetFlapCount();
        std::vector<int32_t> priorities(size_t(count > 0 ? count : 0), -1);
        for (int32_t i = 1; i <= count; ++i) {
            int32_t value = -1;
            if (!cadDocument || cadDocument->GetPriority(i, &value) != 0)
                value = -1;
            priorities[size_t(i - 1)] = value;
        }
        carton->SetStoredPanelPriorities(priorities.data());
    }
    return loaded;
}

ASErr QX_3DMvdPlugin::PurgeClosedDocuments()
{
    if (!sAIDocument || !sAIDocument->IsDocumentValid)
        return 0;
    for (auto it = modelMap.begin(); it != modelMap.end();) {
        ASBoolean valid = true;
        if (sAIDocument->IsDocumentValid(reinterpret_cast<AIDocumentHandle>(it->first), &valid) != 0 ||
            valid) {
            ++it;
            continue;
        }
        QX_LoadedModel* model = it->second;
        it = modelMap.erase(it);
        DropModel(model);
    }
    return 0;
}
