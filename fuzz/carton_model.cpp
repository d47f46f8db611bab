// Fuzz target: the bytes as a placed design file loaded by the 3D viewer's
// model holder: opened and folded through the fold interface into a carton
// (panels, texture coordinates, shared edges), or, when the fold interface
// does not open it, read as a bag model. A refused file throws the holder's
// code, which must be one the viewer knows; a loaded one holds its model.
// A loaded model then goes through what the viewer does with it: the
// carton levelled and its panel order read back and set again, the
// artifact-free copy of the export (the draw groups' panels triangulated
// over each other), one frame drawn offscreen with outlines, and the
// double click's ray through the middle of the view.
#include <cstdint>
#include <cstdlib>

#include "carton3d/D3_Camera.h"
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_RenderOptions.h"
#include "carton3d/QX_LoadedModel.h"
#include "fuzz/input_file.h"

namespace {

// Small: the frame is drawn for every input, and what is drawn matters to
// the fuzzer only through the code it runs.
constexpr int32_t kViewSize = 48;
// As the export asks for.
constexpr int32_t kArtifactPasses = 10;

void UseCarton(D3_Carton* carton)
{
    double degrees = 0;
    carton->LevelUpVector(degrees);
    if (int32_t* order = carton->GetPanelPriorities()) {
        carton->SetPanelPriorities(order);
        free(order);
    }
    if (int32_t* stored = carton->GetStoredPanelPriorities()) {
        carton->SetStoredPanelPriorities(stored);
        free(stored);
    }
}

void UseModel(D3X_Solid* solid)
{
    D3_Carton* carton = solid->IsCarton() ? static_cast<D3_Carton*>(solid) : nullptr;
    if (carton)
        UseCarton(carton);
    if (solid->CanMakeArtifactFreeCopy())
        delete solid->MakeArtifactFreeCopy(true, kArtifactPasses);

    D3_EulerCamera camera(kViewSize, kViewSize, 45);
    camera.up = solid->upVector;
    D3_Vector centre;
    double radius = 0;
    solid->GetBoundingSphere(centre, radius);
    camera.SetTarget(centre, radius, true);
    camera.SetAngles(30, 35);
    D3_RenderOptions options;
    options.outlines = true;
    D3_OffscreenContext context(kViewSize, kViewSize);
    if (context.Begin()) {
        solid->Render(camera, options);
        context.End();
    }
    D3_Vector eye, direction;
    camera.GetPixelRay(kViewSize / 2.0, kViewSize / 2.0, eye, direction, true);
    solid->PickFlaps(eye, direction);
    if (carton) {
        D3_CartonFlap* panel = nullptr;
        D3_Triangle* triangle = nullptr;
        carton->RayIntersectTop(eye, direction, panel, triangle);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInputFile input(data, size, ".box");
    if (!input.ok())
        return 0;
    try {
        QX_LoadedModel holder(input.path());
        if (holder.model == nullptr || holder.path == nullptr)
            abort();
        UseModel(holder.model);
    } catch (int32_t code) {
        if (code != QX_LoadedModel::kUnreadable && code != QX_LoadedModel::kNoCarton &&
            code != QX_LoadedModel::kOpenCuts && code != QX_LoadedModel::kCurvedCreases &&
            code != QX_LoadedModel::kExpandsTooFar && code != QX_LoadedModel::kWorkBound)
            abort();
    }
    return 0;
}
