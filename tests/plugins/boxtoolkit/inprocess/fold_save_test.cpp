// A FoldSession's design saved by the toolkit and read back with the design
// reader: layers, nested groups, lines, Beziers, arcs (as Beziers), texts
// (as outlines of point texts the toolkit makes and deletes again), the fold
// table, the base list, the settings and the code page; the saved file
// folds as the original, and saving it again gives the same bytes, its
// nested group's class included. The document's own art is left as it was,
// with or without an editable layer, and without any document. A text
// whose UTF-8 form outgrows the save's buffer is cut between characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "box_readback.h"
#include "crevo_fixture.h"
#include "designlib/toolkit/foldext.h"
#include "plugins/boxtoolkit/ui/QX_CadExport.h"
#include "support/box_file_builder.h"

namespace {

using crevotest::ReadElement;
using testsupport::BoxFileBuilder;
using testsupport::Rec;

constexpr float kHalfTurn = 3.14159265f;
constexpr double kMmPerPoint = 0.35277778;

// A tray (base (0,0)-(100,60), walls 30) in layer "TRAY" with a nested
// group of art of class 960 (an arc, a Bezier, a text) and a second layer
// "Notes" ("O1", class 5) with a line and a text; its fold table, settings
// and code page 1251.
std::string TrayWithArt(bool nestedGroup = true, const std::string& notesText = "C D")
{
    BoxFileBuilder b;
    b.ItemNumber(100);
    b.BeginGroup("TRAY");
    const float creases[4][4] = {{0, 0, 100, 0}, {100, 0, 100, 60}, {100, 60, 0, 60}, {0, 60, 0, 0}};
    for (int k = 0; k < 4; ++k) {
        b.ItemNumber(100 * (k + 1));
        b.LineType(2);
        b.Move(creases[k][0], creases[k][1]);
        b.Line(creases[k][2], creases[k][3]);
    }
    b.LineType(1);
    const float cut[][2] = {{0, 0},    {0, -30}, {100, -30}, {100, 0},  {130, 0}, {130, 60}, {100, 60},
                            {100, 90}, {0, 90},  {0, 60},    {-30, 60}, {-30, 0}, {0, 0}};
    b.Move(cut[0][0], cut[0][1]);
    for (size_t i = 1; i < sizeof cut / sizeof cut[0]; ++i)
        b.Line(cut[i][0], cut[i][1]);
    b.ItemNumber(900);
    if (nestedGroup) {
        b.GroupType(960);
        b.BeginGroup("ART");
    }
    b.ItemNumber(100);
    b.LineType(20);
    b.Move(20, 20);
    b.Arc(30, 20, kHalfTurn);  // radius 10 about (30, 20)
    b.Move(10, 40);
    b.Item(Rec(251).f32(20).f32(50).f32(40).f32(50).f32(50).f32(40));
    b.TextHeight(5);
    b.Text(60, 30, 0, "AB");
    if (nestedGroup)
        b.EndGroup();
    b.EndGroup();
    b.ItemNumber(200);
    b.GroupType(5);
    b.BeginGroup("O1");
    b.ItemNumber(100);
    b.LineType(20);
    b.Move(0, 120);
    b.Line(50, 120);
    b.TextHeight(4);
    b.Text(0, 130, 0, notesText);
    b.EndGroup();

    b.BeginVarGroup("FOLDA.");
    b.VarNumber("BCOLOR", 255);
    b.VarNumber("LANGLE", 35);
    b.VarNumber("NFOLDS", 4);
    const float angles[4] = {1.5707964f, 1.2f, 1.5707964f, 2.0f};
    for (int k = 1; k <= 4; ++k) {
        b.VarNumber("A" + std::to_string(k), angles[k - 1]);
        b.VarString("I" + std::to_string(k) + "$", "(TRAY," + std::to_string(k) + ".00)");
    }
    b.VarString("BASEF$", "1 2 3 4");
    b.VarNumber("EXTCR", 8);
    b.VarNumber("FIXGAP", 1.5625f);
    b.VarNumber("THICK", 0.5f);
    b.EndVarGroup();
    b.VarString("O1N$", "Notes");
    b.BeginVarGroup("TYPES.");
    b.VarNumber("CODEPG", 1251);
    b.EndVarGroup();
    return b.Finish();
}

struct SessionHolder {
    SessionHolder() { foldInit(&s); }
    ~SessionHolder() { foldCleanup(&s); }
    FoldSession s;
};

// What the design reader's opening calls give.
struct DesignFacts {
    int codePage = 0;
    std::string baseList;
    std::vector<float> settings;
    std::vector<float> angles;
};

DesignFacts FactsOf(const std::string& path)
{
    DesignFacts f;
    DesignReader reader;
    dsgnInitReader(&reader);
    EXPECT_EQ(1, dsgnOpen(&reader, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_QUICK));
    f.codePage = reader.codePage;
    char base[256];
    FoldSettings settings;
    dsgnReadFoldSettings(&reader, base, sizeof base, &settings);
    f.baseList = base;
    f.settings.assign(&settings.bcolor, &settings.bcolor + FOLD_SETTINGS_COUNT);
    for (int k = 1;; ++k) {
        float value = 0;
        if (dvarGetNumber(reader.design, ("FOLDA.A" + std::to_string(k)).c_str(), &value) != 1)
            break;
        f.angles.push_back(value);
    }
    dsgnClose(&reader);
    return f;
}

class FoldSave : public crevotest::CrevoTest {
protected:
    void SetUp() override
    {
        CrevoTest::SetUp();
        original = dir.file("tray.box");
        testsupport::WriteFile(original, TrayWithArt());
        doc = &standin::NewDocument(host);
        standin::DocumentBuilder b(*doc);
        art = b.AddLayer("Artwork");
        b.PathThrough(art->group, "print", {{10, 10}, {90, 50}});
    }
    // Opens, computes and saves `from` to `to` inside a message.
    ASErr Save(const std::string& from, const std::string& to)
    {
        SessionHolder holder;
        EXPECT_EQ(1, foldOpen(&holder.s, BOX_DESIGN_KEY, from.c_str()));
        EXPECT_EQ(0, foldCompute(&holder.s));
        foldBasePanel(&holder.s);  // the design's own choice, as the wizard asks first
        ASErr result = -1;
        InMessage([&] { result = plugin->GetSaver().WriteFoldSessionToBoxFile(to.c_str(), &holder.s); });
        return result;
    }
    // The document's art as names, layer by layer.
    std::vector<std::string> DocumentArt() const
    {
        std::vector<std::string> names;
        for (standin::Layer* layer : doc->TopLayers()) {
            names.push_back("layer " + layer->title);
            for (standin::Art* a = layer->group->firstChild; a; a = a->next)
                names.push_back(a->name + " " + std::to_string(a->type));
        }
        return names;
    }

    testsupport::TempDir dir;
    std::string original;
    standin::Document* doc = nullptr;
    standin::Layer* art = nullptr;
};

// The Bezier's points lie on the circle.
double WorstCircleError(const ReadElement& e, float cx, float cy, float r)
{
    double worst = 0;
    for (int i = 0; i <= 20; ++i) {
        double t = i / 20.0, u = 1 - t;
        double x = u * u * u * e.p[0] + 3 * u * u * t * e.p[2] + 3 * u * t * t * e.p[4] + t * t * t * e.p[6];
        double y = u * u * u * e.p[1] + 3 * u * u * t * e.p[3] + 3 * u * t * t * e.p[5] + t * t * t * e.p[7];
        worst = std::max(worst, std::fabs(std::hypot(x - cx, y - cy) - r));
    }
    return worst;
}

TEST_F(FoldSave, TheRereadDesignHoldsTheSameDesign)
{
    std::vector<std::string> before = DocumentArt();
    std::string saved = dir.file("save1.box");
    ASSERT_EQ(0, Save(original, saved));
    EXPECT_EQ(before, DocumentArt());

    // Fold data, settings and code page as written.
    DesignFacts was = FactsOf(original), is = FactsOf(saved);
    EXPECT_EQ(1251, is.codePage);
    EXPECT_EQ(was.baseList, is.baseList);
    EXPECT_EQ("1 2 3 4", is.baseList);
    EXPECT_EQ(was.settings, is.settings);
    // The same angles, in the order of the session's folds.
    ASSERT_EQ(4u, is.angles.size());
    for (std::vector<float>* angles : {&was.angles, &is.angles})
        std::sort(angles->begin(), angles->end());
    EXPECT_EQ(was.angles, is.angles);

    // The elements: layers, the nested group, lines, the Bezier, the arc as
    // Beziers on its circle, texts as outlines only. The save is mirrored
    // in x, as the fold interface hands the design out.
    crevotest::ReadBack back = crevotest::ReadBoxFile(saved);
    ASSERT_TRUE(back.opened);
    std::vector<std::string> titles;
    for (const auto& layer : back.layers)
        titles.push_back(crevotest::LayerTitle(saved, layer.first));
    // The die's layer has no design name: the standard layers.
    ASSERT_EQ(2u, titles.size());
    EXPECT_EQ("S", titles[0]);
    EXPECT_EQ("Notes", titles[1]);
    EXPECT_EQ(5, back.layers[1].second);
    int cuts = 0, creases = 0, arcPieces = 0, curves = 0, texts = 0, notesLines = 0, artLines = 0;
    for (const ReadElement& e : back.elements) {
        std::string title = crevotest::LayerTitle(saved, e.layer);
        texts += e.kind == 'T';
        if (e.kind == 'L' && e.lineType == 1)
            ++cuts;
        if (e.kind == 'L' && e.lineType == 2)
            ++creases;
        if (e.kind == 'C' && std::fabs(e.p[0] + 10) < 1e-3 && std::fabs(e.p[1] - 40) < 1e-3) {
            ++curves;
            EXPECT_EQ(20, e.lineType);
            const float expected[8] = {-10, 40, -20, 50, -40, 50, -50, 40};
            for (int i = 0; i < 8; ++i)
                EXPECT_NEAR(expected[i], e.p[i], 1e-4) << i;
        } else if (e.kind == 'C') {
            ++arcPieces;
            EXPECT_LE(WorstCircleError(e, -30, 20, 10), 2e-4 * 10);
            EXPECT_FALSE(e.groups.empty());
        }
        if (e.kind == 'L' && e.lineType != 1 && e.lineType != 2)
            (title == "Notes" ? notesLines : artLines)++;
    }
    EXPECT_EQ(12, cuts);
    EXPECT_EQ(4, creases);
    EXPECT_EQ(1, curves);
    EXPECT_GE(arcPieces, 2);
    EXPECT_EQ(0, texts);
    // "AB": two outlines of four lines; "C D": two, the blank none; and
    // the NOTES line.
    EXPECT_EQ(8, artLines);
    EXPECT_EQ(1 + 8, notesLines);

    // The saved file folds as the original does.
    SessionHolder first, second;
    ASSERT_EQ(1, foldOpen(&first.s, BOX_DESIGN_KEY, original.c_str()));
    ASSERT_EQ(1, foldOpen(&second.s, BOX_DESIGN_KEY, saved.c_str()));
    ASSERT_EQ(0, foldCompute(&first.s));
    ASSERT_EQ(0, foldCompute(&second.s));
    EXPECT_EQ(5, foldPanelCount(&second.s));
    EXPECT_EQ(foldPanelCount(&first.s), foldPanelCount(&second.s));
    EXPECT_EQ(foldFoldCount(&first.s), foldFoldCount(&second.s));
    EXPECT_EQ(foldPanelAtPoint(&first.s, -50, 30), foldBasePanel(&first.s));
    EXPECT_EQ(foldPanelAtPoint(&second.s, -50, 30), foldBasePanel(&second.s));
    EXPECT_NE(0, foldBasePanel(&second.s));
}

// One line per element, sorted: what a file holds regardless of order.
std::vector<std::string> ElementsOf(const std::string& path)
{
    std::vector<std::string> lines;
    for (const ReadElement& e : crevotest::ReadBoxFile(path).elements) {
        char text[200];
        snprintf(text, sizeof text, "%c %d %d %.4f %.4f %.4f %.4f %.4f %.4f %.4f %.4f", e.kind, e.lineType,
                 e.pointage, e.p[0], e.p[1], e.p[2], e.p[3], e.p[4], e.p[5], e.p[6], e.p[7]);
        lines.push_back(e.layer + " " + text);
    }
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string SameName(std::string bytes, const std::string& from, const std::string& to)
{
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at))
        bytes.replace(at, from.size(), to);
    return bytes;
}

TEST_F(FoldSave, SavingTheRereadDesignGivesTheSameBytesWithItsGroupsClass)
{
    std::string first = dir.file("save1.box"), second = dir.file("save2.box");
    ASSERT_EQ(0, Save(original, first));
    ASSERT_EQ(0, Save(first, second));
    // The name record holds the file's own path.
    EXPECT_TRUE(SameName(testsupport::ReadFile(second), "save2.box", "save1.box") ==
                testsupport::ReadFile(first));

    // The nested group keeps its class and holds its own art only: the arc
    // (as Beziers), the Bezier and the text's outlines; the cuts and creases
    // drawn before and after it stay in the layer around it.
    crevotest::ReadBack back = crevotest::ReadBoxFile(first);
    std::vector<std::pair<std::string, int>> nested;
    for (const auto& group : back.groups)
        if (group.first[0] == 'G')
            nested.push_back(group);
    ASSERT_EQ(1u, nested.size());
    EXPECT_EQ(960, nested[0].second);
    int curves = 0, outlineLines = 0, others = 0;
    for (const ReadElement& e : back.elements) {
        bool inside = std::find(e.groups.begin(), e.groups.end(), nested[0].first) != e.groups.end();
        if (!inside)
            continue;
        if (e.kind == 'C' && e.lineType == 20)
            ++curves;
        else if (e.kind == 'L' && e.lineType == 0)
            ++outlineLines;
        else
            ++others;
    }
    EXPECT_EQ(4, curves);  // three arc pieces and the Bezier
    EXPECT_EQ(8, outlineLines);
    EXPECT_EQ(0, others);
}

// The writer keeps a crease that lies on a fold until its chain ends (the
// next crease, or the group's end), while other art is written at once. So
// a crease that the design's order puts before other art is written after
// it, and its name follows its new key: the first re-save orders the same
// elements anew, and from then on every save gives the same bytes.
TEST_F(FoldSave, ACreaseBeforeOtherArtMovesBehindItOnceThenTheBytesStay)
{
    testsupport::WriteFile(original, TrayWithArt(false));
    std::string first = dir.file("save1.box"), second = dir.file("save2.box"), third = dir.file("save3.box");
    ASSERT_EQ(0, Save(original, first));
    ASSERT_EQ(0, Save(first, second));
    ASSERT_EQ(0, Save(second, third));
    EXPECT_EQ(ElementsOf(first), ElementsOf(second));
    EXPECT_TRUE(SameName(testsupport::ReadFile(second), "save2.box", "save1.box") ==
                SameName(testsupport::ReadFile(third), "save3.box", "save1.box"));
    // What moves: the crease along the base's bottom edge, from before the
    // text's outlines to after them.
    auto creaseAfterOutlines = [](const std::string& path) {
        bool outlineSeen = false;
        for (const ReadElement& e : crevotest::ReadBoxFile(path).elements) {
            outlineSeen = outlineSeen || (e.kind == 'L' && e.lineType == 0);
            if (e.kind == 'L' && e.lineType == 2 && e.p[1] == 0 && e.p[3] == 0)
                return outlineSeen;
        }
        return false;
    };
    EXPECT_FALSE(creaseAfterOutlines(first));
    EXPECT_TRUE(creaseAfterOutlines(second));
}

// Design texts are written through a UTF-8 buffer of 4,096 bytes: a text
// whose UTF-8 form is longer loses its last characters, never half of one.
TEST_F(FoldSave, ALongTextIsCutBetweenCharacters)
{
    // 3,000 "é" in the documents' code page (no placed design: the system
    // script's, Western here) are 6,000 bytes of UTF-8; 4,095 bytes hold
    // 2,047 of them.
    struct WesternScript {
        WesternScript() { QX_CadDocumentToolkit::SetSystemLanguage("en_US"); }
        ~WesternScript() { QX_CadDocumentToolkit::SetSystemLanguage(nullptr); }
    } western;
    testsupport::WriteFile(original, TrayWithArt(true, std::string(3000, '\xE9')));
    std::string saved = dir.file("long.box");
    ASSERT_EQ(0, Save(original, saved));
    // Four lines per character outline: a cut inside a character would
    // leave no valid UTF-8 and so no text, or a different count.
    int outlineLines = 0;
    for (const ReadElement& e : crevotest::ReadBoxFile(saved).elements)
        outlineLines += e.layer == "O1" && e.kind == 'L' && e.lineType == 0;
    EXPECT_EQ(4 * 2047, outlineLines);
}

// Without any open document no point text can be made: the save writes the
// rest of the design, leaves the texts out and makes no document.
TEST_F(FoldSave, WithoutADocumentTheTextsAreLeftOutAndTheRestIsWritten)
{
    standin::CloseDocument(host, doc);
    doc = nullptr;
    std::string saved = dir.file("nodoc.box");
    ASSERT_EQ(0, Save(original, saved));
    EXPECT_EQ(nullptr, standin::CurrentDocument(host));
    int cuts = 0, creases = 0, curves = 0, notes = 0, outlines = 0;
    for (const ReadElement& e : crevotest::ReadBoxFile(saved).elements) {
        cuts += e.kind == 'L' && e.lineType == 1;
        creases += e.kind == 'L' && e.lineType == 2;
        curves += e.kind == 'C';
        notes += e.kind == 'L' && e.lineType == 20;
        outlines += e.lineType == 0;
    }
    EXPECT_EQ(12, cuts);
    EXPECT_EQ(4, creases);
    EXPECT_EQ(4, curves);
    EXPECT_EQ(1, notes);
    EXPECT_EQ(0, outlines);
}

TEST_F(FoldSave, TextsAreWrittenWithoutAnEditableLayerAndLeaveNoArt)
{
    art->flags &= ~standin::kLayerEditable;
    std::vector<std::string> before = DocumentArt();
    std::string saved = dir.file("locked.box");
    ASSERT_EQ(0, Save(original, saved));
    EXPECT_EQ(before, DocumentArt());
    EXPECT_EQ(1u, doc->TopLayers().size());
    // Each text's outlines lie in its box: from its anchor (moved right by a
    // quarter of its size), as wide and high as its characters.
    struct Box {
        double x, y, angle, shift, width, height;
        int lines = 0;
        // Whether the point lies in the box, in the text's own frame.
        bool Holds(float px, float py) const
        {
            double dx = px - x, dy = py - y;
            double u = std::cos(angle) * dx + std::sin(angle) * dy - shift;
            double v = -std::sin(angle) * dx + std::cos(angle) * dy;
            return u >= -1e-3 && u <= width + 1e-3 && v >= -1e-3 && v <= height + 1e-3;
        }
    };
    std::vector<Box> boxes;
    {
        SessionHolder holder;
        ASSERT_EQ(1, foldOpen(&holder.s, BOX_DESIGN_KEY, original.c_str()));
        foldStartElements(&holder.s);
        for (int code; (code = foldNextElement(&holder.s)) != FOLD_ELEMENT_NONE;) {
            if (code != FOLD_ELEMENT_TEXT)
                continue;
            char text[64];
            Point2 anchor{};
            float size = 0, angle = 0;
            int length = foldGetText(&holder.s, text, sizeof text, &anchor, &size, &angle);
            // Unturned texts move right by a quarter of their size.
            double shift = angle == 0 ? size / 4 * kMmPerPoint : 0;
            boxes.push_back({anchor.x, anchor.y, angle, shift, length * 0.6 * size * kMmPerPoint,
                             0.7 * size * kMmPerPoint});
        }
    }
    ASSERT_EQ(2u, boxes.size());
    int outlineLines = 0;
    for (const ReadElement& e : crevotest::ReadBoxFile(saved).elements) {
        if (e.kind != 'L' || e.lineType != 0)
            continue;
        ++outlineLines;
        for (Box& box : boxes) {
            box.lines += box.Holds(e.p[0], e.p[1]) && box.Holds(e.p[2], e.p[3]);
        }
    }
    EXPECT_EQ(16, outlineLines);
    EXPECT_EQ(8, boxes[0].lines);
    EXPECT_EQ(8, boxes[1].lines);
}

}  // namespace
