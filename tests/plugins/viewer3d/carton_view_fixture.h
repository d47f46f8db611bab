// The carton view on the folded cube: the viewer in process in the stand-in
// host with the cube placed in a document that has a window, and a small
// palette of the test's own that holds one carton view of the plug-in (the
// viewer's palette answers its state questions). Beside it, the geometry
// the tests check the view against, worked out from the carton's panels
// alone: which panels the ray through a pixel crosses, where a 3D point
// lands in the picture, and which way the artwork runs up a panel.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_Triangle.h"
#include "carton3d/QX_LoadedModel.h"
#include "framework/dialogs/JQADM_Metrics.h"
#include "framework/dialogs/JQADM_NonModalDialog.h"
#include "plugins/viewer3d/ui/JQADM_3DCartonViewer.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "support/carton_designs.h"
#include "viewer_fixture.h"

namespace cartonview {

// A palette holding one carton view at its top left corner.
class ViewPalette : public JQADM_NonModalDialog {
public:
    ViewPalette(QX_3DMvdPlugin* viewer, int width, int height)
        : viewer_(viewer), width_(width), height_(height)
    {}
    const JQADM_Metrics& GetMetrics() const override { return JQADM_Metrics::Palette(); }
    void CreateItems() override
    {
        JQADM_NonModalDialog::CreateItems();
        view = new JQADM_3DCartonViewer(this, viewer_->GetPalette(), viewer_);
        view->SetSize(width_, height_);
        view->MoveTo(0, 0);
    }

    JQADM_3DCartonViewer* view = nullptr;

private:
    QX_3DMvdPlugin* viewer_;
    int width_, height_;
};

// The viewer with the cube placed at design angle 0 in a document with one
// window of 320 x 240 pixels at zoom 1.
class CubeWorld {
public:
    // The cube's load tells the user one thing (the plain cube names no
    // fold angles), which is answered.
    explicit CubeWorld(const std::string& design = cartons::cubeNetDesign().bytes)
    {
        if (!w.Start())
            return;
        doc = &standin::NewDocument(w.host);
        standin::DocumentBuilder(*doc).AddView(1, {0, 792}, {306, 396});
        doc->filePath = w.files.file("cube.ai");
        w.AnswerMessage();
        if (w.Place(w.WriteDesign("cube.box", design)) != 0)
            return;
        QX_LoadedModel* loaded = w.Viewer()->GetCurrentModel();
        carton = loaded && loaded->model && loaded->model->IsCarton() ? static_cast<D3_Carton*>(loaded->model)
                                                                      : nullptr;
    }
    ~CubeWorld() { Close(); }

    // Opens the test palette with a view of w x h showing the cube square
    // on from the side (yaw and pitch 0 unless given).
    bool Open(int width, int height, double yaw = 0, double pitch = 0)
    {
        Close();
        palette = std::make_unique<ViewPalette>(w.Viewer(), width, height);
        dialog = standin::Dialogs(w.host).DialogOf(palette->Create("Carton View Test", 3));
        if (!dialog || !palette->view)
            return false;
        palette->SetSize(width + 20, height + 20);
        view = palette->view;
        view->UpdateSize();
        view->camera.SetAngles(yaw, pitch);
        view->SetSolid(carton);
        driver = std::make_unique<standin::DialogDriver>(standin::Dialogs(w.host), dialog);
        item = standin::Dialogs(w.host).ItemOf(view->GetItemRef());
        return item != nullptr;
    }
    void Close()
    {
        driver.reset();
        if (palette && palette->GetDialogRef())
            palette->Destroy();
        palette.reset();
        view = nullptr;
        item = nullptr;
    }

    // The first window of the document.
    standin::View& Window() { return *doc->Views()[0]; }

    viewertest::ViewerWorld w{viewertest::Mode::kInProcess};
    standin::Document* doc = nullptr;
    D3_Carton* carton = nullptr;
    std::unique_ptr<ViewPalette> palette;
    standin::AdmDialog* dialog = nullptr;
    JQADM_3DCartonViewer* view = nullptr;
    standin::AdmItem* item = nullptr;
    std::unique_ptr<standin::DialogDriver> driver;
};

// --- Geometry of the panels ---------------------------------------------------

inline D3_Vector Centroid(const D3_Flap* flap)
{
    D3_Vector sum(0, 0, 0);
    const int32_t n = flap->Get3DEdgeCount();
    for (int32_t i = 0; i < n; ++i) {
        D3_Vector a, b;
        flap->Get3DEdge(i, a, b);
        sum = sum + a + b;
    }
    return n ? (1.0 / (2 * n)) * sum : sum;
}

// The panels whose centre lies on the ray through the pixel's centre
// (within 1 mm), nearest first: looking square on at a cube's side, the
// panel in front and the one behind it.
inline std::vector<D3_Flap*> PanelsOnRay(const JQADM_3DCartonViewer& view, const D3_Carton& carton, double x,
                                         double y)
{
    D3_Vector eye, dir;
    view.camera.GetPixelRay(x, y, eye, dir, true);
    std::vector<std::pair<double, D3_Flap*>> found;
    for (int32_t i = 0; i < carton.GetFlapCount(); ++i) {
        D3_Flap* flap = carton.GetFlap(i);
        const D3_Vector q = Centroid(flap) - eye;
        const double along = D3_Dot(q, dir);
        const D3_Vector off = q - along * dir;
        if (std::sqrt(D3_Dot(off, off)) < 1)
            found.push_back({along, flap});
    }
    std::sort(found.begin(), found.end(),
              [](const std::pair<double, D3_Flap*>& a, const std::pair<double, D3_Flap*>& b) {
                  return a.first < b.first;
              });
    std::vector<D3_Flap*> flaps;
    for (const auto& f : found)
        flaps.push_back(f.second);
    return flaps;
}

// Where a 3D point lands in the view's picture (pixel coordinates whose
// centres are whole numbers).
inline void Project(const JQADM_3DCartonViewer& view, const D3_Vector& p, double* x, double* y)
{
    D3_Vector eye, right, up, back;
    view.camera.GetFrame(eye, right, up, back);
    const D3_Vector q = p - eye;
    const double depth = -D3_Dot(q, back);
    const double t = std::tan(view.camera.fieldOfView * M_PI / 360);
    const double aspect = double(view.camera.width) / view.camera.height;
    *x = (D3_Dot(q, right) / depth / (t * aspect) + 1) * view.camera.width / 2 - 0.5;
    *y = (1 - D3_Dot(q, up) / depth / t) * view.camera.height / 2 - 0.5;
}

// The flat (texture) direction of the 3D direction `d` on the panel, from
// its first triangle: d written in the triangle's two edges, and the same
// mix of their texture differences.
inline void FlatDirection(D3_Flap* flap, const D3_Vector& d, double* du, double* dv)
{
    auto* panel = dynamic_cast<D3_CartonFlap*>(flap);
    const D3_Triangle* t = panel ? panel->GetTriangle(0) : nullptr;
    *du = *dv = 0;
    if (!t)
        return;
    const D3_Vector e1 = t->b->position - t->a->position, e2 = t->c->position - t->a->position;
    const double g11 = D3_Dot(e1, e1), g12 = D3_Dot(e1, e2), g22 = D3_Dot(e2, e2);
    const double r1 = D3_Dot(d, e1), r2 = D3_Dot(d, e2);
    const double det = g11 * g22 - g12 * g12;
    const double alpha = (r1 * g22 - r2 * g12) / det, beta = (g11 * r2 - g12 * r1) / det;
    *du = alpha * (t->b->u - t->a->u) + beta * (t->c->u - t->a->u);
    *dv = alpha * (t->b->v - t->a->v) + beta * (t->c->v - t->a->v);
}

// The design angle (0, 90, 180, 270, counter-clockwise) that turns the flat
// direction (du, dv) nearest to straight up in the artwork.
inline int UprightAngle(double du, double dv)
{
    int best = 0;
    double bestUp = -1e300;
    for (int angle = 0; angle < 360; angle += 90) {
        const double c = std::cos(angle * M_PI / 180), s = std::sin(angle * M_PI / 180);
        const double up = s * du + c * dv;  // y of the turned direction
        if (up > bestUp + 1e-9) {
            bestUp = up;
            best = angle;
        }
    }
    return best;
}

}  // namespace cartonview
