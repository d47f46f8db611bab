// Record templates: the byte forms of numbers, reals and texts, the template
// grammar, object lists, shared references and symbol instances, each checked
// against hand-encoded bytes in both directions.
#include "designlib/objfile/vtl.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "support/hex.h"
#include "support/objfile_fixture.h"
#include "support/temp_dir.h"

using namespace objtest;

namespace {

using testhex::Hex;

// Supplies the two halves of each byte check. Encode runs a writer and cuts the bare data segment
// out of the finished file; Decode wraps a bare data segment in a file and runs a reader over it.
// Because both speak in the same plain bytes, a test can check either direction against a literal
// without spelling out the file around it.
class VtlTest : public ::testing::Test {
protected:
    void SetUp() override { RegisterTestClasses(); }

    // The data segment a writer produced: the bytes from offset 64 up to the
    // end marker that precedes the first section.
    std::string Encode(const std::function<void(io_buf*)>& write, int version = 7,
                       ObjDrawing* drawing = nullptr)
    {
        // Encode reuses one path per test, as Decode does with its own, so a later call works on
        // the same file name. What an earlier call wrote survives only in the string it returned.
        std::string path = dir_.file("encode.obj");
        io_buf* io = nullptr;
        // EXPECT rather than ASSERT: the fatal macros return without a value, which does not
        // compile in a function returning std::string. A failed open is recorded here and then
        // ends in the empty string below.
        EXPECT_EQ(OpenFile(&io, path, IO_FLAG_WRITE, version, nullptr, drawing), 0);
        if (!io)
            return "";
        write(io);
        EXPECT_EQ(ioClose(io), 0);
        // Read only after ioClose, since the end marker and the section offsets checked below have
        // to be in the file by then.
        std::string file = testsupport::ReadFile(path);
        uint32_t end = static_cast<uint32_t>(file.size());
        // The section offsets are the words at bytes 12, 16, up to 32. A zero means there is no
        // such section, so it is skipped, and the smallest remaining offset is where the data
        // stops. With no section at all, end stays at the file size.
        for (int index = 1; index <= 6; ++index) {
            uint32_t offset = WordAt(file, 4 * (index + 2));
            if (offset && offset < end)
                end = offset;
        }
        EXPECT_EQ(Hex(file.substr(end - 2, 2)), "FF FF");
        // Drops the 64 bytes in front and the two marker bytes behind. With end at 80, for
        // example, the result is 80 - 2 - 64 = 14 bytes.
        return file.substr(64, end - 2 - 64);
    }

    // Runs read over an io_buf open on a file whose data segment is data.
    void Decode(const std::string& data, const std::function<void(io_buf*)>& read, int version = 7,
                ObjDrawing* drawing = nullptr)
    {
        // The file version travels in the image, which is why OpenFile gets 0 for it below. No
        // class table is set here, so tests that read framed objects build their own FileImage
        // instead.
        FileImage image;
        image.version = static_cast<uint32_t>(version);
        image.data = data + Bytes({0xFF, 0xFF});
        std::string path = dir_.file("decode.obj");
        testsupport::WriteFile(path, image.Build());
        io_buf* io = nullptr;
        // A failure here leaves only Decode. The callback then does not run and the calling test
        // carries on, so expectations placed inside read are skipped in that case.
        ASSERT_EQ(OpenFile(&io, path, IO_FLAG_READ, 0, nullptr, drawing), 0);
        read(io);
        ioClose(io);
    }

    // Members are constructed in this order before SetUp runs, so registry_ already exists when
    // the test classes are registered. They are destroyed in reverse, dir_ first and registry_
    // last.
    RegistryGuard registry_;
    BlockListScope blocks_;
    testsupport::TempDir dir_;
};

// One row of the byte table. The same bytes are the expected output of write and the input of
// read, so the reader is tested against the literal and not against whatever the writer produced.
struct ByteCase {
    std::string name;
    std::string bytes;
    std::function<void(io_buf*)> write;  // none: the bytes are only read
    std::function<void(io_buf*)> read;   // checks what it reads
};

// Builds both directions for one integer. The shortest form is a single byte for -64 to 63. Longer
// forms start with a nibble that carries sign and size, followed by the low 12, 20 or 28 bits: 100
// is 0x064 and gives 40 64, -100 ends in 0xF9C and gives BF 9C, 70000 is 0x11170 and gives 51 11
// 70. The five-byte form holds all 32 bits after its first byte.
ByteCase IntCase(int32_t value, std::initializer_list<int> bytes)
{
    return {"int " + std::to_string(value), Bytes(bytes),
            [value](io_buf* io) {
                int32_t v = value;
                vtlFormat(io, VTL("i"), &v);
            },
            [value](io_buf* io) {
                int32_t v = 0;
                vtlFormat(io, VTL("i"), &v);
                EXPECT_EQ(v, value);
            }};
}

// Builds both directions for one real. A first byte below 0x10 is a table entry with 0x08 as its
// sign, so -0.5 is 06 plus 08, or 0E. Otherwise the high nibble gives the number of bytes that
// follow, with 0x80 added for a negative value: 0.1 has the bits 3F B9 99 .. 9A and is stored as
// 77 and the seven bytes from B9 on.
ByteCase RealCase(double value, const std::string& bytes)
{
    return {"real " + std::to_string(value), bytes,
            [value](io_buf* io) {
                double v = value;
                vtlFormat(io, VTL("d"), &v);
            },
            [value](io_buf* io) {
                // Starts at a value that no case expects, so a reader that stores nothing fails
                // even for 0.0.
                double v = 12345;
                vtlFormat(io, VTL("d"), &v);
                // Compares bit patterns, because 0.0 == -0.0 holds for doubles and would hide a
                // lost sign.
                uint64_t a, b;
                std::memcpy(&a, &v, 8);
                std::memcpy(&b, &value, 8);
                EXPECT_EQ(a, b) << v;
            }};
}

// Expected bytes of the uncompressed form: a lone 0x80, then the eight bytes of the double with
// the most significant first. Called with 1.0 it would return 80 3F F0 and six zero bytes.
std::string RawReal(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    std::string out(1, '\x80');
    for (int k = 7; k >= 0; --k)
        out += static_cast<char>((bits >> (8 * k)) & 0xFF);
    return out;
}

// Builds both directions for one text. The count in front differs by code. 'S' stores the length
// plus one, which leaves 0 for a null pointer and 1 for an empty text. 'T' stores the number of
// encoded bytes, escapes included, so "25" and a degree sign count as 4. As a null 'T' therefore
// looks like an empty one and reads back as "", expected is passed separately from text.
ByteCase TextCase(const std::string& name, char code, const char* text, const std::string& bytes,
                  const char* expected)
{
    return {name, bytes,
            [code, text](io_buf* io) {
                char* value =
                    text ? ioStrDup(text, static_cast<int32_t>(std::strlen(text)), nullptr) : nullptr;
                if (code == 'S')
                    vtlFormat(io, VTL("S"), &value);
                else
                    vtlFormat(io, VTL("T"), &value);
            },
            [code, expected](io_buf* io) {
                // Starting from a non-null value also makes the null case meaningful: the reader
                // has to clear the pointer, not merely leave it alone.
                char* value = ioStrDup("old", 3, nullptr);  // freed by the reader
                if (code == 'S')
                    vtlFormat(io, VTL("S"), &value);
                else
                    vtlFormat(io, VTL("T"), &value);
                if (!expected) {
                    EXPECT_EQ(value, nullptr);
                } else {
                    // Leaves only this lambda, which is enough to keep the std::string below from
                    // being built from a null pointer.
                    ASSERT_NE(value, nullptr);
                    EXPECT_EQ(std::string(value), expected);
                }
            }};
}

TEST_F(VtlTest, ByteExamples)
{
    // Integer cases sit on both sides of each change of length, such as 63 and 64 or -4096 and
    // -4097. A null write marks bytes that the reader must accept although the writer picks
    // another form, as with 0.75, which it writes as 16 80 while the table entry 07 reads as the
    // same value.
    std::vector<ByteCase> cases = {
        IntCase(63, {0x3F}),
        IntCase(64, {0x40, 0x40}),
        IntCase(-64, {0xC0}),
        IntCase(-65, {0xBF, 0xBF}),
        IntCase(100, {0x40, 0x64}),
        IntCase(-100, {0xBF, 0x9C}),
        IntCase(70000, {0x51, 0x11, 0x70}),
        IntCase(0x7FFFFFFF, {0x70, 0x7F, 0xFF, 0xFF, 0xFF}),
        IntCase(INT32_MIN, {0x8F, 0x80, 0x00, 0x00, 0x00}),
        IntCase(-1, {0xFF}),
        IntCase(2047, {0x47, 0xFF}),
        IntCase(2048, {0x48, 0x00}),
        IntCase(4095, {0x4F, 0xFF}),
        IntCase(4096, {0x50, 0x10, 0x00}),
        IntCase(-4096, {0xB0, 0x00}),
        IntCase(-4097, {0xAF, 0xEF, 0xFF}),
        IntCase(-(1 << 20), {0xA0, 0x00, 0x00}),
        IntCase(1 << 20, {0x60, 0x10, 0x00, 0x00}),
        RealCase(1.0, Bytes({0x01})),
        RealCase(-0.5, Bytes({0x0E})),
        RealCase(0.0, Bytes({0x00})),
        RealCase(-0.0, Bytes({0x08})),
        RealCase(3.0, Bytes({0x18, 0x80})),
        RealCase(0.75, Bytes({0x16, 0x80})),  // a non-zero mantissa: not the table
        RealCase(0.1, Bytes({0x77, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A})),
        RealCase(1.0 + std::ldexp(1.0, -12), Bytes({0x27, 0xF0, 0x01})),
        RealCase(-(1.0 + std::ldexp(1.0, -12)), Bytes({0xA7, 0xF0, 0x01})),
        RealCase(1e300, RawReal(1e300)),
        {"real table 0.75", Bytes({0x07}), nullptr,
         [](io_buf* io) {
             double v = 0;
             vtlFormat(io, VTL("d"), &v);
             EXPECT_EQ(v, 0.75);
         }},
        TextCase("T 25 degrees", 'T', "25\xA1", Bytes({0x04, '2', '5', 0xFF, 0x02}), "25\xA1"),
        TextCase("T escapes 1-5", 'T', "\xFF\xA1\xB1\xAF\xD1",
                 Bytes({0x0A, 0xFF, 0x01, 0xFF, 0x02, 0xFF, 0x03, 0xFF, 0x04, 0xFF, 0x05}),
                 "\xFF\xA1\xB1\xAF\xD1"),
        TextCase("S none", 'S', nullptr, Bytes({0x00}), nullptr),
        TextCase("S empty", 'S', "", Bytes({0x01}), ""),
        TextCase("T none", 'T', nullptr, Bytes({0x00}), ""),
        TextCase("S text", 'S', "ab", Bytes({0x03, 'a', 'b'}), "ab"),
        {"T escape codes 6, 25, 26, 0", Bytes({0x08, 0xFF, 6, 0xFF, 25, 0xFF, 26, 0xFF, 0}), nullptr,
         [](io_buf* io) {
             // A letter is its code added to 'A', so 6 gives 'G' and 25 gives 'Z'. Codes 26 and 0
             // lie outside that range, and both read as 0xA5.
             char* value = nullptr;
             vtlFormat(io, VTL("T"), &value);
             EXPECT_EQ(std::string(value), "GZ\xA5\xA5");
         }},
        {"trailing 0xFF of T and S", Bytes({0x03, 'a', 'b', 0xFF, 0x02, 0xFF, 0x05}), nullptr,
         [](io_buf* io) {
             // The 'T' count of 3 covers a, b and 0xFF, while the 'S' count of 2 means one
             // character, the second 0xFF. Each 0xFF is the last byte of its text, so it has no
             // escape code and stands for itself.
             char* t = nullptr;
             char* s = nullptr;
             int32_t after = 0;
             vtlFormat(io, VTL("TSi"), &t, &s, &after);
             EXPECT_EQ(std::string(t), "ab\xFF");
             EXPECT_EQ(std::string(s), "\xFF");
             EXPECT_EQ(after, 5);  // the 0xFF did not swallow the next byte
         }},
        {"C of 300 into 256", Int(300) + std::string(300, 'a') + Bytes({0x07}), nullptr,
         [](io_buf* io) {
             // One byte more than the capacity passed in length, because the terminator goes
             // behind the 256 characters.
             char buffer[257];
             std::memset(buffer, 'x', sizeof buffer);
             uint16_t length = 256;
             int32_t after = 0;
             vtlFormat(io, VTL("Ci"), &length, buffer, &after);
             EXPECT_EQ(length, 256);
             EXPECT_EQ(std::string(buffer), std::string(256, 'a'));  // terminated at full capacity
             EXPECT_EQ(after, 7);                                    // all 300 consumed
         }},
        {"C writes its length's characters", Bytes({0x04, 'a', 'b', 0xFF, 0x02}),
         [](io_buf* io) {
             // Only the first three characters count. The z's behind them would show up in the
             // bytes if the writer went by the terminator instead of length.
             char text[] = "ab\xA1zzz";
             uint16_t length = 3;
             vtlFormat(io, VTL("C"), &length, text);
         },
         [](io_buf* io) {
             char buffer[8];
             // On reading, length goes in as the capacity and comes back as the number of
             // characters: 3 here, although the file holds four encoded bytes.
             uint16_t length = 7;
             vtlFormat(io, VTL("C"), &length, buffer);
             EXPECT_EQ(length, 3);
             EXPECT_EQ(std::string(buffer), "ab\xA1");
         }},
        {"3d3d into two fields", Bytes({0x01, 0x02, 0x06, 0x00, 0x09, 0x05}),
         [](io_buf* io) {
             double a[3] = {1, 2, 0.5}, b[3] = {0, -1, 0.25};
             vtlFormat(io, VTL("3d3d"), a, b);
         },
         [](io_buf* io) {
             // Four elements each, pre-filled with 9, so a read that stored a fourth value would
             // change a[3].
             double a[4] = {9, 9, 9, 9}, b[4] = {9, 9, 9, 9};
             vtlFormat(io, VTL("3d3d"), a, b);
             EXPECT_EQ(a[2], 0.5);
             EXPECT_EQ(a[3], 9);  // w is not in the file
             EXPECT_EQ(b[1], -1);
             EXPECT_EQ(b[2], 0.25);
         }},
        {"16d matrix", Bytes({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0x18, 0x80, 0x09, 0x01, 0x01}),
         [](io_buf* io) {
             double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, -1, 1, 1};
             vtlFormat(io, VTL("16d"), m);
         },
         [](io_buf* io) {
             double m[16];
             vtlFormat(io, VTL("16d"), m);
             EXPECT_EQ(m[0], 1);
             EXPECT_EQ(m[12], 3);
             EXPECT_EQ(m[13], -1);
             EXPECT_EQ(m[15], 1);
         }},
        {"*c of 64 raw bytes",
         [] {
             // The first byte is zero, so the string is built by appending characters; a C string
             // literal would end there. With '*c' neither a count nor escapes are written, so 64
             // bytes in are exactly 64 bytes out.
             std::string s;
             for (int k = 0; k < 64; ++k)
                 s += static_cast<char>(k * 4);
             return s;
         }(),
         [](io_buf* io) {
             uint8_t raw[64];
             for (int k = 0; k < 64; ++k)
                 raw[k] = static_cast<uint8_t>(k * 4);
             vtlFormat(io, VTL("*c"), 64, raw);
         },
         [](io_buf* io) {
             uint8_t raw[64] = {};
             vtlFormat(io, VTL("*c"), 64, raw);
             EXPECT_EQ(raw[63], 252);
             EXPECT_EQ(raw[1], 4);
         }},
        {".b flags", Bytes({0x01, 0x00, 0x00}),
         [](io_buf* io) {
             // Each '.' item takes a mask and a pointer and stores just 0 or 1. Mask 2 gives 1 for
             // 0x03 and 0 for both 0x01 and 0x0100.
             uint8_t set = 0x03, clear = 0x01;
             uint16_t wide = 0x0100;
             vtlFormat(io, VTL(".b .b .s"), 2, &set, 2, &clear, 2, &wide);
         },
         [](io_buf* io) {
             // The starting values prove that only the masked bit changes: 0x00 gains bit 2, 0x03
             // loses it and becomes 0x01, and 0xFFFF becomes 0xFFFD.
             uint8_t a = 0x00, b = 0x03;
             uint16_t c = 0xFFFF;
             vtlFormat(io, VTL(".b .b .s"), 2, &a, 2, &b, 2, &c);
             EXPECT_EQ(a, 0x02);
             EXPECT_EQ(b, 0x01);
             EXPECT_EQ(c, 0xFFFD);
         }},
        {"s and b sign-extend, keep low bits", Bytes({0xFF, 0xBF, 0x80, 0x4F, 0xFF}),
         [](io_buf* io) {
             // The unsigned 0xFF is taken as -1 and fits in one byte, FF. -128 needs the 12-bit
             // form, BF 80. On reading, the low 8 or 16 bits go back into the field, so the
             // unsigned byte is 0xFF again.
             uint8_t b = 0xFF;
             int16_t s = -128;
             uint16_t u = 4095;
             vtlFormat(io, VTL("b s s"), &b, &s, &u);
         },
         [](io_buf* io) {
             uint8_t b = 0;
             int16_t s = 0;
             uint16_t u = 0;
             vtlFormat(io, VTL("b s s"), &b, &s, &u);
             EXPECT_EQ(b, 0xFF);
             EXPECT_EQ(s, -128);
             EXPECT_EQ(u, 4095);
         }},
    };
    for (const ByteCase& c : cases) {
        // Names the case in each failure message, as all of them share the same two check lines.
        SCOPED_TRACE(c.name);
        if (c.write) {
            EXPECT_EQ(Hex(Encode(c.write)), Hex(c.bytes));
        }
        Decode(c.bytes, c.read);
    }
}

TEST_F(VtlTest, RepeatedReferenceCostsOneByte)
{
    TLine* line = static_cast<TLine*>(objNew(kLineCode));
    line->end[0] = line->end[1] = line->end[2] = 1;
    std::string bytes = Encode([line](io_buf* io) {
        ioBeginRefScope(io);
        ObjObject* ref = line;
        ObjObject* none = nullptr;
        vtlFormat(io, VTL("QQQ"), &ref, &ref, &none);
        ioEndRefScope(io);
    });
    // 0: new slot, then the object framed (class index 0, 9 bytes); 1: slot 1;
    // no object: -1.
    EXPECT_EQ(Hex(bytes), Hex(Bytes({0x00, 0x00, 0x09, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0x01, 0xFF})));

    FileImage image;
    image.data = bytes + Bytes({0xFF, 0xFF});
    // Encode returns the data without its sections, so the class table has to be supplied again.
    // Class index 0 in the bytes means the first entry here, "line" at version 3.
    image.sections[1] = ClassTable({{"line", 3}}, 7);
    std::string path = dir_.file("q.obj");
    testsupport::WriteFile(path, image.Build());
    io_buf* io = nullptr;
    ASSERT_EQ(OpenFile(&io, path, IO_FLAG_READ), 0);
    // The third pointer starts out non-null, so finding nullptr there shows that -1 was stored as
    // no object.
    ObjObject* refs[3] = {nullptr, nullptr, line};
    ioBeginRefScope(io);
    vtlFormat(io, VTL("QQQ"), &refs[0], &refs[1], &refs[2]);
    ioEndRefScope(io);
    ASSERT_NE(refs[0], nullptr);
    EXPECT_EQ(refs[0], refs[1]);
    EXPECT_EQ(refs[2], nullptr);
    EXPECT_EQ(static_cast<TLine*>(refs[0])->end[2], 1.0);
    ioClose(io);
}

TEST_F(VtlTest, CountingPassRecordsNoReference)
{
    TLine* line = static_cast<TLine*>(objNew(kLineCode));
    std::string bytes = Encode([line](io_buf* io) {
        ObjObject* ref = line;
        // With emit at 0 the call returns 1, the size of the reference alone. Had this pass
        // recorded the line in a slot, the first 'Q' below would write 01 and the object itself
        // would be missing from the file.
        io->emit = 0;
        EXPECT_EQ(vtlFormat(io, VTL("Q"), &ref), 1);
        io->emit = 1;
        vtlFormat(io, VTL("QQ"), &ref, &ref);
    });
    EXPECT_EQ(Hex(bytes), Hex(Bytes({0x00, 0x00, 0x09, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01})));
}

TEST_F(VtlTest, ReferencesOutsideTheTableReadAsNone)
{
    // Slot 1 refers to an object that was never read; -1 and 5 are out of range.
    Decode(Bytes({0x01, 0xFF, 0x05}), [](io_buf* io) {
        ObjObject* refs[3];
        // Fills each entry with a non-null address that is only compared, so a reference the
        // reader skipped would not pass for nullptr.
        for (ObjObject*& r : refs)
            r = reinterpret_cast<ObjObject*>(&r);
        vtlFormat(io, VTL("3Q"), refs);
        for (ObjObject* r : refs)
            EXPECT_EQ(r, nullptr);
    });
}

// Record type that only takes "line" objects through 'Q'.
struct LineOnly : TLine {
    static bool objAccepts(int type) { return type == kLineCode; }
};

TEST_F(VtlTest, TypedReferenceRefusesAnotherClass)
{
    FileImage image;
    // A "tblob" where a line is expected.
    image.data = Bytes({0x00}) + Block(0, Int(0) + Int(0)) + Bytes({0xFF, 0xFF});
    image.sections[1] = ClassTable({{"tblob", 0}}, 7);
    std::string path = dir_.file("typed.obj");
    testsupport::WriteFile(path, image.Build());
    io_buf* io = nullptr;
    ASSERT_EQ(OpenFile(&io, path, IO_FLAG_READ), 0);
    // Any non-null address will do; it is replaced by the read and not followed.
    LineOnly* line = reinterpret_cast<LineOnly*>(&path);
    vtlFormat(io, VTL("Q"), &line);
    EXPECT_EQ(line, nullptr);
    ioClose(io);
}

TEST_F(VtlTest, ObjectListsCountPathMembers)
{
    // The x coordinate of the start point serves as a label for checking the order after reading.
    auto line = [](double x) {
        TLine* l = static_cast<TLine*>(objNew(kLineCode));
        l->start[0] = x;
        return l;
    };
    ObjPath* path = static_cast<ObjPath*>(objNew(kPathCode));
    TLine* a = line(1);
    TLine* b = line(2);
    TLine* c = line(3);
    // Builds a, path(b, c), d. The path links its members through first and last, and the outer
    // list runs through next, so the writer has to step into the path and come out again at d.
    path->first = b;
    b->next = c;
    path->last = c;
    a->next = path;
    TLine* d = line(4);
    path->next = d;
    ObjObject* head = a;
    std::string bytes = Encode([&head](io_buf* io) { vtlFormat(io, VTL("G"), &head); });
    ASSERT_FALSE(bytes.empty());
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 4);  // a, b, c, d: the group is written as its members

    FileImage image;
    image.data = bytes + Bytes({0xFF, 0xFF});
    // Only "line" is listed: since the path is written as its members, no entry for its class is
    // needed.
    image.sections[1] = ClassTable({{"line", 3}}, 7);
    std::string file = dir_.file("g.obj");
    testsupport::WriteFile(file, image.Build());
    io_buf* io = nullptr;
    ASSERT_EQ(OpenFile(&io, file, IO_FLAG_READ), 0);
    ObjObject* existing = objNew(kLineCode);
    ObjObject* list = existing;  // reading appends after what the list holds
    vtlFormat(io, VTL("G"), &list);
    std::vector<double> xs;
    // Starts behind the existing line, which must stay the head of the list.
    for (ObjObject* o = list->next; o; o = o->next)
        xs.push_back(static_cast<TLine*>(o)->start[0]);
    EXPECT_EQ(list, existing);
    EXPECT_EQ(xs, (std::vector<double>{1, 2, 3, 4}));
    ioClose(io);
}

TEST_F(VtlTest, LayerIndexMarksLayerUsed)
{
    ObjDrawing* drawing = NewDrawing({"Layer1", "Foldup"});
    TLine* line = static_cast<TLine*>(objNew(kLineCode));
    line->layer = 1;
    std::string bytes = Encode([line](io_buf* io) { vtlFormat(io, VTL("L"), line); }, 7, drawing);
    EXPECT_EQ(Hex(bytes), "01");
    EXPECT_EQ(drawing->layers[0].used, 0);
    EXPECT_EQ(drawing->layers[1].used, 1);
    line->layer = 7;  // outside the table: written, nothing marked
    // With two layers, index 7 is out of range, yet the number still reaches the file unchanged.
    EXPECT_EQ(Hex(Encode([line](io_buf* io) { vtlFormat(io, VTL("L"), line); }, 7, drawing)), "07");
}

TEST_F(VtlTest, SymbolInstancesByIndexAndByName)
{
    ObjDrawing* drawing = NewDrawing({}, {"Door", "Window"});
    ObjSymbolInstance instances[2] = {};
    instances[0].symbol = drawing->symbols[1];
    ObjSymbolParam params[1] = {{ioStrDup("w", 1, nullptr), 2.5}};
    instances[0].paramCount = 1;
    instances[0].params = params;
    // A symbol not yet in the table is appended as a copy.
    ObjSymbol* stray = ioAllocArray<ObjSymbol>(nullptr, nullptr, 1);
    ioStrDup("Hinge", 5, &stray->name);
    instances[1].symbol = stray;
    // After the name come the parameter count and then the table index. "Window" has 1 for both;
    // "Hinge", with 0 and then 2, shows which is which. The pairs follow, here "w" with 2.5 as 18
    // 40.
    std::string bytes = Encode([&instances](io_buf* io) { vtlFormat(io, VTL("2Y"), instances); }, 7, drawing);
    // Style version 4 at file version 7: "Sii" then the pairs "Sd".
    EXPECT_EQ(Hex(bytes),
              Hex(Bytes({0x07, 'W', 'i', 'n', 'd', 'o', 'w',  0x01, 0x01, 0x02, 'w', 0x18, 0x40,  //
                         0x06, 'H', 'i', 'n', 'g', 'e', 0x00, 0x02})));
    ASSERT_EQ(drawing->symbolCount, 3);
    EXPECT_STREQ(drawing->symbols[2]->name, "Hinge");

    // Reading against a table with the symbols in another order: the index wins
    // for version 1 and above ...
    ObjDrawing* reader = NewDrawing({}, {"Window", "Door", "Other"});
    std::string classes = ClassTable({{"style", 4}}, 7);
    FileImage image;
    image.data = bytes + Bytes({0xFF, 0xFF});
    image.sections[1] = classes;
    std::string path = dir_.file("y.obj");
    testsupport::WriteFile(path, image.Build());
    io_buf* io = nullptr;
    ASSERT_EQ(OpenFile(&io, path, IO_FLAG_READ, 0, nullptr, reader), 0);
    ObjSymbolInstance read[2] = {};
    EXPECT_EQ(vtlFormat(io, VTL("2Y"), read), 0);
    ioClose(io);
    EXPECT_EQ(read[0].symbol, reader->symbols[1]);  // "Door": index 1, the name is not compared
    ASSERT_EQ(read[0].paramCount, 1);
    EXPECT_STREQ(read[0].params[0].text, "w");
    EXPECT_EQ(read[0].params[0].value, 2.5);
    EXPECT_EQ(read[1].symbol, reader->symbols[2]);  // index 2

    // ... and for version 0 the name, adding a missing one with a report.
    static std::vector<std::string> reports;
    reports.clear();
    IoMessageObserver previous = ioSetMessageObserver([](char severity, const char* text) {
        if (severity == 'W')
            reports.push_back(text);
    });
    ObjDrawing* byName = NewDrawing({}, {"Window"});
    // In this older layout a single number, the parameter count of 0, follows each name. No index
    // is stored, so the lookup can only go by name.
    Decode(
        Bytes({0x07, 'W', 'i', 'n', 'd', 'o', 'w', 0x00, 0x05, 'G', 'o', 'n', 'e', 0x00}),
        [byName](io_buf* io) {
            ObjSymbolInstance two[2] = {};
            EXPECT_EQ(vtlFormat(io, VTL("2Y"), two), 0);
            EXPECT_EQ(two[0].symbol, byName->symbols[0]);
            // Ends just the lambda on failure, so the previous observer is still put back below.
            ASSERT_NE(two[1].symbol, nullptr);
            EXPECT_STREQ(two[1].symbol->name, "Gone");
        },
        1, byName);
    ioSetMessageObserver(previous);
    EXPECT_EQ(byName->symbolCount, 2);
    EXPECT_EQ(reports, std::vector<std::string>{"Symbol not found: Gone"});
}

TEST_F(VtlTest, RandomIntegersUseTheShortestForm)
{
    std::mt19937 random(7);
    std::vector<int32_t> values;
    // The shift keeps the sign and leaves a value that fits in the chosen number of bits, so small
    // numbers come up as often as large ones. With bits at 7 the shift is 25 and the range is -64
    // to 63; plain random words would almost all need the longest form.
    for (int k = 0; k < 2000; ++k) {
        int bits = static_cast<int>(random() % 32) + 1;
        int32_t v = static_cast<int32_t>(random()) >> (32 - bits);
        values.push_back(v);
    }
    // The four values around 1 << 28 are the last to fit in 28 bits plus sign and the first that
    // do not.
    for (int32_t edge : {INT32_MIN, INT32_MAX, -(1 << 28), (1 << 28) - 1, (1 << 28), -(1 << 28) - 1})
        values.push_back(edge);
    int32_t count = static_cast<int32_t>(values.size());
    std::string bytes = Encode([&](io_buf* io) { vtlFormat(io, VTL("*i"), count, values.data()); });
    size_t expected = 0;
    for (int32_t v : values)
        expected += Int(v).size();  // the hand encoder picks the form by range
    std::string hand;
    for (int32_t v : values)
        hand += Int(v);
    EXPECT_EQ(bytes.size(), expected);
    // The comparison goes through EXPECT_TRUE, so a mismatch does not print both long strings; the
    // size check above reports numbers instead.
    EXPECT_TRUE(bytes == hand);
    Decode(bytes, [&](io_buf* io) {
        std::vector<int32_t> back(values.size());
        vtlFormat(io, VTL("*i"), count, back.data());
        EXPECT_EQ(back, values);
    });
}

TEST_F(VtlTest, RealsAndFloatsRoundTripBitForBit)
{
    std::mt19937_64 random(42);
    std::vector<double> reals;
    std::vector<float> floats;
    // Covers both zeros, the infinities, a NaN, the smallest and the largest subnormal, and the
    // limits of the normal range.
    const double specials[] = {0.0, -0.0, INFINITY, -INFINITY, NAN, 5e-324, -2.2250738585072009e-308,
                               1.0, 0.75, DBL_MAX,  -DBL_MIN};
    for (double s : specials)
        reals.push_back(s);
    for (int k = 0; k < 100000; ++k) {
        uint64_t bits = random();
        switch (k % 4) {
        case 0:
            break;  // anything, NaN payloads included
        case 1:
            // Keeps sign and mantissa and sets an exponent from 897 to 1149, which is -126 to 126
            // without the bias and so within the range of a normal float.
            bits = (bits & 0x800FFFFFFFFFFFFFull) | (uint64_t(897 + random() % 253) << 52);
            break;
        case 2:
            // Clears between zero and six whole low bytes. If the draw gives 3, the mask is (1 <<
            // 24) - 1 and the last three bytes become zero.
            bits &= ~((uint64_t(1) << (8 * (random() % 7))) - 1);
            break;  // short mantissas
        case 3:
            // An exponent of all ones with a mantissa forced to be non-zero by the final 1 is a
            // NaN. Without that bit an infinity could come out.
            bits = (bits & 0x8000000000000000ull) | (uint64_t(0x7FF) << 52) | (bits & 0xFFFFFFFFFFFFFull) | 1;
            break;
        }
        double d;
        std::memcpy(&d, &bits, 8);
        reals.push_back(d);
        uint32_t fbits = static_cast<uint32_t>(random());
        if (k % 5 == 0)
            fbits = (fbits & 0x807FFFFFu) | 0x7F800000u | 1;  // NaNs, signalling ones too
        float f;
        std::memcpy(&f, &fbits, 4);
        floats.push_back(f);
    }
    int32_t realCount = static_cast<int32_t>(reals.size());
    int32_t floatCount = static_cast<int32_t>(floats.size());
    std::string bytes = Encode(
        [&](io_buf* io) { vtlFormat(io, VTL("*d *f"), realCount, reals.data(), floatCount, floats.data()); });
    Decode(bytes, [&](io_buf* io) {
        std::vector<double> realsBack(reals.size());
        std::vector<float> floatsBack(floats.size());
        vtlFormat(io, VTL("*d *f"), realCount, realsBack.data(), floatCount, floatsBack.data());
        // Compares memory because a NaN is unequal to itself, which would fail a correct result
        // under ==.
        EXPECT_EQ(std::memcmp(realsBack.data(), reals.data(), reals.size() * 8), 0);
        EXPECT_EQ(std::memcmp(floatsBack.data(), floats.data(), floats.size() * 4), 0);
        for (size_t k = 0; k < reals.size(); ++k)
            if (std::memcmp(&realsBack[k], &reals[k], 8) != 0) {
                // Names the first real that differs and stops, since memcmp only tells that some
                // byte is different.
                ADD_FAILURE() << "real " << k;
                break;
            }
    });
}

TEST_F(VtlTest, EmitFlagOffCountsWithoutWriting)
{
    std::string bytes = Encode([](io_buf* io) {
        io->emit = 0;
        int32_t big = 70000;
        double real = 0.1;
        char* text = ioStrDup("abc", 3, nullptr);
        // 70000 takes 3 bytes and 0.1 takes 8, while "abc" takes its count and three characters, 4
        // in all.
        EXPECT_EQ(vtlFormat(io, VTL("i d T"), &big, &real, &text), 3 + 8 + 4);
        io->emit = 1;
        int32_t one = 1;
        vtlFormat(io, VTL("i"), &one);
    });
    EXPECT_EQ(Hex(bytes), "01");
}

TEST_F(VtlTest, BadStreamAndUnknownFlagCode)
{
    // Static for the same reason as any state used by an observer without captures. It keeps only
    // the latest message.
    static std::string trace;
    IoMessageObserver previous = ioSetMessageObserver([](char, const char* text) { trace = text; });
    int32_t value = 0;
    io_buf closed = {};
    closed.stream.fd = -1;
    EXPECT_EQ(vtlFormat(&closed, VTL("i"), &value), -1);
    EXPECT_EQ(trace, "bad io_buf in vtlFormat");
    Decode(Bytes({0x01}), [](io_buf* io) {
        uint8_t flags = 0;
        vtlFormat(io, VTL(".q"), 4, &flags);
        EXPECT_EQ(trace, "unknown code following '.' in vtlFormat");
        // The unknown code is reported, but the stored 1 is still read and sets the bit given by
        // mask 4.
        EXPECT_EQ(flags, 4);
    });
    ioSetMessageObserver(previous);
}

}  // namespace
