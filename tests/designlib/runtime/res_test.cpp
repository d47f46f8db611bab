// Resource database: key syntax, lookup order with wildcards and loose
// bindings, merge, inversion, and both readers (text files written by the
// test, binary files made by a small builder of the documented layout).
#include "designlib/runtime/res.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "designlib/runtime/loc.h"
#include "support/fifo_guard.h"
#include "support/temp_dir.h"

namespace {

std::string Get(ResDatabase* database, const char* key)
{
    char* text = resGetString(database, key);
    std::string result = text ? text : "<none>";
    free(text);
    return result;
}

struct Db {
    ResDatabase* database = resCreate();
    ~Db()
    {
        if (database)
            resDestroy(database);
    }
    ResDatabase* operator->() { return database; }
    operator ResDatabase*() { return database; }
};

TEST(ResKeys, ParseTable)
{
    struct Case {
        const char* key;
        std::vector<std::string> parts;
    };  // "*" wildcard, "." loose
    const Case cases[] = {
        {"a.b", {"a", "b"}},
        {"a...b", {"a", ".", "b"}},
        {"a.*.b", {"a", "*", "b"}},
        {"a..", {"a", "."}},
        {"a..b", {"a", ".b"}},
        {"a\\.b", {"a.b"}},
        {".a", {"a"}},
        {"...a", {".", "a"}},
        {"..a", {".", "a"}},
        {"a.", {"a"}},
        {"a\\*", {"*#"}},  // an escaped star is a name
        {"a.b\\\\c", {"a", "b\\c"}},
        {"", {}},
    };
    for (const Case& c : cases) {
        ResKey key;
        ASSERT_EQ(resParseKey(c.key, &key), 1);
        std::vector<std::string> parts;
        for (int i = 0; i < key.count; ++i) {
            std::string text = key.parts[i].text;
            if (key.parts[i].bucket == kResWildcardBucket)
                EXPECT_EQ(text, "*");
            else if (key.parts[i].bucket == kResLooseBucket)
                EXPECT_EQ(text, ".");
            else {
                EXPECT_EQ(key.parts[i].bucket, static_cast<int>(resHash(key.parts[i].text)));
                if (text == "a*")
                    text = "*#";  // tell the escaped name from a wildcard
            }
            parts.push_back(text);
        }
        EXPECT_EQ(parts, c.parts) << c.key;
        resFreeKey(&key);
    }
}

TEST(ResKeys, EscapeMakesOnePart)
{
    char* escaped = resEscapeKey("a.b*c\\d\"e\nf");
    EXPECT_STREQ(escaped, "a\\.b\\*c\\\\d\\\"e\\\nf");
    ResKey key;
    resParseKey(escaped, &key);
    ASSERT_EQ(key.count, 1);
    EXPECT_STREQ(key.parts[0].text, "a.b*c\\d\"e\nf");
    resFreeKey(&key);
    free(escaped);
}

TEST(ResLookup, WildcardsAndLooseBindings)
{
    Db db;
    resSetString(db, "a...b", "1");
    resSetString(db, "a.*.c", "2");
    resSetString(db, "x.y", "exact");
    resSetString(db, "x.*", "wild");
    resSetString(db, "x..", "loose");
    resSetString(db, "t..", "tail");
    struct Case {
        const char* key;
        const char* value;
    };
    const Case cases[] = {
        {"a.x.y.b", "1"}, {"a.b", "1"},       {"a.x.c", "2"},      {"a.c", "<none>"}, {"x.y", "exact"},
        {"x.z", "wild"},  {"x.z.w", "loose"}, {"t.u.v.w", "tail"}, {"x", "<none>"},   {"nothing", "<none>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Get(db, c.key), c.value) << c.key;
}

TEST(ResLookup, ManyLooseBindingsStayFast)
{
    // 40 loose bindings between names a; a 40-part key of a's that fails at
    // its end could be split among them in astronomically many ways.
    Db db;
    std::string stored;
    for (int i = 0; i < 40; ++i)
        stored += "a...";
    stored += "z";
    resSetString(db, stored.c_str(), "found");
    std::string lookup;
    for (int i = 0; i < 40; ++i)
        lookup += "a.";
    EXPECT_EQ(Get(db, (lookup + "y").c_str()), "<none>");
    EXPECT_EQ(Get(db, (lookup + "z").c_str()), "found");
}

TEST(ResValues, SetRemoveGetAndBadHandles)
{
    Db db;
    resSetString(db, "a.b", "1");
    EXPECT_EQ(Get(db, "a.b"), "1");
    resSetString(db, "a.b", nullptr);
    EXPECT_EQ(Get(db, "a.b"), "<none>");
    resSetString(db, "q.r", nullptr);  // removing what is not there creates nothing
    EXPECT_EQ(db->root.childCount, 1);

    const unsigned char blob[3] = {1, 0, 2};
    resSetValue(db, "bin", 0, sizeof blob, blob);
    int type = -1;
    size_t size = 0;
    void* data = nullptr;
    ASSERT_EQ(resGetValue(db, "bin", &type, &size, &data), 1);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(memcmp(data, blob, 3), 0);
    free(data);
    EXPECT_EQ(Get(db, "bin"), "<none>");  // not a string

    std::string deep;
    for (int i = 0; i < kResMaxDepth + 1; ++i)
        deep += "p.";
    resSetString(db, deep.c_str(), "x");
    EXPECT_EQ(Get(db, deep.c_str()), "<none>");

    char notADatabase[16] = "something";
    EXPECT_EQ(resIsDatabase(notADatabase), 0);
    EXPECT_EQ(resIsDatabase(db), 1);
    resDestroy(reinterpret_cast<ResDatabase*>(notADatabase));
    EXPECT_EQ(resStatus(), kResNotDatabase);
    resSetString(reinterpret_cast<ResDatabase*>(notADatabase), "a", "b");
    EXPECT_EQ(resStatus(), kResNotDatabase);
}

TEST(ResDatabases, MergeReplacesAndShares)
{
    Db target;
    resSetString(target, "x", "1");
    resSetString(target, "y", "3");
    ResDatabase* source = resCreate();
    resSetString(source, "x", "2");
    resSetString(source, "g.*.h", "4");
    resMerge(target, source);
    resDestroy(source);  // shared values outlive the source
    EXPECT_EQ(Get(target, "x"), "2");
    EXPECT_EQ(Get(target, "y"), "3");
    EXPECT_EQ(Get(target, "g.k.h"), "4");
    resMerge(target, target);
    EXPECT_EQ(Get(target, "x"), "2");
}

TEST(ResDatabases, Invert)
{
    Db db;
    resSetString(db, "Menu.Open", "Ouvrir");
    resSetString(db, "Menu.File", "Fichier.txt");
    resSetString(db, "Top", "Haut");
    ResDatabase* inverted = resInvert(db);
    ASSERT_NE(inverted, nullptr);
    EXPECT_EQ(Get(inverted, "Menu.Ouvrir"), "Open");
    EXPECT_EQ(Get(inverted, "Menu.Fichier\\.txt"), "File");
    EXPECT_EQ(Get(inverted, "Haut"), "Top");
    EXPECT_EQ(Get(inverted, "Menu.Open"), "<none>");
    resDestroy(inverted);
}

// ---------------------------------------------------------------- text form

// The type-name table lives with the databases: while one is left, every
// name keeps its index; after the last one it starts again from the empty
// name and "string", so that a plug-in that drops its tables before it is
// unloaded leaves no table behind.
TEST(ResDatabases, TypeTableGoesWithTheLastDatabase)
{
    locReset();  // the localisation keeps its tables in databases
    ResDatabase* first = resCreate();
    ResDatabase* second = resCreate();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    int blob = resTypeIndex("blob", 4);
    int extra = resTypeIndex("extra", 5);
    EXPECT_GE(blob, 2);
    EXPECT_EQ(extra, blob + 1);
    resDestroy(first);
    EXPECT_EQ(blob, resTypeIndex("blob", 4));
    EXPECT_EQ(extra, resTypeIndex("extra", 5));
    resDestroy(second);

    ResDatabase* later = resCreate();
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(0, resTypeIndex("", 0));
    EXPECT_EQ(1, resTypeIndex("string", 6));
    EXPECT_EQ(2, resTypeIndex("extra", 5));
    resDestroy(later);
}

TEST(ResText, ReaderTable)
{
    struct Case {
        std::string text;
        std::vector<std::pair<const char*, const char*>> lookups;
        int errorLine;  // 0: no message
        const char* message;
    };
    const std::vector<Case> cases = {
        {"title: \"Hello world\" ; a comment\na.b = x\\ty\n",
         {{"title", "Hello world"}, {"a.b", "x\ty"}},
         0,
         nullptr},
        {"v: \"abc\"+\n  \"def\"\n", {{"v", "abcdef"}}, 0, nullptr},
        {"v: \"abc\" +\n\"def\"\nw: 1\n", {{"v", "abc"}, {"w", "<none>"}}, 3, "No ':' separator"},
        {"key value\n", {{"key", "<none>"}}, 1, "No ':' separator"},
        {"a: 1\n\nkey value\nb: 2\n", {{"a", "1"}, {"b", "<none>"}}, 3, "No ':' separator"},
        {"/* block\n comment */ k1 : v1 # line\n; whole line\nk2=v2/x\n",
         {{"k1", "v1"}, {"k2", "v2/x"}},
         0,
         nullptr},
        {"o: \\101\\501\\n\n", {{"o", "AA\n"}}, 0, nullptr},
        {"a\\.b: dotted\n\"my key\" = \"say \\\"hi\\\"\"\ne: \"\"\n",
         {{"a\\.b", "dotted"}, {"a.b", "<none>"}, {"my key", "say \"hi\""}, {"e", ""}},
         0,
         nullptr},
        {"k: one\\ two\n", {{"k", "one two"}}, 0, nullptr},
        {"k: v/*c*/w\n", {{"k", "vw"}}, 0, nullptr},
        {"k:\n", {{"k", "<none>"}}, 0, nullptr},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        std::string path = dir.file("t.asc");
        testsupport::WriteFile(path, c.text);
        Db db;
        testing::internal::CaptureStderr();
        resReadText(db, path.c_str());
        std::string written = testing::internal::GetCapturedStderr();
        for (const auto& lookup : c.lookups)
            EXPECT_EQ(Get(db, lookup.first), lookup.second) << c.text;
        if (c.errorLine)
            EXPECT_EQ(written, std::string(c.message) + " detected in file " + path + " at line " +
                                   std::to_string(c.errorLine) + ".\n");
        else
            EXPECT_EQ(written, "") << c.text;
    }
}

// A key of more than 256 parts is not stored, and says so: the text reader
// then stops at its line with the usual message, and a direct set reports
// the failure instead of success.
TEST(ResText, KeyTooDeepIsAFailure)
{
    std::string deep;
    for (int i = 0; i < 257; ++i)
        deep += i ? ".p" : "p";
    std::string fits = deep.substr(2);  // 256 parts
    {
        Db db;
        resSetString(db, deep.c_str(), "x");
        EXPECT_EQ(resStatus(), kResKeyTooDeep);
        EXPECT_EQ(Get(db, deep.c_str()), "<none>");
        resSetString(db, fits.c_str(), "y");
        EXPECT_EQ(resStatus(), kResOk);
        EXPECT_EQ(Get(db, fits.c_str()), "y");
    }
    testsupport::TempDir dir;
    std::string path = dir.file("deep.asc");
    testsupport::WriteFile(path, "a: 1\n" + deep + ": 2\nb: 3\n");
    Db db;
    testing::internal::CaptureStderr();
    resReadText(db, path.c_str());
    std::string written = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Get(db, "a"), "1");
    EXPECT_EQ(Get(db, "b"), "<none>");
    EXPECT_EQ(written, "Syntax error detected in file " + path + " at line 2.\n");
}

TEST(ResText, MissingFileAddsNothing)
{
    Db db;
    resReadText(db, "/nonexistent-kv/x.asc");
    EXPECT_EQ(resStatus(), kResReadError);
    EXPECT_EQ(db->root.childCount, 0);
}

// Both readers refuse a FIFO (or any non-regular file) without waiting for a
// writer, and add nothing.
TEST(ResFiles, FifoIsRefusedWithoutWaiting)
{
    testsupport::TempDir dir;
    std::string fifo = dir.file("r.asc");
    ASSERT_TRUE(testsupport::MakeFifo(fifo));
    Db db;
    int textStatus = -1;
    EXPECT_TRUE(testsupport::ReturnsWithoutWriter(fifo, [&] {
        resReadText(db, fifo.c_str());
        textStatus = resStatus();
    }));
    EXPECT_EQ(textStatus, kResReadError);
    EXPECT_EQ(db->root.childCount, 0);

    ResDatabase* binary = nullptr;
    int binaryStatus = -1;
    EXPECT_TRUE(testsupport::ReturnsWithoutWriter(fifo, [&] {
        binary = resReadBinary(fifo.c_str());
        binaryStatus = resStatus();
    }));
    EXPECT_EQ(binary, nullptr);
    EXPECT_EQ(binaryStatus, kResReadError);
    if (binary)
        resDestroy(binary);

    // A folder is no text file either.
    resReadText(db, dir.path().c_str());
    EXPECT_EQ(resStatus(), kResReadError);
}

// ---------------------------------------------------------------- binary form

class Binary {
public:
    explicit Binary(std::vector<std::string> types, unsigned char major = 1)
    {
        bytes_ = "JQRDB";
        bytes_ += static_cast<char>(major);
        bytes_ += '\0';
        U32(static_cast<uint32_t>(types.size()));
        for (const std::string& type : types) {
            U32(static_cast<uint32_t>(type.size()));
            bytes_ += type;
        }
    }
    // A node header and its name and value; its children follow.
    Binary& Node(int kind, uint32_t type, const std::string& name, const std::string& value,
                 uint32_t children)
    {
        bytes_ += static_cast<char>(kind);
        U32(type);
        U32(static_cast<uint32_t>(name.size()));
        U32(static_cast<uint32_t>(value.size()));
        U32(children);
        bytes_ += name;
        bytes_ += value;
        return *this;
    }
    std::string bytes_;

private:
    void U32(uint32_t value)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes_ += static_cast<char>((value >> shift) & 0xFF);
    }
};

ResDatabase* ReadBinary(const std::string& bytes, int* status)
{
    testsupport::TempDir dir;
    testsupport::WriteFile(dir.file("b.jqrd"), bytes);
    ResDatabase* database = resReadBinary(dir.file("b.jqrd").c_str());
    *status = resStatus();
    return database;
}

TEST(ResBinary, ReadsTreeWithKindsAndTypes)
{
    // File types "", "blob", "string": file index 2 must land on type 1.
    Binary file({"", "blob", "string"});
    file.Node(0, 0, "ROOT", "", 3)
        .Node(0, 2, "greeting", std::string("hello\0", 6), 0)
        .Node(1, 0, "*", "", 1)
        .Node(0, 2, "tail", "no terminator", 0)
        .Node(2, 0, ".", "", 1)
        .Node(0, 1, "raw", "xyz", 0);
    int status;
    ResDatabase* database = ReadBinary(file.bytes_, &status);
    ASSERT_NE(database, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_STREQ(database->root.name, "ROOT");
    EXPECT_EQ(Get(database, "greeting"), "hello");
    EXPECT_EQ(Get(database, "anything.tail"), "no terminator");
    EXPECT_EQ(Get(database, "p.q.raw"), "<none>");  // not a string
    int type;
    size_t size;
    void* data;
    ASSERT_EQ(resGetValue(database, "p.q.raw", &type, &size, &data), 1);
    EXPECT_EQ(type, resTypeIndex("blob", 4));
    free(data);
    resDestroy(database);
}

TEST(ResBinary, Refusals)
{
    struct Case {
        std::string name;
        std::string bytes;
        int status;
    };
    std::string deep = Binary({"string"}).bytes_;
    for (int i = 0; i < 300; ++i)
        deep += Binary({}).Node(0, 0, "n", "", 1).bytes_.substr(11);
    std::vector<Case> cases = {
        {"version 2", Binary({"string"}, 2).Node(0, 0, "r", "", 0).bytes_, kResBadVersion},
        {"type index T", Binary({"string"}).Node(0, 1, "r", "", 0).bytes_, kResBadType},
        {"magic", "JQRX" + Binary({"string"}).Node(0, 0, "r", "", 0).bytes_.substr(4), kResBadBinary},
        {"short header", "JQRDB\x01", kResReadError},
        {"empty", "", kResReadError},
        {"no root", Binary({"string"}).bytes_, kResReadError},
        {"name past end", Binary({"string"}).Node(0, 0, "r", "", 0).bytes_.substr(0, 36), kResReadError},
        {"huge child count", Binary({"string"}).Node(0, 0, "r", "", 0x7FFFFFFF).bytes_, kResReadError},
        {"huge type count", std::string("JQRDB\x01\x00\xFF\xFF\xFF\xFF", 11), kResReadError},
        {"type name past end", std::string("JQRDB\x01\x00\x00\x00\x00\x01\x00\x00\x01\x00", 15),
         kResBadBinary},
        {"nested too deep", deep, kResBadBinary},
    };
    for (const Case& c : cases) {
        int status;
        ResDatabase* database = ReadBinary(c.bytes, &status);
        EXPECT_EQ(database, nullptr) << c.name;
        EXPECT_EQ(status, c.status) << c.name;
        if (database)
            resDestroy(database);
    }
    EXPECT_EQ(resReadBinary("/nonexistent-kv/b"), nullptr);
    EXPECT_EQ(resStatus(), kResReadError);
}

}  // namespace
