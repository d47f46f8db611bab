// "Expand Structural Design Layer...": the menu item's state, the dialog as
// the user sees it (which sublayer it proposes, the proposed layer title),
// answered through the stand-in dialog manager's modal scripts, and what
// OK and Cancel leave in the document: a new ordinary layer at the right
// place with untagged copies of the chosen sublayer's art, stroked in the
// toolkit's line-type colours, or nothing at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/dialogs/dialogdriver.h"
#include "import_fixture.h"
#include "plugins/designimport/plugin/QXCAD_CadExpandMenu.h"
#include "support/box_import_designs.h"

namespace expandlayertest {

using standin::Art;
using standin::Layer;

constexpr const char* kExpandItem = "Expand Structural Design Layer...";

// What the dialog showed, and what the script does in it.
struct ExpandAnswer {
    bool ok = true;
    std::string typedName;  // typed into the name field unless empty
    int chooseEntry = -1;   // chosen from the list unless -1
};
struct ExpandSeen {
    std::string title;
    std::vector<std::string> entries;
    std::string selected;
    std::string proposedName;
    bool okIsDefault = false;
    // Where the controls sit, in the dialog.
    ADMRect source{}, list{}, target{}, name{}, ok{}, cancel{};
};

class ExpandLayerTest : public importtest::ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        host.AppStarted();
        menu = plugin->GetExpandMenu();
        ASSERT_NE(nullptr, menu);
        ASSERT_NE(nullptr, menu->GetHandle());
    }
    // One ordinary layer, then the placed design (its data layer and three
    // sublayers): five layers in all.
    void PlaceDesign()
    {
        standin::DocumentBuilder(*doc).AddLayer("Layer 1");
        std::string path = dir.file("carton.box");
        ASSERT_TRUE(importtest::WriteImportDesign(path));
        ASSERT_EQ(0, Place(path));
        ASSERT_NE(nullptr, DataLayer());
        ASSERT_EQ(5, CountLayers());
    }

    int CountLayers()
    {
        int count = 0;
        std::function<void(const Layer*)> walk = [&](const Layer* layer) {
            ++count;
            for (const Layer* sublayer : layer->sublayers)
                walk(sublayer);
        };
        for (const Layer* layer : doc->TopLayers())
            walk(layer);
        return count;
    }

    void QueueAnswer(const ExpandAnswer& answer, ExpandSeen* seen)
    {
        standin::Dialogs(host).QueueModalScript([answer, seen](standin::DialogDriver& d) {
            seen->title = d.Title();
            standin::AdmItem* list = d.Find(kADMScrollingPopupListType);
            standin::AdmItem* name = d.Find(kADMTextEditType);
            standin::AdmItem* ok = d.Find(kADMTextPushButtonType, "OK");
            standin::AdmItem* cancel = d.Find(kADMTextPushButtonType, "Cancel");
            ASSERT_TRUE(list && name && ok && cancel);
            EXPECT_NE(nullptr, d.Find(kADMTextStaticType, "Expand Structural Design Layer:"));
            EXPECT_NE(nullptr, d.Find(kADMTextStaticType, "Into a New Layer:"));
            for (const auto& entry : list->list->entries) {
                seen->entries.push_back(entry->TextUtf8());
                if (entry->selected)
                    seen->selected = entry->TextUtf8();
            }
            seen->proposedName = name->TextUtf8();
            standin::AdmItem* source = d.Find(kADMTextStaticType, "Expand Structural Design Layer:");
            standin::AdmItem* target = d.Find(kADMTextStaticType, "Into a New Layer:");
            if (source && target) {
                seen->source = source->bounds;
                seen->target = target->bounds;
            }
            seen->list = list->bounds;
            seen->name = name->bounds;
            seen->ok = ok->bounds;
            seen->cancel = cancel->bounds;
            if (answer.chooseEntry >= 0)
                d.ChooseEntry(list, size_t(answer.chooseEntry));
            if (!answer.typedName.empty())
                d.EnterText(name, answer.typedName);
            if (answer.ok) {
                seen->okIsDefault = true;
                d.PressReturn();
            } else {
                d.Click(cancel);
            }
        });
    }

    ASErr Expand(const ExpandAnswer& answer, ExpandSeen* seen)
    {
        QueueAnswer(answer, seen);
        ASErr result = host.ChooseMenu(menu->GetHandle());
        EXPECT_EQ(0u, standin::Dialogs(host).PendingScripts()) << "the dialog was shown";
        return result;
    }

    size_t IndexOfTop(const Layer* layer)
    {
        const auto& top = doc->TopLayers();
        return size_t(std::find(top.begin(), top.end(), layer) - top.begin());
    }

    std::vector<const Art*> PathsIn(const Layer* layer)
    {
        std::vector<const Art*> paths;
        for (const Art* art = layer->group->firstChild; art; art = art->next)
            if (art->type == kAIPathArt)
                paths.push_back(art);
        return paths;
    }

    std::string CustomColorName(AICustomColorHandle handle)
    {
        standin::CustomColor* colour = doc->CustomColorOf(handle);
        return colour ? colour->name : "";
    }

    QXCAD_CadExpandMenu* menu = nullptr;
};

TEST_F(ExpandLayerTest, TheItemIsEnabledOnlyWhileTheDocumentHoldsDesignArt)
{
    // The item is in the family's "Actions" group and starts disabled.
    EXPECT_EQ(menu->GetHandle(), host.FindMenuItem(kExpandItem, "Actions"));
    EXPECT_FALSE(host.IsMenuItemEnabled(menu->GetHandle()));
    InMessage([&] { menu->Update(nullptr); });
    EXPECT_FALSE(host.IsMenuItemEnabled(menu->GetHandle()));
    PlaceDesign();
    InMessage([&] { menu->Update(nullptr); });
    EXPECT_TRUE(host.IsMenuItemEnabled(menu->GetHandle()));
}

TEST_F(ExpandLayerTest, OkWithMainDesignCurrentCopiesItBelowTheDataLayerUntaggedInTheToolkitColours)
{
    PlaceDesign();
    Layer* main = FindLayerTitled("Main Design");
    ASSERT_NE(nullptr, main);
    doc->currentLayer = main;
    const std::vector<const Art*> sources = PathsIn(main);
    ASSERT_FALSE(sources.empty());

    ExpandSeen seen;
    ASSERT_EQ(0, Expand(ExpandAnswer{}, &seen));
    EXPECT_EQ("Expand Structural Design Layer", seen.title);
    // The design's sublayers in the host's layer order, top first.
    std::vector<std::string> sublayers;
    for (const Layer* sublayer : DataLayer()->sublayers)
        sublayers.push_back(sublayer->title);
    EXPECT_EQ(3u, sublayers.size());
    EXPECT_EQ(sublayers, seen.entries);
    EXPECT_EQ("Main Design", seen.selected) << "the current design sublayer is proposed";
    EXPECT_EQ("Layer 6", seen.proposedName) << "five layers before";
    // The label, the list, the second label and the name field stand in one
    // column, the label, list and field equally wide; the buttons, equally
    // wide, stand right of the first label, OK level with it.
    EXPECT_EQ(seen.source.left, seen.list.left);
    EXPECT_EQ(seen.source.right, seen.list.right);
    EXPECT_EQ(seen.source.left, seen.name.left);
    EXPECT_EQ(seen.source.right, seen.name.right);
    EXPECT_EQ(seen.source.left, seen.target.left);
    EXPECT_LE(seen.source.bottom, seen.list.top);
    EXPECT_LE(seen.list.bottom, seen.target.top);
    EXPECT_LE(seen.target.bottom, seen.name.top);
    EXPECT_EQ(seen.ok.left, seen.cancel.left);
    EXPECT_EQ(seen.ok.right, seen.cancel.right);
    EXPECT_LT(seen.source.right, seen.ok.left);
    EXPECT_EQ(seen.source.top, seen.ok.top);
    EXPECT_LE(seen.ok.bottom, seen.cancel.top);

    // The new layer sits directly below the data layer, top-level, ordinary.
    Layer* made = FindLayerTitled("Layer 6");
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(nullptr, made->parent);
    EXPECT_EQ(IndexOfTop(DataLayer()) + 1, IndexOfTop(made));
    EXPECT_TRUE(made->group->tags.empty()) << "not a design layer";
    EXPECT_TRUE(made->flags & standin::kLayerEditable);

    // One copy per design path, the same geometry, no design tags, stroked
    // as the toolkit draws the line type: creases in its red, solid, under
    // the colour's plain line-type name instead of the locked blue dash.
    const std::vector<const Art*> copies = PathsIn(made);
    ASSERT_EQ(sources.size(), copies.size());
    size_t creases = 0;
    for (size_t i = 0; i < copies.size(); ++i) {
        SCOPED_TRACE(i);
        const Art* source = sources[i];
        const Art* copy = copies[i];
        ASSERT_EQ(source->segments.size(), copy->segments.size());
        for (size_t k = 0; k < source->segments.size(); ++k) {
            EXPECT_EQ(source->segments[k].p.h, copy->segments[k].p.h);
            EXPECT_EQ(source->segments[k].p.v, copy->segments[k].p.v);
        }
        EXPECT_EQ(0u, copy->tags.count("QPF_CG_MvdType"));
        EXPECT_EQ(0u, copy->tags.count("QPF_CG_LayerName"));
        EXPECT_EQ(0u, copy->tags.count("QPF_CG_LayerClass"));
        EXPECT_EQ("die", source->tags.at("QPF_CG_MvdType")) << "the source keeps its tags";
        EXPECT_TRUE(copy->strokePaint);
        EXPECT_FALSE(copy->fillPaint);
        EXPECT_TRUE(copy->strokeOverprint);
        EXPECT_EQ(1.0f, copy->strokeWidth);
        ASSERT_EQ(kAICustomColor, copy->stroke.kind);
        std::string sourceColour = CustomColorName(source->stroke.custom);
        ASSERT_EQ(" Locked", sourceColour.substr(sourceColour.size() - 7));
        EXPECT_EQ(sourceColour.substr(0, sourceColour.size() - 7), CustomColorName(copy->stroke.custom));
        if (sourceColour == "Crease Locked") {
            ++creases;
            EXPECT_EQ(2, source->dash.length);
            EXPECT_EQ(0, copy->dash.length) << "the toolkit draws creases solid";
            const standin::CustomColor* red = doc->CustomColorOf(copy->stroke.custom);
            ASSERT_NE(nullptr, red);
            // Red in process inks: magenta and yellow, no cyan.
            EXPECT_EQ(kAICustomFourColor, red->color.kind);
            EXPECT_NEAR(0, red->color.cyan, 1e-6);
            EXPECT_NEAR(1, red->color.magenta, 1e-6);
            EXPECT_NEAR(1, red->color.yellow, 1e-6);
        }
    }
    EXPECT_EQ(5u, creases) << "the writer's five creases";
    // The design stays locked.
    EXPECT_FALSE(main->flags & standin::kLayerEditable);
}

TEST_F(ExpandLayerTest, CancelMakesNoLayerEvenWithASublayerChosen)
{
    PlaceDesign();
    doc->currentLayer = FindLayerTitled("Main Design");
    const std::string before = importtest::Snapshot(*doc);
    ExpandSeen seen;
    ExpandAnswer answer;
    answer.ok = false;
    answer.chooseEntry = 1;
    ASSERT_EQ(0, Expand(answer, &seen));
    EXPECT_EQ(before, importtest::Snapshot(*doc));
    EXPECT_EQ(5, CountLayers());
}

TEST_F(ExpandLayerTest, AnOrdinaryCurrentLayerTakesTheNewLayerAboveItUnderTheTypedName)
{
    PlaceDesign();
    // "Layer 6" is taken: the proposal moves on to 7.
    standin::DocumentBuilder(*doc).AddLayer("Layer 6");
    Layer* current = doc->FindLayer("Layer 1");
    doc->currentLayer = current;

    const std::vector<Layer*>& sublayers = DataLayer()->sublayers;
    const size_t bleed = size_t(
        std::find(sublayers.begin(), sublayers.end(), FindLayerTitled("Bleed Outline")) - sublayers.begin());
    ASSERT_LT(bleed, sublayers.size());
    ExpandSeen seen;
    ExpandAnswer answer;
    answer.chooseEntry = int(bleed);
    answer.typedName = "Dimensions";
    ASSERT_EQ(0, Expand(answer, &seen));
    EXPECT_EQ(sublayers.front()->title, seen.selected)
        << "an ordinary current layer proposes the first entry";
    EXPECT_EQ("Layer 7", seen.proposedName);

    Layer* made = doc->FindLayer("Dimensions");
    ASSERT_NE(nullptr, made) << "the text typed, not the proposal";
    EXPECT_EQ(nullptr, doc->FindLayer("Layer 7"));
    EXPECT_EQ(IndexOfTop(current), IndexOfTop(made) + 1) << "directly above the current layer";
    EXPECT_EQ(PathsIn(FindLayerTitled("Bleed Outline")).size(), PathsIn(made).size());
    EXPECT_FALSE(PathsIn(made).empty());
}

TEST_F(ExpandLayerTest, ASublayerGoneBeforeOkCopiesNothingAndMakesNoLayer)
{
    PlaceDesign();
    doc->currentLayer = FindLayerTitled("Main Design");
    standin::Dialogs(host).QueueModalScript([&](standin::DialogDriver& d) {
        // The sublayer is retitled while the dialog is open.
        FindLayerTitled("Bleed Outline")->title = "Renamed";
        d.ChooseEntry(d.Find(kADMScrollingPopupListType), 1);
        d.PressReturn();
    });
    EXPECT_EQ(0, host.ChooseMenu(menu->GetHandle()));
    EXPECT_EQ(5, CountLayers());
}

TEST_F(ExpandLayerTest, ACopyFailureIsReturnedAndKeepsTheCopiesMadeSoFar)
{
    PlaceDesign();
    doc->currentLayer = FindLayerTitled("Main Design");
    const size_t sourceCount = PathsIn(FindLayerTitled("Main Design")).size();
    ASSERT_GT(sourceCount, 3u);
    const ASErr injected = kvFourCC("DUP!");
    // The stand-in checks the art and the place of each duplicate: three
    // copies pass, the fourth fails.
    host.FailCall("DuplicateArt", injected, 1, 6);
    ExpandSeen seen;
    EXPECT_EQ(injected, Expand(ExpandAnswer{}, &seen));
    Layer* made = doc->FindLayer("Layer 6");
    ASSERT_NE(nullptr, made);
    size_t copies = 0;
    for (const Art* art = made->group->firstChild; art; art = art->next)
        ++copies;
    EXPECT_EQ(3u, copies);
}

}  // namespace expandlayertest
