// The fold interface end to end on carton die lines written as box design
// files: open, compute, choose the base, fold, and fetch every panel placed
// and flat. Placed points are checked against hand-computed corners and
// against an independent placement in double precision: each panel turned
// about its hinge by pi minus the fold angle (Rodrigues' formula), rising on
// its parent's +z side, composed outward from the base. Flat points must be
// the panel outline with x negated and z = 0, with the folded triangles.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "designlib/boxfile/boxkey.h"
#include "designlib/doc/layer.h"
#include "designlib/fold/foldiface.h"
#include "support/box_file_builder.h"
#include "support/carton_designs.h"
#include "support/temp_dir.h"

namespace foldcarton {

using Vec3 = std::array<double, 3>;

// One panel as the interface reports it, copied out of the malloc'd arrays.
struct Geometry {
    int triangleCount = 0;
    std::vector<Vec3> points;
    std::vector<int> triangles;
};

Geometry fetch(FoldSession* s, int panel, int placed)
{
    PanelGeometry g{};
    Geometry out;
    out.triangleCount = foldGetPanelGeometry(s, panel, placed, &g);
    EXPECT_EQ(out.triangleCount, g.triangleCount);
    for (int i = 0; i < g.pointCount; ++i)
        out.points.push_back({g.points[3 * i], g.points[3 * i + 1], g.points[3 * i + 2]});
    for (int i = 0; i < 3 * g.triangleCount; ++i)
        out.triangles.push_back(g.triangles[i]);
    foldFreePanelGeometry(s, &g);
    return out;
}

// A session that is always cleaned up.
class Session {
public:
    Session() { foldInit(&s_); }
    ~Session() { foldCleanup(&s_); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    FoldSession* get() { return &s_; }

private:
    FoldSession s_;
};

// ---- Geometry of the description, independent of the engine ----

double cross2(const cartons::FlatPoint& a, const cartons::FlatPoint& b, double x, double y)
{
    return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
}

double distanceToSegment(const cartons::FlatPoint& a, const cartons::FlatPoint& b, double x, double y)
{
    double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((x - a.x) * dx + (y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::max(0.0, std::min(1.0, t));
    return std::hypot(a.x + t * dx - x, a.y + t * dy - y);
}

double distanceToRing(const std::vector<cartons::FlatPoint>& ring, double x, double y)
{
    double best = 1e300;
    for (size_t i = 0; i < ring.size(); ++i)
        best = std::min(best, distanceToSegment(ring[i], ring[(i + 1) % ring.size()], x, y));
    return best;
}

bool insideRing(const std::vector<cartons::FlatPoint>& ring, double x, double y)
{
    bool inside = false;
    for (size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
        const cartons::FlatPoint &a = ring[i], &b = ring[j];
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

// On the outline or a hole's boundary.
double distanceToPanelBoundary(const cartons::PanelPlan& p, double x, double y)
{
    double d = distanceToRing(p.outline, x, y);
    for (const auto& h : p.holes)
        d = std::min(d, distanceToRing(h, x, y));
    return d;
}

bool coversPoint(const cartons::PanelPlan& p, double x, double y)
{
    if (distanceToPanelBoundary(p, x, y) < 1e-3)
        return true;
    if (!insideRing(p.outline, x, y))
        return false;
    for (const auto& h : p.holes)
        if (insideRing(h, x, y))
            return false;
    return true;
}

double ringArea(const std::vector<cartons::FlatPoint>& ring)
{
    double a = 0;
    for (size_t i = 0; i < ring.size(); ++i)
        a += ring[i].x * ring[(i + 1) % ring.size()].y - ring[(i + 1) % ring.size()].x * ring[i].y;
    return a / 2;
}

cartons::FlatPoint ringCentroid(const std::vector<cartons::FlatPoint>& ring)
{
    cartons::FlatPoint c{0, 0};
    for (const auto& q : ring) {
        c.x += q.x / ring.size();
        c.y += q.y / ring.size();
    }
    return c;
}

// Rodrigues: v turned by angle about the unit axis u through h.
Vec3 turnAbout(const Vec3& v, const Vec3& h, const Vec3& u, double angle)
{
    Vec3 p = {v[0] - h[0], v[1] - h[1], v[2] - h[2]};
    Vec3 uxp = {u[1] * p[2] - u[2] * p[1], u[2] * p[0] - u[0] * p[2], u[0] * p[1] - u[1] * p[0]};
    double dot = u[0] * p[0] + u[1] * p[1] + u[2] * p[2];
    double c = std::cos(angle), s = std::sin(angle);
    Vec3 out;
    for (int i = 0; i < 3; ++i)
        out[i] = h[i] + p[i] * c + uxp[i] * s + u[i] * dot * (1 - c);
    return out;
}

// Places a flat point of panel `index` with every fold at `degrees`: the
// panel's own turn first (in its parent's flat frame), then its parent's,
// out to the root. The axis runs so that the panel lies on its left, which
// turns it up (+z) for a positive angle below pi; a reversed crease turns it
// down.
Vec3 oraclePlace(const std::vector<cartons::PanelPlan>& panels, int index, double x, double y, double degrees)
{
    Vec3 v = {x, y, 0};
    for (int i = index; panels[static_cast<size_t>(i)].parent >= 0;
         i = panels[static_cast<size_t>(i)].parent) {
        const cartons::PanelPlan& p = panels[static_cast<size_t>(i)];
        cartons::FlatPoint c = ringCentroid(p.outline);
        double dx = p.hingeEnd.x - p.hingeStart.x, dy = p.hingeEnd.y - p.hingeStart.y;
        double length = std::hypot(dx, dy);
        Vec3 u = {dx / length, dy / length, 0};
        bool left = cross2(p.hingeStart, p.hingeEnd, c.x, c.y) > 0;
        if (left == p.reversed)
            u = {-u[0], -u[1], 0};
        v = turnAbout(v, {p.hingeStart.x, p.hingeStart.y, 0}, u, M_PI - degrees * M_PI / 180);
    }
    return v;
}

// The description's panel that covers every flat point, -1 when none does
// (or more than one: a panel is named by its whole outline).
int matchPlanPanel(const std::vector<cartons::PanelPlan>& panels, const Geometry& flat)
{
    int found = -1;
    for (size_t k = 0; k < panels.size(); ++k) {
        bool all = !flat.points.empty();
        for (const Vec3& q : flat.points)
            all = all && coversPoint(panels[k], -q[0], q[1]);
        if (all) {
            if (found >= 0)
                return -1;
            found = static_cast<int>(k);
        }
    }
    return found;
}

// Checks that hold for every panel of every folded case; returns the
// description's panel it is.
int checkPanelPair(const std::vector<cartons::PanelPlan>& panels, const Geometry& placed,
                   const Geometry& flat)
{
    EXPECT_GT(placed.triangleCount, 0);
    EXPECT_EQ(placed.points.size(), flat.points.size());
    EXPECT_EQ(placed.triangles, flat.triangles) << "the flat panel must use the folded triangles";
    int k = matchPlanPanel(panels, flat);
    EXPECT_GE(k, 0) << "flat points match no single panel of the die line";
    if (k < 0)
        return k;
    const cartons::PanelPlan& plan = panels[static_cast<size_t>(k)];
    for (const Vec3& q : flat.points) {
        EXPECT_EQ(0.0, q[2]);
        EXPECT_LT(distanceToPanelBoundary(plan, -q[0], q[1]), 1e-3)
            << plan.name << ": flat point (" << -q[0] << ", " << q[1] << ") off the outline";
    }
    // Every outline corner is a point of the panel.
    for (const auto& corner : plan.outline) {
        bool seen = false;
        for (const Vec3& q : flat.points)
            seen = seen || (std::fabs(-q[0] - corner.x) < 1e-3 && std::fabs(q[1] - corner.y) < 1e-3);
        EXPECT_TRUE(seen) << plan.name << " lacks its corner (" << corner.x << ", " << corner.y << ")";
    }
    // The flat triangles tile the panel: their areas add up to the panel's,
    // none lies over a hole, and all turn the same way.
    double area = 0;
    int positive = 0, negative = 0;
    for (size_t t = 0; t + 2 < flat.triangles.size(); t += 3) {
        int a = flat.triangles[t], b = flat.triangles[t + 1], c = flat.triangles[t + 2];
        for (int i : {a, b, c}) {
            EXPECT_GE(i, 0);
            EXPECT_LT(i, static_cast<int>(flat.points.size()));
            if (i < 0 || i >= static_cast<int>(flat.points.size()))
                return k;
        }
        const Vec3 &p = flat.points[static_cast<size_t>(a)], &q = flat.points[static_cast<size_t>(b)],
                   &r = flat.points[static_cast<size_t>(c)];
        // Unmirror x for the area in the die's own frame.
        double signedArea = ((-q[0] + p[0]) * (r[1] - p[1]) - (-r[0] + p[0]) * (q[1] - p[1])) / 2;
        area += std::fabs(signedArea);
        (signedArea > 0 ? positive : negative)++;
        double cx = -(p[0] + q[0] + r[0]) / 3, cy = (p[1] + q[1] + r[1]) / 3;
        for (const auto& h : plan.holes)
            EXPECT_FALSE(insideRing(h, cx, cy)) << plan.name << ": a triangle over a window";
    }
    double expected = ringArea(plan.outline);
    for (const auto& h : plan.holes)
        expected -= ringArea(h);
    EXPECT_NEAR(expected, area, 1e-2) << plan.name;
    EXPECT_TRUE(positive == 0 || negative == 0) << plan.name << ": triangles of both windings";
    return k;
}

struct CornerCheck {
    double fx, fy;   // flat point of the die line
    double x, y, z;  // where folding must put it
};

enum class FoldSteps {
    None,           // compute only
    FromBase,       // fold from the base the design names
    FromBaseAt120,  // then every fold to 120 degrees
    FrontAt90       // every fold to 90 degrees, then fold from the front
};

struct DoneCase {
    const char* what;
    cartons::CartonDesign design;
    FoldSteps steps;
    int code;
    int panels;
    double degrees;  // fold angle of the oracle
    bool tuckBox;    // every vertex on the faces of [0,60] x [0,100] x [0,30]
    std::vector<CornerCheck> corners;
};

// Looks the flat point up among all panels' flat points and checks where
// the folded geometry put it.
void checkCorner(const std::vector<Geometry>& placed, const std::vector<Geometry>& flat, const CornerCheck& c)
{
    int seen = 0;
    for (size_t n = 0; n < flat.size(); ++n)
        for (size_t i = 0; i < flat[n].points.size() && i < placed[n].points.size(); ++i) {
            const Vec3& f = flat[n].points[i];
            if (std::fabs(-f[0] - c.fx) > 1e-3 || std::fabs(f[1] - c.fy) > 1e-3)
                continue;
            seen++;
            const Vec3& p = placed[n].points[i];
            EXPECT_NEAR(c.x, p[0], 1e-3) << "(" << c.fx << ", " << c.fy << ")";
            EXPECT_NEAR(c.y, p[1], 1e-3) << "(" << c.fx << ", " << c.fy << ")";
            EXPECT_NEAR(c.z, p[2], 1e-3) << "(" << c.fx << ", " << c.fy << ")";
        }
    EXPECT_GT(seen, 0) << "no panel has the point (" << c.fx << ", " << c.fy << ")";
}

void runDoneCase(const DoneCase& c, const std::string& path)
{
    SCOPED_TRACE(c.what);
    testsupport::WriteFile(path, c.design.bytes);
    Session session;
    FoldSession* s = session.get();
    ASSERT_EQ(1, foldOpen(s, BOX_DESIGN_KEY, path.c_str()));
    ASSERT_EQ(c.code, foldCompute(s));
    ASSERT_EQ(c.panels, foldPanelCount(s));
    if (c.code != 0) {
        EXPECT_EQ(nullptr, s->structure);
        EXPECT_EQ(0, foldBasePanel(s));
        EXPECT_EQ(0, foldFromPanel(s, 1));
        PanelGeometry g{1, 1, nullptr, nullptr};
        EXPECT_EQ(0, foldGetPanelGeometry(s, 1, 1, &g));
        EXPECT_EQ(0, g.pointCount);
        EXPECT_EQ(nullptr, g.points);
        return;
    }
    const std::vector<cartons::PanelPlan>& plan = c.design.panels;
    // Which engine panel is which part of the die (from the flat geometry,
    // which needs no folding).
    std::vector<int> planOf(static_cast<size_t>(c.panels) + 1, -1);
    std::vector<int> engineOf(plan.size(), 0);
    for (int n = 1; n <= c.panels; ++n) {
        int k = matchPlanPanel(plan, fetch(s, n, 0));
        ASSERT_GE(k, 0) << "panel " << n;
        ASSERT_EQ(0, engineOf[static_cast<size_t>(k)]) << plan[static_cast<size_t>(k)].name << " found twice";
        planOf[static_cast<size_t>(n)] = k;
        engineOf[static_cast<size_t>(k)] = n;
    }
    int root = engineOf[0];
    switch (c.steps) {
    case FoldSteps::None:
        break;
    case FoldSteps::FromBase:
    case FoldSteps::FromBaseAt120:
        ASSERT_EQ(root, foldBasePanel(s)) << "the fold table names the " << plan[0].name;
        ASSERT_EQ(1, foldFromPanel(s, root));
        if (c.steps == FoldSteps::FromBaseAt120)
            foldSetAllAngles(s, 120);
        break;
    case FoldSteps::FrontAt90:
        EXPECT_EQ(root, foldBasePanel(s)) << "the fold table names the " << plan[0].name;
        foldSetAllAngles(s, 90);
        ASSERT_EQ(1, foldFromPanel(s, root));
        break;
    }
    std::vector<Geometry> placed, flat;
    for (int n = 1; n <= c.panels; ++n) {
        placed.push_back(fetch(s, n, 1));
        flat.push_back(fetch(s, n, 0));
        int k = checkPanelPair(plan, placed.back(), flat.back());
        EXPECT_EQ(planOf[static_cast<size_t>(n)], k);
        if (k < 0 || c.steps == FoldSteps::None)
            continue;
        const Geometry &p = placed.back(), &f = flat.back();
        for (size_t i = 0; i < f.points.size() && i < p.points.size(); ++i) {
            Vec3 want = oraclePlace(plan, k, -f.points[i][0], f.points[i][1], c.degrees);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(want[static_cast<size_t>(axis)], p.points[i][static_cast<size_t>(axis)], 1e-3)
                    << plan[static_cast<size_t>(k)].name << " point (" << -f.points[i][0] << ", "
                    << f.points[i][1] << ") axis " << axis;
            if (c.tuckBox) {
                const Vec3& q = p.points[i];
                EXPECT_TRUE(q[0] > -1e-3 && q[0] < 60 + 1e-3 && q[1] > -1e-3 && q[1] < 100 + 1e-3 &&
                            q[2] > -1e-3 && q[2] < 30 + 1e-3)
                    << plan[static_cast<size_t>(k)].name << " (" << q[0] << ", " << q[1] << ", " << q[2]
                    << ")";
                double face = std::min({std::fabs(q[0]), std::fabs(q[0] - 60), std::fabs(q[1]),
                                        std::fabs(q[1] - 100), std::fabs(q[2]), std::fabs(q[2] - 30)});
                EXPECT_LT(face, 1e-3)
                    << plan[static_cast<size_t>(k)].name << " vertex off the carton's faces";
            }
        }
    }
    for (const CornerCheck& corner : c.corners)
        checkCorner(placed, flat, corner);
}

class FoldSessionCartons : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_.file(name); }
    testsupport::TempDir dir_;
};

TEST_F(FoldSessionCartons, DoneWhenTable)
{
    cartons::TrayOptions window;
    window.window = true;
    cartons::TrayOptions reversed;
    reversed.reversedFront = true;
    cartons::ManyUpOptions six;
    const double s60 = 30 * std::sin(M_PI / 3);  // 25.981
    const std::vector<CornerCheck> trayCorners = {
        {0, -30, 0, 0, 30}, {100, 90, 100, 60, 30}, {-30, 60, 0, 60, 30}, {130, 0, 100, 0, 30}};
    const DoneCase cases[] = {
        {"tray from its base", cartons::trayDesign(), FoldSteps::FromBase, 0, 5, 90, false, trayCorners},
        {"tray at 120 degrees",
         cartons::trayDesign(),
         FoldSteps::FromBaseAt120,
         0,
         5,
         120,
         false,
         {{0, -30, 0, -15, s60}, {100, 90, 100, 75, s60}, {-30, 60, -15, 60, s60}, {130, 0, 115, 0, s60}}},
        {"tuck-end from the front",
         cartons::tuckEndDesign(),
         FoldSteps::FrontAt90,
         0,
         13,
         90,
         true,
         {{195, 95, 15, 95, 0},
          {195, 5, 15, 5, 0},
          {0, 145, 0, 85, 30},
          {58, 145, 58, 85, 30},
          {60, 120, 40, 100, 0},
          {90, 120, 40, 100, 30}}},
        {"tray with a window",
         cartons::trayDesign(window),
         FoldSteps::FromBase,
         0,
         5,
         90,
         false,
         {{30, -25, 30, 0, 25}, {70, -25, 70, 0, 25}, {70, -15, 70, 0, 15}, {30, -15, 30, 0, 15}}},
        // A crease of line type 8 folds its wall the other way: down.
        {"tray with a reversed front crease",
         cartons::trayDesign(reversed),
         FoldSteps::FrontAt90,
         0,
         5,
         90,
         false,
         {{0, -30, 0, 0, -30}, {100, -30, 100, 0, -30}, {130, 0, 100, 0, 30}}},
        {"six trays in one layer", cartons::manyUpDesign(six), FoldSteps::None, 12, 0, 90, false, {}},
    };
    for (const DoneCase& c : cases)
        runDoneCase(c, path("case.box"));
}

// The item filter's key ranges must reach the structure layer's root:
// without them the repeats outside the filter made code 12 instead of 0.
TEST_F(FoldSessionCartons, FiveRepeatsOutsideTheItemFilterFoldAsOneTray)
{
    cartons::ManyUpOptions repeats;
    repeats.trays = 5;
    repeats.repeatsOutsideFilter = true;
    repeats.foldTable.write = true;
    repeats.foldTable.baseWords = {1, 2, 3, 4};
    DoneCase c{"five repeats outside the item filter",
               cartons::manyUpDesign(repeats),
               FoldSteps::FromBase,
               0,
               5,
               90,
               false,
               {{0, -30, 0, 0, 30}, {100, 90, 100, 60, 30}, {-30, 60, 0, 60, 30}, {130, 0, 100, 0, 30}}};
    runDoneCase(c, path("repeats.box"));
}

// A crease that reaches far out of the die (a damaged or hostile file) must
// give a result code in time, like any other design: the crease passes
// must not spend work or memory in proportion to the crease's length.
void runFarCrease(const std::string& file, float farX)
{
    testsupport::BoxFileBuilder b;
    b.ItemNumber(100);
    b.BeginGroup("TRAY");
    b.LineType(2);
    b.Move(0, 30);
    b.Line(farX, 30);
    b.LineType(1);
    b.Move(0, 0);
    b.Line(100, 0);
    b.Line(100, 60);
    b.Line(0, 60);
    b.Line(0, 0);
    b.EndGroup();
    testsupport::WriteFile(file, b.Finish());
    Session session;
    ASSERT_EQ(1, foldOpen(session.get(), BOX_DESIGN_KEY, file.c_str()));
    int code = foldCompute(session.get());
    EXPECT_TRUE(code == 0 || code == 1 || code == 8 || code == 10 || code == 11) << code;
    if (code == 0) {
        EXPECT_GE(foldPanelCount(session.get()), 1);
    }
}

TEST_F(FoldSessionCartons, FarReachingCreaseGivesACodeInTime)
{
    runFarCrease(path("far.box"), 1e6f);
}

// The crease grid once filled every 16 mm cell a crease's box covers: a
// crease 10^9 long took minutes and gigabytes, and at 10^22 the cell numbers
// overflowed their integer conversion.
TEST_F(FoldSessionCartons, FarReachingCreaseOfAnySizeGivesACodeInTime)
{
    for (float farX : {1e9f, 1e22f}) {
        SCOPED_TRACE(farX);
        runFarCrease(path("far.box"), farX);
    }
}

// ---- Recompute in one session ----

// Layers named `name` directly below `node`'s tree (not inside sub-layers).
int countChildLayers(LayerNode* node, const char* name, bool top = true)
{
    if (node == nullptr)
        return 0;
    if (!top && node->info != nullptr) {
        std::string n(node->info->name, LAYER_NAME_LEN);
        n.erase(n.find_last_not_of(' ') + 1);
        return n == name ? 1 : 0;
    }
    if (node->type == NODE_LEAF)
        return 0;
    return countChildLayers(node->left, name, false) + countChildLayers(node->right, name, false);
}

LayerNode* findChildLayer(LayerNode* node, const char* name, bool top = true)
{
    if (node == nullptr || node->type == NODE_LEAF)
        return nullptr;
    if (!top && node->info != nullptr) {
        std::string n(node->info->name, LAYER_NAME_LEN);
        n.erase(n.find_last_not_of(' ') + 1);
        return n == name ? node : nullptr;
    }
    LayerNode* l = findChildLayer(node->left, name, false);
    return l != nullptr ? l : findChildLayer(node->right, name, false);
}

TEST_F(FoldSessionCartons, RecomputeWithOtherCreaseExtensionMatchesAFreshSession)
{
    // The front crease stops 5 short of the corner: the default extension
    // (8) carries it to the cut lines, and the design keeps the extended
    // crease in place of its own; a second compute with extension 4 must
    // then agree with a fresh session on the full tray read with 4.
    cartons::TrayOptions shortOptions;
    shortOptions.shortFront = 5;
    shortOptions.foldTable.write = false;
    cartons::TrayOptions freshOptions;
    freshOptions.extendCreases = 4;
    freshOptions.foldTable.write = false;
    testsupport::WriteFile(path("short.box"), cartons::trayDesign(shortOptions).bytes);
    testsupport::WriteFile(path("fresh.box"), cartons::trayDesign(freshOptions).bytes);

    Session again;
    FoldSession* s = again.get();
    ASSERT_EQ(1, foldOpen(s, BOX_DESIGN_KEY, path("short.box").c_str()));
    ASSERT_EQ(0, foldCompute(s));
    ASSERT_EQ(5, foldPanelCount(s));
    EXPECT_EQ(0, foldBasePanel(s));
    foldSetAllAngles(s, 90);
    ASSERT_EQ(1, foldFromPanel(s, 1));
    foldSetAllAngles(s, 120);
    std::vector<Geometry> before;
    for (int n = 1; n <= 5; ++n)
        before.push_back(fetch(s, n, 0));
    ASSERT_NE(nullptr, s->foldDesign);
    ASSERT_NE(nullptr, s->foldDesign->fold);
    EXPECT_FLOAT_EQ(8, s->foldDesign->fold->extendCreases);
    s->foldDesign->fold->extendCreases = 4;
    ASSERT_EQ(0, foldCompute(s));

    Session fresh;
    FoldSession* f = fresh.get();
    ASSERT_EQ(1, foldOpen(f, BOX_DESIGN_KEY, path("fresh.box").c_str()));
    ASSERT_EQ(0, foldCompute(f));
    float close = 0, extend = 0;
    EXPECT_EQ(0, foldReadGapSettings(f, &close, &extend));
    EXPECT_FLOAT_EQ(4, extend);
    EXPECT_FLOAT_EQ(1.5625f, close);

    ASSERT_EQ(foldPanelCount(f), foldPanelCount(s));
    for (int n = 1; n <= foldPanelCount(s); ++n) {
        SCOPED_TRACE("panel " + std::to_string(n));
        Geometry a = fetch(s, n, 0), b = fetch(f, n, 0);
        EXPECT_EQ(b.points, a.points);
        EXPECT_EQ(b.triangles, a.triangles);
        // The same panel as before the recompute.
        EXPECT_EQ(before[static_cast<size_t>(n - 1)].points, a.points);
        EXPECT_EQ(before[static_cast<size_t>(n - 1)].triangles, a.triangles);
    }
    LayerNode* root = s->foldDesign->root;
    EXPECT_EQ(1, countChildLayers(root, "UNFOLDED"));
    LayerNode* unfolded = findChildLayer(root, "UNFOLDED");
    ASSERT_NE(nullptr, unfolded);
    EXPECT_EQ(1, countChildLayers(unfolded, "D1"));
    EXPECT_EQ(0, countChildLayers(unfolded, "D2"));
}

// ---- Life cycle ----

TEST_F(FoldSessionCartons, PanelNumbersOutsideTheCountAndCleanupInEveryState)
{
    testsupport::WriteFile(path("tray.box"), cartons::trayDesign().bytes);
    {
        Session s;
        ASSERT_EQ(1, foldOpen(s.get(), BOX_DESIGN_KEY, path("tray.box").c_str()));
        ASSERT_EQ(0, foldCompute(s.get()));
        int count = foldPanelCount(s.get());
        ASSERT_EQ(5, count);
        ASSERT_EQ(1, foldFromPanel(s.get(), foldBasePanel(s.get())));
        for (int n : {0, -1, count + 1, 1000}) {
            SCOPED_TRACE(n);
            PanelGeometry g{7, 7, nullptr, nullptr};
            EXPECT_EQ(0, foldGetPanelGeometry(s.get(), n, 1, &g));
            EXPECT_EQ(0, g.pointCount);
            EXPECT_EQ(0, g.triangleCount);
            EXPECT_EQ(nullptr, g.points);
            EXPECT_EQ(nullptr, g.triangles);
            EXPECT_EQ(0, foldFromPanel(s.get(), n));
        }
        // The base is still the one folded from.
        Geometry base = fetch(s.get(), foldBasePanel(s.get()), 1);
        for (const Vec3& q : base.points)
            EXPECT_NEAR(0, q[2], 1e-6);
    }
    {
        Session initOnly;  // cleanup straight after init
    }
    {
        Session otherKey;
        EXPECT_EQ(0,
                  foldOpen(otherKey.get(), "00000000-0000-0000-0000-000000000000", path("tray.box").c_str()));
        EXPECT_EQ(nullptr, otherKey.get()->design);
        EXPECT_NE(0, foldCompute(otherKey.get()));
        EXPECT_EQ(0, foldPanelCount(otherKey.get()));
    }
    {
        Session missing;
        EXPECT_EQ(0, foldOpen(missing.get(), BOX_DESIGN_KEY, path("none.box").c_str()));
    }
    {
        Session openedOnly;
        EXPECT_EQ(1, foldOpen(openedOnly.get(), BOX_DESIGN_KEY, path("tray.box").c_str()));
    }
    {
        Session failed;  // a compute that ends in code 12
        testsupport::WriteFile(path("six.box"), cartons::manyUpDesign().bytes);
        EXPECT_EQ(1, foldOpen(failed.get(), BOX_DESIGN_KEY, path("six.box").c_str()));
        EXPECT_EQ(12, foldCompute(failed.get()));
    }
    // Many sessions one after another: LeakSanitizer checks the process.
    for (int i = 0; i < 200; ++i) {
        Session s;
        ASSERT_EQ(1, foldOpen(s.get(), BOX_DESIGN_KEY, path("tray.box").c_str()));
        ASSERT_EQ(0, foldCompute(s.get()));
        ASSERT_EQ(1, foldFromPanel(s.get(), foldBasePanel(s.get())));
        for (int n = 1; n <= foldPanelCount(s.get()); ++n) {
            PanelGeometry g{};
            ASSERT_GT(foldGetPanelGeometry(s.get(), n, n & 1, &g), 0);
            foldFreePanelGeometry(s.get(), &g);
        }
    }
}

// ---- The benchmark's designs, checked at their real sizes ----

// Straight creases of a layer's own tree (not in sub-layers), and the "CR"
// sub-layers, and the highest line type anywhere below.
struct CreaseCensus {
    int ownCreases = 0;
    int creaseLayers = 0;
    int highestLineType = 0;
};

void takeCensus(LayerNode* node, bool top, CreaseCensus* c)
{
    if (node == nullptr)
        return;
    if (node->type == NODE_LEAF) {
        const DesignElement* e = node->element;
        if (e != nullptr && e->kind == ELEM_LINE) {
            c->highestLineType = std::max<int>(c->highestLineType, e->lineType);
            if (top && (e->lineType == 2 || e->lineType == 8) && e->line.seg.radius < 0)
                c->ownCreases++;
        }
        return;
    }
    if (!top || node->info == nullptr) {
        takeCensus(node->left, top, c);
        takeCensus(node->right, top, c);
        return;
    }
}

CreaseCensus censusOf(LayerNode* layer)
{
    CreaseCensus c;
    if (layer == nullptr)
        return c;
    // Walk the layer's own tree; a sub-layer is entered as "not top".
    std::vector<LayerNode*> stack = {layer->left, layer->right};
    while (!stack.empty()) {
        LayerNode* n = stack.back();
        stack.pop_back();
        if (n == nullptr)
            continue;
        if (n->info != nullptr) {
            std::string name(n->info->name, LAYER_NAME_LEN);
            if (name.compare(0, 2, "CR") == 0)
                c.creaseLayers++;
            takeCensus(n->left, false, &c);
            takeCensus(n->right, false, &c);
            continue;
        }
        if (n->type == NODE_LEAF) {
            takeCensus(n, true, &c);
            continue;
        }
        stack.push_back(n->left);
        stack.push_back(n->right);
    }
    return c;
}

TEST_F(FoldSessionCartons, PrintedTuckEndOfThreeThousandElementsFoldsWithItsPrint)
{
    cartons::TuckEndOptions o;
    o.printPolygons = (3000 - 40) / cartons::kPrintSides;
    cartons::CartonDesign d = cartons::tuckEndDesign(o);
    ASSERT_GE(d.elements(), 2990);
    DoneCase c{"printed tuck-end", d, FoldSteps::FromBase, 0, 13, 90, true, {{195, 95, 15, 95, 0}}};
    runDoneCase(c, path("printed.box"));
    // The print reached every panel.
    Session session;
    FoldSession* s = session.get();
    ASSERT_EQ(1, foldOpen(s, BOX_DESIGN_KEY, path("printed.box").c_str()));
    ASSERT_EQ(0, foldCompute(s));
    int withPrint = 0;
    for (FoldPanel* p = s->structure != nullptr ? s->structure->panels : nullptr; p != nullptr; p = p->next)
        withPrint += p->printLayer != nullptr ? 1 : 0;
    EXPECT_EQ(13, withPrint);
}

TEST_F(FoldSessionCartons, PrintedManyUpSheetGivesCodeTwelveAndReplacesEveryCrease)
{
    struct SheetCase {
        int trays;
        int printPerTray;
    };
    // 10^4 elements: 208 trays of 16 lines and 4 print octagons.
    for (const SheetCase& sc : {SheetCase{6, 0}, SheetCase{208, 4}}) {
        SCOPED_TRACE(sc.trays);
        cartons::ManyUpOptions o;
        o.trays = sc.trays;
        o.printPolygonsPerTray = sc.printPerTray;
        cartons::CartonDesign d = cartons::manyUpDesign(o);
        testsupport::WriteFile(path("sheet.box"), d.bytes);
        Session session;
        FoldSession* s = session.get();
        ASSERT_EQ(1, foldOpen(s, BOX_DESIGN_KEY, path("sheet.box").c_str()));
        ASSERT_EQ(12, foldCompute(s));
        EXPECT_EQ(nullptr, s->structure);
        EXPECT_EQ(0, foldPanelCount(s));
        // Every tray's four creases were prepared and replaced, although
        // their keys repeat from tray to tray.
        CreaseCensus census = censusOf(findChildLayer(s->design->root, "SHEET"));
        EXPECT_EQ(0, census.ownCreases);
        EXPECT_EQ(4 * sc.trays, census.creaseLayers);
        EXPECT_LT(census.highestLineType, 30000);
    }
}

}  // namespace foldcarton
