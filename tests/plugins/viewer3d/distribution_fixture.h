// The art distribution on a flap model of the test's own, in process in a
// stand-in host with the viewer loaded (for its suites and alerts). The
// model has two sides and a lone panel, all in hand-set flat places:
//
// - side A: the source panel p (1) [0,50]x[0,50] mm; a (2) [60,110]x[0,20]
//   and b (3) [60,110]x[20,35], both reached from p by the one placement
//   "60 mm to the right", so that a copy serves both and the top of p
//   (above 35 mm) lands on neither; d (5), already in p's place;
// - side B: q (6) [0,50]x[100,150]; r (7) 60 mm to its right; s (8)
//   reached by a half turn: (x, y) -> (170 - x, 250 - y);
// - e (9), alone in its plane.
//
// The document holds a placed design whose die bounds' top left corner is
// the artwork origin at design angle 0, so a design point (u, v) mm lies at
// (u, v) * 72 / 25.4 points: the tests compute positions with that alone.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <list>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "carton3d/D3X_Solid.h"
#include "platform/host/admhost.h"
#include "plugins/viewer3d/ui/QX_ArtDistributor.h"
#include "plugins/viewer3d/ui/QX_ArtDistributorShared.h"
#include "plugins/viewer3d/core/QX_DistributionTags.h"
#include "viewer_fixture.h"

namespace distributiontest {

constexpr long double kPointsPerMm = 72.0L / 25.4L;
constexpr double kPi = 3.14159265358979323846;

struct FlatPlace {
    long double angle, dx, dy;
};

class RectFlap : public D3_Flap {
public:
    RectFlap(int32_t flapId, double x0, double y0, double x1, double y1)
        : D3_Flap(flapId), xmin(x0), ymin(y0), xmax(x1), ymax(y1)
    {}
    void GetPlacementRelativeTo(const D3_Flap* other, double& angle, double& dx, double& dy) const override
    {
        auto found = places.find(other->id);
        const FlatPlace p = found == places.end() ? FlatPlace{0, 0, 0} : found->second;
        angle = double(p.angle), dx = double(p.dx), dy = double(p.dy);
    }
    int32_t Get3DEdgeCount() const override { return 0; }
    void Get3DEdge(int32_t, D3_Vector&, D3_Vector&) const override {}
    void DrawOutline() override {}
    int32_t Get2DEdgeCount() const override { return 4; }
    void Get2DEdge(int32_t i, double& x1, double& y1, double& x2, double& y2) const override
    {
        const double xs[5] = {xmin, xmax, xmax, xmin, xmin}, ys[5] = {ymin, ymin, ymax, ymax, ymin};
        x1 = xs[i], y1 = ys[i], x2 = xs[i + 1], y2 = ys[i + 1];
    }
    D3X_Solid* GetSolid() const override { return nullptr; }

    double xmin, ymin, xmax, ymax;
    std::map<int32_t, FlatPlace> places;  // by the other flap's id
};

class SidesModel : public D3X_Solid {
public:
    SidesModel()
        : p(1, 0, 0, 50, 50), a(2, 60, 0, 110, 20), b(3, 60, 20, 110, 35), d(5, 0, 0, 50, 10),
          q(6, 0, 100, 50, 150), r(7, 60, 100, 110, 150), s(8, 120, 100, 170, 150), e(9, 200, 0, 250, 50)
    {
        p.places[2] = p.places[3] = {0, 60, 0};
        q.places[7] = {0, 60, 0};
        q.places[8] = {kPi, 170, 250};
        sides = {{&p, &a, &b, &d}, {&q, &r, &s}, {&e}};
    }
    D3_Solid* Clone(bool) override { return nullptr; }
    D3_Solid* MakeArtifactFreeCopy(bool, int32_t) override { return nullptr; }
    bool IsCarton() const override { return false; }
    bool CanMakeArtifactFreeCopy() const override { return false; }
    int32_t GetFlapCount() const override { return 8; }
    D3_Flap* GetFlap(int32_t index) const override
    {
        const RectFlap* all[8] = {&p, &a, &b, &d, &q, &r, &s, &e};
        return const_cast<RectFlap*>(all[index]);
    }
    D3_Rect2D GetCoplanarBounds2D(D3_Flap* flap) override { return flap->Get2DBounds(); }
    bool AreCoplanar(D3_Flap* one, D3_Flap* other) override
    {
        for (const auto& side : sides)
            if (std::count(side.begin(), side.end(), one) && std::count(side.begin(), side.end(), other))
                return true;
        return false;
    }
    std::vector<D3_Flap*> GetCoplanarFlaps(D3_Flap* flap) override
    {
        for (const auto& side : sides)
            if (std::count(side.begin(), side.end(), flap))
                return side;
        return {flap};
    }
    std::vector<D3_FlapHit> PickFlaps(const D3_Vector&, const D3_Vector&) override { return {}; }

    RectFlap p, a, b, d, q, r, s, e;
    std::vector<std::vector<D3_Flap*>> sides;
};

// The same model with a placement group that has no targets after the
// first group of every panel, as a model whose grouping went wrong could
// give it: no panel is served by it.
class SidesModelWithEmptyGroup : public SidesModel {
public:
    std::list<D3_FlapCopyGroup> GroupFlapsByPlacement(D3_Flap* source) override
    {
        std::list<D3_FlapCopyGroup> groups = SidesModel::GroupFlapsByPlacement(source);
        D3_FlapCopyGroup empty(source, source);
        empty.targets.clear();
        groups.insert(groups.empty() ? groups.end() : std::next(groups.begin()), empty);
        return groups;
    }
};

class TestDistributor : public QX_ArtDistributor {
public:
    explicit TestDistributor(D3X_Solid* solid) : QX_ArtDistributor(nullptr), model(solid) {}
    D3X_Solid* model;
    int redraws = 0;

protected:
    D3X_Solid* CurrentSolid() const override { return model; }
    void RedrawView() override { ++redraws; }
};

// Where the placement (angle, dx, dy) takes an artwork point, worked out in
// long double from the point's design coordinates.
inline AIRealPoint Placed(const AIRealPoint& at, const FlatPlace& place)
{
    const long double u = at.h / kPointsPerMm, v = at.v / kPointsPerMm;
    const long double c = std::cos(place.angle), s = std::sin(place.angle);
    return {double((u * c - v * s + place.dx) * kPointsPerMm),
            double((u * s + v * c + place.dy) * kPointsPerMm)};
}

class DistributionWorld {
public:
    DistributionWorld()
    {
        if (!w.Start())
            return;
        doc = &standin::NewDocument(w.host);
        standin::DocumentBuilder b(*doc);
        standin::Layer* data = b.AddLayer("Morvex Data");
        b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
        b.Tag(data->group, "QPF_CG_MvdSpec", "/nowhere/box.box");
        b.Tag(data->group, "QPF_CG_MvdAngle", "0");
        b.Tag(data->group, "QPF_CG_MvdOriginX", "0.000000");
        b.Tag(data->group, "QPF_CG_MvdOriginY", "0.000000");
        standin::Layer* structure = b.AddLayer("Structure", standin::kLayerDefaultFlags, data);
        b.Tag(structure->group, kQPF_LayerTypeTag, "CAD Structure");
        b.Tag(b.PathThrough(structure->group, "Die", {{0, -1000}, {1000, 0}}), "QPF_CG_MvdType", "die");
        artwork = b.AddLayer("Artwork");
        distributor.model->selectedFlap = &model.p;
        standin::Dialogs(w.host).SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
    }

    // A closed rectangle [u0,u1]x[v0,v1] mm on the layer (the artwork
    // layer when none is given), selected unless told otherwise.
    standin::Art* Rect(const std::string& name, double u0, double v0, double u1, double v1,
                       bool selected = true, standin::Layer* layer = nullptr)
    {
        const double k = double(kPointsPerMm);
        standin::Art* path = standin::DocumentBuilder(*doc).PathThrough(
            (layer ? layer : artwork)->group, name,
            {{u0 * k, v0 * k}, {u1 * k, v0 * k}, {u1 * k, v1 * k}, {u0 * k, v1 * k}}, true);
        if (selected)
            path->attributes |= kAIArtSelected;
        return path;
    }

    // Every live art of the document carrying a distribution number, in
    // document order, with the number.
    std::vector<standin::Art*> Distributed(const std::string& number = "") const
    {
        std::vector<standin::Art*> found;
        for (standin::Layer* layer : doc->TopLayers())
            Collect(layer->group, number, &found);
        return found;
    }

    // The document as text: every art's type, name, attributes, tags, mask
    // link and points, in tree order; two states read alike exactly when
    // nothing a user could see or a command could read changed.
    std::string Snapshot() const
    {
        std::ostringstream out;
        for (standin::Layer* layer : doc->TopLayers())
            Write(out, layer->group, 0);
        return out.str();
    }

    std::vector<std::string> AlertTexts() const
    {
        std::vector<std::string> texts;
        for (const standin::AlertRecord& alert :
             standin::Dialogs(const_cast<standin::Host&>(w.host)).Alerts())
            texts.push_back(alert.TextUtf8());
        return texts;
    }

    static std::string TagOf(const standin::Art* art, const std::string& key)
    {
        auto found = art->tags.find(key);
        return found == art->tags.end() ? "<none>" : found->second;
    }

    static int ChildIndex(const standin::Art* art)
    {
        int index = 0;
        for (const standin::Art* at = art->parent ? art->parent->firstChild : nullptr; at && at != art;
             at = at->next)
            ++index;
        return index;
    }

    viewertest::ViewerWorld w{viewertest::Mode::kInProcess};
    standin::Document* doc = nullptr;
    standin::Layer* artwork = nullptr;
    SidesModel model;
    TestDistributor distributor{&model};

private:
    static void Collect(standin::Art* art, const std::string& number, std::vector<standin::Art*>* found)
    {
        for (standin::Art* child = art->firstChild; child; child = child->next) {
            auto tag = child->tags.find(kQX3DDistributionNumberKey);
            if (tag != child->tags.end() && (number.empty() || tag->second == number))
                found->push_back(child);
            Collect(child, number, found);
        }
    }
    static void Write(std::ostringstream& out, const standin::Art* art, int depth)
    {
        out << std::string(size_t(depth) * 2, ' ') << art->type << " \"" << art->name << "\" attr "
            << art->attributes << " mask "
            << (art->mask ? (art->maskLinked ? "linked" : "unlinked") : "none");
        for (const auto& tag : art->tags)
            out << " [" << tag.first << "=" << tag.second << "]";
        for (const standin::PathSegment& segment : art->segments)
            out << " (" << segment.p.h << "," << segment.p.v << ")";
        out << "\n";
        if (art->mask)
            Write(out, art->mask, depth + 2);
        for (const standin::Art* child = art->firstChild; child; child = child->next)
            Write(out, child, depth + 1);
    }
};

}  // namespace distributiontest
