// Object-file container: headers and sections built by hand, the release
// match, writing (class table, long-length slots, header), the safe save
// with failures injected in the file layer, tracked blocks, reports, and
// malformed input that must end in -108 or a skipped object.
#include "designlib/objfile/io.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/fifo_guard.h"
#include "support/temp_dir.h"
#include "support/objfile_fixture.h"

using namespace objtest;

namespace {

std::vector<std::string> g_messages;

void Collect(char severity, const char* text)
{
    g_messages.push_back(severity ? std::string(1, severity) + text : std::string(text));
}

bool HasMessage(const std::string& text)
{
    return std::find(g_messages.begin(), g_messages.end(), text) != g_messages.end();
}

std::vector<std::string> ListDir(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = opendir(path.c_str());
    while (struct dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            names.push_back(entry->d_name);
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

class IoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterTestClasses();
        g_messages.clear();
        previousObserver_ = ioSetMessageObserver(Collect);
    }
    void TearDown() override { ioSetMessageObserver(previousObserver_); }

    std::string Put(const std::string& name, const std::string& bytes)
    {
        std::string path = dir_.file(name);
        testsupport::WriteFile(path, bytes);
        return path;
    }

    // Opens path for reading under a recovery point, reads up to count objects
    // and closes; returns the code and the objects read.
    int Load(const std::string& path, int count, std::vector<ObjObject*>* objects = nullptr,
             ObjDrawing* drawing = nullptr)
    {
        IoRecovery recovery{};
        return ioProtect(&recovery, [&]() {
            io_buf* io = nullptr;
            int code = OpenFile(&io, path, IO_FLAG_READ, 0, &recovery, drawing);
            if (code != 0)
                return code;
            std::vector<ObjObject*> read = ReadObjects(io, count);
            if (objects)
                *objects = read;
            return ioClose(io);
        });
    }

    RegistryGuard registry_;
    BlockListScope blocks_;
    testsupport::TempDir dir_;
    IoMessageObserver previousObserver_ = nullptr;
};

// ---------------------------------------------------------------------------
// Opening for reading

TEST_F(IoTest, HeaderMagicVersionAndSectionOffsets)
{
    struct Case {
        const char* name;
        uint32_t magic;
        uint32_t version;
        int flags;
        int code;
        int metric;
    } cases[] = {
        {"metric", 0x00ABCDE1, 7, IO_FLAG_READ, 0, 1},
        {"inch", 0x00ABCDE0, 7, IO_FLAG_READ, 0, 0},
        {"old release", 0x00ABCDEF, 0, IO_FLAG_READ, 0, 0},
        {"not an object file", 0x00ABCDF0, 7, IO_FLAG_READ, IO_ERR_MAGIC, -1},
        {"forced", 0x00ABCDF0, 7, IO_FLAG_READ | IO_FLAG_FORCE, 0, 0},
        {"version 8", 0x00ABCDE0, 8, IO_FLAG_READ, IO_ERR_VERSION, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileImage image;
        image.magic = c.magic;
        image.version = c.version;
        image.data = Bytes({0xFF, 0xFF});
        std::string path = Put("h.obj", image.Build());
        ObjDrawing* drawing = NewDrawing();
        drawing->metric = -1;
        io_buf* io = nullptr;
        EXPECT_EQ(OpenFile(&io, path, c.flags, 0, nullptr, drawing), c.code);
        if (c.code == 0) {
            ASSERT_NE(io, nullptr);
            EXPECT_EQ(drawing->metric, c.metric);
            EXPECT_EQ(io->fileVersion, c.version);
            EXPECT_EQ(io->mode, 'r');
            EXPECT_EQ(io->release, 212);
            EXPECT_EQ(ioClose(io), 0);
        } else {
            EXPECT_EQ(io, nullptr);
        }
    }
}

int g_sectionReads;
int SpySection(io_buf*, int mode)
{
    if (mode == IO_SECTION_READ)
        ++g_sectionReads;
    return 0;
}

TEST_F(IoTest, VersionAboveSevenFailsBeforeAnySection)
{
    IoSectionOp saved = ioSectionOpOf(2);
    ioSetSectionOp(2, SpySection);
    for (uint32_t version : {7u, 8u}) {
        g_sectionReads = 0;
        FileImage image;
        image.version = version;
        image.data = Bytes({0xFF, 0xFF});
        image.sections[2] = "x";
        image.sections[1] = "\x7F";  // a class table that could not be read either
        image.sections[1] = ClassTable({}, 7);
        std::string path = Put("v.obj", image.Build());
        io_buf* io = nullptr;
        int code = OpenFile(&io, path, IO_FLAG_READ);
        EXPECT_EQ(code, version == 8 ? IO_ERR_VERSION : 0);
        EXPECT_EQ(g_sectionReads, version == 8 ? 0 : 1);
        if (io)
            ioClose(io);
    }
    ioSetSectionOp(2, saved);
}

TEST_F(IoTest, SectionOffsetAtAndBeyondTheEnd)
{
    FileImage image;
    image.data = Bytes({0xFF, 0xFF});
    uint32_t size = static_cast<uint32_t>(image.Build().size());
    image.offsets[2] = size;  // nothing to read there, but not truncated
    std::string path = Put("end.obj", image.Build());
    EXPECT_EQ(Load(path, 0), 0);
    EXPECT_FALSE(HasMessage("SFile appears to have been truncated"));

    image.offsets[2] = size + 1;
    path = Put("beyond.obj", image.Build());
    EXPECT_EQ(Load(path, 0), IO_ERR_TRUNCATED);
    EXPECT_TRUE(HasMessage("SFile appears to have been truncated"));
}

TEST_F(IoTest, OpenArgumentsAndUnreadableFiles)
{
    io_buf* io = reinterpret_cast<io_buf*>(this);
    EXPECT_EQ(ioOpen(&io, nullptr, 3, IO_FLAG_READ, 0, nullptr, nullptr), IO_ERR_BAD_ARG);
    EXPECT_EQ(io, nullptr);
    EXPECT_EQ(ioOpen(&io, "abc", 0, IO_FLAG_READ, 0, nullptr, nullptr), IO_ERR_BAD_ARG);
    EXPECT_EQ(ioOpen(&io, "abc", 3, 0, 0, nullptr, nullptr), IO_ERR_BAD_ARG);
    EXPECT_EQ(ioOpen(&io, "abc", 3, IO_FLAG_READ | IO_FLAG_WRITE, 0, nullptr, nullptr), IO_ERR_BAD_ARG);
    EXPECT_TRUE(HasMessage("TBad Arg in ioOpen"));
    EXPECT_EQ(ioClose(nullptr), IO_ERR_BAD_ARG);

    // With a recovery point the same failure unwinds to it.
    IoRecovery recovery{};
    EXPECT_EQ(ioProtect(&recovery,
                        [&]() { return ioOpen(&io, "", 0, IO_FLAG_READ, 0, &recovery, nullptr) + 1000; }),
              IO_ERR_BAD_ARG);

    EXPECT_EQ(Load(dir_.file("missing.obj"), 0), IO_ERR_OPEN);
    EXPECT_EQ(Load(Put("short.obj", std::string(10, '\0')), 0), IO_ERR_HEADER);
    // The path length counts: "short.objXYZ" cut to the real name.
    std::string path = dir_.file("short.obj") + "XYZ";
    EXPECT_EQ(
        ioOpen(&io, path.c_str(), static_cast<int32_t>(path.size() - 3), IO_FLAG_READ, 0, nullptr, nullptr),
        IO_ERR_HEADER);
}

// A FIFO named as the object file fails to open at once instead of waiting
// in open() for a writer.
TEST_F(IoTest, FifoIsRefusedWithoutWaiting)
{
    std::string fifo = dir_.file("p.obj");
    ASSERT_TRUE(testsupport::MakeFifo(fifo));
    int code = 0;
    EXPECT_TRUE(testsupport::ReturnsWithoutWriter(fifo, [&] { code = Load(fifo, 0); }));
    EXPECT_EQ(code, IO_ERR_OPEN);
}

// ---------------------------------------------------------------------------
// Class table and release match

TEST_F(IoTest, ReleaseMatch)
{
    struct Case {
        const char* name;
        std::vector<ClassEntry> classes;
        int release;
    } cases[] = {
        {"empty table", {}, 100},
        {"no release class", {{"tblob", 3}}, 100},
        {"release 100", {{"file", 5}, {"line", 2}, {"arc", 3}}, 100},
        {"release 101 by ballon", {{"ballon", 4}, {"file", 6}}, 101},
        {"release 270", {{"file", 11}, {"arc", 4}}, 270},
        {"release 700", {{"file", 15}, {"line", 3}}, 700},
        {"no column", {{"line", 9}, {"tblob", 1}}, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_messages.clear();
        FileImage image;
        image.data = Bytes({0xFF, 0xFF});
        image.sections[1] = ClassTable(c.classes, 7);
        ObjDrawing* drawing = NewDrawing();
        EXPECT_EQ(Load(Put("r.obj", image.Build()), 0, nullptr, drawing), 0);
        EXPECT_EQ(drawing->release, c.release);
        long classLines = std::count_if(g_messages.begin(), g_messages.end(), [](const std::string& m) {
            return m.rfind("match failed: class", 0) == 0;
        });
        EXPECT_EQ(classLines, c.release == 999 ? static_cast<long>(c.classes.size()) : 0);
    }
    EXPECT_TRUE(HasMessage("match failed: class 'line' version 9\n"));
    EXPECT_TRUE(HasMessage("match failed: v700: type 'line' expected version 3, got version 9\n"));
}

TEST_F(IoTest, ClassTableVersionsAndUnknownNames)
{
    FileImage image;
    std::string longName(40, 'q');
    // Objects of an unknown class are skipped; the line after them is read.
    std::string lineBody = Int(0) + Int(0) + Int(0) + Bytes({1, 2, 0, 0, 0, 0});
    image.data = Block(0, "abc") + Block(2, lineBody) + Block(1, "zz") + Bytes({0xFF, 0xFF});
    image.sections[1] = ClassTable({{"zork", 1}, {longName, 2}, {"line", 3}}, 7);
    std::string path = Put("c.obj", image.Build());
    std::vector<ObjObject*> objects;
    EXPECT_EQ(Load(path, 3, &objects), 0);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0]->type, kLineCode);
    EXPECT_EQ(static_cast<TLine*>(objects[0])->start[0], 1.0);
    EXPECT_EQ(static_cast<TLine*>(objects[0])->start[1], 2.0);
    EXPECT_TRUE(HasMessage("WFile contains object(s) of type 'zork' that cannot be read"));
    EXPECT_TRUE(
        HasMessage("WFile contains object(s) of type '" + std::string(28, 'q') + "' that cannot be read"));

    io_buf* io = nullptr;
    ASSERT_EQ(OpenFile(&io, path, IO_FLAG_READ), 0);
    EXPECT_EQ(ioClassVersion(io, kLineCode, 9), 3);
    EXPECT_EQ(ioClassVersion(io, kArcCode, 9), 0);  // not listed: version 0
    EXPECT_EQ(ioClassIndex(io, kLineCode, false), 2);
    char name[32];
    EXPECT_EQ(ioNewObjectForIndex(io, 0, name, sizeof name), nullptr);
    EXPECT_STREQ(name, "zork");
    EXPECT_EQ(ioNewObjectForIndex(io, 3, name, sizeof name), nullptr);
    EXPECT_EQ(ioNewObjectForIndex(io, -1, name, sizeof name), nullptr);
    ObjObject* line = ioNewObjectForIndex(io, 2, name, 3);
    ASSERT_NE(line, nullptr);
    EXPECT_STREQ(name, "li");
    ioClose(io);

    // A version-0 file lists names only, and every class is at version 0.
    FileImage old;
    old.version = 0;
    old.data = Bytes({0xFF, 0xFF});
    old.sections[1] = ClassTable({{"line", 0}, {"arc", 0}}, 0);
    ASSERT_EQ(OpenFile(&io, Put("v0.obj", old.Build()), IO_FLAG_READ), 0);
    EXPECT_EQ(io->classCount, 2);
    EXPECT_EQ(ioClassIndex(io, kArcCode, false), 1);
    EXPECT_EQ(ioClassVersion(io, kArcCode, 4), 0);
    ioClose(io);
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(IoTest, WritingAtReleaseZeroAndSeven)
{
    struct Case {
        int release;
        int version;
        int metric;
        uint32_t magic;
        std::string classTable;
    } cases[] = {
        {0, 0, 1, 0x00ABCDEF, Int(2) + Text("line") + Text("tblob")},
        {700, 7, 1, 0x00ABCDE1, Int(2) + Text("line") + Int(3) + Text("tblob") + Int(99)},
        {212, 7, 0, 0x00ABCDE0, Int(2) + Text("line") + Int(2) + Text("tblob") + Int(99)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.release);
        ObjDrawing* drawing = NewDrawing();
        drawing->release = c.release;
        drawing->metric = c.metric;
        std::string path = dir_.file("w.obj");
        io_buf* io = nullptr;
        ASSERT_EQ(OpenFile(&io, path, IO_FLAG_WRITE, c.release, nullptr, drawing), 0);
        EXPECT_EQ(io->fileVersion, c.version);
        TLine* line = static_cast<TLine*>(objNew(kLineCode));
        line->start[0] = 1;
        EXPECT_EQ(objWriteObject(line, io), 0);
        // The release table gives "line" its version, other classes the default;
        // a version-0 file records no versions, so all of its classes are at 0.
        EXPECT_EQ(ioClassVersion(io, kLineCode, 50), c.release == 0 ? 0 : c.release == 212 ? 2 : 3);
        EXPECT_EQ(ioClassVersion(io, kBlobCode, 99), c.release == 0 ? 0 : 99);
        EXPECT_EQ(ioClassVersion(io, kBlobCode, 98), c.release == 0 ? 0 : 99);  // chosen once per file
        ASSERT_EQ(ioClose(io), 0);

        std::string file = testsupport::ReadFile(path);
        EXPECT_EQ(WordAt(file, 0), c.magic);
        EXPECT_EQ(WordAt(file, 4), static_cast<uint32_t>(c.version));
        EXPECT_EQ(WordAt(file, 8), 64u);
        EXPECT_EQ(WordAt(file, 60), 0u);  // the closing header holds no time stamp
        std::string lineBody = Int(0) + Int(0) + Int(0) + Bytes({1, 0, 0, 0, 0, 0});
        EXPECT_EQ(file.substr(64, 2 + lineBody.size() + 2), Block(0, lineBody) + Bytes({0xFF, 0xFF}));
        uint32_t classOffset = WordAt(file, 12);
        uint32_t longOffset = WordAt(file, 28);
        EXPECT_EQ(file.substr(longOffset, classOffset - longOffset), Int(0) + Int(0));
        EXPECT_EQ(file.substr(classOffset), c.classTable);
        for (int index : {2, 3, 4, 6})
            EXPECT_EQ(WordAt(file, 4 * (index + 2)), 0u);
        EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"w.obj"});
    }
}

TEST_F(IoTest, BigObjectTakesLongLengthSlot)
{
    std::vector<uint8_t> payload(40000);
    for (size_t k = 0; k < payload.size(); ++k)
        payload[k] = static_cast<uint8_t>(k * 7);
    std::string path = dir_.file("big.obj");
    io_buf* io = nullptr;
    ASSERT_EQ(OpenFile(&io, path, IO_FLAG_WRITE, 1), 0);
    int classIndex = ioClassIndex(io, kBlobCode, true);
    ioBeginBlock(io, classIndex);
    ioWriteBytes(io, payload.data(), static_cast<int32_t>(payload.size()));
    ioEndBlock(io, true);
    EXPECT_EQ(io->fileVersion, 2);
    ASSERT_EQ(ioClose(io), 0);
    EXPECT_TRUE(
        HasMessage("WDrawing contains item too big for version 1.0 format, using version 2.0 format"));

    std::string file = testsupport::ReadFile(path);
    EXPECT_EQ(WordAt(file, 4), 2u);
    std::string header = Int(0) + Int(0x100001);
    EXPECT_EQ(header, Bytes({0x00, 0x60, 0x10, 0x00, 0x01}));
    ASSERT_EQ(file.substr(64, header.size()), header);
    for (size_t k = 0; k < payload.size(); ++k)
        if (static_cast<uint8_t>(file[64 + header.size() + k]) != payload[k]) {
            ADD_FAILURE() << "payload differs at " << k;
            break;
        }
    EXPECT_EQ(file.substr(64 + header.size() + payload.size(), 2), Bytes({0xFF, 0xFF}));
    uint32_t longOffset = WordAt(file, 28);
    EXPECT_EQ(file.substr(longOffset, WordAt(file, 12) - longOffset), Int(0) + Int(2) + Int(0) + Int(40000));
}

TEST_F(IoTest, ClassVersionsStayAfterTheUpgradeToVersionTwo)
{
    io_buf* io = nullptr;
    ObjDrawing* drawing = NewDrawing();
    drawing->release = 700;
    ASSERT_EQ(OpenFile(&io, dir_.file("up.obj"), IO_FLAG_WRITE, 1, nullptr, drawing), 0);
    EXPECT_EQ(ioClassVersion(io, kFileCode, 0), 15);
    io->fileVersion = 0;  // as if written at version 0 ...
    EXPECT_EQ(ioClassVersion(io, kLineCode, 7), 0);
    io->fileVersion = 2;  // ... then raised by a long object
    EXPECT_EQ(ioClassVersion(io, kLineCode, 7), 0);
    EXPECT_EQ(ioClassVersion(io, kArcCode, 7), 4);
    EXPECT_EQ(ioClassVersion(io, 40, 7), 0);  // unregistered: not listed, so a reader sees 0
    EXPECT_EQ(ioClassIndex(io, 40, true), -1);
    EXPECT_EQ(ioClose(io), 0);
}

TEST_F(IoTest, NestedBigObjectsReadBack)
{
    // A 70,000-byte blob (three pieces) inside a blob holding 20,000 bytes of
    // its own: the outer block also spills over pieces, around the inner one.
    auto blob = [](int count, uint8_t seed) {
        TBlob* b = static_cast<TBlob*>(objNew(kBlobCode));
        b->count = count;
        b->bytes = ioAllocArray<uint8_t>(nullptr, nullptr, count);
        for (int k = 0; k < count; ++k)
            b->bytes[k] = static_cast<uint8_t>(seed + k * 13);
        return b;
    };
    TBlob* outer = blob(20000, 1);
    TBlob* inner = blob(70000, 2);
    outer->members = inner;
    TBlob* small = blob(3, 3);
    outer->next = small;
    std::string path = dir_.file("nested.obj");
    io_buf* io = nullptr;
    ASSERT_EQ(OpenFile(&io, path, IO_FLAG_WRITE, 7), 0);
    EXPECT_EQ(objWriteObject(outer, io), 0);
    EXPECT_EQ(objWriteObject(small, io), 0);
    // The inner block fills its first piece first and takes slot 1; the outer
    // one overflows while taking that piece in and gets slot 2.
    EXPECT_EQ(io->slotCount, 3);
    EXPECT_EQ(io->slots[1], 3 + 70000 + 1);              // count, bytes, empty list
    EXPECT_EQ(io->slots[2], 3 + 20000 + 1 + 5 + 70004);  // ... list of one, inner header
    ASSERT_EQ(ioClose(io), 0);

    std::vector<ObjObject*> objects;
    ASSERT_EQ(Load(path, 2, &objects), 0);
    ASSERT_EQ(objects.size(), 2u);
    TBlob* readOuter = static_cast<TBlob*>(objects[0]);
    ASSERT_EQ(readOuter->count, 20000);
    EXPECT_EQ(std::memcmp(readOuter->bytes, outer->bytes, 20000), 0);
    TBlob* readInner = static_cast<TBlob*>(readOuter->members);
    ASSERT_NE(readInner, nullptr);
    ASSERT_EQ(readInner->count, 70000);
    EXPECT_EQ(std::memcmp(readInner->bytes, inner->bytes, 70000), 0);
    EXPECT_EQ(static_cast<TBlob*>(objects[1])->count, 3);
    EXPECT_EQ(static_cast<TBlob*>(objects[1])->bytes[2], small->bytes[2]);
}

// ---------------------------------------------------------------------------
// Safe save, with the file layer failing where asked

struct FaultPlan {
    bool failWrites = false;  // every write past the provisional header
    bool failRename = false;
    int opens = 0;
    int closes = 0;
} g_plan;

const IoFileOps* g_real;

IoFileOps FaultyOps()
{
    g_real = ioDefaultFileOps();
    IoFileOps ops = *g_real;
    ops.open = [](const char* path, int flags, mode_t mode) {
        int fd = g_real->open(path, flags, mode);
        if (fd >= 0)
            ++g_plan.opens;
        return fd;
    };
    ops.close = [](int fd) {
        ++g_plan.closes;
        return g_real->close(fd);
    };
    ops.pwrite = [](int fd, const void* buffer, size_t count, off_t offset) -> ssize_t {
        if (g_plan.failWrites && offset + static_cast<off_t>(count) > 64) {
            errno = ENOSPC;
            return -1;
        }
        return g_real->pwrite(fd, buffer, count, offset);
    };
    ops.rename = [](const char* from, const char* to) {
        if (g_plan.failRename) {
            errno = EXDEV;
            return -1;
        }
        return g_real->rename(from, to);
    };
    return ops;
}

class SafeSaveTest : public IoTest {
protected:
    void SetUp() override
    {
        IoTest::SetUp();
        g_plan = FaultPlan();
        ops_ = FaultyOps();
        ioSetFileOps(&ops_);
    }
    void TearDown() override
    {
        ioSetFileOps(nullptr);
        IoTest::TearDown();
    }

    // Writes one line object to path; returns the close result (or the code a
    // recovery point received).
    int Save(const std::string& path, bool withRecovery, int flags = IO_FLAG_WRITE)
    {
        IoRecovery recovery{};
        return ioProtect(&recovery, [&]() {
            io_buf* io = nullptr;
            int code = OpenFile(&io, path, flags, 7, withRecovery ? &recovery : nullptr);
            if (code != 0)
                return code;
            TLine* line = static_cast<TLine*>(objNew(kLineCode));
            objWriteObject(line, io);
            return ioClose(io);
        });
    }

    IoFileOps ops_;
};

TEST_F(SafeSaveTest, NewFileIsRenamedIntoPlace)
{
    std::string path = dir_.file("new.obj");
    EXPECT_EQ(Save(path, false), 0);
    EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"new.obj"});
    EXPECT_EQ(WordAt(testsupport::ReadFile(path), 0), 0x00ABCDEFu);  // release 0 without a drawing
    EXPECT_EQ(g_plan.opens, g_plan.closes);
}

TEST_F(SafeSaveTest, FailuresKeepTheOriginal)
{
    struct Case {
        const char* name;
        bool failWrites;
        bool failRename;
        bool recovery;
    } cases[] = {
        {"write fails", true, false, false},
        {"write fails, recovery point", true, false, true},
        {"rename fails", false, true, false},
        {"rename fails, recovery point", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = Put("doc.obj", "ORIGINAL BYTES");
        g_plan = FaultPlan();
        g_plan.failWrites = c.failWrites;
        g_plan.failRename = c.failRename;
        EXPECT_NE(Save(path, c.recovery), 0);
        EXPECT_EQ(testsupport::ReadFile(path), "ORIGINAL BYTES");
        EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"doc.obj"});
        EXPECT_EQ(g_plan.opens, g_plan.closes);
    }
}

TEST_F(SafeSaveTest, FailureWhileWritingRemovesTheTemporary)
{
    std::string path = Put("doc.obj", "ORIGINAL");
    IoRecovery recovery{};
    int code = ioProtect(&recovery, [&]() {
        io_buf* io = nullptr;
        int result = OpenFile(&io, path, IO_FLAG_WRITE, 7, &recovery);
        if (result != 0)
            return result;
        int32_t value = 5;
        vtlFormat(io, VTL("i"), &value);
        EXPECT_EQ(ListDir(dir_.path()), (std::vector<std::string>{"doc.ob$", "doc.obj"}));
        ioFail(io, IO_ERR_CORRUPT, "SBad data in file", nullptr);
        return 0;
    });
    EXPECT_EQ(code, IO_ERR_CORRUPT);
    EXPECT_EQ(testsupport::ReadFile(path), "ORIGINAL");
    EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"doc.obj"});
    EXPECT_EQ(g_plan.opens, g_plan.closes);
}

TEST_F(SafeSaveTest, ExistingTemporaryNamesAreLeftAlone)
{
    std::string path = Put("doc.obj", "ORIGINAL");
    Put("doc.ob$", "SOMEONE ELSE'S");
    EXPECT_EQ(Save(path, false), 0);
    EXPECT_EQ(testsupport::ReadFile(dir_.file("doc.ob$")), "SOMEONE ELSE'S");
    EXPECT_EQ(WordAt(testsupport::ReadFile(path), 8), 64u);
    EXPECT_EQ(ListDir(dir_.path()), (std::vector<std::string>{"doc.ob$", "doc.obj"}));

    for (const char* name : {"doc.ob#", "doc.ob%", "doc.ob_", "doc.ob@"})
        Put(name, "TAKEN");
    EXPECT_EQ(Save(path, false), IO_ERR_NO_TEMP);
    EXPECT_EQ(ListDir(dir_.path()).size(), 6u);
    for (const char* name : {"doc.ob#", "doc.ob%", "doc.ob_", "doc.ob@"})
        EXPECT_EQ(testsupport::ReadFile(dir_.file(name)), "TAKEN");
}

TEST_F(SafeSaveTest, TheReplacedFilesLockModeAndLinkAreKept)
{
    // Locked by its owner: refused for every user, the super-user too.
    std::string path = Put("doc.obj", "ORIGINAL");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(Save(path, false), -1);
    EXPECT_EQ(testsupport::ReadFile(path), "ORIGINAL");
    EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"doc.obj"});

    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    ASSERT_EQ(symlink("doc.obj", dir_.file("link.obj").c_str()), 0);
    EXPECT_EQ(Save(dir_.file("link.obj"), false), 0);
    struct stat info;
    ASSERT_EQ(lstat(dir_.file("link.obj").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(WordAt(testsupport::ReadFile(path), 8), 64u);
    EXPECT_EQ(ListDir(dir_.path()), (std::vector<std::string>{"doc.obj", "link.obj"}));
}

TEST_F(SafeSaveTest, InPlaceWritesThePathItself)
{
    std::string path = Put("doc.obj", "ORIGINAL");
    EXPECT_EQ(Save(path, false, IO_FLAG_WRITE | IO_FLAG_FORCE), 0);
    EXPECT_EQ(WordAt(testsupport::ReadFile(path), 8), 64u);
    EXPECT_EQ(ListDir(dir_.path()), std::vector<std::string>{"doc.obj"});
}

TEST_F(IoTest, FileSystemCalls)
{
    std::string path = dir_.file("made");
    EXPECT_EQ(ioCreateFile(path.c_str(), "ZOVU", "VID"), -1);
    EXPECT_EQ(ioCreateFile(path.c_str(), "ZOVU", "VID0"), 0);
    EXPECT_EQ(ioCreateFile(path.c_str(), "ZOVU", "VID0"), 2);  // never reused
    std::string tooLong = dir_.file(std::string(300, 'n'));
    EXPECT_EQ(ioCreateFile(tooLong.c_str(), "ZOVU", "VID0"), IO_ERR_NAME_TOO_LONG);
    EXPECT_EQ(ioRenameFile(path.c_str(), tooLong.c_str()), IO_ERR_NAME_TOO_LONG);
    std::string moved = dir_.file("moved");
    EXPECT_EQ(ioRenameFile(path.c_str(), moved.c_str()), 0);
    EXPECT_EQ(ioDeleteFile(path.c_str()), 2);
    EXPECT_EQ(ioDeleteFile(moved.c_str()), 0);
    EXPECT_TRUE(ListDir(dir_.path()).empty());
}

// ---------------------------------------------------------------------------
// Tracked blocks, reports, time stamp

TEST_F(IoTest, TrackedBlocksGrowShrinkAndFree)
{
    BlockListScope scope;
    int32_t count = 0;
    int32_t* values = nullptr;
    ASSERT_NE(ioAllocArray(&values, &count, 4), nullptr);
    EXPECT_EQ(count, 4);
    for (int k = 0; k < 4; ++k)
        values[k] = k + 1;
    ioAllocArray(&values, &count, 8);  // grown: the first 4 copied, the rest zero
    EXPECT_EQ(count, 8);
    EXPECT_EQ(values[3], 4);
    EXPECT_EQ(values[7], 0);
    ioAllocArray(&values, &count, 2);  // shrunk: the first 2 kept
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(scope.Count(), 1);                           // old blocks were freed
    EXPECT_EQ(ioAllocArray(&values, &count, 0), nullptr);  // size 0: none, old block freed
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(scope.Count(), 0);

    char* text = ioStrDup("abcdef", 3, nullptr);
    EXPECT_STREQ(text, "abc");
    ioStrDup("xy", 2, &text);  // the held text is freed first
    EXPECT_STREQ(text, "xy");
    EXPECT_EQ(scope.Count(), 1);
    void* raw = ioAlloc(nullptr, nullptr, 1 << 20, SIZE_MAX / 2);  // overflowing size
    EXPECT_EQ(raw, nullptr);
    ioFreeString(&text);
    EXPECT_EQ(text, nullptr);
    for (int k = 0; k < 5; ++k)
        ioAlloc(nullptr, nullptr, 3, 8);
    EXPECT_EQ(scope.Count(), 5);
}

TEST_F(IoTest, ReportFormatting)
{
    const std::string tooLong(300, 'p');
    struct Case {
        const char* message;
        const char* placeholder;
        std::string expected;
    } cases[] = {
        {"WError reading object of type ^0", "line", "Error reading object of type line"},
        {"SUnexpected EOF", nullptr, "Unexpected EOF"},
        {"W^0 and ^0", "x", "x and x"},
        {"W^0!", nullptr, "!"},
        {"W^0 ^0", "^0", "^0 ^0"},           // inserted text is not scanned again
        {"Wa^0b", tooLong.c_str(), "a^0b"},  // would pass 255: not replaced
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::string(ioReport(3, c.message, c.placeholder)), c.expected);
    std::string longPlaceholder(240, 'p');  // fits once into 255 after "1234567", not twice
    std::string result = ioReport(0, "W1234567^0^0", longPlaceholder.c_str());
    EXPECT_EQ(result, "1234567" + longPlaceholder + "^0");
    EXPECT_TRUE(HasMessage("WError reading object of type line"));
}

TEST_F(IoTest, TimeStampIsUnsigned)
{
    EXPECT_EQ(ioTimeStamp(0), 0x710BA980u);
    EXPECT_EQ(ioTimeStamp(1700000000), 3596589696u);
    EXPECT_EQ(ioTimeStamp(2500000000LL),
              static_cast<uint32_t>((2500000000ULL + 1896589696ULL) % 4294967296ULL));
}

// ---------------------------------------------------------------------------
// Malformed input

// depth + 1 blobs framed one inside the other, each holding no bytes and a
// list of one; built outside in, since each frame needs its body's length.
std::string Nested(int depth)
{
    std::string innermost = Int(0) + Int(0);  // no bytes, no members
    std::vector<size_t> lengths{innermost.size()};
    for (int k = 0; k < depth; ++k) {
        size_t body = lengths.back();
        lengths.push_back(Int(0).size() + Int(1).size() + Int(0).size() +
                          Int(static_cast<int32_t>(body)).size() + body);
    }
    std::string out;
    for (int k = depth; k >= 1; --k)
        out += Int(0) + Int(static_cast<int32_t>(lengths[k])) + Int(0) + Int(1);
    out += Int(0) + Int(static_cast<int32_t>(innermost.size())) + innermost;
    return out;
}

TEST_F(IoTest, MalformedInputEndsCleanly)
{
    struct Case {
        const char* name;
        std::string data;
        std::string classes;      // none: {"tblob"}
        std::string longLengths;  // none: no section
        int code;
        size_t objects;
    } cases[] = {
        {"length -5", Int(0) + Int(-5) + "abcdef", "", "", IO_ERR_CORRUPT, 0},
        // A block running past the bytes left is where a cut file ends: the
        // reading stops there without unwinding.
        {"length past the end", Int(0) + Int(1000) + "abc", "", "", 0, 0},
        {"slot beyond the table", Int(0) + Int(0x100005) + "abc", "", Int(0) + Int(2) + Int(0) + Int(3),
         IO_ERR_CORRUPT, 0},
        {"slot past the end", Int(0) + Int(0x100001) + "abc", "", Int(0) + Int(2) + Int(0) + Int(3000), 0, 0},
        {"slot in range", Int(0) + Int(0x100001) + Int(1) + "x" + Int(0), "",
         Int(0) + Int(2) + Int(0) + Int(3), 0, 1},
        {"2049 classes", "", Int(2049) + std::string(2049 * 2, '\x01'), "", IO_ERR_CORRUPT, 0},
        {"negative class count", "", Int(-3), "", IO_ERR_CORRUPT, 0},
        {"class table cut short", "", Int(5) + Text("line"), "", IO_ERR_CORRUPT, 0},
        {"long-length count too big", "", "", Int(0) + Int(1 << 30), IO_ERR_CORRUPT, 0},
        {"G count 2^31 at the end", Block(0, Int(0) + Int(0x7FFFFFFF)), "", "", 0, 1},
        {"10,000 nested objects", Nested(10000), "", "", IO_ERR_CORRUPT, 0},
        {"65 nested objects", Nested(64), "", "", IO_ERR_CORRUPT, 0},
        {"64 nested objects", Nested(63), "", "", 0, 1},
        {"blob count beyond its block", Block(0, Int(100) + "ab"), "", "", 0, 0},
        {"negative class index", Int(-1) + Int(3) + "abc", "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileImage image;
        image.data = c.data;  // no end marker: reading runs into the sections
        image.sections[1] = c.classes.empty() ? ClassTable({{"tblob", 1}}, 7) : c.classes;
        if (!c.longLengths.empty())
            image.sections[5] = c.longLengths;
        std::vector<ObjObject*> objects;
        EXPECT_EQ(Load(Put("bad.obj", image.Build()), 3, &objects), c.code);
        EXPECT_EQ(objects.size(), c.objects);
    }
}

TEST_F(IoTest, MalformedTextsAndCounts)
{
    struct Case {
        const char* name;
        std::string data;
        std::function<void(io_buf*)> read;
    } cases[] = {
        {"S length 2^31", Int(0x7FFFFFFF) + "abc",
         [](io_buf* io) {
             char* text = nullptr;
             vtlFormat(io, VTL("S"), &text);
         }},
        {"T length past the end", Int(50) + "abc",
         [](io_buf* io) {
             char* text = nullptr;
             vtlFormat(io, VTL("T"), &text);
         }},
        {"C length past the end", Int(4000) + "abc",
         [](io_buf* io) {
             char buffer[9];
             uint16_t length = 8;
             vtlFormat(io, VTL("C"), &length, buffer);
         }},
        {"*c past the end", "abc",
         [](io_buf* io) {
             uint8_t bytes[64];
             vtlFormat(io, VTL("*c"), 64, bytes);
         }},
        {"symbol parameters past the end", Int(2) + "a" + Int(1 << 20) + Int(0),
         [](io_buf* io) {
             ObjSymbolInstance instance{};
             vtlFormat(io, VTL("Y"), &instance);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FileImage image;
        image.data = c.data;
        std::string path = Put("t.obj", image.Build());
        ObjDrawing* drawing = NewDrawing();
        IoRecovery recovery{};
        int code = ioProtect(&recovery, [&]() {
            io_buf* io = nullptr;
            int result = OpenFile(&io, path, IO_FLAG_READ, 0, &recovery, drawing);
            if (result != 0)
                return result;
            c.read(io);
            return ioClose(io);
        });
        EXPECT_EQ(code, IO_ERR_CORRUPT);
        EXPECT_TRUE(HasMessage("SBad data in file"));

        // Without a recovery point the reader goes on at the end of the data.
        io_buf* io = nullptr;
        ASSERT_EQ(OpenFile(&io, path, IO_FLAG_READ, 0, nullptr, drawing), 0);
        c.read(io);
        EXPECT_EQ(ioBytesLeft(io), 0);
        ioClose(io);
    }
}

}  // namespace
