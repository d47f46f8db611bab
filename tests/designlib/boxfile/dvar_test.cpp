// Design variables: name packing against the published key values, the
// tree's setters and getters, and the file side (loading and direct lookup)
// on builder-made variables areas, including malformed ones.
#include "designlib/doc/dvar.h"

#include <gtest/gtest.h>

#include <string>

#include "designlib/doc/layer.h"
#include "box_fixture.h"

using testsupport::BoxFileBuilder;
using testsupport::BoxPackPart;

namespace {

// The alphabet repeats every 26 letters and 26 does not divide 255, so the 255-byte pieces of a
// split string start on different letters. A piece that is lost, repeated or joined in the wrong
// order therefore fails a plain comparison.
std::string DvarLetters(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += static_cast<char>('A' + i % 26);
    return text;
}

// A builder file with an empty item area and the given variables.
template <typename Fill>
std::string VarsFile(Fill fill)
{
    // Fill receives the builder by reference and adds its entries before Finish turns them into
    // the file's bytes, which the tests hand to Open.
    BoxFileBuilder b;
    fill(b);
    return b.Finish();
}

// Fixture for tests that build a tree through the setters. The braces start vars at null, so the
// first set has to create the root; TearDown then frees whatever the test built, even when an
// ASSERT ended it early.
class DesignTree : public ::testing::Test {
protected:
    void TearDown() override { dvarFreeTree(design_.vars); }
    Design design_{};
};

}  // namespace

// A key takes five characters in base 37 and a sixth in base 39, with A as 1 and an unused
// position as 0. SIDE is 19, 9, 4, 5, 0, which folds to 36070597; times 39 plus 0 gives
// 1406753283. In the sixth place 37 marks a string and 38 a group: UNI$ is 40078844 * 39 + 37, and
// FOLDA. is 12021338 * 39 + 38.
TEST(DvarPack, KnownKeys)
{
    struct Case {
        const char* name;
        int parts;
        int kind;
        int32_t key1;
        int32_t key2;
    } cases[] = {
        {"SIDE", 1, DVAR_NUMBER, 1406753283, 0},
        {"UNI$", 1, DVAR_STRING, 1563074953, 0},
        {"FOLDA.", 1, DVAR_GROUP, 468832220, 0},
        {"FOLDA.NFOLDS", 2, DVAR_NUMBER, 468832220, 1035963064},
    };
    for (const Case& c : cases) {
        DesignVarName name;
        ASSERT_EQ(dvarPackName(c.name, &name), 1) << c.name;
        EXPECT_EQ(name.partCount, c.parts) << c.name;
        EXPECT_EQ(name.kind, c.kind) << c.name;
        EXPECT_EQ(name.keys[0], c.key1) << c.name;
        // One-part names expect 0 here, so packing must clear the key slot it does not use.
        EXPECT_EQ(name.keys[1], c.key2) << c.name;
        // The last part's key alone tells the kind, because the marker is part of the key. The
        // next check repeats this with the sign flipped, since the sign must not affect the kind.
        EXPECT_EQ(dvarKindOfKey(name.keys[c.parts - 1]), c.kind) << c.name;
        EXPECT_EQ(dvarKindOfKey(-name.keys[c.parts - 1]), c.kind) << c.name;
    }
    // The builder's packing (written from the same tables) agrees.
    EXPECT_EQ(BoxPackPart("SIDE"), 1406753283);
    EXPECT_EQ(BoxPackPart("NFOLDS"), 1035963064);
}

TEST(DvarPack, ValidityAndCase)
{
    DesignVarName lower, upper;
    ASSERT_EQ(dvarPackName("a", &lower), 1);
    ASSERT_EQ(dvarPackName("A", &upper), 1);
    EXPECT_EQ(lower.keys[0], upper.keys[0]);
    // A has code 1 in the first of the six positions, so four base-37 steps and one base-39 step
    // follow it: 1874161 * 39 = 73092279.
    EXPECT_EQ(upper.keys[0], 1 * 37 * 37 * 37 * 37 * 39);
    // Among the rejects, 1A starts with a digit, ABCDEFG has seven characters, A$B has its marker
    // in the middle, A..B has an empty part and A.$ has nothing before the marker. ABCDEF. fails
    // because six characters leave no position for the dot, and the name running from A to G has
    // seven parts.
    for (const char* bad : {"b", "1A", "A_B", "ABCDEFG", "A$B", "A.B.C.D.E.F.G", "", ".", "A..B", "$", "A.$",
                            "ABCDEF.", "A B"}) {
        DesignVarName name;
        EXPECT_EQ(dvarPackName(bad, &name), 0) << bad;
    }
    // Six parts is the longest path accepted. In the last case below, five characters plus a
    // marker exactly fill the six positions of both parts.
    DesignVarName six;
    EXPECT_EQ(dvarPackName("A.B.C.D.E.F", &six), 1);
    EXPECT_EQ(six.partCount, 6);
    EXPECT_EQ(dvarPackName("ABCDE.ABCDE$", &six), 1);
}

// '$' always stands in position 6: a six-character part keeps it there, a
// shorter one moves it there.
TEST(DvarPack, DollarInSixthPosition)
{
    // Folds the first five position codes, most significant first, so the expected keys are worked
    // out here independently of dvarPackName. BASE and F give 3825177, and 3825177 * 39 + 37 =
    // 149181940.
    auto base37 = [](std::initializer_list<int> codes) {
        int64_t key = 0;
        for (int c : codes)
            key = key * 37 + c;
        return key;
    };
    DesignVarName name;
    ASSERT_EQ(dvarPackName("BASEF$", &name), 1);
    EXPECT_EQ(name.keys[0], base37({2, 1, 19, 5, 6}) * 39 + 37);
    ASSERT_EQ(dvarPackName("NAME$", &name), 1);
    // The 0 stands for the empty fifth position. Without it the marker would follow E directly and
    // the key would be a different one.
    EXPECT_EQ(name.keys[0], base37({14, 1, 13, 5, 0}) * 39 + 37);
    EXPECT_EQ(name.kind, DVAR_STRING);
}

TEST_F(DesignTree, SetCreatesGroupsOnceAndChangesOnlyTheValue)
{
    ASSERT_EQ(dvarSetNumber(&design_, "TYPES.TP1.TCODE", 41.0f), 1);
    ASSERT_NE(design_.vars, nullptr);
    ASSERT_EQ(design_.vars->count, 1);
    // This pointer serves just the checks before the next set; the later ones start again from
    // design_.vars.
    DesignVarNode* types = &design_.vars->members[0];
    EXPECT_EQ(types->kind, DVAR_GROUP);
    ASSERT_EQ(types->count, 1);
    EXPECT_EQ(types->members[0].kind, DVAR_GROUP);
    ASSERT_EQ(types->members[0].count, 1);
    EXPECT_EQ(types->members[0].members[0].kind, DVAR_NUMBER);

    // Setting an existing path must find both groups and the number again. If it appended instead,
    // one of the three counts below would become 2.
    ASSERT_EQ(dvarSetNumber(&design_, "TYPES.TP1.TCODE", 42.0f), 1);
    EXPECT_EQ(design_.vars->count, 1);
    EXPECT_EQ(design_.vars->members[0].count, 1);
    EXPECT_EQ(design_.vars->members[0].members[0].count, 1);
    float value = 0;
    EXPECT_EQ(dvarGetNumber(&design_, "TYPES.TP1.TCODE", &value), 1);
    EXPECT_EQ(value, 42.0f);
    // A number, a string and a group of one spelling are three variables.
    EXPECT_EQ(dvarGetNumber(&design_, "TYPES.TP1", &value), 0);
    // A valid name that is not found clears the output to 0, so the 42 read before does not
    // linger. The direct lookup of an invalid name, tested further down, leaves the output alone.
    EXPECT_EQ(value, 0.0f);
    // The number setter refuses a name with the string marker, and the next line's name fails
    // because its second part starts with a digit.
    EXPECT_EQ(dvarSetNumber(&design_, "TYPES.TP1.TCODE$", 1.0f), 0);
    EXPECT_EQ(dvarSetNumber(&design_, "TYPES.1", 1.0f), 0);
}

TEST_F(DesignTree, StringsEmptyCutAndEnsure)
{
    ASSERT_EQ(dvarSetString(&design_, "NAME$", ""), 1);
    // Starting from junk shows that reading an empty string really writes the terminator. An empty
    // string that exists returns 1, while a missing one also gives empty text but returns 0.
    char text[8] = "junk";
    EXPECT_EQ(dvarGetString(&design_, "NAME$", text, sizeof text), 1);
    EXPECT_STREQ(text, "");
    ASSERT_EQ(dvarSetString(&design_, "NAME$", "ABCDEFGHIJ"), 1);
    EXPECT_EQ(dvarGetString(&design_, "NAME$", text, sizeof text), 1);
    // The 8-byte buffer takes seven letters and the terminator. Cutting the text still counts as
    // success.
    EXPECT_STREQ(text, "ABCDEFG");
    EXPECT_EQ(dvarGetString(&design_, "OTHER$", text, sizeof text), 0);
    EXPECT_STREQ(text, "");

    dvarSetNumber(&design_, "SIDE", 2.0f);
    // Ensuring a variable that exists returns 0 and must keep its value of 2. A new one starts at
    // 0, which is a visible change because side still holds 2 from the read before.
    EXPECT_EQ(dvarEnsure(&design_, "SIDE"), 0);
    float side = 0;
    EXPECT_EQ(dvarGetNumber(&design_, "SIDE", &side), 1);
    EXPECT_EQ(side, 2.0f);
    dvarEnsure(&design_, "NEW");
    EXPECT_EQ(dvarGetNumber(&design_, "NEW", &side), 1);
    EXPECT_EQ(side, 0.0f);

    dvarSetNumber(&design_, "TYPES.NTYPE", 5.0f);
    // After the reset NTYPE can still be found, and its value has gone from 5 to 0.
    dvarResetTypes(&design_);
    EXPECT_EQ(dvarGetNumber(&design_, "TYPES.NTYPE", &side), 1);
    EXPECT_EQ(side, 0.0f);
}

// ---- The file side -------------------------------------------------------------

using VarFile = boxtest::BoxFileTest;

TEST_F(VarFile, LoadsNumbersStringsAndGroups)
{
    std::string text600 = DvarLetters(600);
    ASSERT_EQ(Open(VarsFile([&](BoxFileBuilder& b) {
                  b.VarNumber("CAL", 0.4064f);
                  b.BeginVarGroup("FOLDA.");
                  b.VarNumber("A1", 90.0f);
                  b.VarString("BASEF$", "1 2");
                  b.VarNumber("NFOLDS", 1.0f);
                  b.EndVarGroup();
                  b.VarNumber("SIDE", -1.0f);
                  b.BeginVarGroup("LONG.");
                  b.VarString("S$", text600);  // 255 + 255 + 90, the group's last member
                  b.EndVarGroup();
                  b.VarString("UNI$", "M");
              })),
              1);
    Design design{};
    design.vars = dsgnLoadVariables(&reader_);
    ASSERT_NE(design.vars, nullptr);
    // CAL, FOLDA., SIDE, LONG. and UNI$ are the top level; members inside the two groups do not
    // count here.
    EXPECT_EQ(design.vars->count, 5);
    float value = 0;
    EXPECT_EQ(dvarGetNumber(&design, "FOLDA.NFOLDS", &value), 1);
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(dvarGetNumber(&design, "SIDE", &value), 1);
    EXPECT_EQ(value, -1.0f);
    char text[DVAR_TEXT_MAX + 1];
    EXPECT_EQ(dvarGetString(&design, "FOLDA.BASEF$", text, sizeof text), 1);
    EXPECT_STREQ(text, "1 2");
    EXPECT_EQ(dvarGetString(&design, "LONG.S$", text, sizeof text), 1);
    EXPECT_EQ(std::string(text), text600);
    DesignVarName longName;
    ASSERT_EQ(dvarPackName("LONG.", &longName), 1);
    // The three stored pieces of S$ must become a single member of LONG.
    EXPECT_EQ(dvarFind(design.vars, &longName, 1)->count, 1);
    dvarFreeTree(design.vars);

    // Direct lookups give the same values without the tree.
    EXPECT_EQ(dsgnGetNumber(&reader_, "FOLDA.A1", &value), 1);
    EXPECT_EQ(value, 90.0f);
    EXPECT_EQ(dsgnGetString(&reader_, "LONG.S$", text, sizeof text), 1);
    EXPECT_EQ(std::string(text), text600);
    // Room for ten letters and the terminator, so the copy has to stop inside the first 255-byte
    // piece and the later pieces must add nothing.
    char small[11];
    EXPECT_EQ(dsgnGetString(&reader_, "LONG.S$", small, sizeof small), 1);
    EXPECT_EQ(std::string(small), text600.substr(0, 10));
    EXPECT_EQ(dsgnGetString(&reader_, "UNI$", text, sizeof text), 1);
    EXPECT_STREQ(text, "M");
    EXPECT_EQ(dsgnGetNumber(&reader_, "FOLDA.A2", &value), 0);
    EXPECT_EQ(value, 0.0f);
    value = 7.0f;
    EXPECT_EQ(dsgnGetNumber(&reader_, "B_D", &value), 0);
    EXPECT_EQ(value, 7.0f);  // invalid name: untouched
}

// A split string followed by another member: counted once, joined, and the
// member after it still belongs to the group.
TEST_F(VarFile, SplitStringInsideAGroupCountsOnce)
{
    std::string text = DvarLetters(600);
    ASSERT_EQ(Open(VarsFile([&](BoxFileBuilder& b) {
                  b.BeginVarGroup("G.");
                  b.VarString("S$", text);
                  b.VarNumber("N", 3.0f);
                  b.EndVarGroup();  // 4 entries
                  b.VarNumber("TOP", 1.0f);
              })),
              1);
    DesignVarNode* root = dsgnLoadVariables(&reader_);
    ASSERT_EQ(root->count, 2);
    DesignVarNode* group = &root->members[0];
    // The group's stored count is in file entries, three pieces plus N making 4, while the node
    // counts variables, giving 2. A loader that measured variables against the 4 would pull TOP
    // into the group.
    ASSERT_EQ(group->count, 2);
    // For a string node count is the length of the text, not a number of members.
    EXPECT_EQ(group->members[0].count, 600);
    EXPECT_EQ(std::string(group->members[0].text), text);
    EXPECT_EQ(group->members[1].value, 3.0f);
    dvarFreeTree(root);
}

// The same last part occurs in two groups and at the top level, with a different value in each
// place. A search that compared just the last key would stop at X. and return 7 for all three
// names.
TEST_F(VarFile, DirectLookupFollowsTheGroupPath)
{
    ASSERT_EQ(Open(VarsFile([](BoxFileBuilder& b) {
                  b.BeginVarGroup("X.");
                  b.VarNumber("NFOLDS", 7.0f);
                  b.EndVarGroup();
                  b.BeginVarGroup("FOLDA.");
                  b.VarNumber("A1", 30.0f);
                  b.VarNumber("NFOLDS", 4.0f);
                  b.EndVarGroup();
                  b.VarNumber("NFOLDS", 9.0f);
              })),
              1);
    float value = 0;
    EXPECT_EQ(dsgnGetNumber(&reader_, "FOLDA.NFOLDS", &value), 1);
    EXPECT_EQ(value, 4.0f);
    EXPECT_EQ(dsgnGetNumber(&reader_, "NFOLDS", &value), 1);
    EXPECT_EQ(value, 9.0f);
    EXPECT_EQ(dsgnGetNumber(&reader_, "X.NFOLDS", &value), 1);
    EXPECT_EQ(value, 7.0f);
}

TEST_F(VarFile, RepeatedNameLastWinsInTheTree)
{
    ASSERT_EQ(Open(VarsFile([](BoxFileBuilder& b) {
                  b.VarNumber("A", 1.0f);
                  b.VarNumber("A", 2.0f);
              })),
              1);
    Design design{};
    design.vars = dsgnLoadVariables(&reader_);
    // Loading keeps both entries instead of merging them. Reading and setting both pick the later
    // one, so the first still holds 1 after the set.
    EXPECT_EQ(design.vars->count, 2);
    float value = 0;
    EXPECT_EQ(dvarGetNumber(&design, "A", &value), 1);
    EXPECT_EQ(value, 2.0f);
    dvarSetNumber(&design, "A", 5.0f);
    EXPECT_EQ(design.vars->members[0].value, 1.0f);
    EXPECT_EQ(design.vars->members[1].value, 5.0f);
    dvarFreeTree(design.vars);
}

TEST_F(VarFile, PositiveKeysAndPaddingAcrossBlocks)
{
    testsupport::BoxBuilderOptions options;
    // Stored keys may have either sign, so this file is written with positive ones.
    options.negativeKeys = false;
    BoxFileBuilder b(options);
    // Enough 260-byte strings that several move to the next block and leave
    // zero padding behind them.
    for (int i = 0; i < 12; ++i)
        b.VarString("S" + std::to_string(i) + "$", std::string(255, 'A' + i));
    // Reaching LAST means the zero padding was skipped: it neither ended the area nor counted as a
    // member, which leaves 12 strings and one number, 13 in all.
    b.VarNumber("LAST", 12.0f);
    ASSERT_EQ(Open(b.Finish()), 1);
    DesignVarNode* root = dsgnLoadVariables(&reader_);
    ASSERT_EQ(root->count, 13);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(std::string(root->members[i].text), std::string(255, 'A' + i));
    EXPECT_EQ(root->members[12].value, 12.0f);
    dvarFreeTree(root);
    float value = 0;
    EXPECT_EQ(dsgnGetNumber(&reader_, "LAST", &value), 1);
    EXPECT_EQ(value, 12.0f);
}

TEST_F(VarFile, FileWithoutVariables)
{
    ASSERT_EQ(Open(VarsFile([](BoxFileBuilder&) {})), 1);
    DesignVarNode* root = dsgnLoadVariables(&reader_);
    // An area without entries still gives a root node, with no members, which the caller must
    // free.
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->count, 0);
    dvarFreeTree(root);
    // Both outputs start with other contents, so the checks show that a failed lookup clears them.
    float value = 1;
    char text[4] = "x";
    EXPECT_EQ(dsgnGetNumber(&reader_, "SIDE", &value), 0);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(dsgnGetString(&reader_, "UNI$", text, sizeof text), 0);
    EXPECT_STREQ(text, "");
}

// Malformed variables areas load without crashing; what can be read is kept.
TEST_F(VarFile, MalformedCountsAndNesting)
{
    // A negative count reads no members; the entries after it are top level.
    ASSERT_EQ(Open(VarsFile([](BoxFileBuilder& b) {
                  b.BeginVarGroup("NEG.");
                  // The argument replaces the count stored for the group, which lets the test
                  // write a wrong one.
                  b.EndVarGroup(-5);
                  b.VarNumber("A", 1.0f);
              })),
              1);
    DesignVarNode* root = dsgnLoadVariables(&reader_);
    ASSERT_EQ(root->count, 2);
    EXPECT_EQ(root->members[0].count, 0);
    EXPECT_EQ(root->members[1].value, 1.0f);
    dvarFreeTree(root);

    // A huge count is only a bound: the group takes what the area holds.
    ASSERT_EQ(Open(VarsFile([](BoxFileBuilder& b) {
                  b.BeginVarGroup("BIG.");
                  b.VarNumber("A", 1.0f);
                  b.VarNumber("B", 2.0f);
                  b.EndVarGroup(32767);
              })),
              1);
    root = dsgnLoadVariables(&reader_);
    ASSERT_EQ(root->count, 1);
    EXPECT_EQ(root->members[0].count, 2);
    dvarFreeTree(root);

    // 100 nested groups: six levels load, the rest is read through, and the
    // entry after them is found at the top level.
    ASSERT_EQ(Open(VarsFile([](BoxFileBuilder& b) {
                  for (int i = 0; i < 100; ++i)
                      b.BeginVarGroup("G.");
                  b.VarNumber("DEEP", 1.0f);
                  for (int i = 0; i < 100; ++i)
                      b.EndVarGroup();
                  b.VarNumber("TOP", 2.0f);
              })),
              1);
    Design design{};
    design.vars = dsgnLoadVariables(&reader_);
    // The two are the outermost G. and TOP. The loader must read past the levels it drops, or
    // their entries would turn up here.
    ASSERT_EQ(design.vars->count, 2);
    float value = 0;
    EXPECT_EQ(dvarGetNumber(&design, "TOP", &value), 1);
    EXPECT_EQ(value, 2.0f);
    DesignVarNode* node = &design.vars->members[0];
    // The top-level G. counts as 1 and the loop goes down five more times. The sixth group is
    // empty because what lay inside it was not kept; six is also the most parts a name can have.
    int depth = 1;
    while (node->count > 0) {
        node = &node->members[0];
        ++depth;
    }
    EXPECT_EQ(depth, 6);
    dvarFreeTree(design.vars);
    EXPECT_EQ(dsgnGetNumber(&reader_, "TOP", &value), 1);
    // Without a trailing dot the sixth part names a number, and the file has a group there, so
    // nothing matches.
    EXPECT_EQ(dsgnGetNumber(&reader_, "G.G.G.G.G.G", &value), 0);
}

TEST_F(VarFile, TruncatedEntriesEndTheArea)
{
    BoxFileBuilder b;
    b.VarNumber("A", 1.0f);
    b.VarString("S$", "HELLO");
    // The finished bytes are patched, so the string entry is still in the file and just the stated
    // end of the area moves back by two bytes.
    std::string file = b.Finish();
    // The area's end cuts the string entry short.
    BoxFileBuilder::PutS32(file, b.itemsSubdir() + 20 + 6, b.varEnd() - 2);
    ASSERT_EQ(Open(file), 1);
    DesignVarNode* root = dsgnLoadVariables(&reader_);
    // The cut entry is dropped whole, not loaded as a shorter string, and A before it survives.
    // The direct lookup below must respect the same end.
    ASSERT_EQ(root->count, 1);
    EXPECT_EQ(root->members[0].value, 1.0f);
    dvarFreeTree(root);
    char text[16];
    EXPECT_EQ(dsgnGetString(&reader_, "S$", text, sizeof text), 0);

    // Area addresses outside the file: no variables.
    for (int32_t end : {0, -4, b.varEnd() + 5000}) {
        // Starts from a fresh copy and overwrites the same end field, so one bad address does not
        // carry over to the next round.
        std::string bad = file;
        BoxFileBuilder::PutS32(bad, b.itemsSubdir() + 20 + 6, end);
        // The file must still open, since a bad variables area costs just the variables. Loading
        // then gives an empty root, as for a file that has none.
        ASSERT_EQ(Open(bad), 1);
        root = dsgnLoadVariables(&reader_);
        EXPECT_EQ(root->count, 0) << end;
        dvarFreeTree(root);
    }
}
