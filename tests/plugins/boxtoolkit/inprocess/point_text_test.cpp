// Point texts the toolkit makes for design texts (where they go, their size
// and colour, where they lie, turned or not), and paths written in the
// placed design's coordinates or in artwork millimetres.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "box_readback.h"
#include "crevo_fixture.h"
#include "designlib/toolkit/boxwrite.h"
#include "plugins/boxtoolkit/ui/QX_CadExport.h"
#include "framework/plugin/cad_fixture.h"

namespace {

using standin::Art;

constexpr double kPt = 2.8346457;

class PointText : public crevotest::CrevoTest {
protected:
    void SetUp() override
    {
        CrevoTest::SetUp();
        doc = &standin::NewDocument(host);
    }
    Art* Make(const char* text, double x, double y, double size, double angle)
    {
        AIArtHandle made = nullptr;
        InMessage([&] { made = plugin->GetArtExport().CreatePointText(text, x, y, size, angle); });
        return reinterpret_cast<Art*>(made);
    }
    standin::Document* doc = nullptr;
};

TEST_F(PointText, InTheFirstEditableLayerInTheTextColourBesideItsAnchor)
{
    standin::DocumentBuilder b(*doc);
    EXPECT_EQ(nullptr, Make("Hi", 10, 20, 12, 0));  // no layer at all
    b.AddLayer("Locked", standin::kLayerDefaultFlags & ~standin::kLayerEditable);
    EXPECT_EQ(nullptr, Make("Hi", 10, 20, 12, 0));
    standin::Layer* open = b.AddLayer("Open");
    b.Path(open->group, "existing");

    Art* text = Make("Hi", 10, 20, 12, 0);
    ASSERT_NE(nullptr, text);
    EXPECT_EQ(open->group->firstChild, text);
    EXPECT_EQ(u"Hi", text->text);
    ASSERT_EQ(1u, text->textRuns.size());
    EXPECT_EQ(12, text->textRuns[0].fontSize);
    ASSERT_TRUE(text->textRuns[0].fillAssigned);
    standin::CustomColor* colour = doc->CustomColorOf(text->textRuns[0].fill.custom);
    ASSERT_NE(nullptr, colour);
    EXPECT_EQ("Dimensions and text", colour->name);
    // Left and bottom on the anchor, then a quarter of the size to the right.
    AIRealRect bounds{};
    ASSERT_TRUE(standin::ArtBounds(text, nullptr, &bounds));
    EXPECT_NEAR(10 * kPt + 3, bounds.left, 1e-3);
    EXPECT_NEAR(20 * kPt, bounds.bottom, 1e-3);

    // Turned a quarter about the anchor: the text rises from it.
    Art* turned = Make("Hi", 10, 20, 12, M_PI / 2);
    ASSERT_NE(nullptr, turned);
    ASSERT_TRUE(standin::ArtBounds(turned, nullptr, &bounds));
    EXPECT_NEAR(10 * kPt, bounds.right, 1e-3);
    EXPECT_NEAR(20 * kPt, bounds.bottom, 1e-3);
    EXPECT_NEAR(20 * kPt + 2 * 0.6 * 12, bounds.top, 1e-3);
    // The colour is made once.
    int named = 0;
    for (const auto& c : doc->customColors)
        named += c->name == "Dimensions and text";
    EXPECT_EQ(1, named);
}

TEST_F(PointText, PathsInDesignOrArtworkCoordinates)
{
    fwtest::BuildCadDocument(*doc);
    standin::Layer* data = doc->FindLayer("Data");
    data->group->tags["QPF_CG_MvdAngle"] = "90";
    standin::DocumentBuilder b(*doc);
    Art* path = b.PathThrough(doc->FindLayer("Artwork")->group, "line", {{150, 300}, {250, 320}});

    for (bool design : {true, false}) {
        SCOPED_TRACE(design ? "design" : "artwork");
        std::string file = tmp.file(design ? "design.box" : "artwork.box");
        double expected[4] = {150 * 0.35277778, 300 * 0.35277778, 250 * 0.35277778, 320 * 0.35277778};
        InMessage([&] {
            QX_CadExport* cad = plugin->GetCadDocument();
            if (design) {
                cad->ArtworkToCad(150, 300, &expected[0], &expected[1]);
                cad->ArtworkToCad(250, 320, &expected[2], &expected[3]);
            }
            cad->SetDesignCoordinates(design);
            BoxWriter w{};
            boxOpen(&w, BOX_DESIGN_KEY, file.c_str(), 0, 0);
            boxBeginLayer(&w, "Annotation", 5);
            EXPECT_EQ(0, cad->ExportPath(&w, standin::HandleOf(path), 2, 0));
            EXPECT_EQ(1, boxFinish(&w));
            boxDestroy(&w);
            cad->SetDesignCoordinates(false);
        });
        crevotest::ReadBack back = crevotest::ReadBoxFile(file);
        ASSERT_EQ(1u, back.elements.size());
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(expected[i], back.elements[0].p[i], 1e-4) << i;
    }
}

}  // namespace
