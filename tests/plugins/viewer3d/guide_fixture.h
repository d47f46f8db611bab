// The 3D guide tool as the person meets it in a stand-in host: the viewer
// (in process or from its host-15 shared object) with a cube-sized
// tuck-end carton (a cube with a glue flap) placed at design angle 0 or 90
// in a document with one window, the tool found by its name, and what the
// document keeps of the guides read straight from the host's document:
// the guide layer, its groups with their tags, and their two-point paths.
//
// Where the tool must press is worked out from the carton's own geometry in
// an in-process probe (a panel's centre on the die layout, mapped to
// artwork with the placement's own conversion), so that the shared-object
// runs press at the same artwork points.
#pragma once

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_Guide.h"
#include "carton3d/D3_Triangle.h"
#include "carton3d/D3_VertexList.h"
#include "carton3d/QX_LoadedModel.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/host/actions.h"
#include "platform/host/segmentlist.h"
#include "platform/hostapi/messages.h"
#include "plugins/viewer3d/ui/QX_3DGuideTool.h"
#include "support/carton_designs.h"
#include "viewer_fixture.h"

namespace guidetest {

constexpr const char* kGuideLayerTitle = "3D Guides";

// A number written with "%f", read back on its own (C locale, whole text).
inline bool ReadNumber(const std::string& text, double* out)
{
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    in >> *out;
    return !in.fail() && in.eof();
}

// "x, y, z" as the guide tool writes a normal: each number with six
// decimals, separated by a comma and a blank.
inline bool ReadNormalText(const std::string& text, double out[3])
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(", ", start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 2;
    }
    if (parts.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        const size_t dot = parts[size_t(i)].find('.');
        if (dot == std::string::npos || parts[size_t(i)].size() - dot - 1 != 6 ||
            !ReadNumber(parts[size_t(i)], &out[i]))
            return false;
    }
    return true;
}

// One stored line as the document keeps it.
struct StoredLine {
    standin::Art* art = nullptr;
    AIRealPoint a{0, 0}, b{0, 0};
    size_t segments = 0;
    bool open = false, guide = false, selected = false;
};

// One stored guide group.
struct StoredGroup {
    standin::Art* art = nullptr;
    std::string marker, normal, distance;
    std::vector<StoredLine> lines;
};

// The document's guide layer: the top-level layer whose layer art is typed
// "QX_3DGuideLayer".
inline standin::Layer* GuideLayer(standin::Document& doc)
{
    for (standin::Layer* layer : doc.TopLayers())
        if (layer->group && layer->group->tags.count(kQPF_LayerTypeTag) &&
            layer->group->tags.at(kQPF_LayerTypeTag) == "QX_3DGuideLayer")
            return layer;
    return nullptr;
}

inline std::vector<StoredGroup> StoredGroups(standin::Document& doc)
{
    std::vector<StoredGroup> groups;
    standin::Layer* layer = GuideLayer(doc);
    if (!layer)
        return groups;
    for (standin::Art* art = layer->group->firstChild; art; art = art->next) {
        if (art->disposed)
            continue;
        StoredGroup group;
        group.art = art;
        auto tag = [&](const char* key) { return art->tags.count(key) ? art->tags.at(key) : std::string(); };
        group.marker = tag("QX_3DGuide");
        group.normal = tag("QX_GuideNormal");
        group.distance = tag("QX_GuideDistance");
        for (standin::Art* child = art->firstChild; child; child = child->next) {
            if (child->disposed)
                continue;
            StoredLine line;
            line.art = child;
            line.segments = child->segments.size();
            if (line.segments >= 2) {
                line.a = child->segments[0].p;
                line.b = child->segments[1].p;
            }
            line.open = !child->closed;
            line.guide = child->guide;
            line.selected = (child->attributes & kAIArtSelected) != 0;
            group.lines.push_back(line);
        }
        groups.push_back(group);
    }
    return groups;
}

// Where the probe found things, in artwork points.
struct Probe {
    bool ok = false;
    AIRealPoint side{0, 0};     // the centre of an upright panel
    AIRealPoint sideUp{0, 0};   // one artwork point up along that panel's flat vertical axis, unit
    AIRealPoint sideTop{0, 0};  // from the centre to the panel's edge along that axis (artwork)
    std::string upText;         // the carton's up vector as "%f, %f, %f"
};

// The tuck-end of 60 x 60 x 60 (a cube with a glue flap), folded.
inline std::string CubeWithGlueFlap(double angleDegrees = 90)
{
    cartons::TuckEndOptions options;
    options.width = options.depth = options.height = 60;
    options.foldTable.angleDegrees = angleDegrees;
    return cartons::tuckEndDesign(options).bytes;
}

class GuideWorld {
public:
    // The viewer with the cube placed at the design angle (0 or 90), the
    // document's ruler in points.
    GuideWorld(viewertest::Mode mode, int angle = 0, const std::string& design = CubeWithGlueFlap()) : w(mode)
    {
        if (!w.Start())
            return;
        doc = &standin::NewDocument(w.host);
        standin::DocumentBuilder(*doc).AddView(1, {0, 792}, {306, 396});
        doc->filePath = w.files.file("guides.ai");
        if (w.Place(w.WriteDesign("cube.box", design)) != 0)
            return;
        if (angle != 0)
            standin::DocumentBuilder(*doc).Tag(viewertest::PlacementArt(*doc), "QPF_CG_MvdAngle",
                                               std::to_string(angle));
        auto tool = w.host.FindTool(kQX3DGuideToolName);
        if (!tool)
            return;
        handle = tool->handle;
        ready = true;
    }

    // The window shows the artwork round the point at the zoom.
    void ShowAround(AIRealPoint centre, double zoom)
    {
        standin::View* view = doc->Views()[0].get();
        view->zoom = zoom;
        view->centre = centre;
        view->offset = {float(centre.h - view->width / 2.0 / zoom),
                        float(centre.v + view->height / 2.0 / zoom)};
    }

    ASErr Send(const char* selector, AIRealPoint at = {0, 0})
    {
        return w.host.ToolMessage(handle, selector, at);
    }
    ASErr Press(AIRealPoint at) { return Send(kAIMouseDownSelector, at); }
    ASErr Drag(AIRealPoint at) { return Send(kAIMouseDragSelector, at); }
    ASErr Release(AIRealPoint at) { return Send(kAIMouseUpSelector, at); }
    // A press, a drag over the points and a release at the last.
    ASErr Stroke(AIRealPoint from, const std::vector<AIRealPoint>& over)
    {
        EXPECT_EQ(0, Press(from));
        for (const AIRealPoint& p : over)
            EXPECT_EQ(0, Drag(p));
        return Release(over.empty() ? from : over.back());
    }

    QX_3DGuideTool* Tool() const { return w.Viewer() ? w.Viewer()->GetGuideTool() : nullptr; }
    D3_Carton* Carton() const
    {
        QX_LoadedModel* loaded = w.Viewer() ? w.Viewer()->GetCurrentModel() : nullptr;
        return loaded && loaded->model && loaded->model->IsCarton() ? static_cast<D3_Carton*>(loaded->model)
                                                                    : nullptr;
    }

    viewertest::ViewerWorld w;
    standin::Document* doc = nullptr;
    AIToolHandle handle = nullptr;
    bool ready = false;
};

// The flat centre (design millimetres) of a panel: the mean of its
// triangles' corners.
inline void FlatCentre(D3_CartonFlap* panel, double* u, double* v)
{
    double su = 0, sv = 0;
    int n = 0;
    for (int32_t i = 0; i < panel->triangleCount; ++i) {
        D3_Triangle* t = panel->GetTriangle(i);
        if (!t || !t->IsSet())
            continue;
        for (D3_Vertex* corner : {t->a, t->b, t->c}) {
            su += corner->u;
            sv += corner->v;
            ++n;
        }
    }
    *u = n ? su / n : 0;
    *v = n ? sv / n : 0;
}

// The panel under a flat point, or null.
inline D3_CartonFlap* PanelAt(D3_Carton* carton, double u, double v)
{
    D3_Surface* surface = nullptr;
    carton->FindTriangleAtTexCoord(u, v, surface);
    return dynamic_cast<D3_CartonFlap*>(surface);
}

// How far (flat millimetres, to 0.05) the panel reaches from its centre
// along the unit flat direction.
inline double ReachAlong(D3_Carton* carton, D3_CartonFlap* panel, double u, double v, const double d[2])
{
    double reach = 0;
    while (reach < 500 && PanelAt(carton, u + (reach + 0.05) * d[0], v + (reach + 0.05) * d[1]) == panel)
        reach += 0.05;
    return reach;
}

// The largest upright panel (normal across the up vector) whose flat
// horizontal axis runs across the layout, so that a guide across the
// window is the horizontal plane, with another panel just beyond its edge
// along its flat vertical axis; how far that edge is from its centre.
inline D3_CartonFlap* UprightPanel(D3_Carton* carton, double* reach)
{
    D3_CartonFlap* best = nullptr;
    for (int32_t i = 0; i < carton->GetFlapCount(); ++i) {
        D3_CartonFlap* panel = D3_CartonFlap::FromFlap(carton->GetFlap(i));
        if (!panel || !panel->HasTriangles())
            continue;
        const D3_Vector n = panel->GetNormal();
        double h[2], d[2];
        if (std::fabs(D3_Dot(n, carton->upVector)) >= 0.01 || !panel->GetFlatHorizontal(h[0], h[1]) ||
            !panel->GetFlatVertical(d[0], d[1]) || std::fabs(h[1]) >= std::fabs(h[0]))
            continue;
        const double dl = std::hypot(d[0], d[1]);
        d[0] /= dl;
        d[1] /= dl;
        double u, v;
        FlatCentre(panel, &u, &v);
        const double r = ReachAlong(carton, panel, u, v, d);
        D3_CartonFlap* beyond = PanelAt(carton, u + (r + 1) * d[0], v + (r + 1) * d[1]);
        if (beyond && beyond != panel && (!best || panel->GetArea() > best->GetArea())) {
            best = panel;
            *reach = r;
        }
    }
    return best;
}

// The probe: geometry of the placed cube, read in process.
inline Probe ProbeCube(int angle)
{
    Probe probe;
    GuideWorld g(viewertest::Mode::kInProcess, angle);
    D3_Carton* carton = g.Carton();
    double reach = 0;
    D3_CartonFlap* side = g.ready && carton ? UprightPanel(carton, &reach) : nullptr;
    if (!side)
        return probe;
    QX_CadDocument* cad = g.w.Viewer()->GetCadDocument();
    double u = 0, v = 0, x = 0, y = 0;
    FlatCentre(side, &u, &v);
    cad->CadToArtwork(u, v, &x, &y);
    probe.side = {float(x), float(y)};
    double vx = 0, vy = 0, ax = 0, ay = 0;
    side->GetFlatVertical(vx, vy);
    const double vl = std::hypot(vx, vy);
    vx /= vl;
    vy /= vl;
    cad->CadToArtwork(vx, vy, &ax, &ay, true);
    const double length = std::hypot(ax, ay);
    probe.sideUp = {float(ax / length), float(ay / length)};
    // The vector form turns without scaling: millimetres to points here.
    const double reachPoints = reach * 72.0 / 25.4;
    probe.sideTop = {float(probe.sideUp.h * reachPoints), float(probe.sideUp.v * reachPoints)};
    char text[128];
    snprintf(text, sizeof text, "%f, %f, %f", carton->upVector.x, carton->upVector.y, carton->upVector.z);
    probe.upText = text;
    probe.ok = true;
    return probe;
}

inline AIRealPoint Offset(AIRealPoint p, double dx, double dy)
{
    return {float(p.h + dx), float(p.v + dy)};
}

}  // namespace guidetest
