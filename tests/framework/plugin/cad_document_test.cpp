// Placement data of a design: finding the typed layers, the die bounds, the
// stored keys, the mapping between design millimetres and artwork points,
// the art collected for the panels, and the path, view and selection
// helpers.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <string>
#include <vector>

#include "cad_fixture.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/host/documentbuilder.h"
#include "support/product_fixture.h"

namespace {

using fwtest::CadFixture;
using fwtest::ProductTest;
using standin::Art;
using standin::Document;
using standin::DocumentBuilder;
using standin::HandleOf;
using standin::Layer;

class CadDocument : public ProductTest {
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        ASSERT_NE(nullptr, StartProduct());
        fwtest::RequireCadSuites();
        doc_ = &standin::NewDocument(host);
    }
    CadFixture Build() { return fwtest::BuildCadDocument(*doc_); }
    void SetKey(Layer* layer, const std::string& key, const std::string& value)
    {
        layer->group->tags[key] = value;
    }
    // The names of the art in the set, in set order.
    std::string Names(AIArtSet set)
    {
        size_t count = 0;
        EXPECT_EQ(0, sAIArtSet->CountArtSet(set, &count));
        std::string names;
        for (size_t i = 0; i < count; ++i) {
            AIArtHandle art = nullptr;
            EXPECT_EQ(0, sAIArtSet->IndexArtSet(set, i, &art));
            Art* record = doc_->ArtOf(art);
            names += (names.empty() ? "" : " ") + (record ? record->name : std::string("?"));
        }
        return names;
    }

    Document* doc_ = nullptr;
    QX_CadDocument cad_;
};

TEST_F(CadDocument, FindLayerByTypeSearchesTopLayersAndTheirDirectSublayersOnly)
{
    CadFixture f = Build();
    struct Case {
        const char* type;
        Layer* expected;
    };
    const Case cases[] = {
        {"MorvexCAD", f.data},  {"CAD Structure", f.structure},
        {"Varnish", f.varnish}, {"Windows and cutouts", nullptr},  // second-level sublayer
        {"Nothing", nullptr},
    };
    for (const Case& c : cases) {
        AILayerHandle found = reinterpret_cast<AILayerHandle>(1);
        EXPECT_EQ(0, cad_.Lists().FindLayerByType(&found, c.type)) << c.type;
        EXPECT_EQ(c.expected ? HandleOf(c.expected) : nullptr, found) << c.type;
    }
}

TEST_F(CadDocument, FindLayerByTypeWithoutLayersOrDocument)
{
    AILayerHandle found = reinterpret_cast<AILayerHandle>(1);
    EXPECT_EQ(0, cad_.Lists().FindLayerByType(&found, "MorvexCAD"));
    EXPECT_EQ(nullptr, found);
    standin::CloseDocument(host, doc_);
    found = reinterpret_cast<AILayerHandle>(1);
    EXPECT_EQ(kAINoDocumentError, cad_.Lists().FindLayerByType(&found, "MorvexCAD"));
    EXPECT_EQ(nullptr, found);
}

TEST_F(CadDocument, DieBoundsUniteDieArtOfDesignLayersAndSkipEmptyOnes)
{
    Build();
    double l = -1, b = -1, r = -1, t = -1;
    ASSERT_EQ(0, cad_.GetDieBounds(&l, &b, &r, &t));
    // Manufacturing and its sublayer hold no die art: their (0, 0) must not
    // stretch the result, nor does the crease path or the varnish art count.
    EXPECT_EQ(100, l);
    EXPECT_EQ(200, b);
    EXPECT_EQ(300, r);
    EXPECT_EQ(500, t);
}

TEST_F(CadDocument, DieBoundsReachPartsOfCompoundPathsAndStopAtTheFirstHostError)
{
    CadFixture f = Build();
    DocumentBuilder b(*doc_);
    Art* compound = b.CompoundPath(f.structure->group, "Cut");
    b.Tag(b.PathThrough(compound, "Part", {{90, 210}, {95, 215}}), "QPF_CG_MvdType", "die");

    // The second die art cannot be measured: its error, not a part result.
    host.FailCall("GetArtTransformBounds", kvFourCC("Fail"), 1, 1);
    double l = -1, bo = -1, r = -1, t = -1;
    EXPECT_EQ(kvFourCC("Fail"), cad_.GetDieBounds(&l, &bo, &r, &t));

    ASSERT_EQ(0, cad_.GetDieBounds(&l, &bo, &r, &t));
    EXPECT_EQ(90, l);
    EXPECT_EQ(200, bo);
    EXPECT_EQ(300, r);
    EXPECT_EQ(500, t);
}

TEST_F(CadDocument, WithoutDesignLayersDieBoundsAreZeroAndTheOriginIsAsStored)
{
    DocumentBuilder b(*doc_);
    Layer* data = b.AddLayer("Data");
    b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
    b.Tag(data->group, "QPF_CG_MvdOriginX", "7.5");
    b.Tag(data->group, "QPF_CG_MvdOriginY", "-3");
    double l = 1, bo = 1, r = 1, t = 1;
    ASSERT_EQ(0, cad_.GetDieBounds(&l, &bo, &r, &t));
    EXPECT_EQ(0, l + bo + r + t);
    double x = 0, y = 0;
    ASSERT_EQ(0, cad_.GetOriginInArtwork(&x, &y));
    EXPECT_EQ(7.5, x);
    EXPECT_EQ(-3, y);
}

TEST_F(CadDocument, OriginInArtworkFollowsTheAngle)
{
    CadFixture f = Build();
    struct Case {
        const char* angle;
        double x, y;
    };
    const Case cases[] = {{"0", 110, 480},
                          {"90", 120, 210},
                          {"180", 290, 220},
                          {"270", 280, 490},
                          // Not a quarter turn: read as 0.
                          {"45", 110, 480}};
    for (const Case& c : cases) {
        SetKey(f.data, "QPF_CG_MvdAngle", c.angle);
        double x = 0, y = 0;
        ASSERT_EQ(0, cad_.GetOriginInArtwork(&x, &y)) << c.angle;
        EXPECT_EQ(c.x, x) << c.angle;
        EXPECT_EQ(c.y, y) << c.angle;
    }
}

TEST_F(CadDocument, ConversionsInvertEachOtherAndAgreeWithTheMatrices)
{
    CadFixture f = Build();
    const double points[][2] = {{0, 0}, {12.5, -40}, {250, 133.3}};
    for (const char* angle : {"0", "90", "180", "270"}) {
        SetKey(f.data, "QPF_CG_MvdAngle", angle);
        AIRealMatrix toArt, toCad;
        ASSERT_EQ(0, cad_.GetCadToArtworkMatrix(&toArt));
        ASSERT_EQ(0, cad_.GetArtworkToCadMatrix(&toCad));
        for (const auto& p : points) {
            double x = 0, y = 0, u = 0, v = 0;
            ASSERT_EQ(0, cad_.CadToArtwork(p[0], p[1], &x, &y));
            ASSERT_EQ(0, cad_.ArtworkToCad(x, y, &u, &v));
            EXPECT_NEAR(p[0], u, 1e-9) << angle;
            EXPECT_NEAR(p[1], v, 1e-9) << angle;
            AIRealPoint in{p[0], p[1]}, out{0, 0};
            sAIRealMath->AIRealMatrixXformPoint(&toArt, &in, &out);
            EXPECT_NEAR(x, out.h, 0.01) << angle;
            EXPECT_NEAR(y, out.v, 0.01) << angle;
            // The inverse matrix gives millimetres; compare in points.
            AIRealPoint art{x, y}, back{0, 0};
            sAIRealMath->AIRealMatrixXformPoint(&toCad, &art, &back);
            EXPECT_NEAR(p[0] * 72 / 25.4, back.h * 72 / 25.4, 0.01) << angle;
            EXPECT_NEAR(p[1] * 72 / 25.4, back.v * 72 / 25.4, 0.01) << angle;
        }
    }
}

TEST_F(CadDocument, TheVectorFormOnlyTurns)
{
    CadFixture f = Build();
    SetKey(f.data, "QPF_CG_MvdAngle", "90");
    double x = 0, y = 0;
    ASSERT_EQ(0, cad_.CadToArtwork(1, 2, &x, &y, true));
    EXPECT_EQ(-2, x);
    EXPECT_EQ(1, y);
}

TEST_F(CadDocument, AccessorsWithoutDataLayer)
{
    DocumentBuilder(*doc_).AddLayer("Plain");
    int32_t angle = 5;
    EXPECT_EQ(0, cad_.GetAngle(&angle));
    EXPECT_EQ(0, angle);
    EXPECT_EQ(0, cad_.SetAngle(90));
    EXPECT_TRUE(doc_->FindLayer("Plain")->group->tags.empty());
    double x = 1, y = 1;
    EXPECT_EQ(kQX_NoCadError, cad_.GetOrigin(&x, &y));
    EXPECT_EQ(0, x + y);
    float ux = 0, uy = 0, uz = 0;
    EXPECT_EQ(kQX_NoCadError, cad_.GetUpVector(&ux, &uy, &uz));
    EXPECT_EQ(kQX_NoCadError, cad_.SetUpVector(1, 2, 3));
    bool fold = true;
    EXPECT_EQ(kQX_NoCadError, cad_.GetFold90(&fold));
    EXPECT_EQ(kQX_NoCadError, cad_.SetFold90(true));
    int32_t priority = 0;
    EXPECT_EQ(kQX_NoCadError, cad_.GetPriority(1, &priority));
    EXPECT_EQ(kQX_NoCadError, cad_.SetPriority(1, 3));
    EXPECT_FALSE(cad_.HasCadArt());
}

TEST_F(CadDocument, KeysRoundTripAsTexts)
{
    CadFixture f = Build();
    ASSERT_EQ(0, cad_.SetUpVector(0.25f, -1.5f, 3));
    EXPECT_EQ("0.250000 -1.500000 3.000000", f.data->group->tags["QPF_CG_UpVector"]);
    float x = 9, y = 9, z = 9;
    ASSERT_EQ(0, cad_.GetUpVector(&x, &y, &z));
    EXPECT_EQ(0.25f, x);
    EXPECT_EQ(-1.5f, y);
    EXPECT_EQ(3.0f, z);
    // Components that do not parse keep their values.
    SetKey(f.data, "QPF_CG_UpVector", "7 x");
    ASSERT_EQ(0, cad_.GetUpVector(&x, &y, &z));
    EXPECT_EQ(7.0f, x);
    EXPECT_EQ(-1.5f, y);

    ASSERT_EQ(0, cad_.SetPriority(7, -12));
    EXPECT_EQ("-12", f.data->group->tags["QPF_CG_Priority7"]);
    int32_t priority = 0;
    ASSERT_EQ(0, cad_.GetPriority(7, &priority));
    EXPECT_EQ(-12, priority);
    ASSERT_EQ(0, cad_.SetFold90(true));
    EXPECT_EQ("1", f.data->group->tags["QPF_CG_Fold90"]);
    bool fold = false;
    ASSERT_EQ(0, cad_.GetFold90(&fold));
    EXPECT_TRUE(fold);
    ASSERT_EQ(0, cad_.SetAngle(270));
    int32_t angle = 0;
    ASSERT_EQ(0, cad_.GetAngle(&angle));
    EXPECT_EQ(270, angle);
}

TEST_F(CadDocument, MissingAndEmptyKeys)
{
    CadFixture f = Build();
    // A missing key: the host's tag error, outputs as they start.
    f.data->group->tags.erase("QPF_CG_MvdAngle");
    int32_t angle = 5;
    EXPECT_EQ(kAIBadTagError, cad_.GetAngle(&angle));
    EXPECT_EQ(0, angle);
    int32_t priority = 4;
    EXPECT_EQ(kAIBadTagError, cad_.GetPriority(2, &priority));
    EXPECT_EQ(0, priority);
    // An empty value is not set.
    SetKey(f.data, "QPF_CG_MvdAngle", "");
    SetKey(f.data, "QPF_CG_MvdOriginX", "");
    EXPECT_EQ(0, cad_.GetAngle(&angle));
    EXPECT_EQ(0, angle);
    double x = 1, y = 1;
    EXPECT_EQ(0, cad_.GetOrigin(&x, &y));
    EXPECT_EQ(0, x);
    EXPECT_EQ(-20, y);
}

TEST_F(CadDocument, LayerArtForThePanels)
{
    Build();
    AIArtSet set = nullptr;
    ASSERT_EQ(0, sAIArtSet->NewArtSet(&set));
    ASSERT_EQ(0, cad_.CollectLayerArt(set, false));
    // Varnish and 3D guides stay off the panels, as do hidden layers.
    EXPECT_EQ("Artwork", Names(set));
    AIArtSet withStructure = nullptr;
    ASSERT_EQ(0, sAIArtSet->NewArtSet(&withStructure));
    ASSERT_EQ(0, cad_.CollectLayerArt(withStructure, true));
    EXPECT_EQ("Artwork Structure", Names(withStructure));
    sAIArtSet->DisposeArtSet(&set);
    sAIArtSet->DisposeArtSet(&withStructure);
    EXPECT_EQ(0u, standin::LiveArtSets(host));
}

TEST_F(CadDocument, CadArtIsTaggedArtOutsideTheGuideLayer)
{
    CadFixture f = Build();
    EXPECT_TRUE(cad_.HasCadArt());
    EXPECT_TRUE(cad_.LayerHasCadArt(HandleOf(f.data)));
    EXPECT_FALSE(cad_.LayerHasCadArt(HandleOf(f.guide)));
    EXPECT_TRUE(cad_.LayerHasCadArt(HandleOf(f.varnish)));
    EXPECT_FALSE(cad_.LayerHasCadArt(HandleOf(f.artwork)));
}

TEST_F(CadDocument, WholeObjectsOfASelection)
{
    DocumentBuilder b(*doc_);
    Layer* layer = b.AddLayer("L");
    Art* gr = b.Group(layer->group, "Gr", kAIArtSelected);
    b.Path(gr, "P1", kAIArtSelected);
    b.Path(gr, "P2", kAIArtSelected);
    b.Path(layer->group, "P3", kAIArtSelected);
    Art* half = b.Group(layer->group, "Half", kAIArtSelected);
    b.Path(half, "P4", kAIArtSelected);
    b.Path(half, "P5");
    b.Path(layer->group, "P6");
    AIArtSet set = nullptr;
    ASSERT_EQ(0, sAIArtSet->NewArtSet(&set));
    ASSERT_EQ(0, cad_.Lists().GetSelectedObjects(set));
    EXPECT_EQ("Gr P3 P4", Names(set));
    sAIArtSet->DisposeArtSet(&set);
    EXPECT_EQ(0u, standin::LiveArtSets(host));
}

TEST_F(CadDocument, WholeObjectsSkipALayersOwnGroup)
{
    DocumentBuilder b(*doc_);
    Layer* layer = b.AddLayer("L");
    layer->group->attributes = kAIArtSelected;
    b.Path(layer->group, "P1", kAIArtSelected);
    AIArtSet source = nullptr, destination = nullptr;
    ASSERT_EQ(0, sAIArtSet->NewArtSet(&source));
    ASSERT_EQ(0, sAIArtSet->NewArtSet(&destination));
    ASSERT_EQ(0, sAIArtSet->AddArtToArtSet(source, HandleOf(layer->group)));
    ASSERT_EQ(0, sAIArtSet->AddArtToArtSet(source, HandleOf(doc_->FindArt("P1"))));
    ASSERT_EQ(0, cad_.Lists().CollectWholeObjects(source, destination));
    EXPECT_EQ("P1", Names(destination));
    sAIArtSet->DisposeArtSet(&source);
    sAIArtSet->DisposeArtSet(&destination);
}

TEST_F(CadDocument, PathTexts)
{
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
    };
    const Case cases[] = {
        {"Disk:Boxes:box.dsg", "Disk:Boxes:box.dsg", "box.dsg"},
        {"Disk:Users/me/box.dsg", "Disk:Users/me/", "box.dsg"},
        {"C:\\designs\\a/b.dsg", "C:\\designs\\a/", "b.dsg"},
        {"/srv/x:y\\z/file", "/srv/x:y\\z/", "file"},
        {"plain", "plain", "plain"},
        {"dir/", "dir/", ""},
    };
    for (const Case& c : cases) {
        char out[64];
        HandleListPair::GetDirectory(c.path, out, sizeof out);
        EXPECT_STREQ(c.directory, out) << c.path;
        HandleListPair::GetFileName(c.path, out, sizeof out);
        EXPECT_STREQ(c.name, out) << c.path;
    }
    char small[5];
    HandleListPair::GetDirectory("abcdefgh/x", small, sizeof small);
    EXPECT_STREQ("abcd", small);
}

TEST_F(CadDocument, AppendExtension)
{
    char path[16] = "box.DSG";
    EXPECT_EQ(0, HandleListPair::AppendExtension(path, sizeof path, ".dsg"));
    EXPECT_STREQ("box.DSG", path);
    strcpy(path, "box");
    EXPECT_EQ(1, HandleListPair::AppendExtension(path, sizeof path, ".dsg"));
    EXPECT_STREQ("box.dsg", path);
    strcpy(path, "abcdefghijkl");  // 12 + 4 + NUL does not fit 16
    EXPECT_EQ(-1, HandleListPair::AppendExtension(path, sizeof path, ".dsg"));
    EXPECT_STREQ("abcdefghijkl", path);
}

TEST_F(CadDocument, ArtworkRectToViewRectRoundsAndClamps)
{
    DocumentBuilder b(*doc_);
    standin::View* view = b.AddView(2, {100, 500}, {0, 0});
    QX_ViewRect out{1, 1, 1, 1};
    // left 10.25 -> (10.25 - 100) * 2 = -179.5 -> -180 (away from zero);
    // bottom 200 -> (500 - 200) * 2 = 600; right 110.75 -> 21.5 -> 22;
    // top 480.25 -> 39.5 -> 40.
    ASSERT_EQ(0, cad_.Lists().ArtworkRectToViewRect(HandleOf(view), {10.25, 480.25, 110.75, 200}, &out));
    EXPECT_EQ(40, out.top);
    EXPECT_EQ(-180, out.left);
    EXPECT_EQ(600, out.bottom);
    EXPECT_EQ(22, out.right);
    ASSERT_EQ(0, cad_.Lists().ArtworkRectToViewRect(HandleOf(view), {-1e9, 1e9, 1e9, -1e9}, &out));
    EXPECT_EQ(INT16_MIN, out.top);
    EXPECT_EQ(INT16_MIN, out.left);
    EXPECT_EQ(INT16_MAX, out.bottom);
    EXPECT_EQ(INT16_MAX, out.right);
    EXPECT_EQ(kSPUnknownHandleError, cad_.Lists().ArtworkRectToViewRect(nullptr, {0, 0, 0, 0}, &out));
}

}  // namespace
