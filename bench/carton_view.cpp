// The carton view's costs in the 3D view palette at 400 x 450: one redraw
// of the view (rendering the carton, the overlay of 20 guides stored in the
// document, the copy of the picture into the palette) and one pick (the
// ray through a pixel, the panels along it, and the rotation the panel
// asks for), over generated cartons of about 10^3 and 10^4 triangles. The
// carton is a tray whose walls have serrated free edges, served to the
// viewer through its table of fold calls as the fold interface would hand
// it over. Prints ms per redraw and per pick at both sizes and the large /
// small ratios; fails when a ratio passes 12 (ten times the triangles).
// The viewer runs in process against the stand-in host.
#include "tests/support/thread_timing.h"

#include <stdio.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "carton3d/D3_Carton.h"
#include "carton3d/QX_FoldCalls.h"
#include "carton3d/QX_LoadedModel.h"
#include "framework/dialogs/JQADM_Metrics.h"
#include "framework/dialogs/JQADM_NonModalDialog.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/dialogs/dialogmanager.h"
#include "platform/host/admhost.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/userdriver.h"
#include "plugins/shared/KelvraDurUvivozSuite.h"
#include "plugins/viewer3d/ui/JQADM_3DCartonViewer.h"
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"
#include "tests/support/carton_designs.h"
#include "tests/support/served_tray.h"
#include "tests/support/temp_dir.h"
#include "bench/plugin_in_process.h"

namespace {

constexpr double kMaxRatio = 12.0;
constexpr int kRuns = 7;
constexpr int kRedraws = 10;
constexpr int kPicks = 50;
constexpr int kWidth = 400, kHeight = 450;
constexpr int kGuides = 20;

// --- A generated tray, served as folded panels -------------------------------

using namespace servedtray;

// --- The view in a palette of its own ------------------------------------------

class ViewPalette : public JQADM_NonModalDialog {
public:
    explicit ViewPalette(QX_3DMvdPlugin* viewer) : viewer_(viewer) {}
    const JQADM_Metrics& GetMetrics() const override { return JQADM_Metrics::Palette(); }
    void CreateItems() override
    {
        JQADM_NonModalDialog::CreateItems();
        view = new JQADM_3DCartonViewer(this, viewer_->GetPalette(), viewer_);
        view->SetSize(kWidth, kHeight);
        view->MoveTo(0, 0);
    }
    JQADM_3DCartonViewer* view = nullptr;

private:
    QX_3DMvdPlugin* viewer_;
};

// A document with the box file placed and the guide layer holding `kGuides`
// horizontal planes through the tray's walls.
void PlacedDocument(standin::Host& host, const std::string& path)
{
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    b.AddView(1, {0, 792}, {306, 396});
    standin::Layer* data = b.AddLayer("Data");
    b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
    b.Tag(data->group, "QPF_CG_MvdSpec", path);
    b.Tag(data->group, "QPF_CG_MvdAngle", "0");
    b.Tag(data->group, "QPF_CG_MvdOriginX", "0");
    b.Tag(data->group, "QPF_CG_MvdOriginY", "0");
    standin::Layer* structure = b.AddLayer("Structure", standin::kLayerDefaultFlags, data);
    b.Tag(structure->group, kQPF_LayerTypeTag, "CAD Structure");
    b.Tag(b.PathThrough(structure->group, "Die", {{0, 0}, {300, 400}}), "QPF_CG_MvdType", "die");
    standin::Layer* guides = b.AddLayer("3D Guides");
    b.Tag(guides->group, kQPF_LayerTypeTag, "QX_3DGuideLayer");
    for (int i = 0; i < kGuides; ++i) {
        standin::Art* group = b.Group(guides->group, "guide");
        b.Tag(group, "QX_3DGuide", "QX_3DGuide");
        b.Tag(group, "QX_GuideNormal", "0.000000, 0.000000, 1.000000");
        char distance[32];
        snprintf(distance, sizeof distance, "%f", 1.0 + 38.0 * i / (kGuides - 1));
        b.Tag(group, "QX_GuideDistance", distance);
    }
}

struct Figure {
    int pieces;
    int triangles = 0;
    size_t guides = 0;
    double redraw = 0;  // seconds
    double pick = 0;    // seconds
};

}  // namespace

int main()
{
    testsupport::TempDir dir;
    const std::string path = dir.file("tray.box");
    testsupport::WriteFile(path, cartons::cubeNetDesign().bytes);

    standin::Host host(15);
    QXW_AISuiteManager fresh;
    QX_3DMvdPlugin* viewer = LoadPluginInProcess<QX_3DMvdPlugin>(host, "KelvraPlyview3D", "carton_view");
    if (!viewer)
        return 2;
    QX_3DMvdPlugin::SetFoldCalls(&kSeamCalls);

    Figure figures[] = {{83}, {833}};
    for (Figure& f : figures) {
        served = SerratedTray(f.pieces, 40);
        PlacedDocument(host, path);
        host.Broadcast(kKelvraBoxTagsAddedNotifier);
        QX_LoadedModel* loaded = viewer->GetCurrentModel();
        if (!loaded || !loaded->model || !loaded->model->IsCarton()) {
            fprintf(stderr, "carton_view: no carton of %d pieces\n", f.pieces);
            return 2;
        }
        auto* carton = static_cast<D3_Carton*>(loaded->model);
        for (D3_Surface* surface : carton->surfaces)
            f.triangles += surface->triangleCount;

        ViewPalette palette(viewer);
        standin::DialogManager& dialogs = standin::Dialogs(host);
        standin::AdmDialog* dialog = dialogs.DialogOf(palette.Create("Carton View Bench", 3));
        if (!dialog || !palette.view) {
            fprintf(stderr, "carton_view: no palette\n");
            return 2;
        }
        palette.SetSize(kWidth + 20, kHeight + 20);
        JQADM_3DCartonViewer* view = palette.view;
        view->UpdateSize();
        view->camera.SetAngles(30, 20);
        view->SetSolid(carton);
        standin::Raster picture;
        std::string error;
        // The first drawing at a size makes the image, the next renders and
        // makes the guides of the stored planes.
        for (int i = 0; i < 2; ++i)
            if (!dialogs.DrawDialog(dialog, &picture, &error)) {
                fprintf(stderr, "carton_view: %s\n", error.c_str());
                return 2;
            }
        f.guides = carton->guides.size();

        f.redraw = benchtime::BestOf(kRuns,
                                     [&] {
                                         for (int i = 0; i < kRedraws; ++i) {
                                             view->needsRender = true;
                                             dialogs.DrawDialog(dialog, &picture, &error);
                                         }
                                     }) /
                   kRedraws;
        bool picked = true;
        f.pick = benchtime::BestOf(kRuns,
                                   [&] {
                                       for (int i = 0; i < kPicks; ++i) {
                                           carton->selectedFlap = nullptr;
                                           view->OnClick(kWidth / 2, kHeight / 2, false, false);
                                           picked &=
                                               carton->selectedFlap != nullptr && view->panelRotation >= 0;
                                       }
                                   }) /
                 kPicks;
        palette.Destroy();
        if (!picked) {
            fprintf(stderr, "carton_view: the pick found no panel\n");
            return 2;
        }
    }
    host.Quit();
    QX_3DMvdPlugin::SetFoldCalls(nullptr);

    for (const Figure& f : figures)
        printf("%6d triangles, %zu guides: %8.3f ms per redraw, %8.3f ms per pick\n", f.triangles, f.guides,
               f.redraw * 1e3, f.pick * 1e3);
    const double redrawRatio = figures[1].redraw / figures[0].redraw;
    const double pickRatio = figures[1].pick / figures[0].pick;
    printf("10^4 / 10^3 triangles: redraw ratio %.2f, pick ratio %.2f (each at most %.0f)\n", redrawRatio,
           pickRatio, kMaxRatio);
    if (figures[0].guides != size_t(kGuides) || figures[1].guides != size_t(kGuides)) {
        fprintf(stderr, "carton_view: the stored guides were not all drawn\n");
        return 2;
    }
    if (redrawRatio > kMaxRatio || pickRatio > kMaxRatio) {
        fprintf(stderr, "carton_view: a ratio passed %.0f\n", kMaxRatio);
        return 1;
    }
    return 0;
}
