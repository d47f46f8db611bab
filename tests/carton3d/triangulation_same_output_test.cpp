// What the planar triangulation makes of the outline test set and its
// real-looking outlines (each as drawn, mirrored, with its rings reversed and
// turned 90 degrees, and once in texture coordinates), of serrated walls of
// several shapes, of overlapping panel groups in the four runs of the panel
// rule, and of the carton fixtures' artifact-free copies: the triangle count
// and a digest of every triangle's corners in output order, bit for bit.
// The table was taken from the sweep before its speed work; that work keeps
// every one of these results, triangle order included.
//
// KV_TRI_SAME_PRINT=1 prints the table for the current sweep instead of
// comparing.
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_PanelTriangulation.h"
#include "carton3d/D3_Triangulation.h"

#include "carton_fixtures.h"
#include "support/outline_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace trisame {

using Point = std::array<double, 2>;
using Loop = std::vector<Point>;

struct Expected {
    const char* name;
    int32_t count;
    uint64_t digest;
};

const Expected kExpected[] = {
#include "triangulation_same_output_expected.inc"
};

// FNV-1a over the bytes of every value fed in.
struct Digest {
    uint64_t h = 1469598103934665603ull;
    void bytes(const void* p, size_t n)
    {
        const unsigned char* c = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; i++) {
            h ^= c[i];
            h *= 1099511628211ull;
        }
    }
    void add(double v) { bytes(&v, sizeof v); }
    void vertex(const D3_Vertex* v)
    {
        add(v->position.x);
        add(v->position.y);
        add(v->position.z);
        add(v->u);
        add(v->v);
    }
    void triangle(const D3_Triangle& t)
    {
        vertex(t.a);
        vertex(t.b);
        vertex(t.c);
    }
};

struct Result {
    std::string name;
    int32_t count;
    uint64_t digest;
};

class Table {
public:
    void Add(const std::string& name, int32_t count, uint64_t digest) { results.push_back({name, count, digest}); }
    void Check() const
    {
        if (std::getenv("KV_TRI_SAME_PRINT")) {
            for (const Result& r : results)
                std::printf("{\"%s\", %d, 0x%016llxull},\n", r.name.c_str(), r.count,
                            static_cast<unsigned long long>(r.digest));
            return;
        }
        EXPECT_EQ(sizeof kExpected / sizeof kExpected[0], results.size());
        for (const Result& r : results) {
            const Expected* found = nullptr;
            for (const Expected& e : kExpected)
                if (r.name == e.name)
                    found = &e;
            ASSERT_NE(nullptr, found) << r.name << " is not in the table";
            EXPECT_EQ(found->count, r.count) << r.name;
            EXPECT_EQ(found->digest, r.digest) << r.name;
        }
    }

private:
    std::vector<Result> results;
};

std::string SourceDir()
{
    const char* source = std::getenv("KV_SOURCE_DIR");
    return source ? source : ".";
}

// One run of rings on contour 0, in the plane z = 0, or in texture
// coordinates with a zero normal.
void RunRings(Table& table, const std::string& name, const std::vector<Loop>& rings, bool textureSpace)
{
    D3_VertexPool pool;
    D3_Triangulation triangulation(textureSpace ? D3_Vector(0, 0, 0) : D3_Vector(0, 0, 1));
    for (const Loop& ring : rings) {
        std::vector<D3_Vertex*> corners;
        for (const Point& p : ring)
            corners.push_back(pool.Add(p[0], p[1], 0, p[0], p[1], 0, 0, 1));
        for (size_t i = 0; i < corners.size(); ++i)
            triangulation.AddEdge(corners[i], corners[(i + 1) % corners.size()], 0, false);
    }
    const int32_t count = triangulation.Triangulate(false);
    Digest digest;
    for (const D3_Triangle& t : triangulation.output)
        digest.triangle(t);
    table.Add(name, count, digest.h);
}

std::vector<Loop> Varied(std::vector<Loop> rings, int variant)
{
    for (Loop& ring : rings) {
        if (variant == 2)
            std::reverse(ring.begin(), ring.end());
        for (Point& p : ring) {
            if (variant == 1)
                p = {-p[0], p[1]};
            else if (variant == 3)
                p = {-p[1], p[0]};
        }
    }
    return rings;
}

void RunFolder(Table& table, const std::string& folder, const std::string& prefix)
{
    const std::vector<std::string> names = testsupport::outlines::Names(folder);
    ASSERT_FALSE(names.empty()) << "no outlines in " << folder;
    const char* variants[4] = {"drawn", "mirrored", "reversed", "turned"};
    for (const std::string& name : names) {
        const std::vector<Loop> rings = testsupport::outlines::Read(folder + "/" + name);
        for (int variant = 0; variant < 4; ++variant)
            RunRings(table, prefix + name + " " + variants[variant], Varied(rings, variant), false);
        RunRings(table, prefix + name + " texture space", rings, true);
    }
}

// Walls of teeth along x, 2 * teeth + 3 points; the shapes differ in their
// teeth's tips.
Loop Wall(int teeth, int shape)
{
    Loop loop{{0, 0}, {double(teeth), 0}, {double(teeth), 1}};
    uint32_t seed = 1;
    for (int i = teeth; i > 0; --i) {
        double tip = 2;
        if (shape == 1) {
            seed = seed * 1103515245u + 12345u;
            tip += ((seed >> 16) % 1000) / 100.0;  // uneven tips
        }
        loop.push_back({i - 0.5, tip});
        loop.push_back({i - 1.0, 1});
    }
    if (shape == 2)
        for (Point& p : loop)
            p[1] -= p[0] * 1e-4;  // tilted against the sweep line
    return loop;
}

Loop Rectangle(double x0, double y0, double x1, double y1)
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// The panel rule's four runs for every member of a group, one triangulation
// for the group as the carton uses it.
void RunGroup(Table& table, const std::string& name, const std::vector<Loop>& members)
{
    D3_VertexPool pool;
    D3_PanelTriangulation triangulation(D3_Vector(0, 0, 1));
    for (size_t k = 0; k < members.size(); ++k) {
        std::vector<D3_Vertex*> corners;
        for (const Point& p : members[k])
            corners.push_back(pool.Add(p[0], p[1], 0, p[0], p[1], 0, 0, 0));
        for (size_t i = 0; i < corners.size(); ++i)
            triangulation.AddEdge(corners[i], corners[(i + 1) % corners.size()], static_cast<int32_t>(k), false);
    }
    const bool runs[4][2] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (size_t k = 0; k < members.size(); ++k) {
        Digest digest;
        int32_t count = 0;
        for (int run = 0; run < 4; ++run) {
            count = triangulation.TriangulatePanel(static_cast<int32_t>(k), runs[run][0], runs[run][1], run > 0);
            if (count < 0)
                break;
        }
        for (const D3_Triangle& t : triangulation.output)
            digest.triangle(t);
        table.Add(name + " member " + std::to_string(k), count, digest.h);
    }
}

// Every panel of the artifact-free copy, in the copy's order: id, priority,
// triangles.
void RunCarton(Table& table, const std::string& name, D3_Carton& carton)
{
    std::unique_ptr<D3_Solid> copy(carton.MakeArtifactFreeCopy(true, 1));
    Digest digest;
    int32_t count = 0;
    if (copy) {
        for (D3_Surface* surface : copy->surfaces) {
            const D3_CartonFlap* panel = dynamic_cast<D3_CartonFlap*>(surface);
            if (!panel)
                continue;
            digest.add(panel->id);
            digest.add(panel->priority);
            for (int32_t i = 0; i < panel->triangleCount; ++i)
                digest.triangle(*panel->GetTriangle(i));
            count += panel->triangleCount;
        }
    } else {
        count = -1;
    }
    table.Add(name, count, digest.h);
}

TEST(D3TriangulationSameOutput, OutlinesWallsGroupsAndCartonsAsBefore)
{
    Table table;
    RunFolder(table, SourceDir() + "/tests/carton3d/outlines", "");
    RunFolder(table, SourceDir() + "/tests/carton3d/outlines/real", "real/");
    const char* shapes[3] = {"level", "uneven", "tilted"};
    for (int shape = 0; shape < 3; ++shape)
        for (int teeth : {374, 1498}) {
            const Loop wall = Wall(teeth, shape);
            const std::string name = std::string("wall ") + shapes[shape] + " " + std::to_string(wall.size());
            RunRings(table, name + " drawn", {wall}, false);
            RunRings(table, name + " turned", Varied({wall}, 3), false);
        }
    Loop serrated[3];
    for (int k = 0; k < 3; ++k) {
        const double dx = 0.3 * k, dy = k == 1 ? 0.45 : k == 2 ? -0.35 : 0;
        serrated[k] = Wall(30, 0);
        for (Point& p : serrated[k])
            p = {p[0] + dx, p[1] + dy};
    }
    RunGroup(table, "group of three squares",
             {Rectangle(0, 0, 4, 4), Rectangle(2, 1, 6.5, 5), Rectangle(1, 3, 5.5, 7.5)});
    RunGroup(table, "group of three serrated walls", {serrated[0], serrated[1], serrated[2]});
    RunGroup(table, "group nested and apart",
             {Rectangle(0, 0, 10, 10), Rectangle(2, 2, 5, 5), Rectangle(12, 1, 14, 3)});
    {
        D3_Carton carton;
        cartonfix::BuildTray(carton);
        RunCarton(table, "carton tray", carton);
    }
    {
        D3_Carton carton;
        cartonfix::BuildClosedBox(carton, 40, 30, 20);
        RunCarton(table, "carton closed box", carton);
    }
    {
        // A side panel, an inner wall past it, a glue flap facing the other
        // way under both, a strip across all three, and a lid alone.
        D3_Carton carton;
        const struct {
            double x0, y0, x1, y1, z;
            bool up;
        } panels[] = {{0, 0, 100, 100, 1, true},
                      {30, -20, 130, 60, 0, true},
                      {10, 10, 60, 70, 0.5, false},
                      {-10, 40, 140, 55, 0.2, true},
                      {0, 0, 100, 100, 40, true}};
        int32_t id = 1;
        for (const auto& p : panels)
            cartonfix::AddLevelPanel(carton, id++, p.x0, p.y0, p.x1, p.y1, p.z, p.up);
        carton.SetUpVector(D3_Vector(0, 0, 1));
        RunCarton(table, "carton overlapping level panels", carton);
    }
    table.Check();
}

}  // namespace trisame
