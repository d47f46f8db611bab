// The model holder through the real fold interface: a tray die line (bottom
// (0, 0)-(100, 60), four 20 mm walls, four creases) written as a box design
// file, with fold settings naming the bottom as base and without any. Every
// vertex is checked against the tray folded by hand: flat coordinates (-x, y)
// of its design point, its position where that point lands with the walls
// folded up by 90 degrees.
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/QX_LoadedModel.h"
#include "support/carton_designs.h"
#include "support/fold_never_ends.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace fold_tray_test {

// Where design point (x, y) of the tray lands, folded up from the bottom.
D3_Vector FoldedTrayPoint(double x, double y)
{
    if (y < 0)
        return D3_Vector(x, 0, -y);
    if (y > 60)
        return D3_Vector(x, 60, y - 60);
    if (x < 0)
        return D3_Vector(0, y, -x);
    if (x > 100)
        return D3_Vector(100, y, x - 100);
    return D3_Vector(x, y, 0);
}

std::string WriteTray(const testsupport::TempDir& folder, bool foldSettings)
{
    cartons::TrayOptions options;
    options.length = 100;
    options.width = 60;
    options.wall = 20;
    options.foldTable.write = foldSettings;
    options.foldTable.angleDegrees = 90;
    const cartons::CartonDesign design = cartons::trayDesign(options);
    const std::string path = folder.file(foldSettings ? "tray.box" : "tray-no-angles.box");
    std::ofstream(path, std::ios::binary) << design.bytes;
    return path;
}

TEST(FoldedTray, ThroughTheFoldInterface)
{
    testsupport::TempDir folder;
    QX_LoadedModel holder(WriteTray(folder, true).c_str());
    EXPECT_FALSE(holder.fold90);
    ASSERT_NE(nullptr, holder.model);
    ASSERT_TRUE(holder.model->IsCarton());
    D3_Carton* carton = static_cast<D3_Carton*>(holder.model);
    ASSERT_EQ(5, carton->GetFlapCount());
    EXPECT_NEAR(0, carton->upVector.x, 1e-9);
    EXPECT_NEAR(0, carton->upVector.y, 1e-9);
    EXPECT_NEAR(1, carton->upVector.z, 1e-9);
    int atCorner = 0;
    for (int32_t i = 0; i < carton->vertices.count; ++i) {
        const D3_Vertex* v = carton->vertices.Get(i);
        const D3_Vector expected = FoldedTrayPoint(-v->u, v->v);
        EXPECT_NEAR(expected.x, v->position.x, 1e-3) << "uv " << v->u << ", " << v->v;
        EXPECT_NEAR(expected.y, v->position.y, 1e-3) << "uv " << v->u << ", " << v->v;
        EXPECT_NEAR(expected.z, v->position.z, 1e-3) << "uv " << v->u << ", " << v->v;
        if (v->position.IsNear(D3_Vector(0, 0, 20), 1e-3))
            ++atCorner;
        for (int32_t j = 0; j < i; ++j) {
            const D3_Vertex* w = carton->vertices.Get(j);
            EXPECT_FALSE(v->position.IsNear(w->position, 0) && v->u == w->u && v->v == w->v) << i << " " << j;
        }
    }
    // The corner where the front and left walls meet: one vertex each.
    EXPECT_EQ(2, atCorner);
    const D3_Vector inside(50, 30, 10);
    for (int32_t k = 0; k < 5; ++k) {
        D3_CartonFlap* panel = carton->GetPanel(k);
        EXPECT_EQ(k + 1, panel->id);
        ASSERT_EQ(2, panel->triangleCount) << "panel " << k + 1;
        for (int32_t j = 0; j < 2; ++j) {
            const D3_Triangle* t = panel->GetTriangle(j);
            const D3_Vector middle = (1.0 / 3) * (t->a->position + t->b->position + t->c->position);
            EXPECT_GT(D3_Dot(t->normal, middle - inside), 0) << "panel " << k + 1 << " faces into the tray";
        }
    }
    // The free corners of the design, as they land.
    const struct {
        double x, y;
        D3_Vector at;
    } corners[] = {
        {0, -20, D3_Vector(0, 0, 20)}, {100, 80, D3_Vector(100, 60, 20)},
        {-20, 0, D3_Vector(0, 0, 20)}, {120, 60, D3_Vector(100, 60, 20)},
        {0, 0, D3_Vector(0, 0, 0)},    {100, 60, D3_Vector(100, 60, 0)},
    };
    for (const auto& c : corners) {
        bool found = false;
        for (int32_t i = 0; i < carton->vertices.count && !found; ++i) {
            const D3_Vertex* v = carton->vertices.Get(i);
            if (std::fabs(v->u + c.x) < 1e-3 && std::fabs(v->v - c.y) < 1e-3) {
                found = true;
                EXPECT_TRUE(v->position.IsNear(c.at, 1e-3)) << c.x << ", " << c.y;
            }
        }
        EXPECT_TRUE(found) << c.x << ", " << c.y;
    }
}

TEST(FoldedTray, WithoutFoldSettingsEveryCreaseAt90Degrees)
{
    testsupport::TempDir folder;
    QX_LoadedModel withSettings(WriteTray(folder, true).c_str());
    QX_LoadedModel without(WriteTray(folder, false).c_str());
    EXPECT_TRUE(without.fold90);
    ASSERT_EQ(5, without.model->GetFlapCount());
    // Congruent to the tray folded from its bottom: the same distances
    // between the points of equal flat coordinates.
    std::vector<const D3_Vertex*> a, b;
    for (int32_t i = 0; i < withSettings.model->vertices.count; ++i) {
        const D3_Vertex* v = withSettings.model->vertices.Get(i);
        for (int32_t j = 0; j < without.model->vertices.count; ++j) {
            const D3_Vertex* w = without.model->vertices.Get(j);
            if (v->u == w->u && v->v == w->v) {
                a.push_back(v);
                b.push_back(w);
                break;
            }
        }
    }
    EXPECT_EQ(size_t(withSettings.model->vertices.count), a.size());
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < i; ++j) {
            const D3_Vector da = a[i]->position - a[j]->position, db = b[i]->position - b[j]->position;
            EXPECT_NEAR(std::sqrt(D3_Dot(da, da)), std::sqrt(D3_Dot(db, db)), 1e-3) << i << " " << j;
        }
}

TEST(FoldedTray, FilesThatAreNotCartons)
{
    testsupport::TempDir folder;
    const std::string missing = folder.file("missing.box");
    const std::string text = folder.file("notes.box");
    std::ofstream(text) << "not a design\n";
    for (const std::string& path : {missing, text}) {
        int thrown = 0;
        try {
            QX_LoadedModel holder(path.c_str());
        } catch (int32_t code) {
            thrown = code;
        }
        EXPECT_EQ(1, thrown) << path;
    }
}

// The design whose creases once split for ever: the load ends with a
// carton (the tray's base holds a cut from a crease, a slit, and is a panel
// with the four walls), and so does a second load after it.
TEST(FoldedTray, TheDesignThatOnceNeverFoldedLoads)
{
    const std::string path = foldfixture::FoldNeverEndsPath();
    ASSERT_FALSE(path.empty()) << "KV_SOURCE_DIR names the source tree";
    for (int run = 0; run < 2; ++run) {
        int thrown = 0, flaps = 0;
        try {
            QX_LoadedModel holder(path.c_str());
            if (holder.model != nullptr && holder.model->IsCarton())
                flaps = holder.model->GetFlapCount();
        } catch (int32_t code) {
            thrown = code;
        }
        EXPECT_EQ(0, thrown) << run;
        EXPECT_EQ(5, flaps) << run;
    }
}

}  // namespace fold_tray_test
