// Box writer: what the reader's limits and layout ask of the writer — a
// group table placed where its first entry lands, levels that run out of
// order keys, layers past ten, the special-code range, long crease names,
// creases cut by holes only — each file also walked by the independent
// format walker, whose listing must show what the test drew.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "boxwrite_support.h"
#include "designlib/boxfile/dsgnopen.h"
#include "designlib/boxfile/dsgnread.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/rule.h"

namespace {

using boxwritetest::BoxWriteCase;
using boxwritetest::Hinge;

// Walks a written file with the library's reader: every line, arc and
// Bezier with its reader level and key.
struct ReadBackItem37 {
    int kind;
    int level;
    int key;
    int lineType;
};

std::vector<ReadBackItem37> ReadItems37(const std::string& path, int* groups = nullptr)
{
    DesignReader reader;
    dsgnInitReader(&reader);
    std::vector<ReadBackItem37> items;
    if (dsgnOpenFile(&reader, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_FOLD) == DSGN_FORMAT_BOX) {
        int count = 0;
        while (int r = dsgnNextElement(&reader)) {
            (void)r;
            int kind = reader.element.kind;
            if (kind == ELEM_GROUP)
                ++count;
            if (kind == ELEM_LINE || kind == ELEM_BEZIER)
                items.push_back({kind, reader.level, reader.element.orderKey, reader.element.lineType});
        }
        if (groups)
            *groups = count;
    }
    dsgnClose(&reader);
    return items;
}

TEST(BoxWriteLimits, GroupTableDueNearABlocksEndStartsWhereItsFirstEntryLands)
{
    // Lines of 14 bytes: some count of them leaves fewer than 35 bytes in
    // the block when the stream ends.
    bool moved = false;
    for (int lines = 55; lines < 70 && !moved; ++lines) {
        BoxWriteCase c;
        boxBeginLayer(&c.w, "L", 0);
        for (int i = 0; i < lines; ++i)
            c.Line(2, static_cast<float>(i), 0, static_cast<float>(i + 1), 0);
        ASSERT_TRUE(c.Finish());
        boxlisting::Listing l = c.Walk();
        ASSERT_TRUE(l.errors.empty()) << l.errors[0];
        int32_t streamEnd = l.sections[0].second;
        if (streamEnd % 1024 <= 1024 - 35 || streamEnd % 1024 == 0)
            continue;
        moved = true;
        // The table starts at the next block, where its first entry is.
        EXPECT_EQ((streamEnd / 1024 + 1) * 1024, l.sections[1].first);
        EXPECT_EQ(l.groups[0].address, l.sections[1].first);
        EXPECT_EQ(static_cast<size_t>(lines), l.items().size());
        EXPECT_EQ(static_cast<size_t>(lines), ReadItems37(c.path()).size());
    }
    EXPECT_TRUE(moved);
}

TEST(BoxWriteLimits, ThirtyThousandLinesInOneGroupGoOnInAGroupOfTheirOwn)
{
    BoxWriteCase c;
    boxBeginLayer(&c.w, "Big", 0);
    const int lines = 30000;
    for (int i = 0; i < lines; ++i)
        c.Line(2, static_cast<float>(i % 100), static_cast<float>(i / 100),
               static_cast<float>(i % 100) + 0.5f, static_cast<float>(i / 100));
    ASSERT_TRUE(c.Finish());
    boxlisting::Listing l = c.Walk();
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    ASSERT_EQ(4u, l.groups.size());
    EXPECT_EQ("G29900", l.groups[3].name);
    EXPECT_EQ(4, l.groups[3].level);
    // The key that would have been 29,999 opened the group, with class 1000.
    for (const boxlisting::Event& e : l.events)
        if (e.what == 'B' && e.name == "G29900") {
            EXPECT_EQ(29999, e.key);
            EXPECT_EQ(1000, e.groupClass);
        }
    std::vector<ReadBackItem37> items = ReadItems37(c.path());
    ASSERT_EQ(static_cast<size_t>(lines), items.size());
    const int inU1 = 29998 - 100 + 1;
    for (int i = 0; i < lines; ++i) {
        const ReadBackItem37& item = items[static_cast<size_t>(i)];
        int wantKey = i < inU1 ? 100 + i : 100 + (i - inU1);
        ASSERT_EQ(wantKey, item.key) << i;
        ASSERT_EQ(i < inU1 ? 3 : 4, item.level) << i;
    }
}

// Every layer up to the readers' 100 names is "O<n>" with its own name;
// past them the layers go on as "O100" with no name of their own and ZNOL
// stays at 100. Each written file is walked by the format walker and read
// back through the library's reader, layer by layer: each layer's one line
// comes back inside the layer group that names it.
TEST(BoxWriteLimits, LayersGoOnPastTenEachWithItsNameUpToTheReadersLimit)
{
    for (int layers : {11, 100, 101, 120}) {
        SCOPED_TRACE(std::to_string(layers) + " layers");
        const int named = std::min(layers, DSGN_LAYER_NAMES);
        BoxWriteCase c;
        for (int n = 1; n <= layers; ++n) {
            boxBeginLayer(&c.w, ("Layer number " + std::to_string(n)).c_str(), n % 3 == 0 ? 7 : 0);
            c.Line(5, 0, static_cast<float>(n), 10, static_cast<float>(n));
        }
        ASSERT_TRUE(c.Finish());
        boxlisting::Listing l = c.Walk();
        ASSERT_TRUE(l.errors.empty()) << l.errors[0];
        ASSERT_NE(nullptr, l.find("ZNOL"));
        EXPECT_EQ(static_cast<float>(named), l.find("ZNOL")->number);
        for (int n = 1; n <= named; ++n)
            EXPECT_EQ("Layer number " + std::to_string(n), l.text("O" + std::to_string(n) + "N$"));
        for (int n = named + 1; n <= layers; ++n)
            EXPECT_EQ(nullptr, l.find("O" + std::to_string(n) + "N$")) << n;
        std::vector<std::string> layerGroups;
        for (const boxlisting::GroupEntry& g : l.groups)
            if (g.level == 2)
                layerGroups.push_back(g.name);
        ASSERT_EQ(static_cast<size_t>(layers), layerGroups.size());
        for (int n = 1; n <= layers; ++n)
            EXPECT_EQ("O" + std::to_string(std::min(n, DSGN_LAYER_NAMES)), layerGroups[size_t(n - 1)]) << n;

        // Through the reader: its layer names, then every line inside the
        // layer group whose name variable names the layer drawn.
        DesignReader opened;
        dsgnInitReader(&opened);
        ASSERT_EQ(1, dsgnOpen(&opened, BOX_DESIGN_KEY, c.path().c_str(), DSGN_OPEN_FOLD));
        std::vector<std::string> names;
        for (int n = 1; n <= DSGN_LAYER_NAMES; ++n)
            names.push_back(opened.layerNames[n - 1] ? opened.layerNames[n - 1] : "");
        dsgnClose(&opened);
        for (int n = 1; n <= named; ++n)
            EXPECT_EQ("Layer number " + std::to_string(n), names[size_t(n - 1)]);
        DesignReader reader;
        dsgnInitReader(&reader);
        ASSERT_EQ(DSGN_FORMAT_BOX, dsgnOpenFile(&reader, BOX_DESIGN_KEY, c.path().c_str(), DSGN_OPEN_FOLD));
        std::vector<std::string> layerOfLine;
        std::string currentLayer;
        bool root = true;
        while (dsgnNextElement(&reader)) {
            const DesignElement& e = reader.element;
            if (e.kind == ELEM_GROUP && root) {
                root = false;
            } else if (e.kind == ELEM_GROUP && reader.level == 2) {
                std::string group(e.group.name, ELEM_GROUP_NAME_LEN);
                group.erase(group.find_last_not_of(' ') + 1);
                currentLayer = group;
            } else if (e.kind == ELEM_LINE) {
                // The line drawn at y = n is layer n's.
                EXPECT_EQ(static_cast<float>(layerOfLine.size() + 1), e.line.seg.start.y);
                layerOfLine.push_back(currentLayer);
            } else if (e.kind == ELEM_GROUP_END && reader.level == 0) {
                break;
            }
        }
        ASSERT_EQ(static_cast<size_t>(layers), layerOfLine.size());
        for (int n = 1; n <= layers; ++n) {
            const std::string& group = layerOfLine[size_t(n - 1)];
            ASSERT_EQ('O', group.empty() ? '?' : group[0]) << n;
            const int number = std::atoi(group.c_str() + 1);
            ASSERT_TRUE(number >= 1 && number <= DSGN_LAYER_NAMES) << group;
            EXPECT_EQ("Layer number " + std::to_string(std::min(n, DSGN_LAYER_NAMES)), names[size_t(number - 1)])
                << "line of layer " << n;
        }
        dsgnClose(&reader);
    }
}

TEST(BoxWriteLimits, PastTheReadersLimitsNothingIsWritten)
{
    struct Case {
        const char* what;
        int layers;
        int nested;
    } cases[] = {{"299 layers", 299, 0},
                 {"300 layers", 300, 0},
                 {"49 nested groups", 1, 47},
                 {"50 nested groups", 1, 48}};
    for (const Case& k : cases) {
        BoxWriteCase c;
        for (int n = 0; n < k.layers; ++n)
            boxBeginLayer(&c.w, "L", 0);
        for (int n = 0; n < k.nested; ++n)
            boxBeginGroup(&c.w);  // below "O<n>" and "U1"
        c.Line(2, 0, 0, 1, 1);
        bool limit = k.layers > 299 || 2 + k.nested > 49;
        EXPECT_EQ(!limit, c.Finish()) << k.what;
        struct stat info;
        EXPECT_EQ(limit, stat(c.path().c_str(), &info) != 0) << k.what;
        if (!limit) {
            int groups = 0;
            EXPECT_EQ(1u, ReadItems37(c.path(), &groups).size()) << k.what;
        }
    }
    // More folds than "FOLDA.I%d$" can name.
    {
        BoxWriteCase many;
        FoldSettings settings = boxwritetest::DefaultSettings();
        boxSetFoldData(&many.w, 10000, "1", &settings);
        boxBeginLayer(&many.w, "L", 0);
        EXPECT_FALSE(many.Finish());
        struct stat info;
        EXPECT_NE(0, stat(many.path().c_str(), &info));
    }
    // A path the reader would refuse.
    BoxWriteCase c;
    std::string longPath = c.dir().path() + "/" + std::string(256, 'x');
    BoxWriter w;
    boxOpen(&w, BOX_DESIGN_KEY, longPath.c_str(), 0, 0);
    boxBeginLayer(&w, "L", 0);
    EXPECT_EQ(0, boxFinish(&w));
    boxDestroy(&w);
}

TEST(BoxWriteLimits, FileLargerThanTheReadersCapIsNotWritten)
{
    BoxWriteCase c;
    boxBeginLayer(&c.w, "L", 0);
    boxSetLineStyle(&c.w, 2, 2);
    // Beziers of 37 bytes with their keys and moves: 400,000 of them pass
    // 10,240 blocks. A new layer every 20,000 keeps the keys low.
    for (int i = 0; i < 400000; ++i) {
        if (i % 20000 == 0)
            boxBeginLayer(&c.w, "L", 0);
        float y = static_cast<float>(i % 1000);
        boxAddBezier(&c.w, 0, y, 30, y, 10, y + 5, 20, y + 5);
    }
    EXPECT_FALSE(c.Finish());
    struct stat info;
    EXPECT_NE(0, stat(c.path().c_str(), &info));
}

// ---- Special codes and crease names ---------------------------------------------

TEST(BoxWriteLimits, PartialCutCreaseChainComesBackAsItsOwnGenericType)
{
    BoxWriteCase c;
    c.Folds({Hinge(0, 0, 100, 0)});
    boxBeginLayer(&c.w, "L", 0);
    for (float x : {0.0f, 28.0f, 56.0f, 84.0f})
        c.Line(4, x, 0, x + 16, 0);
    ASSERT_TRUE(c.Finish());
    boxlisting::Listing l = c.Walk();
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    EXPECT_EQ(4.0f, l.find("TYPES.TP1.GENTP")->number);
    EXPECT_EQ("PartialCutCrease1", l.text("TYPES.TP1.NAME$"));
    EXPECT_EQ("(O1:U1,1.00)", l.text("FOLDA.I1$"));

    DesignReader reader;
    dsgnInitReader(&reader);
    ASSERT_EQ(1, dsgnOpen(&reader, BOX_DESIGN_KEY, c.path().c_str(), DSGN_OPEN_QUICK));
    RuleType* rule = ruleFind(reader.design, 41);
    ASSERT_NE(nullptr, rule);
    EXPECT_EQ(15, rule->genericType);  // a crease type: the fold keeps its crease
    EXPECT_STREQ("PartialCutCrease1", rule->name);
    dsgnClose(&reader);
}

TEST(BoxWriteLimits, PartialCutDashesOfANewFoldAreWrittenOnlyAsItsRule)
{
    // The first dash of the second fold ends the first fold's chain; it must
    // not also come out as a partial cut line of its own.
    BoxWriteCase c;
    c.Folds({Hinge(0, 0, 100, 0), Hinge(0, 50, 100, 50)});
    boxBeginLayer(&c.w, "L", 0);
    for (float y : {0.0f, 50.0f})
        for (float x : {0.0f, 28.0f, 56.0f, 84.0f})
            c.Line(4, x, y, x + 16, y);
    ASSERT_TRUE(c.Finish());
    boxlisting::Listing l = c.Walk();
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    std::vector<boxlisting::Item> items = l.items();
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ("L O1/U1 k100 t41 p2 (0,0) 100,0", boxlisting::ToString(items[0]));
    EXPECT_EQ("L O1/U1 k101 t41 p2 (0,50) 100,50", boxlisting::ToString(items[1]));
    EXPECT_EQ("(O1:U1,1.01)", l.text("FOLDA.I2$"));
}

TEST(BoxWriteLimits, FortyPatternsUseCodesUpTo79AndTheLastGoesAsItsPieces)
{
    BoxWriteCase c;
    FoldSettings s = boxwritetest::DefaultSettings();
    boxSetFoldData(&c.w, 40, "1", &s);
    for (int n = 1; n <= 40; ++n) {
        FoldLineInfo f = Hinge(0, 10.0f * n, 100, 10.0f * n);
        boxSetFoldLine(&c.w, n, &f);
    }
    boxBeginLayer(&c.w, "L", 0);
    for (int n = 1; n <= 40; ++n) {
        float dash = 5.0f + 0.4f * n;
        float gap = (100 - 4 * dash) / 3;
        for (int i = 0; i < 4; ++i)
            c.Line(3, i * (dash + gap), 10.0f * n, i * (dash + gap) + dash, 10.0f * n);
    }
    ASSERT_TRUE(c.Finish());
    boxlisting::Listing l = c.Walk();
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    EXPECT_EQ(39.0f, l.find("TYPES.NTYPE")->number);
    EXPECT_EQ(79.0f, l.find("TYPES.TP39.TCODE")->number);
    EXPECT_EQ(nullptr, l.find("TYPES.TP40."));
    std::vector<boxlisting::Item> items = l.items();
    ASSERT_EQ(39u + 4u, items.size());
    for (int n = 0; n < 39; ++n)
        EXPECT_EQ(41 + n, items[static_cast<size_t>(n)].lineType);
    for (size_t i = 39; i < items.size(); ++i)
        EXPECT_EQ(3, items[i].lineType);
    EXPECT_EQ("", l.text("FOLDA.I40$"));
    EXPECT_EQ("(O1:U1,1.38)", l.text("FOLDA.I39$"));
}

TEST(BoxWriteLimits, CreaseNameOfThreeHundredCharactersIsWrittenWhole)
{
    BoxWriteCase c;
    // Deep groups named after many keys: G1000 needs 999 items before it.
    const int deep = 47;
    c.Folds({Hinge(0, 0, 100, 0)});
    boxBeginLayer(&c.w, "L", 0);
    std::string path = "O1:U1";
    for (int level = 0; level < deep; ++level) {
        int before = level < 6 ? 9999 : 999;
        for (int i = 0; i < before; ++i)
            c.Line(7, 0, 10, 1, 10);
        boxBeginGroup(&c.w);
        path += ":G" + std::to_string(before + 1);
    }
    c.Line(2, 0, 0, 100, 0);
    ASSERT_TRUE(c.Finish());
    std::string name = "(" + path + ",1.00)";
    ASSERT_GE(name.size(), 300u);
    boxlisting::Listing l = c.Walk();
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    EXPECT_EQ(name, l.text("FOLDA.I1$"));
    int records = 0;
    for (const boxlisting::Variable& v : l.variables)
        records += v.path == "FOLDA.I1$";
    EXPECT_EQ(2, records);

    DesignReader reader;
    dsgnInitReader(&reader);
    ASSERT_EQ(1, dsgnOpen(&reader, BOX_DESIGN_KEY, c.path().c_str(), DSGN_OPEN_QUICK));
    std::vector<char> text(1024);
    ASSERT_EQ(1, dvarGetString(reader.design, "FOLDA.I1$", text.data(), static_cast<int>(text.size())));
    EXPECT_EQ(name, std::string(text.data()));
    dsgnClose(&reader);
}

// ---- Creases and the design's holes -------------------------------------------------

void Rectangle37(BoxWriteCase& c, float x1, float y1, float x2, float y2)
{
    c.Line(1, x1, y1, x2, y1);
    c.Line(1, x2, y1, x2, y2);
    c.Line(1, x2, y2, x1, y2);
    c.Line(1, x1, y2, x1, y1);
}

TEST(BoxWriteLimits, CreaseAcrossAWindowIsCutIntoNamedPieces)
{
    BoxWriteCase c;
    c.Folds({Hinge(0, 30, 100, 30, 1.2f)});
    boxBeginLayer(&c.w, "L", 0);
    Rectangle37(c, 0, 0, 100, 60);
    Rectangle37(c, 40, 20, 60, 40);
    c.Line(2, 0, 30, 100, 30);
    ASSERT_TRUE(c.Finish());
    boxlisting::Listing l = c.Walk();
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    std::vector<boxlisting::Item> items = l.items();
    ASSERT_EQ(10u, items.size());
    EXPECT_EQ("L O1/U1 k100 t2 p2 (0,30) 40,30", boxlisting::ToString(items[0]));
    EXPECT_EQ("L O1/U1 k101 t2 p2 (60,30) 100,30", boxlisting::ToString(items[1]));
    for (size_t i = 2; i < items.size(); ++i)
        EXPECT_EQ(1, items[i].lineType);
    EXPECT_EQ(2.0f, l.find("FOLDA.NFOLDS")->number);
    EXPECT_EQ("(O1:U1,1.00)", l.text("FOLDA.I1$"));
    EXPECT_EQ("(O1:U1,1.01)", l.text("FOLDA.I2$"));
    EXPECT_FLOAT_EQ(1.2f, l.find("FOLDA.A2")->number);
}

TEST(BoxWriteLimits, CreaseOverhangingAnOutlineWithoutHolesStaysWhole)
{
    BoxWriteCase c;
    c.Folds({Hinge(-1, 30, 101, 30)});
    boxBeginLayer(&c.w, "L", 0);
    Rectangle37(c, 0, 0, 100, 60);
    c.Line(2, -1, 30, 101, 30);
    ASSERT_TRUE(c.Finish());
    boxlisting::Listing l = c.Walk();
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    std::vector<boxlisting::Item> items = l.items();
    ASSERT_EQ(5u, items.size());
    EXPECT_EQ("L O1/U1 k100 t2 p2 (-1,30) 101,30", boxlisting::ToString(items[0]));
    EXPECT_EQ(1.0f, l.find("FOLDA.NFOLDS")->number);
}

}  // namespace
