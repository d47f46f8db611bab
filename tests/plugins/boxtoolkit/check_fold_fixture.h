// The check-and-fold palette as the person meets it: the box toolkit (and,
// unless a test stands in for it, the import plug-in) loaded from their
// folders into a stand-in host of generation 15, a document with one
// window, and on its layer "Die" a basic box of 100 x 50 x 30 drawn by hand:
// every line of the worked-example net a two-anchor path stroked in the
// "Cut" or "Crease" colour, the bottom edge of the back 1 mm short of the
// corner where only the back's left edge meets it, the lid's left edge
// drawn a second time over itself, and an unselected text.
// The palette is found by its title; its controls by type and text; the
// person's selections are announced as the host announces them.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/dialogs/dialogdriver.h"
#include "platform/host/admhost.h"
#include "platform/host/document.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/userdriver.h"
#include "platform/host/window.h"
#include "support/fold_box_fixtures.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"
#include "dialog_reference.h"
#include "toolkit_fixture.h"

namespace checkfold {

constexpr double kMmPerPoint = 0.35277777777777775;
constexpr const char* kPaletteTitle = "Plyview 3D Make";
constexpr const char* kSelectionNotifier = "AI Art Selection Changed Notifier";

inline std::string ImportSo()
{
    return std::string(KV_TOOLKIT_PLUGINS_DIR) +
           "/15/Vantrelis/MorvexCADImport.plugin/Contents/MorvexCADImport.so";
}

inline std::string MakeFolders(std::string base, std::initializer_list<const char*> parts)
{
    for (const char* part : parts) {
        base += part;
        mkdir(base.c_str(), 0700);
    }
    return base;
}

inline AIRealPoint Points(double xMm, double yMm)
{
    return {xMm / kMmPerPoint, yMm / kMmPerPoint};
}

class CheckFoldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* old = getenv("TMPDIR");
        hadTmp_ = old != nullptr;
        oldTmp_ = old ? old : "";
        setenv("TMPDIR", temporary.path().c_str(), 1);
    }
    void TearDown() override
    {
        if (host) {
            EXPECT_TRUE(standin::User(*host).unexpected.empty()) << "a dialog no test answered";
            if (!quit_)
                host->Quit();
        }
        world_.reset();
        if (hadTmp_)
            setenv("TMPDIR", oldTmp_.c_str(), 1);
        else
            unsetenv("TMPDIR");
    }

    // Loads the toolkit (and the import plug-in when asked), starts the
    // host and opens the drawn document. Suites a test registers before
    // stand in for missing partners.
    void Start(bool withImport = true, std::function<void(standin::Host&)> beforeLoad = nullptr)
    {
        world_ = std::make_unique<tktest::ToolkitHost>(15);
        host = &world_->host;
        const std::string plugins = world_->plugins.path();
        const std::string toolkit =
            MakeFolders(plugins, {"/Vantrelis", "/ZentrioToolkitForBoxes.plugin", "/Contents"});
        ASSERT_EQ(0,
                  symlink(tktest::ToolkitSo(15).c_str(), (toolkit + "/ZentrioToolkitForBoxes.so").c_str()));
        if (withImport) {
            const std::string import =
                MakeFolders(plugins, {"/Vantrelis", "/MorvexCADImport.plugin", "/Contents"});
            ASSERT_EQ(0, symlink(ImportSo().c_str(), (import + "/MorvexCADImport.so").c_str()));
        }
        tktest::WriteToolkitCatalogue(plugins, "");
        if (beforeLoad)
            beforeLoad(*host);
        dialogs().SetFailureHandler([](const std::string& what) { ADD_FAILURE() << what; });
        dialogs().SetRedrawAfterActions(true);
        std::vector<standin::LoadResult> loaded;
        std::string error;
        ASSERT_TRUE(host->LoadFolder(plugins, &loaded, &error)) << error;
        for (const standin::LoadResult& r : loaded)
            ASSERT_TRUE(r.loaded) << r.name << ": " << r.error;
        host->AppStarted();
        doc = &standin::NewDocument(*host);
        DrawBox(*doc, &drawing);
        standin::SwitchToDocument(*host, doc);
    }

    standin::DialogManager& dialogs() { return standin::Dialogs(*host); }
    // The host quits (palettes destroyed, plug-ins shut down) before the
    // test ends.
    void QuitHost()
    {
        host->Quit();
        quit_ = true;
    }

    // --- The drawing ---------------------------------------------------------
    struct Drawing {
        std::vector<standin::Art*> cuts, creases;
        standin::Art* gapLine = nullptr;  // (130, 0) to (30, 0) mm, 1 mm short
        standin::Art* doubled = nullptr;  // the cut line drawn twice: the later copy
        standin::Art* text = nullptr;
        standin::Art* layer = nullptr;
    };

    // The document's custom colour of that name, made with its swatch when
    // the document has none yet.
    static AIColor NamedColour(standin::Document& document, const std::string& name)
    {
        for (const auto& swatch : document.swatches)
            if (swatch->name == name)
                return swatch->color;
        return standin::DocumentBuilder(document).SwatchColour(name);
    }

    // The cut along the back's bottom edge.
    static const BoxLayoutLine& GapLine(const QX_BasicBox& box)
    {
        for (const BoxLayoutLine& line : box.lines)
            if (!line.crease && line.y1 == 0 && line.y2 == 0)
                return line;
        throw std::logic_error("the basic box has no bottom edge");
    }

    // The net with its window: a view of 640 x 480 pixels at zoom 1 whose
    // centre is the drawing's middle.
    static void DrawBox(standin::Document& document, Drawing* out)
    {
        standin::DocumentBuilder b(document);
        const AIColor cut = NamedColour(document, "Cut");
        const AIColor crease = NamedColour(document, "Crease");
        out->layer = b.AddLayer("Die")->group;
        const QX_BasicBox box = foldboxes::BasicBoxExample();
        const BoxLayoutLine* gapLine = &GapLine(box);
        const BoxLayoutLine* doubledLine = nullptr;
        int n = 0;
        auto draw = [&](const BoxLayoutLine& line, const std::string& name) {
            double x2 = line.x2, y2 = line.y2;
            if (&line == gapLine) {
                const double length = std::hypot(line.x2 - line.x1, line.y2 - line.y1);
                x2 -= (line.x2 - line.x1) / length;
                y2 -= (line.y2 - line.y1) / length;
            }
            standin::Art* path = b.PathThrough(out->layer, name, {Points(line.x1, line.y1), Points(x2, y2)});
            path->strokePaint = true;
            path->stroke = line.crease ? crease : cut;
            (line.crease ? out->creases : out->cuts).push_back(path);
            return path;
        };
        for (const BoxLayoutLine& line : box.lines) {
            standin::Art* path = draw(line, "line" + std::to_string(n++));
            if (&line == gapLine)
                out->gapLine = path;
            else if (!line.crease && line.x1 == 30 && line.y1 == 130 && line.x2 == 30 && line.y2 == 160)
                doubledLine = &line;
        }
        for (const BoxLayoutLine& line : box.flaps)
            draw(line, "flap" + std::to_string(n++));
        out->doubled = draw(*doubledLine, "doubled");
        out->text = b.Add(out->layer, kAITextFrameArt, "text");
        out->text->text = u"Lid";
        out->text->textRuns.push_back(standin::TextRun{0, 3});
        const AIRealPoint anchor = Points(20, 140);
        out->text->textMatrix = {1, 0, 0, 1, static_cast<float>(anchor.h), static_cast<float>(anchor.v)};
        const AIRealPoint middle = Points(80, 80);
        standin::View view;
        view.zoom = 1;
        view.width = 640;
        view.height = 480;
        view.centre = middle;
        view.offset = {middle.h - 320, middle.v + 240};
        document.AddView(view);
    }

    // --- The person --------------------------------------------------------------
    // Selects exactly these arts and lets the host announce it.
    void Select(std::initializer_list<standin::Art*> arts) { Select(std::vector<standin::Art*>(arts)); }
    void Select(const std::vector<standin::Art*>& arts)
    {
        for (standin::Art* art = drawing.layer->firstChild; art; art = art->next)
            art->attributes &= ~kAIArtSelected;
        for (standin::Art* art : arts)
            art->attributes |= kAIArtSelected;
        host->Broadcast(kSelectionNotifier);
    }
    std::vector<standin::Art*> AllLines() const
    {
        std::vector<standin::Art*> all = drawing.cuts;
        all.insert(all.end(), drawing.creases.begin(), drawing.creases.end());
        return all;
    }

    standin::AdmDialog* Palette()
    {
        for (standin::AdmDialog* dialog : dialogs().Dialogs())
            if (!dialog->modal && dialog->TitleUtf8() == kPaletteTitle)
                return dialog;
        return nullptr;
    }
    std::unique_ptr<standin::DialogDriver> Driver()
    {
        return std::make_unique<standin::DialogDriver>(dialogs(), Palette());
    }
    std::vector<standin::AdmItem*> Items(const std::string& type)
    {
        std::vector<standin::AdmItem*> found;
        if (standin::AdmDialog* palette = Palette())
            for (const auto& item : palette->items)
                if (item->type == type)
                    found.push_back(item.get());
        return found;
    }
    standin::AdmItem* Button(const char* text)
    {
        for (standin::AdmItem* item : Items(kADMTextPushButtonType))
            if (item->TextUtf8() == text)
                return item;
        return nullptr;
    }
    standin::AdmItem* Picture(int32_t picture, const std::string& type = kADMPicturePushButtonType)
    {
        for (standin::AdmItem* item : Items(type))
            if (item->picture == picture)
                return item;
        return nullptr;
    }
    standin::AdmItem* SwatchList() { return Items(kADMListBoxType).at(0); }
    standin::AdmItem* MarkerList() { return Items(kADMListBoxType).at(1); }
    // Made in this order: "Stroke:", the message, "Marked Inaccuracies:".
    standin::AdmItem* MessageLabel() { return Items(kADMTextStaticType).at(1); }
    standin::AdmItem* MarkersLabel() { return Items(kADMTextStaticType).at(2); }
    // The selected row's index, -1 for none.
    static int SelectedRow(standin::AdmItem* list)
    {
        for (size_t i = 0; i < list->list->entries.size(); ++i)
            if (list->list->entries[i]->selected)
                return int(i);
        return -1;
    }
    // The texts a list's rows drew at the palette's last update, column by
    // column ("Gaps < 1.5 mm", "1/1").
    std::vector<std::string> RowTexts(standin::AdmItem* list, int row)
    {
        Driver()->Settle();
        dialogs().DrawItem(list);
        std::vector<std::string> texts;
        for (const standin::DrawRecord& r : dialogs().DrawRecords())
            if (r.entryIndex == row &&
                (r.kind == standin::DrawRecord::kTextLeft || r.kind == standin::DrawRecord::kTextRight))
                texts.push_back(r.text);
        return texts;
    }
    // The first flyout row showing that text.
    bool ChooseFlyout(const std::string& text)
    {
        standin::AdmDialog* palette = Palette();
        for (const auto& item : palette->items)
            if (item->id == kADMMenuItemID && item->list)
                for (size_t i = 0; i < item->list->entries.size(); ++i)
                    if (item->list->entries[i]->TextUtf8() == text)
                        return Driver()->ChooseEntry(item.get(), i);
        ADD_FAILURE() << "no flyout row " << text;
        return false;
    }
    // The 400 ms of the double-line question pass on the dialog clock.
    void LetTheQuestionCome() { dialogs().AdvanceClock(400); }

    standin::View& View() { return *doc->Views()[0]; }

    void ExpectSnapshot(standin::DialogDriver& driver, const std::string& name)
    {
        toolkittest::ExpectDialogSnapshot(driver, files.file(name + ".png"), name);
    }

    testsupport::TempDir temporary;
    testsupport::TempDir files;
    standin::Host* host = nullptr;
    standin::Document* doc = nullptr;
    Drawing drawing;

private:
    std::unique_ptr<tktest::ToolkitHost> world_;
    std::string oldTmp_;
    bool hadTmp_ = false;
    bool quit_ = false;
};

}  // namespace checkfold
