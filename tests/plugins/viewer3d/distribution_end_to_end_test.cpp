// Art distribution as the person does it, on the host-15 shared object
// (what the host sees) and in process (where the model can be looked at
// too): a cube with a glue flap is placed, the palette shown and the box
// turned a quarter so that the lid faces the view; a click on the lid picks
// it, and "Distribute Selection" carries a coloured band drawn across the
// lid onto the two tongues that lie in the lid's plane. The copy selected,
// the menu offers "Update Copies" and the flyout "Undistribute" and
// "Expand"; "Undistribute" with the master selected takes the copies away
// again. Pictures of the palette and the document window are compared
// with stored references.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "carton3d/QX_LoadedModel.h"
#include "guide_fixture.h"
#include "palette_fixture.h"
#include "platform/host/window.h"
#include "plugins/viewer3d/ui/JQADM_3DCartonViewer.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "plugins/viewer3d/core/QX_DistributionTags.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"

namespace {

using viewertest::Mode;

// The lid (panel 11) lies at [-60, 0] x [60, 120] mm of the die layout; the
// placement maps design (u, v) mm to artwork (u, 400 + v) * 72 / 25.4 (the
// die's top left corner at (0, 400)). The band runs across the lid's middle.
constexpr int32_t kLid = 11;
constexpr double kMm = 72.0 / 25.4;
const AIRealRect kBand = {-55 * kMm, 400 + 93 * kMm, -5 * kMm, 400 + 87 * kMm};
// A drag across the carton view turns the box a quarter; this pixel then
// shows the lid and nothing in front of it or in its plane.
constexpr int16_t kDragFrom = 20, kDragTo = 380, kDragRow = 200;
constexpr int16_t kLidX = 104, kLidY = 200;

std::string DistributionReference(const std::string& name)
{
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "reference/" + name + ".png";
}

class DistributionEndToEnd : public ::testing::TestWithParam<Mode> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(w.Start());
        doc = &standin::NewDocument(w.host);
        standin::DocumentBuilder b(*doc);
        b.AddView(1, {0, 0}, {0, 0});
        standin::View& window = *doc->Views()[0];
        // The lid and both tongues in the window.
        window.zoom = 0.45;
        window.centre = {-350, 655};
        window.offset = {window.centre.h - window.width / 2.0 / window.zoom,
                         window.centre.v + window.height / 2.0 / window.zoom};
        doc->filePath = w.files.file("distribution.ai");
        band = b.FilledRectangle(b.AddLayer("Artwork")->group, "Band", kBand, 0xD02020);
        band->attributes |= kAIArtSelected;
        ASSERT_EQ(0, w.Place(w.WriteDesign("cube.box", guidetest::CubeWithGlueFlap())));
        // The tongues in the lid's plane are drawn in front of it: before
        // the distribution they hide the band where they cover the lid.
        for (const char* tongue : {"QPF_CG_Priority8", "QPF_CG_Priority9"})
            b.Tag(viewertest::PlacementArt(*doc), tongue, "10");
        // Only art inside the die bounds becomes texture: the die is widened
        // over the whole layout, the origin moved with it so that the design
        // stays where it was.
        b.Tag(b.PathThrough(doc->FindLayer("Structure")->group, "Wide die",
                            {{-800, 100}, {-800, 800}, {0, 800}}),
              "QPF_CG_MvdType", "die");
        b.Tag(viewertest::PlacementArt(*doc), "QPF_CG_MvdOriginX", "800.000000");
        b.Tag(viewertest::PlacementArt(*doc), "QPF_CG_MvdOriginY", "-400.000000");
        w.host.Broadcast(kKelvraBoxTagsAddedNotifier);
        palettetest::ChooseShowHide(w);
        palette = palettetest::FindPalette(w.host);
        ASSERT_NE(nullptr, palette);
        ASSERT_TRUE(palettetest::ChooseFlyout(w.host, palette, "Refresh"));
        for (const auto& item : palette->items)
            if (item->type == "ADM User Type")
                view = item.get();
        ASSERT_NE(nullptr, view);
        Draw();
        standin::DialogDriver driver(standin::Dialogs(w.host), palette);
        ASSERT_TRUE(driver.Drag(view, {{kDragFrom, kDragRow}, {kDragTo, kDragRow}}));
    }

    // A 3D view drawn at a new size makes its image first, renders next.
    void Draw()
    {
        standin::Raster ignored;
        std::string error;
        for (int pass = 0; pass < 2; ++pass)
            ASSERT_TRUE(standin::Dialogs(w.host).DrawDialog(palette, &ignored, &error)) << error;
    }

    void ExpectPalettePicture(const std::string& name)
    {
        Draw();
        testsupport::TempDir folder;
        const std::string actual = folder.file(name + ".png");
        std::string error;
        ASSERT_TRUE(standin::Dialogs(w.host).DrawToPng(palette, actual, &error)) << error;
        const testsupport::ImageCheck check =
            testsupport::CompareWithReference(actual, DistributionReference(name));
        EXPECT_TRUE(check.ok) << check.message;
    }

    void ExpectWindowPicture(const std::string& name)
    {
        ASSERT_EQ(0, w.host.Redraw());
        testsupport::TempDir folder;
        const std::string actual = folder.file(name + ".png");
        std::string error;
        ASSERT_TRUE(standin::WindowToPng(w.host, actual, &error)) << error;
        const testsupport::ImageCheck check =
            testsupport::CompareWithReference(actual, DistributionReference(name));
        EXPECT_TRUE(check.ok) << check.message;
    }

    // The art of the artwork layer carrying a distribution number.
    std::vector<standin::Art*> Distributed() const
    {
        std::vector<standin::Art*> found;
        for (standin::Art* art = doc->FindLayer("Artwork")->group->firstChild; art; art = art->next)
            if (art->tags.count(kQX3DDistributionNumberKey))
                found.push_back(art);
        return found;
    }

    // The names of the artwork layer's art, in order.
    std::string Names() const
    {
        std::string text;
        for (standin::Art* art = doc->FindLayer("Artwork")->group->firstChild; art; art = art->next)
            text += art->name + ";";
        return text;
    }

    void SelectOnly(standin::Art* art)
    {
        for (standin::Art* at = doc->FindLayer("Artwork")->group->firstChild; at; at = at->next)
            at->attributes &= ~kAIArtSelected;
        art->attributes |= kAIArtSelected;
        w.host.Broadcast("AI Art Selection Changed Notifier");
    }

    std::string DistributeItemText()
    {
        const std::string tree = w.host.MenuTree();
        const std::string key = "item \"Distribute Selection\" text \"";
        const size_t at = tree.find(key);
        return at == std::string::npos
                   ? ""
                   : tree.substr(at + key.size(), tree.find('"', at + key.size()) - at - key.size());
    }

    viewertest::ViewerWorld w{GetParam()};
    standin::Document* doc = nullptr;
    standin::Art* band = nullptr;
    standin::AdmDialog* palette = nullptr;
    standin::AdmItem* view = nullptr;
};

TEST_P(DistributionEndToEnd, DistributeOntoTheLidsPlaneThenUndistribute)
{
    ASSERT_NE(nullptr, view);
    const bool inProcess = w.InProcess();
    const bool pictures = !inProcess;  // one set of references, from the shared object
    const std::string before = Names();

    standin::DialogDriver driver(standin::Dialogs(w.host), palette);
    ASSERT_TRUE(driver.Drag(view, {{kLidX, kLidY}}));
    // The lid picked, the band selected: what "Undistribute" comes back to.
    if (pictures)
        ExpectPalettePicture("distribution_palette_before");
    if (inProcess) {
        D3X_Solid* solid = w.Viewer()->GetCurrentModel()->model;
        ASSERT_NE(nullptr, solid->selectedFlap);
        EXPECT_EQ(kLid, solid->selectedFlap->id);
    }
    AIMenuItemHandle distribute = w.host.FindMenuItem("Distribute Selection", "Actions");
    ASSERT_NE(nullptr, distribute);
    EXPECT_EQ(0, w.host.ChooseMenu(distribute));

    std::vector<standin::Art*> tagged = Distributed();
    ASSERT_EQ(3u, tagged.size()) << "the band and a copy for each tongue";
    standin::Art* copy = tagged[0] == band ? tagged[1] : tagged[0];
    EXPECT_EQ("1:" + std::to_string(kLid), band->tags[kQX3DDistributionPanelsKey]);
    if (pictures) {
        ExpectPalettePicture("distribution_palette_distributed");
        ExpectWindowPicture("distribution_window_distributed");
    }

    // The copy selected: the commands turn to the distribution.
    SelectOnly(copy);
    EXPECT_TRUE(w.UpdateAndIsEnabled("Distribute Selection", "Actions"));
    EXPECT_EQ("Update Copies", DistributeItemText());
    EXPECT_TRUE(w.UpdateAndIsEnabled("Undistribute", "Actions"));
    standin::AdmEntry* undistribute = palettetest::FlyoutEntry(palette, "Undistribute");
    standin::AdmEntry* expand = palettetest::FlyoutEntry(palette, "Expand");
    ASSERT_NE(nullptr, undistribute);
    ASSERT_NE(nullptr, expand);
    EXPECT_TRUE(undistribute->enabled);
    EXPECT_TRUE(expand->enabled);
    EXPECT_GE(palettetest::FlyoutRow(palette, "Update Copies"), 0);
    if (inProcess) {
        EXPECT_STREQ("The selection contains distributed art",
                     w.Viewer()->GetPalette()->GetCartonView()->caption);
    }

    // The band selected, "Undistribute" keeps it and takes the copies.
    SelectOnly(band);
    ASSERT_TRUE(palettetest::ChooseFlyout(w.host, palette, "Undistribute"));
    EXPECT_TRUE(Distributed().empty());
    EXPECT_EQ(before, Names());
    EXPECT_FALSE(w.UpdateAndIsEnabled("Undistribute", "Actions"));
    EXPECT_TRUE(w.UpdateAndIsEnabled("Distribute Selection", "Actions"));
    EXPECT_EQ("Distribute Selection", DistributeItemText());
    // The flyout marks the row chosen last; "Refresh" was the one before.
    // Refreshing draws the same textures "Undistribute" drew.
    ASSERT_TRUE(palettetest::ChooseFlyout(w.host, palette, "Refresh"));
    if (pictures)
        ExpectPalettePicture("distribution_palette_before");
}

// A document whose distribution numbers are used up: "Distribute Selection"
// from the palette's flyout and from the menu tags nothing and says why.
TEST_P(DistributionEndToEnd, NoFreeTagNumberIsToldFromTheFlyoutAndTheMenu)
{
    ASSERT_NE(nullptr, view);
    standin::DocumentBuilder b(*doc);
    standin::Art* last =
        b.FilledRectangle(doc->FindLayer("Artwork")->group, "Last", {0, 900, 10, 890}, 0x2020D0);
    last->tags[kQX3DDistributionNumberKey] = "2147483647";
    standin::DialogDriver driver(standin::Dialogs(w.host), palette);
    ASSERT_TRUE(driver.Drag(view, {{kLidX, kLidY}}));
    const std::string text = "No more tag numbers are free in this document, so nothing was distributed.";
    AIMenuItemHandle distribute = w.host.FindMenuItem("Distribute Selection", "Actions");
    ASSERT_NE(nullptr, distribute);
    const std::function<void()> ways[] = {
        [&] { ASSERT_TRUE(palettetest::ChooseFlyout(w.host, palette, "Distribute Selection")); },
        [&] { w.host.ChooseMenu(distribute); },
    };
    for (const auto& choose : ways) {
        const size_t alerts = standin::Dialogs(w.host).Alerts().size();
        choose();
        const auto& shown = standin::Dialogs(w.host).Alerts();
        ASSERT_EQ(alerts + 1, shown.size());
        EXPECT_EQ(text, shown.back().TextUtf8());
        EXPECT_EQ(1u, Distributed().size()) << "only the art that was tagged before";
        EXPECT_EQ(0u, band->tags.count(kQX3DDistributionNumberKey));
    }
}

TEST_P(DistributionEndToEnd, ExpandFromTheFlyoutThenUndistributeFromTheMenu)
{
    ASSERT_NE(nullptr, view);
    standin::DialogDriver driver(standin::Dialogs(w.host), palette);
    ASSERT_TRUE(driver.Drag(view, {{kLidX, kLidY}}));
    ASSERT_EQ(0, w.host.ChooseMenu(w.host.FindMenuItem("Distribute Selection", "Actions")));
    std::vector<standin::Art*> tagged = Distributed();
    ASSERT_EQ(3u, tagged.size());
    std::vector<standin::Art*> copies;
    for (standin::Art* art : tagged)
        if (art != band)
            copies.push_back(art);

    // "Expand" makes the selected copy plain art, deletes nothing and
    // announces the changed selection.
    SelectOnly(copies[0]);
    const size_t broadcasts = w.host.BroadcastLog().size();
    ASSERT_TRUE(palettetest::ChooseFlyout(w.host, palette, "Expand"));
    EXPECT_EQ(2u, Distributed().size());
    EXPECT_FALSE(copies[0]->disposed);
    EXPECT_EQ("Band", copies[0]->name);
    // Only a plug-in's notifications are logged (a dialog callback runs
    // outside the plug-in's entry, so the log names no plug-in).
    bool announced = false;
    for (size_t i = broadcasts; i < w.host.BroadcastLog().size(); ++i)
        announced |= w.host.BroadcastLog()[i].type == "AI Art Selection Changed Notifier";
    EXPECT_TRUE(announced);
    EXPECT_FALSE(palettetest::FlyoutEntry(palette, "Undistribute")->enabled);

    // The master selected, the menu's "Undistribute" deletes the other copy
    // and leaves the expanded one alone.
    SelectOnly(band);
    EXPECT_TRUE(w.UpdateAndIsEnabled("Undistribute", "Actions"));
    EXPECT_EQ(0, w.host.ChooseMenu(w.host.FindMenuItem("Undistribute", "Actions")));
    EXPECT_TRUE(Distributed().empty());
    EXPECT_TRUE(copies[1]->disposed);
    EXPECT_FALSE(copies[0]->disposed);
    EXPECT_FALSE(band->disposed);
    EXPECT_EQ("Band", band->name);
}

INSTANTIATE_TEST_SUITE_P(Viewer, DistributionEndToEnd,
                         ::testing::Values(Mode::kSharedObject, Mode::kInProcess),
                         [](const ::testing::TestParamInfo<Mode>& info) {
                             return info.param == Mode::kInProcess ? "InProcess" : "SharedObject";
                         });

}  // namespace
