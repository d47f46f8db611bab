// The pieces the guide tool makes a guide with, on small fixtures: the
// crossings of a line with a panel's border, the choice of the panel axis a
// guide runs along, and the reader of stored guide groups (the exact marker,
// the plane texts in any process locale); and the carton view re-creating
// the stored guides in a carton loaded afresh.
#include <gtest/gtest.h>

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_VertexList.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/viewer3d/ui/QX_3DGuideTool.h"
#include "plugins/viewer3d/ui/QX_GuideGroupReader.h"
#include "guide_fixture.h"
#include "palette_fixture.h"
#include "support/temp_dir.h"

namespace {

// A trapezoid panel, flat = 3D (z 0): (0,0) (10,0) (10,10) (0,5); its top
// edge is sloped (slope 1/2), the others run along the axes.
struct TrapezoidPanel {
    D3_Carton carton;
    D3_CartonFlap* panel = nullptr;
    TrapezoidPanel()
    {
        const double corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 5}};
        D3_Vertex* v[4];
        for (int i = 0; i < 4; ++i)
            v[i] =
                carton.vertices.Add(corners[i][0], corners[i][1], 0, corners[i][0], corners[i][1], 0, 0, 1);
        panel = new D3_CartonFlap(&carton, 1, 2);
        panel->SetTriangle(0, v[0], v[2], v[1]);
        panel->SetTriangle(1, v[0], v[3], v[2]);
    }
};

struct Crossing {
    const char* what;
    bool sloped;      // the sloped form (through (p, q) with slope s), else the axis form
    double c;         // axis form: the line's coordinate
    bool compareV;    // axis form: v = c, else u = c
    double p, q, s;   // sloped form
    int appended;     // crossings found
    double first[2];  // the sorted list's first point (u, v)
    double last[2];   // and its last
};

TEST(GuideMaking, BorderCrossingsOfALineThroughAPanel)
{
    const Crossing cases[] = {
        // The top edge lies on the line: both its ends, and the two corners
        // again from the upright edges that end there.
        {"sloped edge on the line", true, 0, false, 0, 5, 0.5, 4, {0, 5}, {10, 10}},
        // The bottom edge lies on v = 0: it gives nothing by itself; the
        // upright edges give its ends.
        {"axis edge on the axis line", false, 0, true, 0, 0, 0, 2, {0, 0}, {10, 0}},
        {"upright axis edge on the line", false, 10, false, 0, 0, 0, 2, {10, 0}, {10, 10}},
        // Through the corner (0, 5): once for each edge meeting there.
        {"a corner once per edge", false, 5, true, 0, 0, 0, 3, {0, 5}, {10, 5}},
        {"across the middle", false, 5, false, 0, 0, 0, 2, {5, 0}, {5, 7.5}},
        {"sloped, inside", true, 0, false, 2, 2, 0.25, 2, {0, 1.5}, {10, 4}},
        {"outside the panel", false, 12, false, 0, 0, 0, 0, {0, 0}, {0, 0}},
    };
    for (const Crossing& c : cases) {
        SCOPED_TRACE(c.what);
        TrapezoidPanel t;
        D3_VertexList list(t.panel, 16);
        const int appended =
            c.sloped ? QX_3DGuideTool::IntersectLineWithBorder(list, t.panel, c.p, c.q, c.s)
                     : QX_3DGuideTool::IntersectAxisLineWithBorder(list, t.panel, c.c, c.compareV);
        EXPECT_EQ(c.appended, appended);
        ASSERT_EQ(c.appended, list.count);
        if (!list.count)
            continue;
        const D3_Vertex& first = list.items[0];
        const D3_Vertex& last = list.items[list.count - 1];
        // Sorted along the line, the ends are the extreme crossings in
        // either order.
        const bool forward = std::fabs(first.u - c.first[0]) < 1e-9 && std::fabs(first.v - c.first[1]) < 1e-9;
        const D3_Vertex& a = forward ? first : last;
        const D3_Vertex& b = forward ? last : first;
        EXPECT_NEAR(c.first[0], a.u, 1e-9);
        EXPECT_NEAR(c.first[1], a.v, 1e-9);
        EXPECT_NEAR(c.last[0], b.u, 1e-9);
        EXPECT_NEAR(c.last[1], b.v, 1e-9);
        // The crossings carry the 3D position of the same point.
        EXPECT_NEAR(a.u, a.position.x, 1e-9);
        EXPECT_NEAR(b.v, b.position.y, 1e-9);
    }
}

TEST(GuideMaking, TheAxisThatRunsMoreAcrossOrUpWinsUnlessTheyTie)
{
    const struct {
        const char* what;
        double H[2], V[2];
        bool chooseHForHorizontal, chooseHForUpright;
    } cases[] = {
        {"along the layout", {1, 0}, {0, 1}, true, false},
        {"turned a quarter", {0, 1}, {-1, 0}, false, true},
        {"0.125 apart: clear", {0.8, 0.625}, {-0.6, 0.5}, false, true},
        {"0.0625 apart: a tie keeps H across and V up", {0.8, 0.5625}, {-0.6, 0.5}, true, false},
        {"equal", {0.6, 0.8}, {-0.6, 0.8}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool horizontal : {true, false}) {
            double D[2] = {7, 7};
            QX_3DGuideTool::ChooseDirection(c.H, c.V, horizontal, D);
            const bool tookH = D[0] == c.H[0] && D[1] == c.H[1];
            const bool tookV = D[0] == c.V[0] && D[1] == c.V[1];
            EXPECT_TRUE(tookH || tookV);
            EXPECT_EQ(horizontal ? c.chooseHForHorizontal : c.chooseHForUpright, tookH) << horizontal;
        }
    }
}

// The reader over a stand-in document of its own, the suites it calls set
// by hand.
class GuideReaderDocument {
public:
    GuideReaderDocument() : doc(standin::NewDocument(host)), b(doc)
    {
        sAITag = static_cast<const AITagSuite*>(host.FindSuite(kAITagSuite, 1002));
        sAIArt = static_cast<const AIArtSuite*>(host.FindSuite(kAIArtSuite, 1015));
        sAILayer = static_cast<const AILayerSuite*>(host.FindSuite(kAILayerSuite, 1011));
        layer = b.AddLayer("3D Guides");
        b.Tag(layer->group, kQPF_LayerTypeTag, "QX_3DGuideLayer");
    }
    ~GuideReaderDocument()
    {
        sAITag = nullptr;
        sAIArt = nullptr;
        sAILayer = nullptr;
    }
    standin::Art* Group(const std::string& marker, const char* normal, const char* distance)
    {
        standin::Art* group = b.Group(layer->group, marker);
        b.Tag(group, "QX_3DGuide", marker);
        if (normal)
            b.Tag(group, "QX_GuideNormal", normal);
        if (distance)
            b.Tag(group, "QX_GuideDistance", distance);
        return group;
    }

    standin::Host host;
    standin::Document& doc;
    standin::DocumentBuilder b;
    standin::Layer* layer = nullptr;
};

TEST(GuideGroupReader, OnlyTheExactMarkerAndAUsablePlaneMakeAGuide)
{
    GuideReaderDocument d;
    const struct {
        const char* marker;
        const char* normal;
        const char* distance;
        bool read;
        double n[3], distanceRead;
    } groups[] = {
        {"QX_3DGuide", "0.000000, 0.000000, 1.000000", "25.000000", true, {0, 0, 1}, 25},
        {"QX_3DGuid", "0, 0, 1", "1", false, {}, 0},    // one character less
        {"QX_3DGuideX", "0, 0, 1", "1", false, {}, 0},  // one character more
        {"qx_3dguide", "0, 0, 1", "1", false, {}, 0},
        {"QX_3DGuide", "1, 0", "1", false, {}, 0},        // partial
        {"QX_3DGuide", "nan, 0, 1", "1", false, {}, 0},   // not a number
        {"QX_3DGuide", "0, 0, 1", "1e40", false, {}, 0},  // beyond a float
        {"QX_3DGuide", "0, 0, 0", "1", false, {}, 0},     // no direction
        {"QX_3DGuide", "0, 0, 1", nullptr, false, {}, 0},
        // A normal of length 2: made a unit vector, the distance with it,
        // so that the plane stays z = 3.
        {"QX_3DGuide", "0, 0, 2", "6", true, {0, 0, 1}, 3},
        {"QX_3DGuide", "3, 4, 0", "-10", true, {0.6, 0.8, 0}, -2},
    };
    std::vector<standin::Art*> made;
    for (const auto& g : groups)
        made.push_back(d.Group(g.marker, g.normal, g.distance));

    HandleListPair lists;
    QX_GuideGroupReader reader(&lists);
    ASSERT_EQ(0, reader.Start());
    ASSERT_TRUE(reader.HasLayer());
    std::vector<size_t> readIndices;
    AIArtHandle art = nullptr;
    D3_Vector normal;
    double distance = 0;
    while (reader.Next(&art, &normal, &distance)) {
        size_t index = 0;
        while (index < made.size() && standin::HandleOf(made[index]) != art)
            ++index;
        ASSERT_LT(index, made.size());
        readIndices.push_back(index);
        SCOPED_TRACE(index);
        EXPECT_NEAR(groups[index].n[0], normal.x, 1e-6);
        EXPECT_NEAR(groups[index].n[1], normal.y, 1e-6);
        EXPECT_NEAR(groups[index].n[2], normal.z, 1e-6);
        EXPECT_NEAR(groups[index].distanceRead, distance, 1e-5);
    }
    std::vector<size_t> expected;
    for (size_t i = 0; i < sizeof groups / sizeof groups[0]; ++i)
        if (groups[i].read)
            expected.push_back(i);
    EXPECT_EQ(expected, readIndices);
    for (size_t i = 0; i < made.size(); ++i)
        EXPECT_EQ(std::string(groups[i].marker) == "QX_3DGuide",
                  QX_GuideGroupReader::IsGuideGroup(standin::HandleOf(made[i])))
            << groups[i].marker;
}

// The process's numbers written with a decimal comma for as long as it
// lives: a German locale compiled once from the system's locale sources
// into a temporary folder and made the numeric locale from there
// (LOCPATH); the C locale comes back after. ok is false when the system
// cannot make one.
class CommaNumbers {
public:
    CommaNumbers()
    {
        static testsupport::TempDir folder;
        static const bool made =
            system(("localedef -i de_DE -f UTF-8 '" + folder.path() + "/de_DE.UTF-8' >/dev/null 2>&1")
                       .c_str()) == 0;
        if (!made)
            return;
        const char* saved = getenv("LOCPATH");
        const std::string previous = saved ? saved : "";
        setenv("LOCPATH", folder.path().c_str(), 1);
        ok = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
        if (saved)
            setenv("LOCPATH", previous.c_str(), 1);
        else
            unsetenv("LOCPATH");
    }
    ~CommaNumbers() { setlocale(LC_NUMERIC, "C"); }
    bool ok = false;
};

TEST(GuideGroupReader, TextsReadTheSameUnderADecimalCommaLocale)
{
    CommaNumbers comma;
    ASSERT_TRUE(comma.ok) << "no decimal-comma locale could be made";
    char probe[32];
    snprintf(probe, sizeof probe, "%f", 0.5);
    const std::string commaText = probe;

    D3_Vector normal;
    double distance = 0;
    const bool normalRead = QX_GuideGroupReader::ParseNormal("0.600000, 0.800000, 0.000000", &normal);
    const bool distanceRead = QX_GuideGroupReader::ParseDistance("12.500000", &distance);

    EXPECT_EQ("0,500000", commaText) << "the locale writes a decimal comma";
    ASSERT_TRUE(normalRead);
    EXPECT_FLOAT_EQ(0.6f, float(normal.x));
    EXPECT_FLOAT_EQ(0.8f, float(normal.y));
    ASSERT_TRUE(distanceRead);
    EXPECT_DOUBLE_EQ(12.5, distance);
}

TEST(GuideToolWriting, TagsAreWrittenWithADecimalPointWhateverTheLocale)
{
    const guidetest::Probe probe = guidetest::ProbeCube(0);
    ASSERT_TRUE(probe.ok);
    guidetest::GuideWorld g(viewertest::Mode::kInProcess);
    ASSERT_TRUE(g.ready);
    {
        CommaNumbers comma;
        ASSERT_TRUE(comma.ok) << "no decimal-comma locale could be made";
        char written[32];
        snprintf(written, sizeof written, "%f", 0.5);
        ASSERT_STREQ("0,500000", written);
        EXPECT_EQ(0, g.Stroke(probe.side, {guidetest::Offset(probe.side, 3, 0)}));
    }
    const std::vector<guidetest::StoredGroup> groups = guidetest::StoredGroups(*g.doc);
    ASSERT_EQ(1u, groups.size());
    double n[3], distance;
    EXPECT_TRUE(guidetest::ReadNormalText(groups[0].normal, n)) << groups[0].normal;
    EXPECT_TRUE(guidetest::ReadNumber(groups[0].distance, &distance)) << groups[0].distance;
    EXPECT_EQ(probe.upText, groups[0].normal);
}

// A plane that could not be read back is never written: no layer, no
// group, and the guide stays the caller's.
TEST(GuideToolWriting, AGuideWithoutAFinitePlaneIsNeverWritten)
{
    guidetest::GuideWorld g(viewertest::Mode::kInProcess);
    ASSERT_TRUE(g.ready);
    const double nan = std::nan("");
    const struct {
        const char* what;
        D3_Vector normal;
        double distance;
    } cases[] = {
        {"normal not a number", D3_Vector(nan, 0, 1), 0},
        {"distance not a number", D3_Vector(0, 0, 1), nan},
        {"infinite distance", D3_Vector(0, 0, 1), HUGE_VAL},
        {"no normal", D3_Vector(0, 0, 0), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto guide = std::make_unique<D3_Guide>(g.Carton(), c.normal, c.distance);
        EXPECT_NE(0, g.Tool()->StoreGuide(guide.get(), {100, 100}));
        EXPECT_EQ(nullptr, guidetest::GuideLayer(*g.doc));
        EXPECT_TRUE(g.Carton()->guides.empty());
    }
}

// Guides saved with the document come back in a carton loaded afresh: the
// view draws them in, once each, however often it draws.
TEST(GuideToolWriting, ANewCartonDrawnTwiceRecreatesEachStoredGuideOnce)
{
    const guidetest::Probe probe = guidetest::ProbeCube(0);
    ASSERT_TRUE(probe.ok);
    guidetest::GuideWorld g(viewertest::Mode::kInProcess);
    ASSERT_TRUE(g.ready);
    const AIRealPoint p = probe.side;
    const AIRealPoint second = guidetest::Offset(p, 25 * probe.sideUp.h, 25 * probe.sideUp.v);
    EXPECT_EQ(0, g.Stroke(p, {guidetest::Offset(p, 3, 0)}));
    EXPECT_EQ(0, g.Stroke(second, {guidetest::Offset(second, 3, 0)}));
    ASSERT_EQ(2u, guidetest::StoredGroups(*g.doc).size());
    D3_Carton* first = g.Carton();
    ASSERT_EQ(2u, first->guides.size());

    g.w.host.Broadcast(kKelvraBoxTagsAddedNotifier);
    // A carton loaded afresh (it may take the old one's address) holds no
    // guides until it is drawn.
    D3_Carton* fresh = g.Carton();
    ASSERT_NE(nullptr, fresh);
    ASSERT_TRUE(fresh->guides.empty());
    palettetest::ChooseShowHide(g.w);
    standin::AdmDialog* palette = palettetest::FindPalette(g.w.host);
    ASSERT_NE(nullptr, palette);
    standin::Raster picture;
    std::string error;
    for (int pass = 0; pass < 3; ++pass)
        ASSERT_TRUE(standin::Dialogs(g.w.host).DrawDialog(palette, &picture, &error)) << error;
    EXPECT_EQ(2u, fresh->guides.size());
}

}  // namespace
