// The viewer following documents: a design placed through the import
// plug-in, placed again, documents changed in bursts, the palette shown,
// a second document picked up by a selection change, closed and purged,
// designs that cannot be folded, and the stored up vector against a forced
// levelling. Each sequence runs on the host-15 shared object (what the host
// sees) and in process (the model objects too).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "carton3d/D3X_Solid.h"
#include "carton3d/D3_Carton.h"
#include "carton3d/QX_FoldCalls.h"
#include "carton3d/QX_LoadedModel.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "plugins/viewer3d/ui/QX_DrawPanelAnnotator.h"
#include "support/carton_designs.h"
#include "viewer_fixture.h"

namespace {

using viewertest::Mode;
using viewertest::PlacementArt;
using viewertest::ViewerWorld;

// The fold engine's calls with every open counted: one open per model load.
int sequenceOpens = 0;
QX_FoldCalls CountingFoldCalls()
{
    QX_FoldCalls calls = QX_FoldEngineCalls();
    calls.open = [](FoldSession* s, const char* key, const char* path) {
        ++sequenceOpens;
        return QX_FoldEngineCalls().open(s, key, path);
    };
    return calls;
}

const char kNoAnglesMessage[] = "The Plyview 3D box file has no folding angles";
const char kNoAnglesSecondary[] =
    "The Plyview 3D box file has no folding angles defined. All crease lines are folded 90 degrees.";

class DocumentSequence : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        sequenceOpens = 0;
        if (GetParam() == Mode::kInProcess)
            QX_3DMvdPlugin::SetFoldCalls(&counting_);
    }
    // The model the viewer holds for the document (in process).
    QX_LoadedModel* ModelOf(ViewerWorld& w, standin::Document& doc)
    {
        const QX_ModelMap& map = w.Viewer()->GetModelMap();
        auto it = map.find(QX_ModelMapKey(standin::HandleOf(&doc)));
        return it == map.end() ? nullptr : it->second;
    }
    std::string ShowItemText(ViewerWorld& w)
    {
        AIMenuItemHandle item = w.host.FindMenuItem("Show Plyview 3D View", "Kelvra Plyview 3D RV");
        AIMenuMessage message{};
        message.menuItem = item;
        w.host.Send(viewertest::kViewerName, kAIMenuCaller, "AI Update", &message.d);
        std::string tree = w.host.MenuTree();
        size_t at = tree.find("item \"Show Plyview 3D View\" text \"");
        if (at == std::string::npos)
            return "";
        at = tree.find("text \"", at) + 6;
        return tree.substr(at, tree.find('"', at) - at);
    }

    QX_FoldCalls counting_ = CountingFoldCalls();
};

TEST_P(DocumentSequence, PlacedSwitchedClosedAndPurged)
{
    ViewerWorld w(GetParam());
    ASSERT_TRUE(w.Start());
    const bool inProcess = w.InProcess();
    const std::string cube = w.WriteDesign("cube.box", cartons::cubeNetDesign().bytes);
    const std::string other = w.WriteDesign("other.box", cartons::cubeNetDesign({60}).bytes);

    EXPECT_FALSE(w.UpdateAndIsEnabled("Export...", "Actions")) << "no document yet";

    // A cube without fold settings is placed: told once, flag stored.
    standin::Document& first = standin::NewDocument(w.host);
    w.AnswerMessage();
    ASSERT_EQ(0, w.Place(cube));
    ASSERT_EQ(1u, w.messages.size());
    EXPECT_EQ(kNoAnglesMessage, w.messages[0].message);
    EXPECT_EQ(kNoAnglesSecondary, w.messages[0].secondary);
    EXPECT_EQ(std::vector<std::string>{"OK"}, w.messages[0].buttons);
    EXPECT_EQ("1", PlacementArt(first)->tags["QPF_CG_Fold90"]);
    EXPECT_TRUE(w.UpdateAndIsEnabled("Export...", "Actions"));
    EXPECT_TRUE(w.UpdateAndIsEnabled("Refresh Plyview 3D View", "Actions"));
    // With a model, distributing is offered; undistributing only for a
    // selection that holds distributed art (nothing is selected).
    EXPECT_TRUE(w.UpdateAndIsEnabled("Distribute Selection", "Actions"));
    EXPECT_FALSE(w.UpdateAndIsEnabled("Undistribute", "Actions"));
    QX_LoadedModel* firstModel = nullptr;
    if (inProcess) {
        QX_3DMvdPlugin* viewer = w.Viewer();
        firstModel = viewer->GetCurrentModel();
        ASSERT_NE(nullptr, firstModel);
        EXPECT_EQ(cube, firstModel->path);
        EXPECT_TRUE(firstModel->fold90);
        EXPECT_EQ(1, sequenceOpens);
        EXPECT_EQ(firstModel->model, viewer->GetPalette()->GetModel());
        EXPECT_EQ(firstModel->model, viewer->GetPanelAnnotator()->GetModel());
        EXPECT_EQ(firstModel, ModelOf(w, first));
    }

    // The same path announced again: a new model, nothing said.
    w.host.Broadcast(kKelvraBoxTagsAddedNotifier);
    EXPECT_EQ(1u, w.messages.size());
    if (inProcess) {
        EXPECT_EQ(2, sequenceOpens);
        firstModel = w.Viewer()->GetCurrentModel();
        ASSERT_NE(nullptr, firstModel);
        EXPECT_EQ(firstModel->model, w.Viewer()->GetPalette()->GetModel());
    }

    // A burst of changes: one timer message, one refresh, model reused.
    for (int i = 0; i < 3; ++i)
        w.host.Broadcast("AI Document Changed Notifier");
    w.host.Tick(1);
    w.host.Tick(1);
    auto timer = w.host.FindTimer("QX_3DDocChangedTimer");
    ASSERT_TRUE(timer.has_value());
    EXPECT_EQ(1, timer->fired);
    EXPECT_EQ(1, timer->period);
    EXPECT_FALSE(timer->active);
    if (inProcess) {
        EXPECT_EQ(2, sequenceOpens);
        EXPECT_EQ(firstModel, w.Viewer()->GetCurrentModel());
    }

    // The palette is shown from the menu; the item offers to hide it.
    EXPECT_EQ("Show Plyview 3D View", ShowItemText(w));
    EXPECT_EQ(0, w.host.ChooseMenu(w.host.FindMenuItem("Show Plyview 3D View", "Kelvra Plyview 3D RV")));
    EXPECT_EQ("Hide Plyview 3D View", ShowItemText(w));
    if (inProcess) {
        EXPECT_TRUE(w.Viewer()->GetPalette()->IsVisible());
    }

    // A second document placed without the announcement: the selection
    // change loads it, quietly, and still stores the fold-90 flag.
    standin::Document& second = standin::NewDocument(w.host);
    viewertest::WritePlacement(second, other);
    w.host.Broadcast("AI Art Selection Changed Notifier");
    EXPECT_EQ(1u, w.messages.size());
    EXPECT_EQ("1", PlacementArt(second)->tags["QPF_CG_Fold90"]);
    EXPECT_TRUE(w.UpdateAndIsEnabled("Export...", "Actions"));
    if (inProcess) {
        EXPECT_EQ(3, sequenceOpens);
        ASSERT_NE(nullptr, ModelOf(w, second));
        EXPECT_EQ(ModelOf(w, second), w.Viewer()->GetCurrentModel());
        EXPECT_EQ(2u, w.Viewer()->GetModelMap().size());
    }

    // The second document is closed: its entry goes at the next timer; the
    // first keeps its model and gets it back when it is current again.
    standin::CloseDocument(w.host, &second);
    w.host.Broadcast("AI Document Changed Notifier");
    w.host.Tick(1);
    EXPECT_FALSE(w.UpdateAndIsEnabled("Export...", "Actions"));
    if (inProcess) {
        EXPECT_EQ(1u, w.Viewer()->GetModelMap().size());
        EXPECT_EQ(firstModel, ModelOf(w, first));
        EXPECT_EQ(nullptr, w.Viewer()->GetCurrentModel());
        EXPECT_EQ(nullptr, w.Viewer()->GetPalette()->GetModel());
        EXPECT_EQ(nullptr, w.Viewer()->GetPanelAnnotator()->GetModel());
    }
    standin::SetCurrentDocument(w.host, &first);
    w.host.Broadcast("AI Document Changed Notifier");
    w.host.Tick(1);
    EXPECT_TRUE(w.UpdateAndIsEnabled("Export...", "Actions"));
    EXPECT_EQ(1u, w.messages.size());
    if (inProcess) {
        EXPECT_EQ(3, sequenceOpens) << "the first document's model is reused";
        EXPECT_EQ(firstModel, w.Viewer()->GetCurrentModel());
    }
    EXPECT_EQ(3, w.host.FindTimer("QX_3DDocChangedTimer")->fired) << "one message per burst";
}

struct FailingDesign {
    const char* name;
    cartons::CubeNetOptions options;
    const char* message;
    const char* secondary;
};

const char kCannotConvert[] = "The Plyview 3D box file cannot be converted to 3D";

TEST_P(DocumentSequence, DesignsThatCannotBeFoldedAreToldUnlessQuiet)
{
    cartons::CubeNetOptions open, curved;
    open.openCut = true;
    curved.curvedLidCrease = true;
    const FailingDesign cases[] = {
        {"open.box", open, kCannotConvert,
         "The Plyview 3D box file that is placed in the host document contains gaps in the boundary."},
        {"curved.box", curved, kCannotConvert,
         "The Plyview 3D box file that is placed in the host document contains curved creases. Curved "
         "creases "
         "are not supported in Kelvra Plyview 3D."},
    };
    ViewerWorld w(GetParam());
    ASSERT_TRUE(w.Start());
    const std::string good = w.WriteDesign("good.box", cartons::cubeNetDesign().bytes);
    for (const FailingDesign& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = w.WriteDesign(c.name, cartons::cubeNetDesign(c.options).bytes);
        // A document that showed a model first: the failure leaves none.
        standin::Document& doc = standin::NewDocument(w.host);
        w.AnswerMessage();
        w.Place(good);
        w.messages.clear();
        w.AnswerMessage();
        viewertest::PlacementArt(doc)->tags["QPF_CG_MvdSpec"] = path;
        w.host.Broadcast(kKelvraBoxTagsAddedNotifier);
        ASSERT_EQ(1u, w.messages.size());
        EXPECT_EQ(c.message, w.messages[0].message);
        EXPECT_EQ(c.secondary, w.messages[0].secondary);
        EXPECT_EQ(std::vector<std::string>{"OK"}, w.messages[0].buttons);
        EXPECT_FALSE(w.UpdateAndIsEnabled("Export...", "Actions"));
        EXPECT_FALSE(w.UpdateAndIsEnabled("Refresh Plyview 3D View", "Actions"));
        if (w.InProcess()) {
            EXPECT_EQ(nullptr, w.Viewer()->GetCurrentModel());
            EXPECT_EQ(nullptr, w.Viewer()->GetPalette()->GetModel());
            EXPECT_EQ(nullptr, w.Viewer()->GetPanelAnnotator()->GetModel());
        }
        // The same failure from a selection change says nothing.
        standin::Document& quiet = standin::NewDocument(w.host);
        viewertest::WritePlacement(quiet, path);
        w.messages.clear();
        w.host.Broadcast("AI Art Selection Changed Notifier");
        EXPECT_TRUE(w.messages.empty());
        EXPECT_FALSE(w.UpdateAndIsEnabled("Export...", "Actions"));
    }
}

TEST_P(DocumentSequence, StoredUpVectorAppliedUntilAForcedLevelling)
{
    // The lid is the base panel and folds 4 degrees short of flat over the
    // base: levelling tilts the box by 4 degrees.
    cartons::CubeNetOptions tilted;
    tilted.foldTable.write = true;
    tilted.foldTable.angleDegrees = 88;
    tilted.foldTable.baseWords = {5};
    ViewerWorld w(GetParam());
    ASSERT_TRUE(w.Start());
    const std::string path = w.WriteDesign("tilted.box", cartons::cubeNetDesign(tilted).bytes);
    standin::Document& doc = standin::NewDocument(w.host);
    viewertest::WritePlacement(doc, path);
    const std::string stored = "0.000000 0.000000 1.000000";
    PlacementArt(doc)->tags["QPF_CG_UpVector"] = stored;

    // An ordinary refresh takes the stored vector as it is, silently.
    w.host.Broadcast("AI Document Changed Notifier");
    w.host.Tick(1);
    EXPECT_TRUE(w.messages.empty());
    EXPECT_EQ(stored, PlacementArt(doc)->tags["QPF_CG_UpVector"]);
    EXPECT_EQ(0u, PlacementArt(doc)->tags.count("QPF_CG_Fold90")) << "the design has fold settings";
    if (w.InProcess()) {
        ASSERT_NE(nullptr, w.Viewer()->GetCurrentModel());
        const D3_Vector& up = w.Viewer()->GetCurrentModel()->model->upVector;
        EXPECT_EQ(0, up.x);
        EXPECT_EQ(0, up.y);
        EXPECT_EQ(1, up.z);
    }

    // Announced again: levelled, told by how much, the vector replaced.
    w.AnswerMessage();
    w.host.Broadcast(kKelvraBoxTagsAddedNotifier);
    ASSERT_EQ(1u, w.messages.size());
    EXPECT_EQ("Kelvra Plyview 3D has tilted the box 4.00 degrees to level it.", w.messages[0].message);
    EXPECT_EQ("This correction has happened to get more panels perfectly horizontal or vertical.",
              w.messages[0].secondary);
    const std::string replaced = PlacementArt(doc)->tags["QPF_CG_UpVector"];
    EXPECT_NE(stored, replaced);
    if (w.InProcess()) {
        const D3_Vector& up = w.Viewer()->GetCurrentModel()->model->upVector;
        char expected[96];
        snprintf(expected, sizeof expected, "%f %f %f", float(up.x), float(up.y), float(up.z));
        EXPECT_EQ(expected, replaced);
    }
    // A stored text that reads as no direction counts as none: levelled.
    standin::Document& garbled = standin::NewDocument(w.host);
    viewertest::WritePlacement(garbled, path);
    PlacementArt(garbled)->tags["QPF_CG_UpVector"] = "up";
    w.AnswerMessage();
    w.host.Broadcast("AI Document Changed Notifier");
    w.host.Tick(1);
    ASSERT_EQ(2u, w.messages.size());
    EXPECT_EQ(w.messages[0].message, w.messages[1].message);
    EXPECT_EQ(replaced, PlacementArt(garbled)->tags["QPF_CG_UpVector"]);
    w.messages.pop_back();

    // Without a stored vector a first load levels too.
    standin::Document& fresh = standin::NewDocument(w.host);
    w.AnswerMessage();
    w.Place(path);
    ASSERT_EQ(2u, w.messages.size());
    EXPECT_EQ(w.messages[0].message, w.messages[1].message);
    EXPECT_EQ(replaced, PlacementArt(fresh)->tags["QPF_CG_UpVector"]);
}

INSTANTIATE_TEST_SUITE_P(Viewer, DocumentSequence, ::testing::Values(Mode::kSharedObject, Mode::kInProcess),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return info.param == Mode::kInProcess ? "InProcess" : "SharedObject";
                         });

}  // namespace
