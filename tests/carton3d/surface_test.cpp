// Surfaces: border edges and their cache, plane sections, ray casts, cloning
// with re-created vertices, names and the block lists of the texture tiling.
#include "mesh_fixtures.h"

#include "carton3d/D3_RayHitList.h"
#include "carton3d/D3_VertexList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <utility>

namespace {

// Unit square in z = 0, flat coordinates = 10 x position.
struct SquareFixture {
    D3_Solid solid;
    std::vector<D3_Vertex*> v;
    D3_Surface* surface;
    SquareFixture()
    {
        v = AddPoints(solid, {{0, 0, 0, 0, 0}, {2, 0, 0, 20, 0}, {2, 2, 0, 20, 20}, {0, 2, 0, 0, 20}});
        surface = AddSurface(solid, v, {{0, 3, 1}, {1, 3, 2}});
    }
};

TEST(D3Surface, ClosedTetrahedronHasNoBorder)
{
    D3_Solid solid;
    auto v = AddPoints(solid, {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}});
    D3_Surface* surface = AddSurface(solid, v, {{0, 1, 2}, {0, 3, 1}, {0, 2, 3}, {1, 3, 2}});
    EXPECT_EQ(0, surface->GetBorderEdgeCount());
    EXPECT_TRUE(surface->borderEdgesBuilt);  // the empty answer is kept
    D3_VertexList section(surface, 16);
    EXPECT_FALSE(surface->IntersectPlane(D3_Vector(0, 0, 1), 0.5, section));
    EXPECT_EQ(0, section.count);
    // Every triangle's neighbours were linked.
    for (int i = 0; i < 4; ++i)
        for (D3_Triangle* neighbour : surface->GetTriangle(i)->neighbours)
            EXPECT_NE(nullptr, neighbour);
}

TEST(D3Surface, OpenBoxBorderIsItsRim)
{
    D3_Solid solid;
    // Corners 0-3 bottom, 4-7 top; five faces of two triangles sharing vertices.
    auto v = AddPoints(solid, {{0, 0, 0, 0, 0},
                               {1, 0, 0, 0, 0},
                               {1, 1, 0, 0, 0},
                               {0, 1, 0, 0, 0},
                               {0, 0, 1, 0, 0},
                               {1, 0, 1, 0, 0},
                               {1, 1, 1, 0, 0},
                               {0, 1, 1, 0, 0}});
    D3_Surface* surface = AddSurface(solid, v,
                                     {{0, 1, 2},
                                      {0, 2, 3},
                                      {0, 4, 5},
                                      {0, 5, 1},
                                      {1, 5, 6},
                                      {1, 6, 2},
                                      {2, 6, 7},
                                      {2, 7, 3},
                                      {3, 7, 4},
                                      {3, 4, 0}});
    ASSERT_EQ(4, surface->GetBorderEdgeCount());
    for (int i = 0; i < 4; ++i) {
        D3_Vertex *first, *second;
        ASSERT_TRUE(surface->GetBorderEdge(i, first, second));
        EXPECT_EQ(1, first->position.z);
        EXPECT_EQ(1, second->position.z);
    }
    D3_Vertex *first, *second;
    EXPECT_FALSE(surface->GetBorderEdge(4, first, second));
    // Compared by position, either orientation.
    D3_Vertex p, q;
    p.SetPosition(1, 1, 1.0005);
    q.SetPosition(0, 1, 1);
    EXPECT_TRUE(surface->HasBorderEdge(&q, &p));
    q.SetPosition(0, 0, 0);
    EXPECT_FALSE(surface->HasBorderEdge(&p, &q));
}

// The border list follows the triangles, each edge as its triangle winds,
// wherever the vertices lie in memory: the surface is built a second time
// with its vertices entered the other way round, which turns every
// comparison of their addresses round too, and gives the same list. The
// artifact-free copy triangulates these edges with offsets handed out in
// their order, so an order by address made its mesh differ between runs.
TEST(D3Surface, BorderEdgesFollowTheTrianglesWhereverTheVerticesLie)
{
    const struct {
        const char* name;
        std::vector<FixturePoint> points;
        std::vector<std::array<int, 3>> corners;
        std::vector<std::pair<int, int>> border;  // vertex numbers, first to second
    } cases[] = {
        {"square of two triangles",
         {{0, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {2, 2, 0, 0, 0}, {0, 2, 0, 0, 0}},
         {{0, 3, 1}, {1, 3, 2}},
         {{0, 3}, {1, 0}, {3, 2}, {2, 1}}},
        {"open fan",
         {{0, 0, 0, 0, 0}, {4, 0, 0, 0, 0}, {3, 3, 0, 0, 0}, {0, 4, 0, 0, 0}, {-3, 3, 0, 0, 0}},
         {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}},
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 0}}},
        {"two triangles touching at a corner",
         {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {-1, 0, 0, 0, 0}, {0, -1, 0, 0, 0}},
         {{0, 1, 2}, {0, 3, 4}},
         {{0, 1}, {1, 2}, {2, 0}, {0, 3}, {3, 4}, {4, 0}}},
        {"square ring round a hole",
         {{0, 0, 0, 0, 0},
          {3, 0, 0, 0, 0},
          {3, 3, 0, 0, 0},
          {0, 3, 0, 0, 0},
          {1, 1, 0, 0, 0},
          {2, 1, 0, 0, 0},
          {2, 2, 0, 0, 0},
          {1, 2, 0, 0, 0}},
         {{0, 1, 5}, {0, 5, 4}, {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}},
         {{0, 1}, {5, 4}, {1, 2}, {6, 5}, {2, 3}, {7, 6}, {3, 0}, {4, 7}}},
    };
    for (const auto& c : cases) {
        for (bool reversed : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (reversed ? ", vertices entered last first" : ""));
            D3_Solid solid;
            const int count = int(c.points.size());
            std::vector<D3_Vertex*> v(static_cast<size_t>(count));
            for (int k = 0; k < count; ++k) {
                const int i = reversed ? count - 1 - k : k;
                const FixturePoint& p = c.points[size_t(i)];
                v[size_t(i)] = solid.vertices.Add(p.x, p.y, p.z, p.u, p.v, 0, 0, 0);
            }
            ASSERT_EQ(reversed, std::less<D3_Vertex*>()(v.back(), v.front()));
            D3_Surface* surface = AddSurface(solid, v, c.corners);
            std::map<const D3_Vertex*, int> number;
            for (int i = 0; i < count; ++i)
                number[v[size_t(i)]] = i;
            std::vector<std::pair<int, int>> border;
            for (int32_t i = 0; i < surface->GetBorderEdgeCount(); ++i) {
                D3_Vertex *first = nullptr, *second = nullptr;
                ASSERT_TRUE(surface->GetBorderEdge(i, first, second));
                border.push_back({number.at(first), number.at(second)});
            }
            EXPECT_EQ(c.border, border);
        }
    }
}

TEST(D3Surface, SetTriangleDropsCachedBorder)
{
    SquareFixture f;
    EXPECT_EQ(4, f.surface->GetBorderEdgeCount());
    D3_Vertex* far1 = f.solid.vertices.Add(5, 5, 0, 0, 0, 0, 0, 0);
    D3_Vertex* far2 = f.solid.vertices.Add(6, 5, 0, 0, 0, 0, 0, 0);
    ASSERT_TRUE(f.surface->SetTriangle(1, far1, far2, f.v[2]));
    EXPECT_EQ(6, f.surface->GetBorderEdgeCount());
    EXPECT_FALSE(f.surface->SetTriangle(2, far1, far2, f.v[2]));
    EXPECT_FALSE(f.surface->SetTriangle(-1, far1, far2, f.v[2]));
}

TEST(D3Surface, PlaneSections)
{
    struct Case {
        const char* what;
        D3_Vector normal;
        double k;
        std::vector<std::pair<double, double>> points;  // expected (x, y), in order
    } cases[] = {
        {"across the middle", D3_Vector(1, 0, 0), 1, {{1, 0}, {1, 2}}},
        {"through one corner only", D3_Vector(1, 1, 0), 0, {{0, 0}, {0, 0}}},
        {"along a border edge", D3_Vector(1, 0, 0), 0, {{0, 0}, {0, 2}}},
        {"beside an edge, closer than 0.001", D3_Vector(1, 0, 0), -5e-4, {}},
        {"missing the square", D3_Vector(1, 0, 0), 3, {}},
    };
    for (const Case& c : cases) {
        SquareFixture f;
        D3_VertexList section(f.surface, 16);
        EXPECT_EQ(!c.points.empty(), f.surface->IntersectPlane(c.normal, c.k, section)) << c.what;
        ASSERT_EQ(static_cast<int32_t>(c.points.size()), section.count) << c.what;
        // The sort direction follows the first two points, so compare as a set
        // of positions in line order either way round.
        std::vector<std::pair<double, double>> got;
        for (int i = 0; i < section.count; ++i)
            got.emplace_back(section.items[i].position.x, section.items[i].position.y);
        if (got != c.points)
            std::reverse(got.begin(), got.end());
        EXPECT_EQ(c.points, got) << c.what;
    }
    // Section points carry flat coordinates too.
    SquareFixture f;
    D3_VertexList section(f.surface, 16);
    ASSERT_TRUE(f.surface->IntersectPlane(D3_Vector(0, 1, 0), 0.5, section));
    for (int i = 0; i < section.count; ++i)
        EXPECT_DOUBLE_EQ(5, section.items[i].v);
}

TEST(D3Surface, RayCastFindsNearestOfManyHits)
{
    // 300 stacked triangles, all on the ray, in shuffled order: more hits than
    // the list keeps.
    D3_Solid solid;
    std::vector<int> depths(300);
    for (int i = 0; i < 300; ++i)
        depths[i] = i + 1;
    std::shuffle(depths.begin(), depths.end(), std::mt19937(300));
    D3_Surface* surface = new D3_Surface(&solid, 300, false);
    for (int i = 0; i < 300; ++i) {
        const double z = depths[i];
        D3_Vertex* a = solid.vertices.Add(0, 0, z, 0, 0, 0, 0, 0);
        D3_Vertex* b = solid.vertices.Add(0, 2, z, 0, 0, 0, 0, 0);
        D3_Vertex* c = solid.vertices.Add(2, 0, z, 0, 0, 0, 0, 0);
        surface->SetTriangle(i, a, b, c);
    }
    D3_Triangle* hit = nullptr;
    EXPECT_EQ(0.5, surface->RayCast(D3_Vector(0.5, 0.5, 0.5), D3_Vector(0, 0, 1), hit));
    ASSERT_NE(nullptr, hit);
    EXPECT_EQ(1, hit->a->position.z);
    EXPECT_EQ(-1, surface->RayCast(D3_Vector(5, 5, 0), D3_Vector(0, 0, 1), hit));
    EXPECT_EQ(nullptr, hit);

    D3_RayHitList hits(D3_Vector(0.5, 0.5, 400), D3_Vector(0, 0, -1));
    hits.CollectSolidHits(solid);
    EXPECT_EQ(256, hits.hitCount);
    EXPECT_EQ(100, hits.distance[0]);
}

TEST(D3Surface, CloneRecreatesSharedVerticesExactly)
{
    D3_Solid source;
    // A strip of two quads with a seam: vertices 2 and 3 sit where 4 and 5 do,
    // with other flat coordinates.
    auto v = AddPoints(source, {{0, 0, 0, 0, 0},
                                {0, 1, 0, 0, 1},
                                {1, 0, 0, 1, 0},
                                {1, 1, 0, 1, 1},
                                {1, 0, 0, 5, 0},
                                {1, 1, 0, 5, 1},
                                {2, 0, 0, 6, 0},
                                {2, 1, 0, 6, 1}});
    D3_Surface* surface = AddSurface(source, v, {{0, 1, 2}, {2, 1, 3}, {4, 5, 6}, {6, 5, 7}});
    surface->SetPriority(3);
    surface->SetGlueGroup(2);
    surface->backVisible = false;
    surface->SetName("front");

    D3_Solid target;
    D3_Surface* copy = surface->Clone(&target, true);
    ASSERT_EQ(1u, target.surfaces.size());
    EXPECT_EQ(copy, target.surfaces[0]);
    EXPECT_EQ(8, target.vertices.count);
    EXPECT_EQ(3, copy->priority);
    EXPECT_EQ(2, copy->glueGroup);
    EXPECT_FALSE(copy->backVisible);
    EXPECT_STREQ("", copy->name);
    std::vector<D3_Vertex*> from, to;
    for (int i = 0; i < 4; ++i) {
        const D3_Triangle* s = surface->GetTriangle(i);
        const D3_Triangle* t = copy->GetTriangle(i);
        from.insert(from.end(), {s->a, s->b, s->c});
        to.insert(to.end(), {t->a, t->b, t->c});
        EXPECT_EQ(s->normal.z, t->normal.z);
    }
    for (size_t i = 0; i < from.size(); ++i) {
        EXPECT_GE(target.vertices.IndexOf(to[i]), 0);
        EXPECT_EQ(from[i]->position.x, to[i]->position.x);
        EXPECT_EQ(from[i]->u, to[i]->u);
        for (size_t j = 0; j < from.size(); ++j)
            EXPECT_EQ(from[i] == from[j], to[i] == to[j]) << i << " " << j;
    }
    EXPECT_EQ(copy->GetBorderEdgeCount(), surface->GetBorderEdgeCount());

    // Distinct source vertices with the same values become one vertex, as
    // find-or-add gives; cloning into a solid that has it already reuses it.
    D3_Solid twins;
    auto w = AddPoints(twins, {{0, 0, 0, 0, 0}, {0, 1, 0, 0, 1}, {1, 0, 0, 1, 0}, {1, 0, 0, 1, 0}});
    D3_Surface* pair = AddSurface(twins, w, {{0, 1, 2}, {3, 1, 0}});
    D3_Solid merged;
    D3_Vertex* existing = merged.vertices.Add(0, 1, 0, 0, 1, 0, 0, 0);
    D3_Surface* mergedCopy = pair->Clone(&merged, true);
    EXPECT_EQ(3, merged.vertices.count);
    EXPECT_EQ(mergedCopy->GetTriangle(0)->c, mergedCopy->GetTriangle(1)->a);
    EXPECT_EQ(existing, mergedCopy->GetTriangle(0)->b);
    EXPECT_EQ(existing, mergedCopy->GetTriangle(1)->b);

    // Without re-creating, the copy points at the source's vertices.
    D3_Solid sharing;
    D3_Surface* shared = surface->Clone(&sharing, false);
    EXPECT_EQ(0, sharing.vertices.count);
    EXPECT_EQ(surface->GetTriangle(3)->c, shared->GetTriangle(3)->c);
}

TEST(D3Surface, SmoothSurfaces)
{
    D3_Solid solid;
    auto v = AddPoints(solid, {{0, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {1, 0, 0, 0, 0}});
    D3_Surface* surface = new D3_Surface(&solid, 2, true);
    ASSERT_TRUE(surface->SetTriangle(0, v[0], v[1], v[2]));
    for (const D3_Vector& n : surface->GetTriangle(0)->cornerNormals)
        EXPECT_EQ(0, D3_Dot(n, n));
    ASSERT_TRUE(surface->SetSmoothTriangle(1, v[0], v[1], v[2], D3_Vector(0, 0, 1), D3_Vector(0, 1, 0),
                                           D3_Vector(1, 0, 0)));
    // Moving the solid turns the corner normals with it (not renormalised) and
    // recomputes the face normal normalised.
    solid.Transform(D3_Matrix(0, -3, 0, 3, 0, 0, 0, 0, 3), D3_Vector(5, 5, 5));
    const D3_Triangle* t = surface->GetTriangle(1);
    EXPECT_EQ(3, t->cornerNormals[0].z);
    EXPECT_EQ(-3, t->cornerNormals[1].x);
    EXPECT_EQ(3, t->cornerNormals[2].y);
    EXPECT_NEAR(1, D3_Dot(t->normal, t->normal), 1e-15);
    EXPECT_NEAR(1, t->normal.z, 1e-15);
    EXPECT_EQ(0, v[0]->normal.z);  // zero vertex normals stay zero
}

TEST(D3Surface, NamesKeepAtMost255Bytes)
{
    D3_Solid solid;
    D3_Surface surface(&solid, 1, false);
    surface.SetName(std::string(1023, 'a').c_str());
    EXPECT_EQ(255u, std::strlen(surface.name));
    // A two-byte character across the limit is left out whole.
    surface.SetName((std::string(254, 'b') + "\xC3\xA9" + "c").c_str());
    EXPECT_EQ(254u, std::strlen(surface.name));
    surface.SetName("Gusset");
    EXPECT_STREQ("Gusset", surface.name);
    surface.SetName(nullptr);
    EXPECT_STREQ("", surface.name);
}

TEST(D3Surface, MeasuresAndLookups)
{
    SquareFixture f;
    EXPECT_DOUBLE_EQ(4, f.surface->GetArea());
    double low = 0, high = 0;
    f.surface->GetExtent(D3_Vector(1, 1, 0), low, high);
    EXPECT_EQ(0, low);
    EXPECT_EQ(4, high);
    EXPECT_EQ(f.surface->GetTriangle(0), f.surface->FindTriangleAtTexCoord(5, 5));
    EXPECT_EQ(f.surface->GetTriangle(1), f.surface->FindTriangleAtTexCoord(15, 15));
    EXPECT_EQ(nullptr, f.surface->FindTriangleAtTexCoord(25, 5));
    EXPECT_EQ(nullptr, f.surface->GetTriangle(2));
    EXPECT_TRUE(f.surface->IsVisible(f.surface->GetTriangle(0), false));
    f.surface->frontVisible = false;
    EXPECT_FALSE(f.surface->IsVisible(f.surface->GetTriangle(0), false));
    EXPECT_TRUE(f.surface->IsVisible(f.surface->GetTriangle(0), true));
}

TEST(D3Surface, DestructionUnregisters)
{
    D3_Solid solid;
    D3_Surface* first = new D3_Surface(&solid, 1, false);
    D3_Surface* second = new D3_Surface(&solid, 1, false);
    ASSERT_EQ(2u, solid.surfaces.size());
    delete first;
    ASSERT_EQ(1u, solid.surfaces.size());
    EXPECT_EQ(second, solid.surfaces[0]);
}

}  // namespace
