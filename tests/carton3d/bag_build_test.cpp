// Bag building: bag-model files written with the test bag writer, loaded
// through the model holder (after the real fold interface refuses them) or
// through BuildBagFromBagFile, and the bag builder's own rules driven
// through its callbacks.
#include "carton3d/D3_Bag.h"
#include "carton3d/D3_BagFlap.h"
#include "carton3d/PlicadReader.h"
#include "carton3d/QX_LoadedModel.h"
#include "carton3d/QX_ReflectionMap.h"
#include "support/bag_xml_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace bag_build_test {

using testsupport::BagModel;
using testsupport::CubeBagModel;
using testsupport::WriteBagModel;

class BagFile {
public:
    explicit BagFile(const std::string& text) : path(dir.file("model.bag"))
    {
        testsupport::WriteFile(path, text);
    }
    testsupport::TempDir dir;
    std::string path;
};

int32_t ThrownCode(const std::string& path)
{
    try {
        QX_LoadedModel holder(path.c_str());
    } catch (int32_t code) {
        return code;
    }
    return 0;
}

TEST(BagBuilding, CubeBagLoadsThroughTheModelHolder)
{
    const BagModel cube = CubeBagModel();
    BagFile file(WriteBagModel(cube));
    QX_LoadedModel holder(file.path.c_str());
    ASSERT_NE(holder.model, nullptr);
    EXPECT_STREQ(holder.path, file.path.c_str());
    EXPECT_FALSE(holder.fold90);
    D3_Bag* bag = dynamic_cast<D3_Bag*>(holder.model);
    ASSERT_NE(bag, nullptr);
    EXPECT_FALSE(bag->IsCarton());
    EXPECT_FALSE(bag->flatShading);
    EXPECT_TRUE(bag->upVector.IsNear(D3_Vector(0, 1, 0), 0));

    // The vertices in file order, with the (u, v) of their records.
    ASSERT_EQ(bag->GetVertexCount(false), 8);
    for (int32_t i = 0; i < 8; ++i) {
        const testsupport::BagVertex& written = cube.vertices[size_t(i)];
        const D3_Vertex* v = bag->GetVertex(i);
        EXPECT_TRUE(v->position.IsNear(D3_Vector(written.x, written.y, written.z), 0)) << i;
        EXPECT_EQ(v->u, written.u) << i;
        EXPECT_EQ(v->v, written.v) << i;
    }
    // Surfaces with their names, groups, priorities, corners and corner normals.
    ASSERT_EQ(bag->surfaces.size(), 2u);
    for (size_t s = 0; s < 2; ++s) {
        const D3_Surface* surface = bag->surfaces[s];
        const testsupport::BagSurface& written = cube.surfaces[s];
        EXPECT_STREQ(surface->name, written.name.c_str());
        EXPECT_EQ(surface->glueGroup, 4);
        EXPECT_EQ(surface->priority, written.priority);
        EXPECT_TRUE(surface->smooth);
        EXPECT_TRUE(surface->frontVisible);  // priorities 5 and -1: both tops of their side
        EXPECT_FALSE(surface->backVisible);
        ASSERT_EQ(surface->triangleCount, 6);
        for (int32_t t = 0; t < 6; ++t) {
            const D3_Triangle* triangle = surface->GetTriangle(t);
            const testsupport::BagTriangle& w = written.triangles[size_t(t)];
            EXPECT_EQ(triangle->a, bag->GetVertex(w.a));
            EXPECT_EQ(triangle->b, bag->GetVertex(w.b));
            EXPECT_EQ(triangle->c, bag->GetVertex(w.c));
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(triangle->cornerNormals[k].IsNear(
                    D3_Vector(w.normals[3 * k], w.normals[3 * k + 1], w.normals[3 * k + 2]), 0));
            // The corner normals are the outward face normals.
            EXPECT_NEAR(D3_Dot(triangle->normal, triangle->cornerNormals[0]), 1, 1e-12) << s << " " << t;
        }
    }
    // The panels as flaps 1 and 2; the front's outline lies on the cube.
    ASSERT_EQ(bag->GetFlapCount(), 2);
    EXPECT_EQ(bag->flaps[0]->id, 1);
    EXPECT_EQ(bag->flaps[0]->name, "Front");
    EXPECT_EQ(bag->flaps[1]->id, 2);
    EXPECT_EQ(bag->flaps[1]->GetFace(), 2);
    EXPECT_EQ(bag->flaps[1]->anchorX, 150);
    double frontLength = 0;
    for (int32_t i = 0; i < bag->flaps[0]->Get3DEdgeCount(); ++i) {
        D3_Vector a, b;
        bag->flaps[0]->Get3DEdge(i, a, b);
        if (a.z == 50 && b.z == 50)
            frontLength += std::sqrt(D3_Dot(b - a, b - a));
    }
    EXPECT_NEAR(frontLength, 4 * 80, 1e-9);

    QX_ReflectionMap* map = dynamic_cast<QX_ReflectionMap*>(bag->reflectionMap);
    ASSERT_NE(map, nullptr);
    EXPECT_TRUE(bag->ownsReflectionMap);
    EXPECT_EQ(map->GetFinish(), "Glossy");
    EXPECT_EQ(map->GetShadowFactor(), 0.5);
    EXPECT_EQ(map->GetHighlightFactor(), 1.0);
}

TEST(BagBuilding, FilesThatGiveNoBagThrowOne)
{
    testsupport::BagXml panelsOnly;
    panelsOnly.Prolog().Open("Document").Empty("Panel", {{"Name", "P"}}).Close("Document");
    BagModel brokenLate = CubeBagModel();
    brokenLate.surfaces[1].triangles[3].a = 8;  // = Size: a format error after the first surface
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"no surface", panelsOnly.str()},
        {"an error after a surface", WriteBagModel(brokenLate)},
        {"neither a design nor XML", std::string("\x00\x01garbage", 9)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BagFile file(c.text);
        EXPECT_EQ(ThrownCode(file.path), 1);  // the sanitizer build reports any leak
    }
    EXPECT_EQ(ThrownCode("/nonexistent/kv/model.bag"), 1);

    // The builder itself keeps the bag read before the error; the holder
    // refuses it on the reader's result.
    BagFile file(WriteBagModel(brokenLate));
    bool ok = true;
    std::unique_ptr<D3_Bag> bag(BuildBagFromBagFile(file.path.c_str(), ok, std::string()));
    EXPECT_FALSE(ok);
    ASSERT_NE(bag, nullptr);
    EXPECT_EQ(bag->surfaces.size(), 2u);
}

TEST(BagBuilding, SurfaceWithoutCountContinuesThePreviousOne)
{
    BagModel model = CubeBagModel();
    model.surfaces[0].triangles.resize(2);
    std::string text = WriteBagModel(model);
    // The second surface loses its count: its 6 triangles continue the first
    // surface (2 of 2 set), so all are dropped.
    const std::string count = "Name=\"Inside\" NumberOfTriangles=\"6\"";
    const size_t at = text.find(count);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, count.size(), "Name=\"Inside\" NumberOfTriangles=\"0\"");
    BagFile file(text);
    bool ok = false;
    std::unique_ptr<D3_Bag> bag(BuildBagFromBagFile(file.path.c_str(), ok, std::string()));
    ASSERT_TRUE(ok);
    ASSERT_EQ(bag->surfaces.size(), 1u);
    EXPECT_EQ(bag->surfaces[0]->triangleCount, 2);
    EXPECT_EQ(bag->surfaces[0]->GetTriangle(1)->a, bag->GetVertex(model.surfaces[0].triangles[1].a));
}

TEST(BagBuilding, FirstFinishPanelIdsAndPanelsBeforeTheMesh)
{
    D3_Bag bag;
    PlicadReader builder(&bag, std::string());
    const double uv[2] = {0, 0};
    const D3_Vector n(0, 0, 1);
    // Before any surface and with a missing vertex, triangles go nowhere.
    builder.Triangle(0, 1, 2, n, n, n, uv, uv, uv);
    builder.Panel("early", 0, 0, 10, 10, 1, 0, 0, 1, 0);
    for (int i = 0; i < 3; ++i)
        builder.Vertex(i, i * i, 0);
    builder.BeginSurface("S", 1, 0, -1);
    builder.Triangle(0, 1, 7, n, n, n, uv, uv, uv);
    EXPECT_FALSE(bag.surfaces[0]->GetTriangle(0)->IsSet());
    const double uva[2] = {0, 0}, uvb[2] = {10, 0}, uvc[2] = {0, 10};
    builder.Triangle(0, 1, 2, n, n, n, uva, uvb, uvc);
    builder.Triangle(2, 1, 0, n, n, n, uva, uvb, uvc);  // beyond the count: dropped
    EXPECT_TRUE(bag.surfaces[0]->GetTriangle(0)->IsSet());
    EXPECT_EQ(bag.GetVertex(1)->u, 10);
    builder.Panel("late", 1, 1, 2, 2, 1, 0, 0, 1, 0);
    builder.ReflectionMap("Glossy", 0.1, 0.2);
    builder.ReflectionMap("Medium", 0.3, 0.4);

    ASSERT_EQ(bag.GetFlapCount(), 2);
    EXPECT_EQ(bag.flaps[0]->id, 1);
    EXPECT_EQ(bag.flaps[1]->id, 2);
    EXPECT_EQ(bag.flaps[0]->Get3DEdgeCount(), 0);
    EXPECT_GT(bag.flaps[1]->Get3DEdgeCount(), 0);
    QX_ReflectionMap* map = dynamic_cast<QX_ReflectionMap*>(bag.reflectionMap);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetFinish(), "Glossy");
    EXPECT_EQ(map->GetShadowFactor(), 0.1);
}

}  // namespace bag_build_test
