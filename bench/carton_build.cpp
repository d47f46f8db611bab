// Carton building from folded panel geometry. A tray whose four walls have
// serrated free edges (hinge edges cut into as many pieces, so that they
// still match the bottom's) is generated as the fold interface would hand
// it over, and served through the builder's table of fold calls at about
// 3,000 and 24,000 outline points. Prints the time of building the carton,
// of BuildPanelGroups and of LevelUpVector at both sizes, the counts, and
// the large / small ratios; target: each ratio at most 12 (8 times the
// points; a step quadratic in the points would show as about 64).
//
// Then the same kind of tray as a box design file of about 3,000 line
// elements, loaded by QX_LoadedModel through the fold engine, against the
// fold-interface calls the holder makes, made alone; target: the holder at
// most 1.25 times the calls.
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/QX_LoadedModel.h"
#include "designlib/boxfile/boxkey.h"
#include "tests/support/box_file_builder.h"
#include "tests/support/temp_dir.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One panel as flat (u, v) points, the 3D point of each, and triangles
// counter-clockwise in (u, v) (the interface's order).
struct GeneratedPanel {
    std::vector<float> placed, flat;
    std::vector<int32_t> triangles;
};

struct Affine {
    // P = origin + u xAxis + v yAxis
    double ox, oy, oz, xx, xy, xz, yx, yy, yz;
};

void AddPoint(GeneratedPanel& panel, const Affine& map, double u, double v)
{
    panel.flat.insert(panel.flat.end(), {float(u), float(v), 0.0f});
    panel.placed.insert(panel.placed.end(),
                        {float(map.ox + u * map.xx + v * map.yx), float(map.oy + u * map.xy + v * map.yy),
                         float(map.oz + u * map.xz + v * map.yz)});
}

void AddTriangle(GeneratedPanel& panel, int32_t a, int32_t b, int32_t c)
{
    const float* p = panel.flat.data();
    const double area = (p[3 * b] - p[3 * a]) * (p[3 * c + 1] - p[3 * a + 1]) -
                        (p[3 * c] - p[3 * a]) * (p[3 * b + 1] - p[3 * a + 1]);
    if (area < 0)
        std::swap(b, c);
    panel.triangles.insert(panel.triangles.end(), {a, b, c});
}

// A wall over the flat hinge from a to b, rising along the flat unit
// direction `out` to the wall height, with teeth of 2 mm on its free edge;
// `pieces` segments each.
GeneratedPanel Wall(const Affine& map, const double a[2], const double b[2], const double out[2],
                    double height, int pieces)
{
    GeneratedPanel panel;
    for (int i = 0; i <= pieces; ++i) {
        const double t = double(i) / pieces;
        const double u = a[0] + t * (b[0] - a[0]), v = a[1] + t * (b[1] - a[1]);
        const double rise = height + (i % 2 ? 2 : 0);
        AddPoint(panel, map, u, v);
        AddPoint(panel, map, u + rise * out[0], v + rise * out[1]);
    }
    for (int i = 0; i < pieces; ++i) {
        const int32_t b0 = 2 * i, t0 = 2 * i + 1, b1 = 2 * i + 2, t1 = 2 * i + 3;
        AddTriangle(panel, b0, b1, t1);
        AddTriangle(panel, b0, t1, t0);
    }
    return panel;
}

// The bottom (x, y) -> (x, y, 0), flat (-x, y): its edges cut like the
// walls' hinges, fanned from the middle.
GeneratedPanel Bottom(double length, double width, int pieces)
{
    const Affine map{0, 0, 0, -1, 0, 0, 0, 1, 0};
    GeneratedPanel panel;
    AddPoint(panel, map, -length / 2, width / 2);
    const double corners[5][2] = {{0, 0}, {-length, 0}, {-length, width}, {0, width}, {0, 0}};
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < pieces; ++i) {
            const double t = double(i) / pieces;
            AddPoint(panel, map, corners[side][0] + t * (corners[side + 1][0] - corners[side][0]),
                     corners[side][1] + t * (corners[side + 1][1] - corners[side][1]));
        }
    const int32_t ring = 4 * pieces;
    for (int32_t i = 0; i < ring; ++i)
        AddTriangle(panel, 0, 1 + i, 1 + (i + 1) % ring);
    return panel;
}

// Bottom (0, 0)-(100, 60) of the design, 20 mm walls folded up, flat
// coordinates (-x, y) as the fold interface mirrors them.
std::vector<GeneratedPanel> SerratedTray(int pieces)
{
    const double height = 20;
    const double origin[2] = {0, 0}, right[2] = {-100, 0}, far[2] = {-100, 60}, top[2] = {0, 60};
    const double down[2] = {0, -1}, up[2] = {0, 1}, plus[2] = {1, 0}, minus[2] = {-1, 0};
    return {
        Bottom(100, 60, pieces),
        Wall(Affine{0, 0, 0, -1, 0, 0, 0, 0, -1}, right, origin, down, height, pieces),    // y < 0
        Wall(Affine{0, 60, -60, -1, 0, 0, 0, 0, 1}, far, top, up, height, pieces),         // y > 60
        Wall(Affine{0, 0, 0, 0, 0, 1, 0, 1, 0}, origin, top, plus, height, pieces),        // x < 0
        Wall(Affine{100, 0, -100, 0, 0, -1, 0, 1, 0}, right, far, minus, height, pieces),  // x > 100
    };
}

std::vector<GeneratedPanel> served;

int SeamInit(FoldSession*)
{
    return 1;
}
int SeamOpen(FoldSession*, const char*, const char*)
{
    return 1;
}
int SeamCompute(FoldSession*)
{
    return 0;
}
int SeamPanelCount(FoldSession*)
{
    return int(served.size());
}
int SeamBasePanel(FoldSession*)
{
    return 1;
}
int SeamFromPanel(FoldSession*, int)
{
    return 1;
}
void SeamSetAllAngles(FoldSession*, float)
{}
int SeamGetPanelGeometry(FoldSession*, int n, int placed, PanelGeometry* out)
{
    const GeneratedPanel& panel = served[size_t(n - 1)];
    const std::vector<float>& points = placed ? panel.placed : panel.flat;
    out->pointCount = int32_t(points.size() / 3);
    out->triangleCount = int32_t(panel.triangles.size() / 3);
    out->points = static_cast<float*>(std::malloc(points.size() * sizeof(float)));
    out->triangles = static_cast<int32_t*>(std::malloc(panel.triangles.size() * sizeof(int32_t)));
    std::memcpy(out->points, points.data(), points.size() * sizeof(float));
    std::memcpy(out->triangles, panel.triangles.data(), panel.triangles.size() * sizeof(int32_t));
    return out->triangleCount;
}
void SeamFree(FoldSession*, PanelGeometry* geometry)
{
    std::free(geometry->points);
    std::free(geometry->triangles);
}
void SeamCleanup(FoldSession*)
{}

const QX_FoldCalls kSeamCalls = {SeamInit,      SeamOpen,      SeamCompute,      SeamPanelCount,
                                 SeamBasePanel, SeamFromPanel, SeamSetAllAngles, SeamGetPanelGeometry,
                                 SeamFree,      SeamCleanup};

struct SeamFigures {
    int points = 0, triangles = 0, vertices = 0, groups = 0;
    double build = 1e30, groupsTime = 1e30, level = 1e30;
    bool levelled = true;
};

SeamFigures MeasureSeam(int pieces, int repetitions)
{
    served = SerratedTray(pieces);
    SeamFigures figures;
    for (const GeneratedPanel& panel : served) {
        figures.points += int(panel.flat.size() / 3);
        figures.triangles += int(panel.triangles.size() / 3);
    }
    for (int r = 0; r < repetitions; ++r) {
        bool hasBase = false, opened = false;
        int32_t code = 0;
        Clock::time_point start = Clock::now();
        D3_Carton* carton = BuildCartonFromBoxFile("generated", hasBase, opened, code, kSeamCalls);
        figures.build = std::min(figures.build, Seconds(start));
        if (!carton) {
            std::fprintf(stderr, "no carton from the generated tray\n");
            std::exit(1);
        }
        figures.vertices = carton->vertices.count;
        start = Clock::now();
        carton->BuildPanelGroups();
        figures.groupsTime = std::min(figures.groupsTime, Seconds(start));
        figures.groups = int(carton->drawGroups.size());
        // Tilted by about 2 degrees: levelling finds the bottom's normal.
        carton->SetUpVector(D3_Vector(0, std::sin(0.035), std::cos(0.035)));
        double degrees = 0;
        start = Clock::now();
        figures.levelled = carton->LevelUpVector(degrees) && figures.levelled;
        figures.level = std::min(figures.level, Seconds(start));
        delete carton;
    }
    return figures;
}

// A tray die line (bottom (0, 0)-(100, 60), 20 mm walls) whose four free
// wall edges zig-zag 0.5 mm deep in `pieces` lines each, with fold settings
// naming the four creases (the bottom is the base).
std::string SerratedTrayFile(int pieces, int& lines)
{
    const double L = 100, W = 60, H = 20;
    testsupport::BoxFileBuilder b;
    b.ItemNumber(100);
    b.BeginGroup("TRAY");
    const double hinges[4][4] = {{0, 0, L, 0}, {L, 0, L, W}, {L, W, 0, W}, {0, W, 0, 0}};
    lines = 0;
    for (int k = 0; k < 4; ++k) {
        b.ItemNumber(100 * (k + 1));
        b.LineType(2);
        b.Move(float(hinges[k][0]), float(hinges[k][1]));
        b.Line(float(hinges[k][2]), float(hinges[k][3]));
        ++lines;
    }
    b.LineType(1);
    // The outline, corner by corner; the free edges zig-zag towards their hinge.
    struct Run {
        double x0, y0, x1, y1, inX, inY;
        bool serrated;
    };
    const Run runs[] = {
        {0, -H, L, -H, 0, 1, true},        {L, -H, L, 0, 0, 0, false},    {L, 0, L + H, 0, 0, 0, false},
        {L + H, 0, L + H, W, -1, 0, true}, {L + H, W, L, W, 0, 0, false}, {L, W, L, W + H, 0, 0, false},
        {L, W + H, 0, W + H, 0, -1, true}, {0, W + H, 0, W, 0, 0, false}, {0, W, -H, W, 0, 0, false},
        {-H, W, -H, 0, 1, 0, true},        {-H, 0, 0, 0, 0, 0, false},    {0, 0, 0, -H, 0, 0, false},
    };
    b.Move(float(runs[0].x0), float(runs[0].y0));
    for (const Run& run : runs) {
        const int n = run.serrated ? pieces : 1;
        for (int i = 1; i <= n; ++i) {
            const double t = double(i) / n, depth = (i % 2 && i < n) ? 0.5 : 0;
            b.Line(float(run.x0 + t * (run.x1 - run.x0) + depth * run.inX),
                   float(run.y0 + t * (run.y1 - run.y0) + depth * run.inY));
            ++lines;
        }
    }
    b.EndGroup();
    b.BeginVarGroup("FOLDA.");
    b.VarNumber("NFOLDS", 4);
    for (int k = 1; k <= 4; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "(TRAY,%4.2f)", double(k));
        b.VarNumber("A" + std::to_string(k), float(3.141592653589793 / 2));
        b.VarString("I" + std::to_string(k) + "$", name);
    }
    b.VarString("BASEF$", "1 2 3 4");
    b.EndVarGroup();
    return b.Finish();
}

// The calls QX_LoadedModel makes of the fold interface, with the geometry
// fetched and freed but no carton made.
int FoldCallsAlone(const char* path)
{
    FoldSession s{};
    foldInit(&s);
    int triangles = 0;
    if (foldOpen(&s, BOX_DESIGN_KEY, path) && foldCompute(&s) == 0) {
        const int panels = foldPanelCount(&s);
        const int base = foldBasePanel(&s);
        if (base > 0) {
            foldFromPanel(&s, base);
        } else {
            foldSetAllAngles(&s, 90);
            foldFromPanel(&s, 1);
        }
        for (int i = 1; i <= panels; ++i) {
            PanelGeometry placed{}, flat{};
            triangles += foldGetPanelGeometry(&s, i, 1, &placed);
            foldGetPanelGeometry(&s, i, 0, &flat);
            foldFreePanelGeometry(&s, &placed);
            foldFreePanelGeometry(&s, &flat);
        }
    }
    foldCleanup(&s);
    return triangles;
}

}  // namespace

int main()
{
    const SeamFigures small = MeasureSeam(250, 15);
    const SeamFigures large = MeasureSeam(2000, 9);
    std::printf("through the fold-call table, a serrated tray of %d and %d outline points\n", small.points,
                large.points);
    std::printf("  triangles %d / %d, vertices %d / %d, draw groups %d / %d, levelled %s / %s\n",
                small.triangles, large.triangles, small.vertices, large.vertices, small.groups, large.groups,
                small.levelled ? "yes" : "no", large.levelled ? "yes" : "no");
    std::printf("%-22s %12s %12s %8s\n", "operation", "small (ms)", "large (ms)", "ratio");
    bool ok = small.levelled && large.levelled;
    const struct {
        const char* name;
        double small, large;
    } rows[] = {
        {"build carton", small.build, large.build},
        {"BuildPanelGroups", small.groupsTime, large.groupsTime},
        {"LevelUpVector", small.level, large.level},
    };
    for (const auto& row : rows) {
        const double ratio = row.large / row.small;
        ok = ok && ratio <= 12;
        std::printf("%-22s %12.3f %12.3f %8.2f\n", row.name, row.small * 1e3, row.large * 1e3, ratio);
    }
    std::printf("each ratio at most 12: %s\n", ok ? "ok" : "NOT MET");

    testsupport::TempDir folder;
    const std::string path = folder.file("serrated-tray.box");
    int lines = 0;
    std::ofstream(path, std::ios::binary) << SerratedTrayFile(748, lines);
    double holderTime = 1e30, callsTime = 1e30;
    int triangles = 0, panels = 0;
    for (int r = 0; r < 5; ++r) {
        Clock::time_point start = Clock::now();
        triangles = FoldCallsAlone(path.c_str());
        callsTime = std::min(callsTime, Seconds(start));
        start = Clock::now();
        try {
            QX_LoadedModel holder(path.c_str());
            panels = holder.model->GetFlapCount();
        } catch (int32_t code) {
            std::printf("the serrated tray did not load: code %d\n", code);
            return 1;
        }
        holderTime = std::min(holderTime, Seconds(start));
    }
    const double holderRatio = holderTime / callsTime;
    std::printf("through the fold engine, a serrated tray of %d line elements: %d panels, %d triangles\n",
                lines, panels, triangles);
    std::printf("  fold calls alone %.3f ms, QX_LoadedModel %.3f ms, ratio %.3f (at most 1.25: %s)\n",
                callsTime * 1e3, holderTime * 1e3, holderRatio, holderRatio <= 1.25 ? "ok" : "NOT MET");
    return ok && holderRatio <= 1.25 ? 0 : 1;
}
