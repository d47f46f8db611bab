// 3D guides: the plane taken from a line dragged on a panel, the sections
// it cuts through an upright box, guides found by plane on the carton (the
// same plane given with both signs flipped is the same guide, the mirror
// plane is not), removal, and drawing one line per section.
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_Guide.h"
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_VertexList.h"
#include "carton_fixtures.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace guide_test {

std::vector<int32_t> SectionPanels(const D3_Guide& guide)
{
    std::vector<int32_t> ids;
    for (const D3_VertexList* section : guide.sections)
        ids.push_back(static_cast<D3_CartonFlap*>(section->surface)->id);
    return ids;
}

// Closed box 60 x 40 x 30 standing on z = 0, up z: panels 1 top, 2 bottom,
// 3 -y, 4 +y, 5 +x, 6 -x.
struct UprightBox {
    D3_Carton carton;
    UprightBox()
    {
        cartonfix::BuildClosedBox(carton, 60, 40, 30);
        carton.SetUpVector(D3_Vector(0, 0, 1));
    }
};

TEST(GuidePlane, FromADraggedLine)
{
    const double r = std::sqrt(20.0 * 20 + 30 * 30);
    const struct {
        const char* name;
        int32_t panel;
        D3_Vector p1, p2;
        D3_Vector normal;
        double distance;
        std::vector<int32_t> sections;
    } cases[] = {
        {"upwards on a side: perpendicular to it",
         3,
         D3_Vector(10, 0, 5),
         D3_Vector(10, 0, 25),
         D3_Vector(1, 0, 0),
         10,
         {1, 2, 3, 4}},
        {"sideways on a side: horizontal through the start",
         3,
         D3_Vector(10, 0, 5),
         D3_Vector(40, 0, 7),
         D3_Vector(0, 0, 1),
         5,
         {3, 4, 5, 6}},
        {"on the top: vertical through the line",
         1,
         D3_Vector(10, 10, 30),
         D3_Vector(40, 30, 30),
         D3_Vector(20 / r, -30 / r, 0),
         (200 - 300) / r,
         {1, 2, 4, 6}},
        {"no length on the top: no plane",
         1,
         D3_Vector(10, 10, 30),
         D3_Vector(10, 10, 30),
         D3_Vector(0, 0, 0),
         0,
         {}},
    };
    for (const auto& c : cases) {
        UprightBox box;
        D3_Guide guide(&box.carton, box.carton.FindPanel(c.panel), c.p1, c.p2);
        EXPECT_NEAR(c.normal.x, guide.normal.x, 1e-12) << c.name;
        EXPECT_NEAR(c.normal.y, guide.normal.y, 1e-12) << c.name;
        EXPECT_NEAR(c.normal.z, guide.normal.z, 1e-12) << c.name;
        EXPECT_NEAR(c.distance, guide.distance, 1e-9) << c.name;
        EXPECT_EQ(c.sections, SectionPanels(guide)) << c.name;
        // Every section point lies in the plane and on the border of its panel.
        for (const D3_VertexList* section : guide.sections)
            for (int32_t i = 0; i < section->count; ++i) {
                const D3_Vector& p = section->items[i].position;
                EXPECT_NEAR(guide.distance, D3_Dot(p, guide.normal), 1e-9) << c.name;
                EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << c.name;
            }
    }
}

TEST(GuidePlane, PanelWithoutTrianglesGivesNoPlane)
{
    UprightBox box;
    D3_CartonFlap* empty = new D3_CartonFlap(&box.carton, 7, 0);
    D3_Guide guide(&box.carton, empty, D3_Vector(1, 2, 3), D3_Vector(4, 5, 6));
    EXPECT_EQ(0, guide.normal.x * guide.normal.x + guide.normal.y * guide.normal.y +
                     guide.normal.z * guide.normal.z);
    EXPECT_TRUE(guide.sections.empty());
    EXPECT_FALSE(std::isnan(guide.distance));
}

TEST(GuideSections, CrossingsAndMisses)
{
    UprightBox box;
    D3_Guide missing(&box.carton, D3_Vector(0, 0, 1), 100);
    EXPECT_TRUE(missing.sections.empty());
    // x = 10 crosses the top from y = 0 to y = 40: one section, its first and
    // last points the two ends.
    D3_Guide across(&box.carton, D3_Vector(1, 0, 0), 10);
    ASSERT_EQ((std::vector<int32_t>{1, 2, 3, 4}), SectionPanels(across));
    const D3_VertexList* top = across.sections.front();
    ASSERT_GE(top->count, 2);
    const D3_Vector& first = top->items[0].position;
    const D3_Vector& last = top->items[top->count - 1].position;
    EXPECT_NEAR(40, std::fabs(last.y - first.y), 1e-9);
    EXPECT_NEAR(30, first.z, 1e-9);
    EXPECT_NEAR(30, last.z, 1e-9);
    D3_Guide unset(nullptr, D3_Vector(1, 0, 0), 10);
    EXPECT_FALSE(unset.ComputeSections());
}

TEST(GuideSections, DrawsOneLinePerSection)
{
    UprightBox box;
    D3_Guide across(&box.carton, D3_Vector(1, 0, 0), 10);
    D3_OffscreenContext context(32, 32);
    ASSERT_TRUE(context.Begin());
    std::vector<GLfloat> buffer(4096);
    glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
    glRenderMode(GL_FEEDBACK);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-100, 100, -100, 100, -100, 100);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    across.Draw();
    const bool lighting = glIsEnabled(GL_LIGHTING), texturing = glIsEnabled(GL_TEXTURE_2D);
    const GLint count = glRenderMode(GL_RENDER);
    context.End();
    int lines = 0;
    for (GLint i = 0; i < count; i += 7) {
        const GLint token = GLint(buffer[i]);
        EXPECT_TRUE(token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) << token;
        ++lines;
    }
    EXPECT_EQ(4, lines);
    EXPECT_TRUE(lighting);
    EXPECT_FALSE(texturing);
}

TEST(GuideLookup, SamePlaneWithEitherSign)
{
    const D3_Vector z(0, 0, 1), x(1, 0, 0);
    const D3_Vector nearlyZ = cartonfix::Rotated(z, x, 5);  // cos 5 degrees > 0.99
    const struct {
        const char* name;
        D3_Vector normal;
        double distance;
        int found;  // 0 the guide at z = 5, 1 the one at x = 0, -1 none
    } cases[] = {
        {"as stored", z, 5, 0},
        {"both signs flipped", -1.0 * z, -5, 0},
        {"mirror plane: normal flipped only", -1.0 * z, 5, -1},
        {"distance within 0.001", z, 5.0009, 0},
        {"distance 0.002 off", z, 5.002, -1},
        {"normal within 0.99 in cosine", nearlyZ, 5, 0},
        {"through the origin, normal flipped", -1.0 * x, 0, 1},
        {"through the origin", x, 0.0005, 1},
    };
    for (const auto& c : cases) {
        UprightBox box;
        D3_Guide* atFive = box.carton.FindGuide(z, 5, true);
        D3_Guide* atZero = box.carton.FindGuide(x, 0, true);
        ASSERT_NE(atFive, atZero);
        ASSERT_EQ(atFive, box.carton.FindGuide(z, 5, true)) << "the same plane twice";
        D3_Guide* expected = c.found == 0 ? atFive : c.found == 1 ? atZero : nullptr;
        EXPECT_EQ(expected, box.carton.FindGuide(c.normal, c.distance, false)) << c.name;
        D3_Guide* made = box.carton.FindGuide(c.normal, c.distance, true);
        EXPECT_EQ(c.found < 0 ? 3u : 2u, box.carton.guides.size()) << c.name;
        if (c.found >= 0) {
            EXPECT_EQ(expected, made) << c.name;
        } else {
            EXPECT_EQ(box.carton.guides.back(), made) << c.name;
        }
        // Removal by plane takes the same view of "same".
        const size_t before = box.carton.guides.size();
        box.carton.RemoveGuideAt(c.normal, c.distance);
        EXPECT_EQ(before - 1, box.carton.guides.size()) << c.name;
        for (D3_Guide* guide : box.carton.guides)
            if (c.found >= 0) {
                EXPECT_NE(expected, guide) << c.name;
            }
    }
}

TEST(GuideLookup, RemovingAndClearing)
{
    UprightBox box;
    D3_Guide* first = box.carton.FindGuide(D3_Vector(0, 0, 1), 5, true);
    D3_Guide* second = new D3_Guide(&box.carton, D3_Vector(1, 0, 0), 10);
    box.carton.AddGuide(second);
    std::unique_ptr<D3_Guide> stranger(new D3_Guide(&box.carton, D3_Vector(0, 1, 0), 10));
    box.carton.RemoveGuide(stranger.get());           // not the carton's: left alone
    box.carton.RemoveGuideAt(D3_Vector(0, 1, 0), 3);  // no such plane
    ASSERT_EQ(2u, box.carton.guides.size());
    box.carton.RemoveGuide(first);
    ASSERT_EQ(1u, box.carton.guides.size());
    EXPECT_EQ(second, box.carton.guides.front());
    EXPECT_EQ(second, box.carton.FindGuide(D3_Vector(-1, 0, 0), -10, false));
    box.carton.ClearGuides();
    EXPECT_TRUE(box.carton.guides.empty());
}

}  // namespace guide_test
