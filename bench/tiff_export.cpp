// The TIFF export of the folded cube with artwork (a texture over the whole
// flat layout) at 2000 x 2000 and 4000 x 4000 pixels, with a white and with
// a transparent background: seconds spent rendering the tiles, gathering
// tile rows into the strip buffer, and writing (rows to the TIFF writer and
// closing), the megabytes per second of each, and the 4000 / 2000 ratio of
// the whole export, which must stay at most 4.5 (four times the pixels).
// The viewer runs in process against the stand-in host; each export is the
// best of three, in wall time.
#include <stdio.h>

#include <chrono>
#include <string>
#include <vector>

#include "carton3d/D3_Carton.h"
#include "carton3d/QX_LoadedModel.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/host/admhost.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/userdriver.h"
#include "plugins/shared/KelvraDurUvivozSuite.h"
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"
#include "plugins/viewer3d/core/QX_ExportSettings.h"
#include "tests/support/carton_designs.h"
#include "tests/support/temp_dir.h"
#include "bench/plugin_in_process.h"

namespace {

constexpr double kMaxRatio = 4.5;
constexpr int kRuns = 3;

// Wall time: the renderer may draw on threads of its own, whose processor
// time the calling thread's clock would not see.
double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A document with the cube's box file placed.
void PlacedDocument(standin::Host& host, const std::string& path)
{
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    standin::Layer* data = b.AddLayer("Data");
    b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
    b.Tag(data->group, "QPF_CG_MvdSpec", path);
    b.Tag(data->group, "QPF_CG_MvdAngle", "0");
    b.Tag(data->group, "QPF_CG_MvdOriginX", "0");
    b.Tag(data->group, "QPF_CG_MvdOriginY", "0");
    standin::Layer* structure = b.AddLayer("Structure", standin::kLayerDefaultFlags, data);
    b.Tag(structure->group, kQPF_LayerTypeTag, "CAD Structure");
    b.Tag(b.PathThrough(structure->group, "Die", {{0, 0}, {300, 400}}), "QPF_CG_MvdType", "die");
}

// Stripes and rings of colour over the model's whole flat layout, 1024
// texels a side, as rasterised artwork would give.
void PaintArtwork(D3_Solid* model)
{
    double umin, vmin, umax, vmax;
    model->GetTexCoordBounds(umin, vmin, umax, vmax);
    auto* texture = new D3_Texture;
    texture->Resize(1024, 1024, 3, false);
    uint8_t* pixels = texture->Pixels();
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) {
            uint8_t* texel = pixels + (size_t(y) * 1024 + x) * 3;
            texel[0] = uint8_t(x / 4);
            texel[1] = uint8_t((x + y) % 64 < 32 ? 220 : 40);
            texel[2] = uint8_t(y / 4);
        }
    texture->SetPlacement(umin, vmin, umax - umin, vmax - vmin, 0);
    model->SetTexture(texture, true);
}

struct Figure {
    int size;
    bool transparent;
    QX_TiffPhaseTimes phases;
    double total = 0;
    long long fileBytes = 0;
};

long long FileSize(const std::string& path)
{
    long long size = 0;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        fseek(f, 0, SEEK_END);
        size = ftell(f);
        fclose(f);
    }
    return size;
}

}  // namespace

int main()
{
    testsupport::TempDir dir;
    const std::string box = dir.file("cube.box");
    cartons::CubeNetOptions options;
    options.foldTable.write = true;
    testsupport::WriteFile(box, cartons::cubeNetDesign(options).bytes);

    standin::Host host(15);
    QXW_AISuiteManager fresh;
    QX_3DMvdPlugin* viewer = LoadPluginInProcess<QX_3DMvdPlugin>(host, "KelvraPlyview3D", "tiff_export");
    if (!viewer)
        return 2;
    PlacedDocument(host, box);
    host.Broadcast(kKelvraBoxTagsAddedNotifier);
    QX_LoadedModel* loaded = viewer->GetCurrentModel();
    if (!loaded || !loaded->model) {
        fprintf(stderr, "tiff_export: the cube did not load\n");
        return 2;
    }
    D3X_Solid* model = loaded->model;
    PaintArtwork(model);

    Figure figures[] = {{2000, false, {}}, {4000, false, {}}, {2000, true, {}}, {4000, true, {}}};
    const std::string path = dir.file("export.tif");
    for (Figure& f : figures) {
        QX_ExportSettings settings(model, nullptr);
        settings.viewFromWindow = false;
        settings.yaw = 30;
        settings.pitch = 25;
        settings.imageWidth = settings.imageHeight = f.size;
        settings.background = f.transparent ? kQX_BackgroundTransparent : kQX_BackgroundWhite;
        bool written = true;
        double best = 1e300;
        for (int run = 0; run < kRuns; ++run) {
            QX_TiffPhaseTimes phases;
            QX_ExportSettings::SetPhaseTimes(&phases);
            const double start = Seconds();
            written &= settings.ExportTIFF(path.c_str(), nullptr) == 0;
            const double total = Seconds() - start;
            QX_ExportSettings::SetPhaseTimes(nullptr);
            if (total < best) {
                best = total;
                f.phases = phases;
            }
        }
        f.total = best;
        f.fileBytes = FileSize(path);
        if (!written) {
            fprintf(stderr, "tiff_export: the %d x %d export failed\n", f.size, f.size);
            return 2;
        }
    }
    host.Quit();

    for (const Figure& f : figures) {
        const double megabytes = double(f.size) * f.size * (f.transparent ? 4 : 3) / 1e6;
        printf("%5d x %-5d %-11s: render %7.3f s, read-back %6.3f s, write %6.3f s, total %7.3f s; "
               "%7.1f MB/s rendered, %7.1f MB/s written, file %.1f MB\n",
               f.size, f.size, f.transparent ? "transparent" : "white", f.phases.render, f.phases.readBack,
               f.phases.write, f.total, megabytes / f.phases.render, megabytes / f.phases.write,
               f.fileBytes / 1e6);
    }
    const double whiteRatio = figures[1].total / figures[0].total;
    const double transparentRatio = figures[3].total / figures[2].total;
    printf("4000^2 / 2000^2: white %.2f, transparent %.2f (each at most %.1f)\n", whiteRatio,
           transparentRatio, kMaxRatio);
    if (whiteRatio > kMaxRatio || transparentRatio > kMaxRatio) {
        fprintf(stderr, "tiff_export: a ratio passed %.1f\n", kMaxRatio);
        return 1;
    }
    return 0;
}
