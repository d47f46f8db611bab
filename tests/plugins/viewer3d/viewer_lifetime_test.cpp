// What the viewer's objects may still meet after the model they pointed
// into is gone: a redraw of the document window while a load's message is
// up, the current model purged and the window redrawn, a layer deletion
// and timer ticks after the host's shutdown notification, and the plug-in
// loaded and unloaded again. The sanitizer build turns any stale use into
// a failure; the in-process runs also check what each object holds.
#include <gtest/gtest.h>

#include <string>

#include "carton3d/D3X_Solid.h"
#include "carton3d/D3_Carton.h"
#include "carton3d/QX_LoadedModel.h"
#include "plugins/viewer3d/ui/QX_3DGuideTool.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "plugins/viewer3d/ui/QX_DrawPanelAnnotator.h"
#include "support/carton_designs.h"
#include "viewer_fixture.h"

namespace {

using viewertest::Mode;
using viewertest::PlacementArt;
using viewertest::ViewerWorld;

class ViewerLifetime : public ::testing::TestWithParam<Mode> {};

TEST_P(ViewerLifetime, RedrawWhileTheLoadsMessageIsUp)
{
    ViewerWorld w(GetParam());
    ASSERT_TRUE(w.Start());
    const std::string cube = w.WriteDesign("cube.box", cartons::cubeNetDesign().bytes);
    standin::Document& doc = standin::NewDocument(w.host);
    standin::DocumentBuilder(doc).AddView(1, {0, 792}, {306, 396});
    w.AnswerMessage();
    w.Place(cube);
    ASSERT_EQ(1u, w.messages.size());

    // The flag cleared, the next forced load tells again; the old model is
    // gone by then and nothing may reach it.
    PlacementArt(doc)->tags.erase("QPF_CG_Fold90");
    bool checked = false;
    w.onMessage = [&] {
        EXPECT_EQ(0, w.host.Redraw());
        // The selection may change while the message is up: the refresh
        // under way is not started again inside itself.
        w.host.Broadcast("AI Art Selection Changed Notifier");
        if (w.InProcess()) {
            QX_3DMvdPlugin* viewer = w.Viewer();
            EXPECT_EQ(nullptr, viewer->GetCurrentModel());
            EXPECT_EQ(nullptr, viewer->GetPalette()->GetModel());
            EXPECT_EQ(nullptr, viewer->GetPanelAnnotator()->GetModel());
            EXPECT_EQ(nullptr, viewer->GetGuideTool()->GetCarton());
        }
        checked = true;
    };
    w.AnswerMessage();
    w.host.Broadcast(kKelvraBoxTagsAddedNotifier);
    EXPECT_TRUE(checked);
    ASSERT_EQ(2u, w.messages.size());
    w.onMessage = nullptr;
    EXPECT_EQ(0, w.host.Redraw());
    if (w.InProcess()) {
        ASSERT_NE(nullptr, w.Viewer()->GetCurrentModel());
        EXPECT_EQ(w.Viewer()->GetCurrentModel()->model, w.Viewer()->GetPanelAnnotator()->GetModel());
        EXPECT_EQ(w.Viewer()->GetCurrentModel()->model,
                  static_cast<D3X_Solid*>(w.Viewer()->GetGuideTool()->GetCarton()));
    }
}

TEST_P(ViewerLifetime, TheCurrentModelPurgedThenTheWindowRedrawn)
{
    ViewerWorld w(GetParam());
    ASSERT_TRUE(w.Start());
    const std::string cube = w.WriteDesign("cube.box", cartons::cubeNetDesign().bytes);
    standin::Document& doc = standin::NewDocument(w.host);
    w.AnswerMessage();
    w.Place(cube);
    standin::CloseDocument(w.host, &doc);
    // Another document is current when the purge runs: the closed one's
    // model is still the current model then.
    standin::Document& next = standin::NewDocument(w.host);
    standin::DocumentBuilder(next).AddView(1, {0, 792}, {306, 396});
    w.host.Broadcast("AI Document Changed Notifier");
    w.host.Tick(1);
    EXPECT_EQ(0, w.host.Redraw());
    EXPECT_FALSE(w.UpdateAndIsEnabled("Export...", "Actions"));
    if (w.InProcess()) {
        EXPECT_TRUE(w.Viewer()->GetModelMap().count(QX_ModelMapKey(standin::HandleOf(&next))));
        EXPECT_FALSE(w.Viewer()->GetModelMap().count(QX_ModelMapKey(standin::HandleOf(&doc))));
        EXPECT_EQ(nullptr, w.Viewer()->GetCurrentModel());
        EXPECT_EQ(nullptr, w.Viewer()->GetPanelAnnotator()->GetModel());
    }
}

TEST_P(ViewerLifetime, LayerDeletionAndTicksAfterTheShutdownNotification)
{
    ViewerWorld w(GetParam());
    ASSERT_TRUE(w.Start());
    const std::string cube = w.WriteDesign("cube.box", cartons::cubeNetDesign().bytes);
    standin::Document& doc = standin::NewDocument(w.host);
    w.AnswerMessage();
    w.Place(cube);
    w.host.Broadcast("AI Document Changed Notifier");  // the timer is pending
    w.host.Broadcast("AI Application Shutdown Notifier");
    // Nothing the viewer shows may change now: the placed design goes.
    PlacementArt(doc)->tags["QPF_CG_MvdSpec"] = w.files.file("gone.box");
    w.host.Tick(1);
    EXPECT_EQ(1, w.host.FindTimer("QX_3DDocChangedTimer")->fired);
    w.host.Broadcast("AI Layer Deletion Notifier");
    w.host.Broadcast("AI Art Selection Changed Notifier");
    w.host.Broadcast(kKelvraBoxTagsAddedNotifier);
    EXPECT_EQ(0, w.host.Redraw());
    EXPECT_EQ(1u, w.messages.size());
    if (w.InProcess()) {
        EXPECT_EQ(nullptr, w.Viewer()->GetPanelAnnotator()) << "deleted at shutdown";
        ASSERT_NE(nullptr, w.Viewer()->GetCurrentModel()) << "a refresh after shutdown does nothing";
        EXPECT_EQ(cube, w.Viewer()->GetCurrentModel()->path);
    }
}

TEST_P(ViewerLifetime, LoadedAndUnloadedThreeTimes)
{
    ViewerWorld w(GetParam());
    const std::string cube = w.WriteDesign("cube.box", cartons::cubeNetDesign().bytes);
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(w.Start());
        standin::NewDocument(w.host);
        w.AnswerMessage();
        w.Place(cube);
        EXPECT_EQ(size_t(cycle + 1), w.messages.size());
        EXPECT_TRUE(w.UpdateAndIsEnabled("Export...", "Actions"));
        w.host.Broadcast("AI Document Changed Notifier");
        w.host.Tick(1);
        w.host.Quit();
        EXPECT_TRUE(w.host.Plugins().empty());
        EXPECT_TRUE(standin::Dialogs(w.host).Dialogs().empty()) << "the palette goes with the plug-in";
    }
}

INSTANTIATE_TEST_SUITE_P(Viewer, ViewerLifetime, ::testing::Values(Mode::kSharedObject, Mode::kInProcess),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return info.param == Mode::kInProcess ? "InProcess" : "SharedObject";
                         });

}  // namespace
