// QX_LoadedModel and the carton builder: a box design file folded through
// the fold interface becomes a D3_Carton, any other file is tried as a
// bag-model file. The geometry the interface hands over is checked before
// it is used, so that a bad panel refuses the carton (kNoCarton) instead of
// reading outside the arrays.
#include "carton3d/QX_LoadedModel.h"

#include "carton3d/D3_Bag.h"
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/PlicadReader.h"
#include "carton3d/WK_BagModelFile.h"
#include "designlib/boxfile/boxkey.h"

#include <cstring>
#include <new>

namespace {

// The fold check codes (foldCompute) that the viewer tells apart; every
// other one is kNoCarton.
constexpr int kFoldCheckOpenCuts = 6;
constexpr int kFoldCheckCurvedCreases = 9;

// The fold interface may leave the record untouched on failure; start clean.
void ClearGeometry(PanelGeometry& geometry)
{
    geometry.pointCount = 0;
    geometry.triangleCount = 0;
    geometry.points = nullptr;
    geometry.triangles = nullptr;
}

bool IndicesInRange(const PanelGeometry& geometry)
{
    const int64_t total = int64_t(geometry.triangleCount) * 3;
    for (int64_t i = 0; i < total; ++i)
        if (geometry.triangles[i] < 0 || geometry.triangles[i] >= geometry.pointCount)
            return false;
    return true;
}

// The placed and the flat geometry describe one panel: the same number of
// points and triangles (as the calls reported them), no negative count, the
// arrays present that the counts promise, every index naming a point.
bool GeometryFits(const PanelGeometry& placed, int placedResult, const PanelGeometry& flat, int flatResult)
{
    if (placedResult != flatResult || placedResult != placed.triangleCount ||
        flatResult != flat.triangleCount)
        return false;
    if (placed.pointCount < 0 || flat.pointCount < 0 || placed.triangleCount < 0)
        return false;
    if (placed.pointCount != flat.pointCount)
        return false;
    if (placed.pointCount > 0 && (!placed.points || !flat.points))
        return false;
    if (placed.triangleCount > 0 && (!placed.triangles || !flat.triangles))
        return false;
    return IndicesInRange(placed) && IndicesInRange(flat);
}

}  // namespace

bool QX_AddFoldedPanels(D3_Carton* carton, FoldSession* session, const QX_FoldCalls& calls,
                        int32_t panelCount, int32_t basePanel)
{
    for (int32_t i = 1; i <= panelCount; ++i) {
        PanelGeometry placed, flat;
        ClearGeometry(placed);
        ClearGeometry(flat);
        const int placedCount = calls.getPanelGeometry(session, i, 1, &placed);
        const int flatCount = calls.getPanelGeometry(session, i, 0, &flat);
        if (!GeometryFits(placed, placedCount, flat, flatCount)) {
            calls.freePanelGeometry(session, &placed);
            calls.freePanelGeometry(session, &flat);
            return false;
        }
        D3_CartonFlap* panel = new D3_CartonFlap(carton, i, placedCount);
        for (int32_t j = 0; j < placedCount; ++j) {
            const int32_t* folded = placed.triangles + 3 * j;
            const int32_t* layout = flat.triangles + 3 * j;
            D3_Vertex* corners[3];
            for (int k = 0; k < 3; ++k) {
                const float* p = placed.points + 3 * folded[k];
                const float* q = flat.points + 3 * layout[k];
                // Exact match: a corner is shared, across panels too, only
                // where both its position and its flat point are equal.
                corners[k] = carton->vertices.FindOrAdd(true, double(p[0]), double(p[1]), double(p[2]),
                                                        double(q[0]), double(q[1]), 0, 0, 0, 0);
            }
            // The interface's triples run the other way round from the
            // model's clockwise front faces.
            panel->SetTriangle(j, corners[0], corners[2], corners[1]);
            if (i == basePanel && j == 0) {
                const D3_Vector normal = panel->GetTriangle(0)->normal;
                carton->SetUpVector(D3_Vector(-normal.x, -normal.y, -normal.z));
            }
        }
        calls.freePanelGeometry(session, &placed);
        calls.freePanelGeometry(session, &flat);
    }
    return true;
}

D3_Carton* BuildCartonFromBoxFile(const char* path, bool& hasBasePanel, bool& openedAsDesign,
                                  int32_t& checkCode, const QX_FoldCalls& calls)
{
    FoldSession session{};
    calls.init(&session);
    D3_Carton* carton = nullptr;
    checkCode = 0;
    if (!calls.open(&session, BOX_DESIGN_KEY, path)) {
        openedAsDesign = false;
        calls.cleanup(&session);
        return nullptr;
    }
    openedAsDesign = true;
    const int code = calls.compute(&session);
    if (code != 0) {
        checkCode = code;
        calls.cleanup(&session);
        return nullptr;
    }
    const int32_t panelCount = calls.panelCount(&session);
    int32_t basePanel = calls.basePanel(&session);
    hasBasePanel = basePanel > 0;
    // A structure without panels gives an empty carton; folding from panel
    // 1 of it would walk an empty panel list.
    if (panelCount <= 0) {
        calls.cleanup(&session);
        return new D3_Carton;
    }
    if (basePanel > 0) {
        calls.fromPanel(&session, basePanel);
    } else {
        calls.setAllAngles(&session, 90.0f);
        calls.fromPanel(&session, 1);
        basePanel = 1;
    }
    carton = new D3_Carton;
    if (!QX_AddFoldedPanels(carton, &session, calls, panelCount, basePanel)) {
        delete carton;
        carton = nullptr;
    }
    calls.cleanup(&session);
    return carton;
}

QX_LoadedModel::QX_LoadedModel(const char* filePath, const QX_FoldCalls& calls)
{
    if (!filePath)
        throw kUnreadable;
    bool hasBasePanel = false, openedAsDesign = false;
    int32_t checkCode = 0;
    D3_Carton* carton = BuildCartonFromBoxFile(filePath, hasBasePanel, openedAsDesign, checkCode, calls);
    model = carton;
    fold90 = !hasBasePanel;
    if (!openedAsDesign) {
        fold90 = false;
        bool ok = false;
        D3_Bag* bag = BuildBagFromBagFile(filePath, ok, GetTexturesFolder());
        model = bag;
        if (!ok || !bag) {
            delete bag;
            model = nullptr;
            throw kUnreadable;
        }
    } else if (!carton) {
        if (checkCode == kFoldCheckOpenCuts)
            throw kOpenCuts;
        if (checkCode == kFoldCheckCurvedCreases)
            throw kCurvedCreases;
        if (checkCode == FOLD_EXPANDS_TOO_FAR)
            throw kExpandsTooFar;
        if (checkCode == FOLD_WORK_BOUND)
            throw kWorkBound;
        throw kNoCarton;
    }
    const size_t length = std::strlen(filePath);
    path = new char[length + 1];
    std::memcpy(path, filePath, length + 1);
}

namespace {

std::string& TexturesFolder()
{
    static std::string folder;
    return folder;
}

}  // namespace

void QX_LoadedModel::SetTexturesFolder(const std::string& folder)
{
    TexturesFolder() = folder;
}

const std::string& QX_LoadedModel::GetTexturesFolder()
{
    return TexturesFolder();
}

QX_LoadedModel::~QX_LoadedModel()
{
    delete[] path;
    delete model;
}

D3_Bag* BuildBagFromBagFile(const char* path, bool& ok, const std::string& texturesFolder)
{
    D3_Bag* bag = new D3_Bag;
    // The triangles carry corner normals: light them smoothly.
    bag->flatShading = false;
    PlicadReader builder(bag, texturesFolder);
    ok = ReadBagModelFile(path, false, true, &builder);
    if (bag->surfaces.empty()) {
        delete bag;
        return nullptr;
    }
    bag->UpdateGlueVisibility();
    return bag;
}
