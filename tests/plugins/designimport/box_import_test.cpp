// Placing a box design file written by the box file writer: the data layer
// and its sublayers, every path checked against the import stream's runs of
// connected elements (joined here by the test's own rule), the locked
// stroke styles, the tags on every art and the placement data on the data
// layer, read back against the file's own variables.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "designlib/boxfile/boxkey.h"
#include "designlib/boxfile/dsgnopen.h"
#include "designlib/doc/dvar.h"
#include "designlib/toolkit/boxwrite.h"
#include "support/box_import_designs.h"
#include "import_fixture.h"
#include "import_stream_check.h"
#include "plugins/designimport/stream/importstream.h"
#include "support/box_file_builder.h"

namespace boximporttest {

using importtest::kPointsPerMm;

using importtest::AnchorsOf;
using importtest::ExpectedLayer;
using importtest::PathsOf;
using importtest::RunElement;
using importtest::StreamRuns;
using importtest::StrokeColour;
using Anchor = importtest::Anchor;

class BoxImportTest : public importtest::ImportTest {};

TEST_F(BoxImportTest, WriterFileBecomesTaggedLockedLayersWithItsPlacementData)
{
    std::string path = dir.file("carton.box");
    ASSERT_TRUE(importtest::WriteImportDesign(path));
    int imports = 0;
    EXPECT_EQ(0, Place(path, &imports));
    EXPECT_EQ(1, imports) << "the format's ImportFile reads the design";
    EXPECT_TRUE(Alerts().empty());
    EXPECT_EQ(1u, TagBroadcasts());
    ASSERT_EQ(1u, host.BroadcastLog().size());
    EXPECT_EQ("MorvexCADImport", host.BroadcastLog()[0].plugin);

    // The data layer: on top, titled with the file name, typed.
    standin::Layer* data = DataLayer();
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(data, doc->TopLayers().front());
    EXPECT_EQ("carton.box", data->title);

    struct SublayerCase {
        const char* title;
        const char* type;
        const char* artType;
    };
    const SublayerCase sublayerCases[] = {
        {"Main Design", "CAD Structure", "die"},
        {"Bleed Outline", "CAD Bleed", "bleed"},
        {"Annotation", "CAD Annotation", "annotation"},
    };
    ASSERT_EQ(3u, data->sublayers.size());
    for (const SublayerCase& c : sublayerCases) {
        SCOPED_TRACE(c.title);
        standin::Layer* sublayer = FindLayerTitled(c.title);
        ASSERT_NE(nullptr, sublayer);
        EXPECT_EQ(data, sublayer->parent);
        EXPECT_EQ(c.type, sublayer->group->tags["QPF_CG_LayerType"]);
        EXPECT_EQ(65535, sublayer->color.red);
        EXPECT_EQ(20224, sublayer->color.green);
        EXPECT_EQ(65535, sublayer->color.blue);
        EXPECT_FALSE(sublayer->flags & standin::kLayerDimPlacedImages);
        EXPECT_TRUE(sublayer->flags & standin::kLayerVisible);
        EXPECT_FALSE(sublayer->flags & standin::kLayerEditable) << "structural layers are locked";
        std::vector<const standin::Art*> paths = PathsOf(sublayer);
        ASSERT_FALSE(paths.empty());
        for (const standin::Art* art : paths) {
            auto tags = art->tags;
            EXPECT_EQ(c.artType, tags["QPF_CG_MvdType"]);
            EXPECT_EQ(c.type, tags["QPF_CG_LayerClass"]);
            EXPECT_EQ(c.title, tags["QPF_CG_LayerName"]);
        }
    }

    // The die lies 10 mm right of the design origin and reaches 60 mm above
    // it: the origin is 28.346457 points left of the die's left edge and
    // 60 mm below its top edge.
    EXPECT_EQ("-28.346457", Key("QPF_CG_MvdOriginX"));
    EXPECT_NEAR(-60 * kPointsPerMm, std::stod(Key("QPF_CG_MvdOriginY")), 1e-3);
    EXPECT_EQ(path, Key("QPF_CG_MvdSpec"));
    EXPECT_EQ("0", Key("QPF_CG_MvdAngle"));
    // Bleed 3 mm all round: half the width difference.
    EXPECT_NEAR(3 * kPointsPerMm, std::stod(Key("QPF_CG_BleedOffset")), 1e-3);
    EXPECT_EQ("1252", Key("QPF_CG_CodePage"));
    EXPECT_EQ("1", Key("QPF_CG_FoldAngles"));
    EXPECT_EQ("0", Key("QPF_CG_Animation"));
    struct stat info {};
    ASSERT_EQ(0, stat(path.c_str(), &info));
    EXPECT_EQ(std::to_string(static_cast<long>(info.st_mtime)), Key("QPF_CG_LastModified"));

    // Fold data, read back against the file's variables through the design
    // library's own reader.
    struct CheckReader {
        DesignReader reader;
        CheckReader() { dsgnInitReader(&reader); }
        ~CheckReader()
        {
            dsgnClose(&reader);
            dsgnDestroyReader(&reader);
        }
    } guard;
    DesignReader& check = guard.reader;
    ASSERT_EQ(1, dsgnOpen(&check, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_QUICK));
    float folds = 0;
    ASSERT_TRUE(dvarGetNumber(check.design, "FOLDA.NFOLDS", &folds));
    EXPECT_EQ(5, folds);
    EXPECT_EQ(std::to_string(static_cast<int>(folds)), Key("QPF_CG_NrOfFolds"));
    char baseFace[1024];
    ASSERT_TRUE(dvarGetString(check.design, "FOLDA.BASEF$", baseFace, sizeof baseFace));
    EXPECT_EQ(baseFace, Key("QPF_CG_BaseFace"));
    const char* viewNames[21] = {"BCOLOR", "EXTCR", "FIXGAP", "FOVIEW", "GRAPH", "LANGLE", "LELEV",
                                 "L1COL",  "L2ANG", "L2COL",  "L2ELE",  "L3ANG", "L3COL",  "L3ELE",
                                 "NLIGHT", "PDIST", "PERSP",  "ROLL",   "THICK", "VANGLE", "VELEV"};
    for (int i = 0; i < 21; ++i) {
        std::string key = "QPF_CG_ViewData_" + std::to_string(i);
        ASSERT_FALSE(Key(key).empty()) << key;
        float stored = 0;
        // A missing BCOLOR or THICK reads as -1; zero lights and light
        // colours take the reader's defaults: three lights, 15132390,
        // 11184810 at 210/30, 9211020 at 30/-70.
        if (!dvarGetNumber(check.design, ("FOLDA." + std::string(viewNames[i])).c_str(), &stored))
            stored = i == 0 || i == 18 ? -1 : 0;
        float l2 = 0, l3 = 0;
        dvarGetNumber(check.design, "FOLDA.L2COL", &l2);
        dvarGetNumber(check.design, "FOLDA.L3COL", &l3);
        const float defaults[21] = {0, 0, 0, 0, 0, 0, 0, 15132390, 210, 11184810, 30, 30, 9211020, -70, 3};
        bool defaulted = (i == 7 && stored == 0) || (i >= 8 && i <= 10 && l2 == 0) ||
                         (i >= 11 && i <= 13 && l3 == 0) || (i == 14 && stored == 0);
        EXPECT_NEAR(defaulted ? defaults[i] : stored, std::stod(Key(key)), 1e-4) << viewNames[i];
    }
    EXPECT_NEAR(33.0, std::stod(Key("QPF_CG_ViewData_19")), 1e-6) << "VANGLE as written";
    std::vector<importtest::DrawnCrease> creases = importtest::DieCreases(importtest::DieSpec());
    for (int j = 0; j < 5; ++j) {
        SCOPED_TRACE(j);
        auto value = [&](int k) {
            return std::stod(Key("QPF_CG_FoldAngle_" + std::to_string(j) + "_" + std::to_string(k)));
        };
        const importtest::DrawnCrease& c = creases[static_cast<size_t>(j)];
        // The hinge is the crease, either way round, its middle halfway.
        bool forward = fabs(value(0) - c.x1) < 1e-3 && fabs(value(1) - c.y1) < 1e-3;
        EXPECT_NEAR(forward ? c.x1 : c.x2, value(0), 1e-3);
        EXPECT_NEAR(forward ? c.y1 : c.y2, value(1), 1e-3);
        EXPECT_NEAR((c.x1 + c.x2) / 2, value(2), 1e-3);
        EXPECT_NEAR((c.y1 + c.y2) / 2, value(3), 1e-3);
        EXPECT_NEAR(forward ? c.x2 : c.x1, value(4), 1e-3);
        EXPECT_NEAR(forward ? c.y2 : c.y1, value(5), 1e-3);
        float angle = 0;
        ASSERT_TRUE(dvarGetNumber(check.design, ("FOLDA.A" + std::to_string(j + 1)).c_str(), &angle));
        EXPECT_NEAR(angle, value(6), 1e-4);
    }
    EXPECT_TRUE(Key("QPF_CG_FoldAngle_5_0").empty());
}

TEST_F(BoxImportTest, PathsFollowTheStreamsRunsElementByElement)
{
    std::string path = dir.file("runs.box");
    ASSERT_TRUE(importtest::WriteImportDesign(path));
    std::vector<ExpectedLayer> expected = StreamRuns(path);
    ASSERT_EQ(3u, expected.size());
    ASSERT_EQ(0, Place(path));
    // The die was centred on the page; the origin keys say where the design
    // origin went: the die's left and top edges plus the stored offsets.
    AIRealRect die = DieBounds();
    const double originX = die.left + std::stod(Key("QPF_CG_MvdOriginX"));
    const double originY = die.top + std::stod(Key("QPF_CG_MvdOriginY"));
    auto mmX = [&](double h) { return (h - originX) / kPointsPerMm; };
    auto mmY = [&](double v) { return (v - originY) / kPointsPerMm; };

    const double tolerance = 1e-4;  // mm
    int closedPaths = 0, curvedPaths = 0, creasePaths = 0;
    for (const ExpectedLayer& layer : expected) {
        std::string title = !layer.name.empty()         ? layer.name
                            : layer.className == "Main" ? "Main Design"
                                                        : layer.className;
        SCOPED_TRACE(title);
        standin::Layer* sublayer = FindLayerTitled(title);
        ASSERT_NE(nullptr, sublayer);
        std::vector<const standin::Art*> paths = PathsOf(sublayer);
        ASSERT_EQ(layer.runs.size(), paths.size());
        for (size_t r = 0; r < paths.size(); ++r) {
            SCOPED_TRACE(r);
            const standin::Art* art = paths[r];
            std::vector<Anchor> anchors = AnchorsOf(layer.runs[r]);
            ASSERT_EQ(anchors.size(), art->segments.size());
            for (size_t i = 0; i < anchors.size(); ++i) {
                const standin::PathSegment& s = art->segments[i];
                EXPECT_NEAR(anchors[i].p.x, mmX(s.p.h), tolerance);
                EXPECT_NEAR(anchors[i].p.y, mmY(s.p.v), tolerance);
                EXPECT_NEAR(anchors[i].in.x, mmX(s.in.h), tolerance);
                EXPECT_NEAR(anchors[i].in.y, mmY(s.in.v), tolerance);
                EXPECT_NEAR(anchors[i].out.x, mmX(s.out.h), tolerance);
                EXPECT_NEAR(anchors[i].out.y, mmY(s.out.v), tolerance);
                EXPECT_EQ(anchors[i].corner, s.corner) << i;
            }
            bool meets = fabs(anchors.front().p.x - anchors.back().p.x) < 1e-5 &&
                         fabs(anchors.front().p.y - anchors.back().p.y) < 1e-5;
            EXPECT_EQ(anchors.size() > 2 && meets, art->closed);
            closedPaths += art->closed;
            for (const RunElement& e : layer.runs[r])
                curvedPaths += e.curve;

            // Locked stroke: the line type's colour, width 1, creases dashed.
            int type = layer.runs[r].front().type;
            const standin::CustomColor* colour = StrokeColour(*doc, art);
            ASSERT_NE(nullptr, colour);
            EXPECT_TRUE(art->strokePaint);
            EXPECT_FALSE(art->fillPaint);
            EXPECT_TRUE(art->strokeOverprint);
            EXPECT_EQ(0, art->stroke.tint);
            EXPECT_EQ(1.0f, art->strokeWidth);
            if (type == 1) {
                EXPECT_EQ("Cut Locked", colour->name);
                EXPECT_EQ(0, art->dash.length);
            } else if (type == 2) {
                ++creasePaths;
                EXPECT_EQ("Crease Locked", colour->name);
                EXPECT_GT(colour->color.cyan, 0.5f) << "blue";
                EXPECT_LT(colour->color.yellow, 0.5f) << "blue";
                ASSERT_EQ(2, art->dash.length);
                EXPECT_EQ(10.0f, art->dash.array[0]);
                EXPECT_EQ(10.0f, art->dash.array[1]);
            }
        }
    }
    EXPECT_GE(closedPaths, 1) << "the outline closes";
    EXPECT_GT(curvedPaths, 0);
    EXPECT_EQ(5, creasePaths) << "five separate creases";
}

// A builder design for what the writer never writes: a line type outside
// the cut and crease families, and a text.
TEST_F(BoxImportTest, OtherLineTypesAreRedAndTextsSitBesideTheirAnchor)
{
    testsupport::BoxFileBuilder b;
    b.GroupType(0);
    b.BeginGroup("O1");
    b.LineType(1);
    b.Move(0, 0);
    b.Line(40, 0);
    b.LineType(23);
    b.Move(0, 5);
    b.Line(40, 5);
    b.TextHeight(2.54f);
    b.Item(testsupport::Rec(239).f32(0));  // the text angle
    b.LineType(20);
    b.Text(5, 10, 0, "Lid");
    b.EndGroup();
    std::string path = dir.file("special.box");
    testsupport::WriteFile(path, b.Finish());

    // The text as the stream gives it.
    Point2 anchor{0, 0};
    float textSize = 0, textAngle = 0;
    {
        ImportStream stream;
        dsgnInitImport(&stream);
        ASSERT_EQ(1, dsgnOpenImport(&stream, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_QUICK));
        char text[64];
        for (int code = dsgnNextImportElement(&stream); code != IMPORT_END;
             code = dsgnNextImportElement(&stream))
            if (code == IMPORT_TEXT)
                dsgnGetText(&stream, text, sizeof text, &anchor, &textSize, &textAngle);
        dsgnCloseImport(&stream);
    }
    ASSERT_NEAR(10.0f, textSize, 1e-4f) << "height / 0.254";
    ASSERT_EQ(0.0f, textAngle);

    ASSERT_EQ(0, Place(path));
    AIRealRect die = DieBounds();
    const double originX = die.left + std::stod(Key("QPF_CG_MvdOriginX"));
    const double originY = die.top + std::stod(Key("QPF_CG_MvdOriginY"));
    standin::Layer* main = FindLayerTitled("Main Design");
    ASSERT_NE(nullptr, main);
    std::vector<std::string> colours;
    std::vector<AICustomColor> values;
    int texts = 0;
    for (const standin::Art* art = main->group->firstChild; art; art = art->next) {
        if (art->type == kAIPathArt) {
            const standin::CustomColor* colour = StrokeColour(*doc, art);
            ASSERT_NE(nullptr, colour);
            colours.push_back(colour->name);
            values.push_back(colour->color);
        } else if (art->type == kAITextFrameArt) {
            ++texts;
            EXPECT_EQ(u"Lid", art->text);
            ASSERT_FALSE(art->textRuns.empty());
            EXPECT_NEAR(10.0, art->textRuns[0].fontSize, 1e-4) << "height / 0.254";
            // Filled with the text line type's colour and overprinted, as the
            // lines' strokes are.
            EXPECT_TRUE(art->textRuns[0].fillAssigned);
            EXPECT_TRUE(art->textRuns[0].fillOverprintAssigned);
            EXPECT_TRUE(art->textRuns[0].fillOverprint);
            EXPECT_EQ("die", art->tags.at("QPF_CG_MvdType"));
            // Unturned, the lower left of its bounds sits a quarter of its
            // size right of its anchor.
            AIRealRect bounds{};
            ASSERT_TRUE(standin::ArtBounds(art, nullptr, &bounds));
            EXPECT_NEAR(anchor.x * kPointsPerMm + 2.5, bounds.left - originX, 1e-3);
            EXPECT_NEAR(anchor.y * kPointsPerMm, bounds.bottom - originY, 1e-3);
        }
    }
    EXPECT_EQ(1, texts);
    ASSERT_EQ(2u, colours.size());
    EXPECT_EQ("Cut Locked", colours[0]);
    EXPECT_EQ("Form lines 1 Locked", colours[1]);
    // Blue for the cut, red for every type outside the cut and crease
    // families (made in CMYK).
    EXPECT_GT(values[0].cyan, 0.5f);
    EXPECT_LT(values[0].yellow, 0.5f);
    EXPECT_LT(values[1].cyan, 0.5f);
    EXPECT_GT(values[1].yellow, 0.5f);
    EXPECT_GT(values[1].magenta, 0.5f);
}

TEST_F(BoxImportTest, DesignWithoutDieSaysSoAndWritesOnlyItsPath)
{
    BoxWriter w;
    memset(&w, 0, sizeof w);
    std::string path = dir.file("notes.box");
    boxOpen(&w, BOX_DESIGN_KEY, path.c_str(), 0, 0);
    boxBeginLayer(&w, "Annotation", 5);
    boxSetLineStyle(&w, 20, 2);
    boxAddLine(&w, 0, 0, 50, 0);
    ASSERT_EQ(1, boxFinish(&w));
    boxDestroy(&w);

    EXPECT_EQ(0, Place(path));
    ASSERT_EQ(1u, Alerts().size());
    EXPECT_EQ("There is no data in the Main Design layer.", Alerts()[0]);
    EXPECT_EQ(path, Key("QPF_CG_MvdSpec"));
    EXPECT_TRUE(Key("QPF_CG_MvdOriginX").empty());
    EXPECT_TRUE(Key("QPF_CG_LastModified").empty());
    // The rest of the finishing still runs.
    EXPECT_EQ(1u, TagBroadcasts());
    ASSERT_NE(nullptr, FindLayerTitled("Annotation"));
}

}  // namespace boximporttest
