// Placing over a placed design: a die of the same size keeps the turn and
// the place the user gave the old one, another size is unturned and
// centred. Imports that fail, for whatever reason, leave the document as it
// was with one message and no announcement. Art the host placed is
// rehomed into sublayers with one layer look-up per name and class, and a
// host import is finished once.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>

#include <functional>

#include <string>
#include <vector>

#include "framework/dialogs/QX_CadDocumentRotation.h"
#include "plugins/designimport/host/QX_CadLayerOperations.h"
#include "support/box_import_designs.h"
#include "import_fixture.h"
#include "support/box_file_builder.h"
#include "support/expanding_design.h"

namespace importreplacetest {

using importtest::DieSpec;
using importtest::kPointsPerMm;

class ImportReplaceTest : public importtest::ImportTest {
protected:
    std::string Written(const std::string& name, const DieSpec& die)
    {
        std::string path = dir.file(name);
        EXPECT_TRUE(importtest::WriteImportDesign(path, die));
        return path;
    }
    double CentreX()
    {
        AIRealRect r = DieBounds();
        return (r.left + r.right) / 2;
    }
    double CentreY()
    {
        AIRealRect r = DieBounds();
        return (r.top + r.bottom) / 2;
    }
    // What the move tool does: the structural layers unlocked for the
    // moment of a turn by a quarter and a move.
    void MoveDie(int turn, double dx, double dy)
    {
        InMessage([&] {
            QX_CadLayerOperations cad;
            ASSERT_EQ(0, cad.SetCadLayersEditable(true));
            if (turn) {
                AIRealMatrix matrix{};
                ASSERT_EQ(0, QX_CadDocumentRotation::GetRotationMatrix(turn, &matrix));
                EXPECT_EQ(0, cad.TransformCadArt(matrix));
                EXPECT_EQ(0, cad.SetAngle(turn));
            }
            EXPECT_EQ(0, cad.MoveCadArt(dx, dy));
            EXPECT_EQ(0, cad.SetCadLayersEditable(false));
        });
    }
    // The page centre in artwork points.
    double PageX() { return doc->pageSize.h / 2 - doc->rulerOrigin.h; }
    double PageY() { return doc->pageSize.v / 2 - doc->rulerOrigin.v; }
};

struct ReplaceCase {
    const char* name;
    int turn;      // quarter turn the user gave the placed die
    double moveX;  // then moved by, in points
    double moveY;
    DieSpec next;     // the die placed over it
    bool keepsPlace;  // the new die takes the old one's angle and centre
};

TEST_F(ImportReplaceTest, SameSizeKeepsAngleAndCentreOtherSizesAreCentred)
{
    const ReplaceCase cases[] = {
        {"same die turned 90", 90, 40, -25, DieSpec(), true},
        {"same die, moved, unturned", 0, 15, 30, DieSpec(), true},
        {"another size after a turn", 90, 40, -25, DieSpec{10, 0, 120, 60}, false},
        {"another size", 0, 40, -25, DieSpec{0, 5, 80, 50}, false},
    };
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        standin::Document* fresh = &standin::NewDocument(host);
        doc = fresh;
        ASSERT_EQ(0, Place(Written("first.box", DieSpec())));
        MoveDie(c.turn, c.moveX, c.moveY);
        AIRealRect old = DieBounds();
        ASSERT_EQ(0, Place(Written("second.box", c.next)));
        AIRealRect now = DieBounds();
        if (c.keepsPlace) {
            EXPECT_EQ(std::to_string(c.turn), Key("QPF_CG_MvdAngle"));
            EXPECT_NEAR(old.left, now.left, 1e-2);
            EXPECT_NEAR(old.right, now.right, 1e-2);
            EXPECT_NEAR(old.bottom, now.bottom, 1e-2);
            EXPECT_NEAR(old.top, now.top, 1e-2);
        } else {
            EXPECT_EQ("0", Key("QPF_CG_MvdAngle"));
            EXPECT_NEAR(PageX(), CentreX(), 1e-2);
            EXPECT_NEAR(PageY(), CentreY(), 1e-2);
            EXPECT_NEAR(c.next.width * kPointsPerMm, now.right - now.left, 1e-2) << "unturned";
        }
        EXPECT_EQ(3u, DataLayer()->sublayers.size()) << "the old sublayers are gone";
    }
}

TEST_F(ImportReplaceTest, DieCentredOnOneAxisStillMovesOnTheOther)
{
    ASSERT_EQ(0, Place(Written("first.box", DieSpec())));
    // Put the die's centre on the page centre in x only.
    MoveDie(0, PageX() - CentreX(), 0);
    ASSERT_NEAR(PageX(), CentreX(), 1e-3);
    // Another size: centred on the page on both axes.
    ASSERT_EQ(0, Place(Written("second.box", DieSpec{0, 200, 60, 40})));
    EXPECT_NEAR(PageX(), CentreX(), 1e-2);
    EXPECT_NEAR(PageY(), CentreY(), 1e-2);

    // And the centring alone, on a die centred in x: it moves in y.
    MoveDie(0, 0, 123);
    ASSERT_NEAR(PageX(), CentreX(), 1e-2);
    InMessage([&] {
        QX_CadLayerOperations cad;
        ASSERT_EQ(0, cad.SetCadLayersEditable(true));
        EXPECT_EQ(0, plugin->CentreDesignOnPage());
    });
    EXPECT_NEAR(PageY(), CentreY(), 1e-2);
}

// ---- Failures ---------------------------------------------------------------------------

// A small builder design: one layer of cuts and a crease.
std::string BuilderDesign(testsupport::BoxFileBuilder& b)
{
    b.GroupType(0);
    b.BeginGroup("O1");
    b.LineType(1);
    b.Move(0, 0);
    b.Line(50, 0);
    b.Line(50, 30);
    b.Line(0, 30);
    b.Line(0, 0);
    b.LineType(2);
    b.Move(25, 0);
    b.Line(25, 30);
    b.EndGroup();
    return b.Finish();
}

struct FailureCase {
    const char* name;
    std::function<std::string(const std::string& dir)> file;  // the path to import
    std::function<void(standin::Host&)> arm;                  // failures armed before the import
};

TEST_F(ImportReplaceTest, FailedImportsLeaveTheDocumentAsItWas)
{
    auto writeBytes = [](const std::string& path, const std::string& bytes) {
        testsupport::WriteFile(path, bytes);
        return path;
    };
    const std::vector<FailureCase> cases = {
        {"missing file", [](const std::string& d) { return d + "/missing.box"; }, nullptr},
        {"empty file", [&](const std::string& d) { return writeBytes(d + "/empty.box", ""); }, nullptr},
        {"another key",
         [&](const std::string& d) {
             testsupport::BoxBuilderOptions other;
             other.keyDirAddress = 2100;
             other.designId = 7;
             other.itemsId = 9;
             other.groupsId = 11;
             testsupport::BoxFileBuilder b(other);
             return writeBytes(d + "/otherkey.box", BuilderDesign(b));
         },
         nullptr},
        {"truncated inside the items",
         [&](const std::string& d) {
             testsupport::BoxFileBuilder b;
             std::string bytes = BuilderDesign(b);
             return writeBytes(
                 d + "/cutitems.box",
                 bytes.substr(0, static_cast<size_t>((b.itemStart() + b.itemEnd()) / 2 - 1024)));
         },
         nullptr},
        {"truncated inside the group table",
         [&](const std::string& d) {
             testsupport::BoxFileBuilder b;
             std::string bytes = BuilderDesign(b);
             return writeBytes(d + "/cutgroups.box",
                               bytes.substr(0, static_cast<size_t>(b.groupEntry(1) + 20 - 1024)));
         },
         nullptr},
        {"record across a block end",
         [&](const std::string& d) {
             testsupport::BoxFileBuilder b;
             b.GroupType(0);
             b.BeginGroup("O1");
             b.LineType(1);
             b.Move(0, 0);
             b.Line(50, 0);
             b.Line(50, 30);
             // Pad to just before a block's end, then a line record across it.
             int32_t room = 1024 - (b.Address() - 1024) % 1024;
             b.ItemZeros(room - 4);
             b.Item(testsupport::Rec(244).f32(0).f32(30), false);
             b.Line(0, 0);
             b.EndGroup();
             return writeBytes(d + "/across.box", b.Finish());
         },
         nullptr},
        {"tenth segment write fails",
         [&](const std::string& d) {
             std::string path = d + "/tenth.box";
             EXPECT_TRUE(importtest::WriteImportDesign(path));
             return path;
         },
         [](standin::Host& h) { h.FailCall("InsertPathSegments", kvFourCC("Seg!"), 1, 9); }},
        {"layer insert fails",
         [&](const std::string& d) {
             std::string path = d + "/layer.box";
             EXPECT_TRUE(importtest::WriteImportDesign(path));
             return path;
         },
         [](standin::Host& h) { h.FailCall("InsertLayer", kvFourCC("Lay!"), 1, 1); }},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool placedBefore : {false, true}) {
            SCOPED_TRACE(placedBefore ? "over a placed design" : "into an empty document");
            doc = &standin::NewDocument(host);
            standin::DocumentBuilder(*doc).AddLayer("Artwork");
            if (placedBefore) {
                ASSERT_EQ(0, Place(Written("placed.box", DieSpec())));
            }
            std::string before = importtest::Snapshot(*doc);
            size_t alerts = Alerts().size();
            size_t broadcasts = TagBroadcasts();

            std::string path = c.file(dir.path());
            if (c.arm)
                c.arm(host);
            EXPECT_NE(0, Place(path));
            ASSERT_EQ(alerts + 1, Alerts().size());
            EXPECT_EQ("Cannot open file: " + path, Alerts().back());
            EXPECT_EQ(broadcasts, TagBroadcasts());
            EXPECT_EQ(before, importtest::Snapshot(*doc));
            host.FailCall("InsertPathSegments", 0, 0);
            host.FailCall("InsertLayer", 0, 0);
        }
    }
}

// A design that expands too far is refused with a message of its own that
// names the file, and the document stays as it was, as for any failure.
TEST_F(ImportReplaceTest, DesignThatExpandsTooFarIsRefusedByName)
{
    for (bool placedBefore : {false, true}) {
        SCOPED_TRACE(placedBefore ? "over a placed design" : "into an empty document");
        doc = &standin::NewDocument(host);
        standin::DocumentBuilder(*doc).AddLayer("Artwork");
        if (placedBefore) {
            ASSERT_EQ(0, Place(Written("placed.box", DieSpec())));
        }
        std::string before = importtest::Snapshot(*doc);
        size_t alerts = Alerts().size();
        size_t broadcasts = TagBroadcasts();
        const std::string path = dir.file("waves.box");
        testsupport::WriteFile(path, testsupport::WaveSquareDesign(1000, 0.1f, 0.5f));
        EXPECT_NE(0, Place(path));
        ASSERT_EQ(alerts + 1, Alerts().size());
        EXPECT_EQ("The structural design file " + path + " expands too far to be imported.", Alerts().back());
        EXPECT_EQ(broadcasts, TagBroadcasts());
        EXPECT_EQ(before, importtest::Snapshot(*doc));
    }
}

// ---- Art the host placed -----------------------------------------------------------------

TEST_F(ImportReplaceTest, RehomedArtTakesOneLayerLookUpPerNameAndClass)
{
    standin::DocumentBuilder b(*doc);
    standin::Layer* where = b.AddLayer("Placed by the host");
    struct Tagged {
        const char* name;
        const char* layerClass;
    };
    const Tagged tagged[] = {
        {"Main Design", "CAD Structure"}, {"Bleed Outline", "CAD Bleed"}, {"Main Design", "CAD Structure"},
        {"Main Design", "CAD Structure"}, {"Bleed Outline", "CAD Bleed"}, {"Main Design", "CAD Structure"},
    };
    for (const Tagged& t : tagged) {
        standin::Art* art = b.Path(where->group, t.name);
        art->tags["QPF_CG_LayerName"] = t.name;
        art->tags["QPF_CG_LayerClass"] = t.layerClass;
        art->tags["QPF_CG_MvdType"] = strcmp(t.layerClass, "CAD Bleed") == 0 ? "bleed" : "die";
    }
    standin::Art* untagged = b.Path(where->group, "untagged");
    standin::Layer* varnish = b.AddLayer("Varnish");
    varnish->group->tags["QPF_CG_LayerType"] = "Varnish";

    InMessage([&] { EXPECT_EQ(0, plugin->GetImporter().RehomeTaggedArt("/designs/host.box")); });
    standin::Layer* data = DataLayer();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ("host.box", data->title);
    ASSERT_EQ(2u, data->sublayers.size());
    EXPECT_EQ(untagged, where->group->firstChild) << "untagged art stays";
    EXPECT_EQ(nullptr, untagged->next);
    EXPECT_EQ(nullptr, doc->LayerOf(standin::HandleOf(varnish))) << "the varnish layer goes";
    size_t moved = 0;
    for (standin::Layer* sublayer : data->sublayers) {
        // Editable, visible and dimming set once each: one use of the layer.
        EXPECT_EQ(3, sublayer->setterCalls) << sublayer->title;
        for (standin::Art* art = sublayer->group->firstChild; art; art = art->next) {
            EXPECT_EQ(sublayer->title, art->tags["QPF_CG_LayerName"]);
            EXPECT_EQ(sublayer->group->tags["QPF_CG_LayerType"], art->tags["QPF_CG_LayerClass"]);
            ++moved;
        }
    }
    EXPECT_EQ(6u, moved);
}

TEST_F(ImportReplaceTest, HostImportIsFinishedOnceAtTheNextSelectionChange)
{
    std::string path = Written("opened.box", DieSpec{10, 5, 100, 60});
    doc->rulerOrigin = {0, 0};
    importtest::TestBoxFormat format(plugin, path);
    int read = 0;
    InMessage([&] {
        plugin->SetPlacing(false);
        plugin->SetCurrentFormat(&format);
        plugin->SetImportFinished(false);
        read = plugin->GetImporter().ImportFromHost(path.c_str(), &format);
    });
    ASSERT_EQ(1, read);
    // A new document: the page takes the die's size.
    EXPECT_NEAR(100 * kPointsPerMm, doc->pageSize.h, 1e-2);
    EXPECT_NEAR(60 * kPointsPerMm, doc->pageSize.v, 1e-2);
    EXPECT_EQ(0u, TagBroadcasts()) << "not before the selection change";

    for (int change = 0; change < 2; ++change)
        InMessage([&] { EXPECT_EQ(0, plugin->FinishHostImport()); });
    EXPECT_TRUE(plugin->IsImportFinished());
    EXPECT_EQ(1u, TagBroadcasts()) << "one finishing for one import";
    // The die's lower left on the page's lower left.
    AIRealRect die = DieBounds();
    EXPECT_NEAR(0, die.left, 1e-2);
    EXPECT_NEAR(0, die.bottom, 1e-2);
    EXPECT_EQ(path, Key("QPF_CG_MvdSpec"));
    EXPECT_FALSE(FindLayerTitled("Main Design")->flags & standin::kLayerEditable);
}

}  // namespace importreplacetest
