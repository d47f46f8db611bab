// Box writer: the exact bytes of small files, compared with the format's
// published values and with files the test box file builder lays out from
// the format's tables.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <string>
#include <vector>

#include "boxwrite_support.h"
#include "support/box_file_builder.h"

namespace {

using boxwritetest::BoxWriteCase;
using boxwritetest::BytesAt;
using boxwritetest::Hex;
using boxwritetest::Hinge;

// The standard top-level variables of a design without folds or layers.
void GoldenStandardVariables(testsupport::BoxFileBuilder& b)
{
    // The calls follow the packing's name order, with "TYPES." between "TSIZE" and "UNI$". The
    // result is compared byte for byte, so a new variable has to go in at its sorted place.
    b.VarNumber("ASIZE", 6.096f);
    b.VarNumber("CAL", 0.4064f);
    b.VarNumber("DSIZE", 20.32f);
    b.VarNumber("GRAIN", 2.0f);
    b.VarNumber("IL", 0.2032f);
    b.VarNumber("OG", 0.2032f);
    b.VarNumber("SIDE", -1.0f);
    b.VarNumber("TSIZE", 6.096f);
    b.BeginVarGroup("TYPES.");
    b.VarNumber("NTYPE", 0.0f);
    b.EndVarGroup();
    b.VarString("UNI$", "M");
    b.VarNumber("ZNOL", 0.0f);
}

std::string PadToBlocks(std::string bytes)
{
    // Rounds up to whole blocks: 1 byte becomes 1024, 1024 stays 1024, and an empty string stays
    // empty.
    bytes.resize((bytes.size() + 1023) / 1024 * 1024, '\0');
    return bytes;
}

TEST(BoxWriteGolden, EmptyDesignWithALongPathIsOneBlockAsTheFormatLaysItOut)
{
    BoxWriteCase c("x");
    // A path of exactly 100 characters inside the test's folder.
    std::string path = c.dir().path() + "/";
    // Fills the path up with "p". The test folder's path must be shorter than 100 characters, as
    // the subtraction is unsigned and would wrap around.
    path += std::string(100 - path.size(), 'p');
    BoxWriter w;
    boxOpen(&w, BOX_DESIGN_KEY, path.c_str(), 0, 0);
    ASSERT_EQ(1, boxFinish(&w));
    boxDestroy(&w);
    std::string bytes = testsupport::ReadFile(path);
    ASSERT_EQ(1024u, bytes.size());

    testsupport::BoxBuilderOptions options;
    options.name = path;  // no backslash: the whole path
    testsupport::BoxFileBuilder expected(options);
    GoldenStandardVariables(expected);
    std::string want = PadToBlocks(expected.Finish());
    // Compared as hex text, so that a failure shows readable bytes.
    EXPECT_EQ(Hex(want), Hex(bytes));

    // The parts the format fixes, spelled out.
    EXPECT_EQ("I-code MS ", bytes.substr(0, 10));
    // The two 16-bit words after the tag: 10012 and 1011. The second is what the listing calls
    // version.
    EXPECT_EQ("27 1C 03 F3", Hex(bytes.substr(10, 4)));
    // 36 bytes lie before the name, then come 100 characters, the zero byte and the four-byte end
    // address, which gives 1165.
    int32_t directory = 1024 + 36 + 100 + 5;
    boxlisting::Listing l = boxlisting::Walk(bytes);
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    EXPECT_EQ(directory, l.sectionDir);
    EXPECT_EQ(l.sections[0].first, l.sections[0].second);  // empty stream
    ASSERT_EQ(1u, l.groups.size());
    EXPECT_EQ(1, l.groups[0].level);
    // The directory takes 50 bytes and the stream is empty, so the root group starts and ends at
    // the same address.
    EXPECT_EQ(directory + 50, l.groups[0].start);
    EXPECT_EQ(directory + 50, l.groups[0].end);
    // Read from the raw bytes because the listing strips the blanks and would not show whether
    // they were written.
    EXPECT_EQ(std::string(10, ' '), BytesAt(bytes, l.groups[0].address + 1, 10));
}

TEST(BoxWriteGolden, PackedNamesAreTheFormatsWords)
{
    struct Case {
        const char* name;
        const char* bytes;
    } cases[] = {
        {"SIDE", "AC 26 A5 FD"},   {"UNI$", "A2 D5 5E 77"}, {"FOLDA.", "E4 0E 30 24"},
        {"TYPES.", "A5 DF 44 D7"}, {"A1", "F8 58 B0 95"},
    };
    for (const Case& c : cases) {
        // Taken apart from the high byte down, the order in which the file stores a word.
        uint32_t word = static_cast<uint32_t>(boxPackName(c.name));
        std::string bytes = {static_cast<char>(word >> 24), static_cast<char>(word >> 16),
                             static_cast<char>(word >> 8), static_cast<char>(word)};
        EXPECT_EQ(c.bytes, Hex(bytes)) << c.name;
    }
    // S, I, D, E are 19, 9, 4, 5: 19*37+9 = 712, *37+4 = 26348, *37+5 = 974881, *37 for the empty
    // fifth position = 36070597, *39 = 1406753283, stored negative.
    EXPECT_EQ(-1406753283, boxPackName("SIDE"));
    // Names the packing cannot hold.
    for (const char* bad : {"", "1A", "TOOLONGX", "A$B", "FOLDA.A1", "lower"})
        EXPECT_EQ(0, boxPackName(bad)) << bad;

    // In a file: SIDE's record carries the word and -1.
    BoxWriteCase c;
    ASSERT_TRUE(c.Finish());
    // The length 8 is given because the text holds zero bytes, and a string made from the bare
    // literal would end at the first of them.
    EXPECT_NE(std::string::npos, c.bytes.find(std::string("\xAC\x26\xA5\xFD\xBF\x80\x00\x00", 8)));
}

TEST(BoxWriteGolden, NameRecordTakesTheNameAfterTheLastBackslash)
{
    // The third and fourth cases mark the limit: a single character after the last backslash is
    // not taken as a name and the whole path is kept, while two characters are enough.
    struct Case {
        const char* file;  // inside the test folder
        bool whole;        // the name is the whole path
        const char* name;
    } cases[] = {
        {"Disk\\Boxes\\tray.box", false, "tray.box"},
        {"tray.box", true, ""},
        {"Disk\\Boxes\\t", true, ""},
        {"Disk\\ab", false, "ab"},
    };
    for (const Case& k : cases) {
        BoxWriteCase c(k.file);
        ASSERT_TRUE(c.Finish()) << k.file;
        boxlisting::Listing l = c.Walk();
        ASSERT_TRUE(l.errors.empty()) << l.errors[0];
        EXPECT_EQ(k.whole ? c.path() : std::string(k.name), l.name) << k.file;
    }
}

TEST(BoxWriteGolden, NamedLayerOpensWithKeyClassAndUnitGroup)
{
    BoxWriteCase c;
    boxBeginLayer(&c.w, "Annotation", 5);
    c.Line(1, 0, 0, 10, 0);
    c.Line(1, 10, 0, 10, 10);
    ASSERT_TRUE(c.Finish());
    boxlisting::Listing l = c.Walk();
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    // Key 100 (00 64), class 5 as passed to boxBeginLayer, and key 15000 (3A 98).
    EXPECT_EQ("EB 00 64 E5 05 EB 3A 98", Hex(BytesAt(c.bytes, l.sections[0].first, 8)));
    ASSERT_EQ(3u, l.groups.size());
    EXPECT_EQ("O1", l.groups[1].name);
    EXPECT_EQ(2, l.groups[1].level);
    EXPECT_EQ("U1", l.groups[2].name);
    EXPECT_EQ(3, l.groups[2].level);
    std::vector<boxlisting::Item> items = l.items();
    ASSERT_EQ(2u, items.size());
    EXPECT_EQ(100, items[0].key);
    EXPECT_EQ(101, items[1].key);
    // Each line after its own key record: 235 k, 233, 232, 243, 234, 244 then 235, 234, 244.
    std::vector<int> opcodes;
    for (auto& r : l.records)
        opcodes.push_back(r.second);
    // The second line starts where the first ended and has the same style, so it needs no 233, 232
    // or 243 record, only its key, the 234 and the line itself.
    std::vector<int> want = {235, 229, 235, 235, 233, 232, 243, 234, 244, 235, 234, 244};
    EXPECT_EQ(want, opcodes);
    EXPECT_EQ("Annotation", l.text("O1N$"));
    EXPECT_EQ(1.0f, l.find("ZNOL")->number);
}

TEST(BoxWriteGolden, BezierThatDoesNotFitTheBlocksLastBytesStartsTheNextBlock)
{
    // Find a drawing whose Bezier record meets exactly 20 bytes left in its
    // block: lines of 14 bytes each, the first few changing their pointage
    // (2 bytes each), then the curve with or without a move (9 bytes).
    auto recordLength = [](int opcode) { return opcode == 243 ? 9 : opcode == 235 ? 3 : 2; };
    bool found = false;
    for (int lines = 58; lines < 66 && !found; ++lines) {
        // One number holds two choices: the lowest bit decides whether the curve needs a move, the
        // upper three give 0 to 7 for changes. Variant 13 means a move and changes = 6.
        for (int variant = 0; variant < 16 && !found; ++variant) {
            BoxWriteCase c;
            boxBeginLayer(&c.w, "L", 0);
            int changes = variant / 2;
            for (int i = 0; i < lines; ++i)
                c.Line(2, static_cast<float>(i), 0, static_cast<float>(i + 1), 0,
                       i < changes && i % 2 ? 3 : 2);
            // Starting at x = lines continues from the last line's end. Starting at 500 leaves a
            // gap, so the pen has to move first.
            float x0 = variant % 2 ? 500.0f : static_cast<float>(lines);
            boxSetLineStyle(&c.w, 2, 2);
            boxAddBezier(&c.w, x0, 0, x0 + 30, 0, x0 + 10, 10, x0 + 20, 10);
            ASSERT_TRUE(c.Finish());
            boxlisting::Listing l = c.Walk();
            ASSERT_TRUE(l.errors.empty()) << l.errors[0];
            for (size_t i = 1; i < l.records.size(); ++i) {
                if (l.records[i].second != 251)
                    continue;
                int32_t at = l.records[i].first;
                int32_t previousEnd = l.records[i - 1].first + recordLength(l.records[i - 1].second);
                // Offset 1004 leaves 20 bytes and the curve's record needs 25, so it must stand at
                // the start of the next block.
                if (at % 1024 == 0 && previousEnd % 1024 == 1004) {
                    found = true;
                    EXPECT_EQ(std::string(20, '\0'), BytesAt(c.bytes, previousEnd, 20));
                    boxlisting::Item curve = l.items().back();
                    EXPECT_EQ('C', curve.kind);
                    EXPECT_FLOAT_EQ(x0 + 30, curve.values[4]);
                }
            }
        }
    }
    // Without this the test would pass when no drawing of the search hits the wanted offset,
    // having checked nothing about the padding.
    EXPECT_TRUE(found);
}

TEST(BoxWriteGolden, TinyCoordinatesAreWrittenAsZero)
{
    BoxWriteCase c;
    boxBeginLayer(&c.w, "L", 0);
    c.Line(2, 1e-12f, 5.0f, -1e-12f, 9.0f);
    c.Line(2, -1e-12f, 9.0f, 3e-10f, 1e-11f);
    ASSERT_TRUE(c.Finish());
    boxlisting::Listing l = c.Walk();
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    for (auto& r : l.records) {
        if (r.second == 243) {
            // Opcode 243, x as plain zero and y = 5. The second line starts where the first ended
            // once both tiny values count as zero, so it adds no move of its own.
            EXPECT_EQ("F3 00 00 00 00 40 A0 00 00", Hex(BytesAt(c.bytes, r.first, 9)));
        }
    }
    std::vector<boxlisting::Item> items = l.items();
    ASSERT_EQ(2u, items.size());
    // Index 7 is the first line's own record (F4 is 244), so it depends on which records open the
    // layer. Its end is x = 0 and y = 9. The tiny x was negative, yet the bytes carry no sign bit.
    EXPECT_EQ("F4 00 00 00 00 41 10 00 00", Hex(BytesAt(c.bytes, l.records[7].first, 9)));
    EXPECT_FLOAT_EQ(3e-10f, items[1].values[0]);  // above the floor: kept
    EXPECT_EQ(0.0f, items[1].values[1]);
}

TEST(BoxWriteGolden, SingleLayerModeAndImageOnlyModes)
{
    {
        BoxWriteCase c("single.box", 3);
        boxBeginLayer(&c.w, "", 0);
        c.Line(1, 0, 0, 5, 5);
        ASSERT_TRUE(c.Finish());
        boxlisting::Listing l = c.Walk();
        ASSERT_TRUE(l.errors.empty()) << l.errors[0];
        // The class is 8 although 0 was passed, so in mode 3 it does not come from the argument.
        // The two keys are those of a named layer.
        EXPECT_EQ("EB 00 64 E5 08 EB 3A 98", Hex(BytesAt(c.bytes, l.sections[0].first, 8)));
        ASSERT_EQ(3u, l.groups.size());
        EXPECT_EQ("O1", l.groups[1].name);
        EXPECT_EQ("U1", l.groups[2].name);
        EXPECT_EQ(3, l.groups[2].level);
        EXPECT_EQ(1011, l.version);
    }
    for (int mode : {1, 2}) {
        BoxWriteCase c("image.box", mode);
        boxBeginLayer(&c.w, "", 0);
        c.Line(1, 0, 0, 5, 5);
        EXPECT_FALSE(c.Finish()) << mode;
        EXPECT_EQ(0, c.result);
        struct stat info;
        // stat fails when the path does not exist, which is what is wanted: a refused finish must
        // not leave a file behind.
        EXPECT_NE(0, stat(c.path().c_str(), &info)) << "mode " << mode << " created a file";
    }
    // Standard layers without the single-layer flag: S, D, U and U1.
    BoxWriteCase c;
    boxBeginLayer(&c.w, "", 0);
    c.Line(1, 0, 0, 5, 5);
    ASSERT_TRUE(c.Finish());
    boxlisting::Listing l = c.Walk();
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    std::vector<std::string> names;
    std::vector<int> levels;
    for (auto& g : l.groups) {
        names.push_back(g.name);
        levels.push_back(g.level);
    }
    // Table order is parent before child: D and U both lie in S, and U1 lies in U.
    EXPECT_EQ((std::vector<std::string>{"", "S", "D", "U", "U1"}), names);
    EXPECT_EQ((std::vector<int>{1, 2, 3, 3, 4}), levels);
    EXPECT_EQ(l.groups[2].start, l.groups[2].end);  // D is empty
    EXPECT_EQ(nullptr, l.find("O1N$"));             // standard layers carry no names
    EXPECT_EQ(0.0f, l.find("ZNOL")->number);
}

TEST(BoxWriteGolden, WrongKeyLeavesTheWriterClosed)
{
    // Used for its folder only; the writer under test is a separate one with its own path.
    BoxWriteCase c;
    BoxWriter w;
    std::string path = c.dir().file("other.box");
    boxOpen(&w, "7A3F9C21-5B8E-4D06-A1C4-E29B70F5D814", path.c_str(), 0, 0);
    // The calls go on as if the writer were open. The refusal has to show at the end, in the
    // result 0 and in the absence of a file.
    boxBeginLayer(&w, "L", 0);
    boxSetLineStyle(&w, 1, 2);
    boxAddLine(&w, 0, 0, 1, 1);
    EXPECT_EQ(0, boxFinish(&w));
    boxDestroy(&w);
    struct stat info;
    EXPECT_NE(0, stat(path.c_str(), &info));
}

// ---- Creases on folds ----------------------------------------------------------

TEST(BoxWriteGoldenCrease, WholeFoldCreaseKeepsItsTypeAndNamesTheFold)
{
    BoxWriteCase c;
    c.Folds({Hinge(0, 0, 100, 0)});
    boxBeginLayer(&c.w, "Outline", 0);
    c.Line(2, 0, 0, 100, 0);
    ASSERT_TRUE(c.Finish());
    boxlisting::Listing l = c.Walk();
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    std::vector<boxlisting::Item> items = l.items();
    ASSERT_EQ(1u, items.size());
    // The crease keeps line type 2 and becomes one item from end to end of the fold.
    EXPECT_EQ("L O1/U1 k100 t2 p2 (0,0) 100,0", boxlisting::ToString(items[0]));
    EXPECT_EQ("(O1:U1,1.00)", l.text("FOLDA.I1$"));
    EXPECT_EQ(1.0f, l.find("FOLDA.NFOLDS")->number);
    EXPECT_EQ(0.0f, l.find("TYPES.NTYPE")->number);
}

TEST(BoxWriteGoldenCrease, FourEqualDashesBecomeOnePerforationRule)
{
    BoxWriteCase c;
    c.Folds({Hinge(0, 0, 100, 0)});
    boxBeginLayer(&c.w, "Outline", 0);
    // Dashes 0-16, 28-44, 56-72 and 84-100: each is 16 long with 28 - 16 = 12 between them, and
    // together they reach both ends of the fold. CUT and GAP below are these two numbers.
    for (float x : {0.0f, 28.0f, 56.0f, 84.0f})
        c.Line(3, x, 0, x + 16, 0);
    ASSERT_TRUE(c.Finish());
    boxlisting::Listing l = c.Walk();
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    std::vector<boxlisting::Item> items = l.items();
    ASSERT_EQ(1u, items.size());
    // The four lines come back as a single item over the whole fold, and its type 41 is the TCODE
    // of the rule described under TYPES.TP1.
    EXPECT_EQ("L O1/U1 k100 t41 p2 (0,0) 100,0", boxlisting::ToString(items[0]));
    EXPECT_EQ(1.0f, l.find("TYPES.NTYPE")->number);
    struct Field {
        const char* name;
        float value;
    } fields[] = {{"BURNTP", 0}, {"CUT", 16}, {"GAP", 12}, {"GAPTP", 0},
                  {"GENTP", 3},  {"LAND", 6}, {"SLOT", 0}, {"TCODE", 41}};
    for (const Field& f : fields) {
        const boxlisting::Variable* v = l.find(std::string("TYPES.TP1.") + f.name);
        ASSERT_NE(nullptr, v) << f.name;
        EXPECT_NEAR(f.value, v->number, 1e-4) << f.name;
    }
    EXPECT_EQ("Perf1", l.text("TYPES.TP1.NAME$"));
    // The eight numbers of the table above and NAME$.
    EXPECT_EQ(9, l.find("TYPES.TP1.")->count);
    EXPECT_EQ("(O1:U1,1.00)", l.text("FOLDA.I1$"));
}

TEST(BoxWriteGoldenCrease, RepeatedPatternsShareACodeAndNewOnesTakeTheNext)
{
    BoxWriteCase c;
    // One fold for each row of dashes, so that each row is matched by itself and gives one item.
    c.Folds({Hinge(0, 0, 100, 0), Hinge(0, 50, 100, 50), Hinge(0, 90, 100, 90)});
    boxBeginLayer(&c.w, "Outline", 0);
    for (float x : {0.0f, 28.0f, 56.0f, 84.0f})
        c.Line(3, x, 0, x + 16, 0);
    for (float x : {0.0f, 28.0f, 56.0f, 84.0f})
        c.Line(3, x, 50, x + 16.003f, 50);  // the same within 0.005
    // Dashes of 10 with gaps of 30 - 10 = 20 differ clearly from 16 and 12, so this row gets the
    // next code, 42, and a second rule.
    for (float x : {0.0f, 30.0f, 60.0f, 90.0f})
        c.Line(3, x, 90, x + 10, 90);
    ASSERT_TRUE(c.Finish());
    boxlisting::Listing l = c.Walk();
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    std::vector<int> types;
    for (auto& i : l.items())
        types.push_back(i.lineType);
    // The second row's dashes are 16.003 long and its gaps 11.997, both 0.003 off the first row's,
    // so it takes code 41 again.
    EXPECT_EQ((std::vector<int>{41, 41, 42}), types);
    EXPECT_EQ(2.0f, l.find("TYPES.NTYPE")->number);
    EXPECT_EQ("Perf2", l.text("TYPES.TP2.NAME$"));
    EXPECT_NEAR(10.0f, l.find("TYPES.TP2.CUT")->number, 1e-4);
    EXPECT_NEAR(20.0f, l.find("TYPES.TP2.GAP")->number, 1e-4);
}

TEST(BoxWriteGoldenCrease, ShortAndTinyCreasesStayUnnamed)
{
    BoxWriteCase c;
    c.Folds({Hinge(0, 0, 100, 0), Hinge(0, 50, 100, 50)});
    boxBeginLayer(&c.w, "Outline", 0);
    c.Line(2, 20, 0, 30, 0);       // 10 % of its fold
    c.Line(2, 40, 50, 40.4f, 50);  // too short to be matched at all
    ASSERT_TRUE(c.Finish());
    boxlisting::Listing l = c.Walk();
    ASSERT_TRUE(l.errors.empty()) << l.errors[0];
    std::vector<boxlisting::Item> items = l.items();
    ASSERT_EQ(2u, items.size());
    // The tiny line is written at once; the short crease when its chain is
    // flushed, with its own type.
    EXPECT_EQ("L O1/U1 k100 t2 p2 (40,50) 40.4,50", boxlisting::ToString(items[0]));
    EXPECT_EQ("L O1/U1 k101 t2 p2 (20,0) 30,0", boxlisting::ToString(items[1]));
    EXPECT_EQ("", l.text("FOLDA.I1$"));
    EXPECT_EQ("", l.text("FOLDA.I2$"));
    // The text is "" for a missing variable too, so this makes sure that the record is there and
    // merely empty.
    ASSERT_NE(nullptr, l.find("FOLDA.I1$"));
    EXPECT_EQ(0.0f, l.find("TYPES.NTYPE")->number);
}

}  // namespace
