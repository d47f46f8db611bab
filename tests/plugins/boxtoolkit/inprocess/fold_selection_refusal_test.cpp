// "Fold..." of the check-and-fold palette on a selection the fold refuses
// (the work bounds lowered here: no drawing a person makes comes near
// them). The fold works on a temporary file whose name means nothing to the
// user, so the alert speaks of the selection, and names the document's
// placed design when there is one; the wizard shows the refusal, and
// cancelling it leaves the document and the placed file as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "crevo_fixture.h"
#include "designlib/planar/workbound.h"
#include "framework/plugin/HandleListPair.h"
#include "platform/host/actions.h"
#include "platform/host/documentbuilder.h"
#include "support/fold_box_fixtures.h"
#include "support/time_limits.h"

namespace {

// Every work bound multiplied by `scale` while it lives, restored however
// the test ends.
class LoweredWorkBounds {
public:
    explicit LoweredWorkBounds(double scale)
    {
        double fractions[WORK_BOUND_KINDS];
        workBoundTakeFractions(fractions);  // clears the kind refused last
        for (int kind = 0; kind < WORK_BOUND_KINDS; ++kind)
            workBoundSetScale(WorkBoundKind(kind), scale);
    }
    ~LoweredWorkBounds()
    {
        for (int kind = 0; kind < WORK_BOUND_KINDS; ++kind)
            workBoundSetScale(WorkBoundKind(kind), 1);
    }
    LoweredWorkBounds(const LoweredWorkBounds&) = delete;
    LoweredWorkBounds& operator=(const LoweredWorkBounds&) = delete;
};

class FoldSelectionRefusal : public crevotest::CrevoTest {
protected:
    // A document with a selected closed cut rectangle and a crease across
    // it, and, when `placed` is not empty, a data layer naming that file as
    // its placed design.
    standin::Document& DrawSelection(const std::string& placed)
    {
        standin::Document& doc = standin::NewDocument(host);
        standin::DocumentBuilder b(doc);
        if (!placed.empty()) {
            standin::Layer* data = b.AddLayer("Data");
            b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
            b.Tag(data->group, "QPF_CG_MvdSpec", placed);
        }
        standin::Art* layer = b.AddLayer("Die")->group;
        b.AddView(1.0, AIRealPoint{-20, 120}, AIRealPoint{140, 0});
        const AIColor cut = b.SwatchColour("Cut");
        const AIColor crease = b.SwatchColour("Crease");
        auto line = [&](const char* name, AIColor colour, std::initializer_list<AIRealPoint> points,
                        bool closed) {
            standin::Art* path = b.PathThrough(layer, name, points, closed);
            path->strokePaint = true;
            path->stroke = colour;
            path->attributes |= kAIArtSelected;
        };
        line("cut", cut, {{0, 0}, {100, 0}, {100, 60}, {0, 60}}, true);
        line("crease", crease, {{50, 0}, {50, 60}}, false);
        return doc;
    }
};

TEST_F(FoldSelectionRefusal, TheAlertSpeaksOfTheSelectionAndNamesThePlacedDesign)
{
    const std::string placedPath = tmp.file("carton.box");
    foldboxes::WriteBasicBox(placedPath);
    const std::string placedBytes = testsupport::ReadFile(placedPath);
    const struct {
        const char* what;
        std::string placed;
        std::string alert;
    } cases[] = {
        {"no placed design", "", "The selection could not be folded: it needs more work than the fold allows."},
        {"a placed design", placedPath,
         "The selection in the design " + placedPath +
             " could not be folded: it needs more work than the fold allows."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const size_t alertsBefore = standin::Dialogs(host).Alerts().size();
        standin::Document& doc = DrawSelection(c.placed);
        const std::string before = standin::DumpDocument(doc);
        std::string title, label;
        bool continueEnabled = true;
        standin::Dialogs(host).QueueModalScript([&](standin::DialogDriver& driver) {
            driver.Settle();
            title = driver.Title();
            const char* refusal = "The design could not be folded: it needs more work than the fold allows.";
            standin::AdmItem* text = driver.Find(kADMTextStaticType, refusal);
            if (text && text->visible)
                label = text->TextUtf8();
            continueEnabled = driver.Find(kADMTextPushButtonType, "Continue")->enabled;
            driver.Click(driver.Find(kADMTextPushButtonType, "Cancel"));
        });
        ASErr result = -1;
        const auto t0 = std::chrono::steady_clock::now();
        {
            const LoweredWorkBounds lowered(1e-12);
            InMessage([&] { result = plugin->GetFolding().FoldSelection(); });
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        EXPECT_EQ(0, result);
        EXPECT_LT(seconds, testsupport::TimeLimit(2.0));
        EXPECT_NE(-1, workBoundLastRefused()) << "refused at a bound";
        EXPECT_EQ("Fold Selection", title);
        EXPECT_EQ("The design could not be folded: it needs more work than the fold allows.", label);
        EXPECT_FALSE(continueEnabled);
        const std::vector<standin::AlertRecord>& alerts = standin::Dialogs(host).Alerts();
        ASSERT_EQ(alertsBefore + 1, alerts.size());
        EXPECT_EQ("message", alerts.back().kind);
        EXPECT_EQ(c.alert, alerts.back().TextUtf8());
        EXPECT_EQ(before, standin::DumpDocument(doc));
        EXPECT_EQ(placedBytes, testsupport::ReadFile(placedPath));
    }
}

}  // namespace
