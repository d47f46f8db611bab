// Turning a whole document for the 3D preview: the matrix about the page
// centre, a turn and its way back, locked and hidden layers, opacity masks,
// the page borders of the maker's other plug-in, the recorded preview
// rotation and design angle, and failures at every step leaving the
// document as it was with one message.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "framework/dialogs/QX_CadDocumentRotation.h"
#include "framework/plugin/cad_fixture.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/host/bordersfake.h"
#include "platform/host/documentbuilder.h"

namespace {

using standin::Art;
using standin::Document;
using standin::DocumentBuilder;
using standin::HandleOf;
using standin::Layer;

// Everything a turn may change, for comparing before and after.
struct State {
    std::map<std::string, std::vector<AIRealPoint>> points;
    std::map<std::string, uint32_t> layerFlags;
    std::map<std::string, bool> maskLinked;
    AIRealPoint centre{0, 0};
    std::map<std::string, int32_t> dictionary;
    std::string angle;
};

class Rotation : public dlgtest::DialogTest {
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        fwtest::RequireCadSuites();
        doc_ = &standin::NewDocument(host);
        DocumentBuilder b(*doc_);
        b.PageSize(600, 800);
        b.RulerOrigin(0, 0);
        view_ = b.AddView(1, {0, 800}, {250, 330});
        cad_ = fwtest::BuildCadDocument(*doc_);
        locked_ = b.AddLayer("Locked", 0);  // locked and hidden
        lockedSub_ = b.AddLayer("LockedSub", standin::kLayerVisible, locked_);
        b.PathThrough(lockedSub_->group, "Inner", {{400, 100}, {420, 140}});
        b.PathThrough(locked_->group, "Outer", {{10, 20}, {30, 40}});
        Art* masked = b.PathThrough(cad_.artwork->group, "Masked", {{50, 60}});
        b.Mask(masked, b.PathThrough(nullptr, "MaskArt", {{55, 65}}), false);
    }

    State Snapshot()
    {
        State s;
        for (const char* name : {"Die1", "Die2", "Crease", "Gloss", "Guide", "Print", "Ghost", "Inner",
                                 "Outer", "Masked", "MaskArt"}) {
            Art* art = doc_->FindArt(name);
            if (!art || art->disposed)
                continue;
            for (const auto& segment : art->segments)
                s.points[name].push_back(segment.p);
        }
        for (Layer* layer : {cad_.data, cad_.structure, cad_.manufacturing, cad_.deep, cad_.varnish,
                             cad_.guide, cad_.artwork, cad_.hidden, locked_, lockedSub_})
            s.layerFlags[layer->title] = layer->flags;
        s.maskLinked["Masked"] = doc_->FindArt("Masked")->maskLinked;
        s.centre = view_->centre;
        s.dictionary = doc_->dictionary;
        s.angle = cad_.data->group->tags["QPF_CG_MvdAngle"];
        return s;
    }
    void ExpectSame(const State& a, const State& b, double tolerance)
    {
        for (const auto& [name, points] : a.points) {
            const auto& other = b.points.at(name);
            ASSERT_EQ(points.size(), other.size()) << name;
            for (size_t i = 0; i < points.size(); ++i) {
                EXPECT_NEAR(points[i].h, other[i].h, tolerance) << name << " " << i;
                EXPECT_NEAR(points[i].v, other[i].v, tolerance) << name << " " << i;
            }
        }
        EXPECT_EQ(a.layerFlags, b.layerFlags);
        EXPECT_EQ(a.maskLinked, b.maskLinked);
        EXPECT_NEAR(a.centre.h, b.centre.h, tolerance);
        EXPECT_NEAR(a.centre.v, b.centre.v, tolerance);
        EXPECT_EQ(a.dictionary, b.dictionary);
        EXPECT_EQ(a.angle, b.angle);
    }
    size_t Messages() { return Manager().Alerts().size(); }

    Document* doc_ = nullptr;
    standin::View* view_ = nullptr;
    fwtest::CadFixture cad_;
    Layer* locked_ = nullptr;
    Layer* lockedSub_ = nullptr;
};

// First of the rotation tests: the borders suite, once acquired, is kept for
// the life of the process, so its absence is seen only before any test
// acquires it (CTest runs every test in a process of its own).
TEST_F(Rotation, WithoutTheBordersSuiteTheTurnIsDone)
{
    host.ClearSuiteLog();
    ASSERT_EQ(0, QX_CadDocumentRotation::RotateDocument(90, 90));
    bool asked = false;
    for (const standin::SuiteEvent& event : host.SuiteLog())
        if (event.suite == kVUBordersSuite)
            asked = event.result != 0;
    EXPECT_TRUE(asked) << "the borders suite was acquired by an earlier test of this process";
    EXPECT_EQ("90", cad_.data->group->tags["QPF_CG_MvdAngle"]);
    EXPECT_EQ(0u, Messages());
}

TEST_F(Rotation, MatrixTurnsAboutThePageCentre)
{
    AIRealMatrix m;
    ASSERT_EQ(0, QX_CadDocumentRotation::GetRotationMatrix(90, &m));
    EXPECT_EQ(0, m.a);
    EXPECT_EQ(1, m.b);
    EXPECT_EQ(-1, m.c);
    EXPECT_EQ(0, m.d);
    EXPECT_EQ(700, m.tx);
    EXPECT_EQ(100, m.ty);
    doc_->rulerOrigin = {100, 50};  // centre (200, 350)
    ASSERT_EQ(0, QX_CadDocumentRotation::GetRotationMatrix(180, &m));
    EXPECT_EQ(400, m.tx);
    EXPECT_EQ(700, m.ty);
    ASSERT_EQ(0, QX_CadDocumentRotation::GetRotationMatrix(45, &m));
    EXPECT_EQ(1, m.a);
    EXPECT_EQ(0, m.tx);
}

TEST_F(Rotation, QuarterTurnAndBackRestoresEverything)
{
    State before = Snapshot();
    ASSERT_EQ(0, QX_CadDocumentRotation::RotateDocument(90, 90));
    // Page centre (300, 400): (120, 220) turns to (480, 220).
    const AIRealPoint print = doc_->FindArt("Print")->segments[0].p;
    EXPECT_NEAR(480, print.h, 1e-3);
    EXPECT_NEAR(220, print.v, 1e-3);
    EXPECT_NEAR(370, view_->centre.h, 1e-3);  // (250, 330) turned
    EXPECT_NEAR(350, view_->centre.v, 1e-3);
    EXPECT_EQ("90", cad_.data->group->tags["QPF_CG_MvdAngle"]);
    EXPECT_EQ(90, doc_->dictionary["QX_PREVIEW_ROTATE"]);
    // Locked, hidden and their sublayers were turned and are as they were.
    EXPECT_EQ(0u, locked_->flags & (standin::kLayerEditable | standin::kLayerVisible));
    EXPECT_EQ(0u, lockedSub_->flags & standin::kLayerEditable);
    EXPECT_NE(400, doc_->FindArt("Inner")->segments[0].p.h);
    // An editable visible layer is left alone; the unlinked mask moved along
    // and is unlinked again.
    EXPECT_EQ(0, cad_.artwork->setterCalls);
    EXPECT_FALSE(doc_->FindArt("Masked")->maskLinked);
    EXPECT_NEAR(400 + 300 - 65, doc_->FindArt("MaskArt")->segments[0].p.h, 1e-3);

    ASSERT_EQ(0, QX_CadDocumentRotation::RotateDocument(270, 0));
    State after = Snapshot();
    before.dictionary["QX_PREVIEW_ROTATE"] = 0;
    ExpectSame(before, after, 1e-3);
    EXPECT_EQ("0", after.angle);
    EXPECT_EQ(0u, Messages());
    EXPECT_EQ(0, doc_->dictionaryReferences);
}

TEST_F(Rotation, DesignAngleAddsTheTurn)
{
    cad_.data->group->tags["QPF_CG_MvdAngle"] = "270";
    ASSERT_EQ(0, QX_CadDocumentRotation::RotateDocument(180, 180));
    EXPECT_EQ("90", cad_.data->group->tags["QPF_CG_MvdAngle"]);
}

TEST_F(Rotation, AngleZeroWritesThePreviewRotationOnly)
{
    standin::BordersFake& borders = standin::InstallBordersFake(host);
    State before = Snapshot();
    ASSERT_EQ(0, QX_CadDocumentRotation::RotateDocument(0, 270));
    EXPECT_TRUE(borders.calls.empty());
    EXPECT_EQ(270, doc_->dictionary["QX_PREVIEW_ROTATE"]);
    before.dictionary["QX_PREVIEW_ROTATE"] = 270;
    ExpectSame(before, Snapshot(), 0);
}

TEST_F(Rotation, BordersTurnAlong)
{
    standin::BordersFake& borders = standin::InstallBordersFake(host);
    borders.rect = {-100, 200, 150, -250};
    borders.sides = {1, 2, 3, 4};
    struct Case {
        int32_t angle;
        VUBordersRect rect;
        VUBordersSides sides;
    };
    // Each case turns what the one before it left.
    const Case cases[] = {
        {90, {-200, 150, 250, -100}, {2, 3, 4, 1}},
        {180, {-250, 100, 200, -150}, {4, 1, 2, 3}},
        {270, {-150, 250, 100, -200}, {3, 4, 1, 2}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(0, QX_CadDocumentRotation::RotateDocument(c.angle, 0)) << c.angle;
        EXPECT_EQ(c.rect.left, borders.rect.left) << c.angle;
        EXPECT_EQ(c.rect.top, borders.rect.top) << c.angle;
        EXPECT_EQ(c.rect.right, borders.rect.right) << c.angle;
        EXPECT_EQ(c.rect.bottom, borders.rect.bottom) << c.angle;
        EXPECT_EQ(c.sides.left, borders.sides.left) << c.angle;
        EXPECT_EQ(c.sides.top, borders.sides.top) << c.angle;
        EXPECT_EQ(c.sides.right, borders.sides.right) << c.angle;
        EXPECT_EQ(c.sides.bottom, borders.sides.bottom) << c.angle;
    }
    ASSERT_EQ(6u, borders.calls.size());
    EXPECT_EQ(HandleOf(doc_), borders.calls[0].document);
}

TEST_F(Rotation, EmptyBordersAreNoFailure)
{
    standin::BordersFake& borders = standin::InstallBordersFake(host);
    borders.getAnswer = kVUNoBordersError;
    ASSERT_EQ(0, QX_CadDocumentRotation::RotateDocument(90, 180));
    borders.getAnswer = 0;
    borders.setAnswer = kVUNoBordersError;
    ASSERT_EQ(0, QX_CadDocumentRotation::RotateDocument(270, 0));
    EXPECT_EQ("0", cad_.data->group->tags["QPF_CG_MvdAngle"]);
    EXPECT_EQ(3u, borders.calls.size());
    EXPECT_EQ(0u, Messages());
}

TEST_F(Rotation, AFailureAnywhereLeavesTheDocumentAsItWas)
{
    const ASErr kFault = kvFourCC("Flt!");
    struct Case {
        const char* what;
        std::function<void(standin::Host&, standin::BordersFake&)> arm;
    };
    const Case cases[] = {
        {"third transform",
         [&](standin::Host& h, standin::BordersFake&) { h.FailCall("TransformArt", kFault, 1, 2); }},
        {"borders get", [&](standin::Host&, standin::BordersFake& b) { b.getAnswer = kFault; }},
        {"borders set", [&](standin::Host&, standin::BordersFake& b) { b.setAnswer = kFault; }},
        {"preview write",
         [&](standin::Host& h, standin::BordersFake&) { h.FailCall("SetIntegerEntry", kFault, 1); }},
        {"design angle write",
         [&](standin::Host& h, standin::BordersFake&) { h.FailCall("SetTag", kFault, 1); }},
        {"second unlock",
         [&](standin::Host& h, standin::BordersFake&) { h.FailCall("SetLayerEditable", kFault, 1, 1); }},
        {"view centre",
         [&](standin::Host& h, standin::BordersFake&) { h.FailCall("SetDocumentViewCenter", kFault, 1); }},
    };
    standin::BordersFake& borders = standin::InstallBordersFake(host);
    borders.rect = {-100, 200, 150, -250};
    borders.sides = {1, 2, 3, 4};
    doc_->dictionary["QX_PREVIEW_ROTATE"] = 180;
    for (const Case& c : cases) {
        State before = Snapshot();
        size_t messages = Messages();
        borders.getAnswer = borders.setAnswer = 0;
        c.arm(host, borders);
        EXPECT_EQ(kFault, QX_CadDocumentRotation::RotateDocument(90, 270)) << c.what;
        EXPECT_EQ(messages + 1, Messages()) << c.what;
        if (Messages() > messages) {
            EXPECT_EQ("Cannot rotate file", Manager().Alerts().back().TextUtf8());
        }
        SCOPED_TRACE(c.what);
        ExpectSame(before, Snapshot(), 1e-3);
        EXPECT_EQ(-100, borders.rect.left);
        EXPECT_EQ(1, borders.sides.left);
        host.FailCall("TransformArt", 0, 0);
    }
}

TEST_F(Rotation, NoDocumentDictionaryOrOddAngle)
{
    int32_t value = 9;
    State before = Snapshot();
    EXPECT_EQ(kSPBadParameterError, QX_CadDocumentRotation::RotateDocument(45, 0));
    EXPECT_EQ(0u, Messages());
    doc_->hasDictionary = false;
    EXPECT_EQ(kQX_NoDictionaryError, QX_CadDocumentRotation::GetPreviewRotate(&value));
    EXPECT_EQ(0, value);
    EXPECT_EQ(kQX_NoDictionaryError, QX_CadDocumentRotation::SetPreviewRotate(90));
    EXPECT_EQ(kQX_NoDictionaryError, QX_CadDocumentRotation::RotateDocument(90, 90));
    EXPECT_EQ(1u, Messages());
    ExpectSame(before, Snapshot(), 0);
    standin::CloseDocument(host, doc_);
    EXPECT_EQ(kQX_NoDocumentError, QX_CadDocumentRotation::GetPreviewRotate(&value));
}

TEST_F(Rotation, ADocumentWithoutDesignArtKeepsNoAngle)
{
    for (const char* name : {"Die1", "Die2", "Crease"})
        ASSERT_EQ(0, sAIArt->DisposeArt(HandleOf(doc_->FindArt(name))));
    doc_->FindArt("Gloss")->tags.clear();
    ASSERT_FALSE(QX_CadDocument().HasCadArt());
    ASSERT_EQ(0, QX_CadDocumentRotation::RotateDocument(90, 90));
    EXPECT_EQ("0", cad_.data->group->tags["QPF_CG_MvdAngle"]);
    EXPECT_EQ(90, doc_->dictionary["QX_PREVIEW_ROTATE"]);
}

}  // namespace
