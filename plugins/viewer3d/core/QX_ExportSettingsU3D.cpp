// The U3D export of the 3D view's model: the export model, the settings'
// view of it and their artwork choice handed to QX_U3DExporter, which
// writes the scene through the U3D library.
#include "carton3d/D3X_Solid.h"
#include "carton3d/D3_Camera.h"
#include "carton3d/D3_RenderOptions.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "plugins/viewer3d/core/QX_ExportSettings.h"
#include "plugins/viewer3d/core/QX_U3DExporter.h"

namespace {

// The camera only describes the view: its size makes no picture.
constexpr int32_t kU3DCameraPixels = 100;
constexpr double kU3DCameraFieldOfView = 45;

}  // namespace

int32_t QX_ExportSettings::ExportU3D(const char* path, QX_ActionDlg* palette)
{
    D3_EulerCamera camera(kU3DCameraPixels, kU3DCameraPixels, kU3DCameraFieldOfView);
    ApplyToCamera(camera);
    D3_Solid* solid = GetExportSolid();
    if (!solid || !path)
        return -1;
    // The artwork is drawn afresh into the model that is written: a turned
    // or artifact-free copy gets a texture of its own, and the palette's
    // model, whose texture such a copy may share, is left alone. Without a
    // palette the model's texture is taken as it is, as the TIFF export does.
    if (includeArtwork && palette) {
        D3X_Solid* exported = dynamic_cast<D3X_Solid*>(solid);
        if (!exported || palette->UpdateModelTexture(exported, false) != 0)
            return -1;
    }

    D3_RenderOptions options;
    options.textureMode = includeArtwork ? 1 : 0;
    const float shade = background == kQX_BackgroundWhite ? 1.0f : 0.0f;
    options.backgroundColour[0] = options.backgroundColour[1] = options.backgroundColour[2] = shade;
    options.backgroundColour[3] = 1.0f;
    options.overlapMode = avoidArtifacts ? 1 : model->CanMakeArtifactFreeCopy() ? 2 : 1;

    QX_U3DExporter exporter(solid, &camera, options);
    return exporter.Write(path) ? 0 : -1;
}
