// Carton building through the fold-interface seam: a table of fake fold
// calls serves canned panel geometry (the tray of carton_fixtures.h as the
// fold interface would hand it over: flat points (-x, y, 0), placed points
// folded at 90 degrees, index triples the other way round) and counts every
// call and every geometry handed out, so that each path of the builder and
// the model holder is checked for its result, its thrown code, the calls it
// made and the memory it gave back.
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/QX_LoadedModel.h"
#include "carton_fixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace loaded_model_test {

struct CannedPanel {
    std::vector<float> placed, flat;  // x, y, z per point
    std::vector<int32_t> placedTriangles, flatTriangles;
    int32_t placedPointCount = -1, flatPointCount = -1;  // -1: from the arrays
    int32_t placedTriangleCount = -1;                    // -1: from the array
};

// What the fake fold interface serves and what it saw.
struct FakeFold {
    int openResult = 1;
    int computeResult = 0;
    int basePanel = 1;
    std::vector<CannedPanel> panels;

    int inits = 0, cleanups = 0, fromPanelCalls = 0, lastFromPanel = 0, angleCalls = 0;
    float lastAngle = 0;
    int fetched = 0, freed = 0;
    std::string openedKey, openedPath;
};

FakeFold fake;

int FakeInit(FoldSession*)
{
    ++fake.inits;
    return 1;
}
int FakeOpen(FoldSession*, const char* key, const char* path)
{
    fake.openedKey = key;
    fake.openedPath = path;
    return fake.openResult;
}
int FakeCompute(FoldSession*)
{
    return fake.computeResult;
}
int FakePanelCount(FoldSession*)
{
    return int(fake.panels.size());
}
int FakeBasePanel(FoldSession*)
{
    return fake.basePanel;
}
int FakeFromPanel(FoldSession*, int n)
{
    ++fake.fromPanelCalls;
    fake.lastFromPanel = n;
    return 1;
}
void FakeSetAllAngles(FoldSession*, float degrees)
{
    ++fake.angleCalls;
    fake.lastAngle = degrees;
}
int FakeGetPanelGeometry(FoldSession*, int n, int placed, PanelGeometry* out)
{
    const CannedPanel& panel = fake.panels.at(size_t(n - 1));
    const std::vector<float>& points = placed ? panel.placed : panel.flat;
    const std::vector<int32_t>& triangles = placed ? panel.placedTriangles : panel.flatTriangles;
    out->points = static_cast<float*>(std::malloc(points.size() * sizeof(float) + 1));
    std::memcpy(out->points, points.data(), points.size() * sizeof(float));
    out->triangles = static_cast<int32_t*>(std::malloc(triangles.size() * sizeof(int32_t) + 1));
    std::memcpy(out->triangles, triangles.data(), triangles.size() * sizeof(int32_t));
    const int32_t pointOverride = placed ? panel.placedPointCount : panel.flatPointCount;
    out->pointCount = pointOverride >= 0 || pointOverride < -1 ? pointOverride : int32_t(points.size() / 3);
    out->triangleCount = int32_t(triangles.size() / 3);
    if (placed && panel.placedTriangleCount != -1)
        out->triangleCount = panel.placedTriangleCount;
    ++fake.fetched;
    return out->triangleCount;
}
void FakeFreePanelGeometry(FoldSession*, PanelGeometry* geometry)
{
    std::free(geometry->points);
    std::free(geometry->triangles);
    geometry->points = nullptr;
    geometry->triangles = nullptr;
    ++fake.freed;
}
void FakeCleanup(FoldSession*)
{
    ++fake.cleanups;
}

const QX_FoldCalls kFakeCalls = {
    FakeInit,      FakeOpen,         FakeCompute,          FakePanelCount,        FakeBasePanel,
    FakeFromPanel, FakeSetAllAngles, FakeGetPanelGeometry, FakeFreePanelGeometry, FakeCleanup};

// One rectangle panel as the fold interface gives it: corners q0..q3
// counter-clockwise in the flat layout, triples (0, 1, 2) and (0, 2, 3).
CannedPanel PanelFromMap(const cartonfix::PanelMap& map)
{
    CannedPanel panel;
    const double corners[4][2] = {{map.u0, map.v0}, {map.u1, map.v0}, {map.u1, map.v1}, {map.u0, map.v1}};
    for (const auto& c : corners) {
        const D3_Vector p = map.At(c[0], c[1]);
        panel.placed.insert(panel.placed.end(), {float(p.x), float(p.y), float(p.z)});
        panel.flat.insert(panel.flat.end(), {float(c[0]), float(c[1]), 0.0f});
    }
    panel.placedTriangles = panel.flatTriangles = {0, 1, 2, 0, 2, 3};
    return panel;
}

void ServeTray(int basePanel = 1)
{
    fake = FakeFold();
    for (const cartonfix::PanelMap& map : cartonfix::TrayMaps())
        fake.panels.push_back(PanelFromMap(map));
    fake.basePanel = basePanel;
}

D3_Carton* Build(bool& hasBase, bool& opened, int32_t& code)
{
    return BuildCartonFromBoxFile("tray.box", hasBase, opened, code, kFakeCalls);
}

void ExpectSessionReleased(const std::string& name)
{
    EXPECT_EQ(1, fake.inits) << name;
    EXPECT_EQ(1, fake.cleanups) << name;
    EXPECT_EQ(fake.fetched, fake.freed) << name;
}

TEST(CartonBuildSeam, ThrownCodesAndCalls)
{
    const struct {
        const char* name;
        std::function<void()> setUp;
        int thrown;  // 0: no throw
        int fetchedGeometries;
        bool folded;
    } cases[] = {
        {"file not opened", [] { fake.openResult = 0; }, 1, 0, false},
        {"open cuts", [] { fake.computeResult = 6; }, 6, 0, false},
        {"curved creases", [] { fake.computeResult = 9; }, 9, 0, false},
        {"special rules that expand too far", [] { fake.computeResult = FOLD_EXPANDS_TOO_FAR; }, 14, 0, false},
        {"other check code 10", [] { fake.computeResult = 10; }, 2, 0, false},
        {"other check code 12", [] { fake.computeResult = 12; }, 2, 0, false},
        {"no panels", [] { fake.panels.clear(); }, 0, 0, false},
        {"triangle counts differ on panel 2",
         [] {
             fake.panels[1].flatTriangles = {0, 1, 2};
         },
         2, 4, true},
        {"point counts differ on panel 2", [] { fake.panels[1].flatPointCount = 3; }, 2, 4, true},
        {"negative point count", [] { fake.panels[2].placedPointCount = fake.panels[2].flatPointCount = -4; },
         2, 6, true},
        {"negative triangle count", [] { fake.panels[0].placedTriangleCount = -2; }, 2, 2, true},
        {"index equal to the point count", [] { fake.panels[3].placedTriangles[4] = 4; }, 2, 8, true},
        {"negative index in the flat triples", [] { fake.panels[4].flatTriangles[0] = -1; }, 2, 10, true},
        {"the whole tray", [] {}, 0, 10, true},
    };
    for (const auto& c : cases) {
        ServeTray();
        c.setUp();
        int thrown = 0;
        bool isCarton = false;
        size_t panels = 0;
        try {
            QX_LoadedModel holder("tray.box", kFakeCalls);
            isCarton = holder.model && holder.model->IsCarton();
            panels = holder.model ? holder.model->surfaces.size() : 0;
            EXPECT_STREQ("tray.box", holder.path) << c.name;
            EXPECT_FALSE(holder.fold90) << c.name;
        } catch (int32_t code) {
            thrown = code;
        }
        EXPECT_EQ(c.thrown, thrown) << c.name;
        EXPECT_EQ(BOX_DESIGN_KEY, fake.openedKey) << c.name;
        EXPECT_EQ("tray.box", fake.openedPath) << c.name;
        EXPECT_EQ(c.fetchedGeometries, fake.fetched) << c.name;
        EXPECT_EQ(c.folded ? 1 : 0, fake.fromPanelCalls) << c.name;
        ExpectSessionReleased(c.name);
        if (thrown == 0) {
            EXPECT_TRUE(isCarton) << c.name;
            EXPECT_EQ(fake.panels.size(), panels) << c.name;
        }
    }
}

TEST(CartonBuildSeam, BuilderReportsWhatHappened)
{
    const struct {
        const char* name;
        std::function<void()> setUp;
        bool carton, opened;
        int32_t checkCode;
        bool hasBaseWritten;  // hasBasePanel written (it starts as the opposite of what it gets)
    } cases[] = {
        {"not opened", [] { fake.openResult = 0; }, false, false, 0, false},
        {"check failed", [] { fake.computeResult = 11; }, false, true, 11, false},
        {"geometry does not fit", [] { fake.panels[0].flatPointCount = 2; }, false, true, 0, true},
        {"built", [] {}, true, true, 0, true},
    };
    for (const auto& c : cases) {
        ServeTray();
        c.setUp();
        bool hasBase = false, opened = !c.opened;
        int32_t code = -5;
        D3_Carton* carton = Build(hasBase, opened, code);
        EXPECT_EQ(c.carton, carton != nullptr) << c.name;
        EXPECT_EQ(c.opened, opened) << c.name;
        if (c.opened || c.checkCode != 0) {
            EXPECT_EQ(c.checkCode, code) << c.name;
        }
        EXPECT_EQ(c.hasBaseWritten, hasBase) << c.name;
        ExpectSessionReleased(c.name);
        delete carton;
    }
}

TEST(CartonBuildSeam, TrayFromCannedGeometry)
{
    ServeTray(1);
    QX_LoadedModel holder("tray.box", kFakeCalls);
    EXPECT_FALSE(holder.fold90);
    EXPECT_EQ(1, fake.lastFromPanel);
    EXPECT_EQ(0, fake.angleCalls);
    D3_Carton* carton = static_cast<D3_Carton*>(holder.model);
    ASSERT_EQ(5, carton->GetFlapCount());
    // Up out of the tray's opening: minus the bottom's outward normal.
    EXPECT_NEAR(1, carton->upVector.z, 1e-12);
    // Hinge corners are shared (same position and flat point); free corners
    // that meet in 3D keep one vertex per flat point: 4 + 4 x 2.
    EXPECT_EQ(12, carton->vertices.count);
    int atCorner = 0;
    for (int32_t i = 0; i < carton->vertices.count; ++i) {
        const D3_Vertex* v = carton->vertices.Get(i);
        if (v->position.IsNear(D3_Vector(0, 0, 20), 1e-6))
            ++atCorner;
        for (int32_t j = 0; j < i; ++j) {
            const D3_Vertex* w = carton->vertices.Get(j);
            EXPECT_FALSE(v->position.IsNear(w->position, 0) && v->u == w->u && v->v == w->v) << i << " " << j;
        }
    }
    EXPECT_EQ(2, atCorner);
    D3_Vector centre;
    double radius = 0;
    carton->GetBoundingSphere(centre, radius);
    for (int32_t k = 0; k < 5; ++k) {
        D3_CartonFlap* panel = carton->GetPanel(k);
        EXPECT_EQ(k + 1, panel->id);
        ASSERT_EQ(2, panel->triangleCount);
        for (int32_t j = 0; j < 2; ++j) {
            const D3_Triangle* t = panel->GetTriangle(j);
            // Every face normal points out of the tray: away from the
            // middle of the bottom's opening column.
            const D3_Vector middle = (1.0 / 3) * (t->a->position + t->b->position + t->c->position);
            const D3_Vector inside(50, 30, 20);
            EXPECT_GT(D3_Dot(t->normal, middle - inside), 0) << "panel " << k + 1;
            // Each corner: uv is (-x, y) of its design point, and the
            // position that design point folds to.
            for (const D3_Vertex* v : {t->a, t->b, t->c}) {
                const D3_Vector expected = cartonfix::TrayMaps()[size_t(k)].At(v->u, v->v);
                EXPECT_NEAR(expected.x, v->position.x, 1e-3);
                EXPECT_NEAR(expected.y, v->position.y, 1e-3);
                EXPECT_NEAR(expected.z, v->position.z, 1e-3);
            }
        }
    }
    // The free corner (0, -20) of the design folds to (0, 0, 20).
    const D3_Vector folded = cartonfix::TrayMaps()[1].At(-0.0, -20);
    EXPECT_NEAR(20, folded.z, 1e-12);
}

TEST(CartonBuildSeam, BasePanelChoice)
{
    const struct {
        const char* name;
        int basePanel;
        bool emptyBase;  // the base panel yields no triangles
        bool fold90;
        int fromPanel;
        D3_Vector up;
    } cases[] = {
        // Panel 3 is the wall at x > 100 facing +x: up is -x.
        {"fold settings name panel 3", 3, false, false, 3, D3_Vector(-1, 0, 0)},
        {"no fold settings: 90 degrees from panel 1", 0, false, true, 1, D3_Vector(0, 0, 1)},
        {"base panel without triangles", 2, true, false, 2, D3_Vector(0, 1, 0)},
    };
    for (const auto& c : cases) {
        ServeTray(c.basePanel);
        if (c.emptyBase) {
            fake.panels[size_t(c.basePanel - 1)].placedTriangles.clear();
            fake.panels[size_t(c.basePanel - 1)].flatTriangles.clear();
        }
        QX_LoadedModel holder("tray.box", kFakeCalls);
        EXPECT_EQ(c.fold90, holder.fold90) << c.name;
        EXPECT_EQ(c.fromPanel, fake.lastFromPanel) << c.name;
        EXPECT_EQ(c.fold90 ? 1 : 0, fake.angleCalls) << c.name;
        if (c.fold90) {
            EXPECT_EQ(90.0f, fake.lastAngle) << c.name;
        }
        const D3_Vector& up = holder.model->upVector;
        EXPECT_NEAR(c.up.x, up.x, 1e-12) << c.name;
        EXPECT_NEAR(c.up.y, up.y, 1e-12) << c.name;
        EXPECT_NEAR(c.up.z, up.z, 1e-12) << c.name;
        ASSERT_EQ(5u, holder.model->surfaces.size()) << c.name;
        if (c.emptyBase) {
            // The panel stays in its place, in no group.
            D3_Carton* carton = static_cast<D3_Carton*>(holder.model);
            D3_CartonFlap* panel = carton->GetPanel(c.basePanel - 1);
            EXPECT_EQ(c.basePanel, panel->id) << c.name;
            EXPECT_EQ(0, panel->triangleCount) << c.name;
            EXPECT_EQ(nullptr, carton->FindPanelGroup(panel)) << c.name;
        }
    }
}

TEST(CartonBuildSeam, PanelsBeforeAMismatchStayForCallersThatKeepThem)
{
    ServeTray();
    fake.panels[3].flatTriangles = {0, 1, 2};
    D3_Carton carton;
    FoldSession session{};
    EXPECT_FALSE(QX_AddFoldedPanels(&carton, &session, kFakeCalls, 5, 1));
    EXPECT_EQ(3, carton.GetFlapCount());
    EXPECT_EQ(8, fake.fetched);
    EXPECT_EQ(8, fake.freed);
}

}  // namespace loaded_model_test
