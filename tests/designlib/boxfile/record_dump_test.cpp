// The reader's record handling, dumped record by record and compared with a
// dump taken once and checked in (record_dump.txt): every record's type,
// length and decoded fields, the drawing state after it is applied and the
// element it makes, over
// - a sweep of single records: every type byte, each payload of two kinds
//   (finite numbers; all bits set, so non-finite numbers and 255 values),
//   at format versions on both sides of every layout change, counted
//   records also at lengths around their fixed fields;
// - the box_reader and design_build fuzz seeds and the carton designs, both
//   record by record and through the walk (groups, elements, levels).
// The dump is the reference, not the reader's tables: a change that reads
// any record differently shows here as the first line that differs.
//
// To take a new dump after a deliberate change of the format's reading,
// run the test with KV_WRITE_RECORD_DUMP=<file> and check the file in.
#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "designlib/boxfile/dsgnread.h"
#include "support/carton_designs.h"
#include "support/temp_dir.h"

namespace {

// Declared apart from its definition because GCC does not take the attribute there. With it the
// compiler checks the arguments against the format string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string Format(const char* format, ...)
{
    // Longer output is cut at 511 characters. Text and the element fields are therefore joined as
    // strings outside this function, and just short pieces pass through it.
    char buffer[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

std::string Num(float value)
{
    // Nine significant digits are enough to tell any two different finite floats apart, so a
    // change in the last bit of a value still shows in the dump.
    return Format("%.9g", static_cast<double>(value));
}

std::string Pt(Point2 p)
{
    return "(" + Num(p.x) + "," + Num(p.y) + ")";
}

uint64_t Fnv(const char* text, int32_t length)
{
    // Each byte is xored in before the multiplication, which wraps in 64 bits, so the order of the
    // bytes counts too. A length of 0 returns this start value. Changing either constant changes
    // the hash of nearly every text in the checked-in dump.
    uint64_t hash = 1469598103934665603ull;
    for (int32_t i = 0; i < length; ++i) {
        hash ^= static_cast<uint8_t>(text[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

// Length, hash and the first characters (escaped) of a text.
std::string Text(const char* text, int32_t length)
{
    std::string shown;
    // Just 24 characters are shown; a difference further on still appears through the length and
    // the hash, which cover the whole text.
    for (int32_t i = 0; i < length && i < 24; ++i) {
        // Unsigned, because a negative char would pass through the hex format sign-extended, as
        // ffffffe1 instead of e1.
        auto c = static_cast<uint8_t>(text[i]);
        // Control characters are escaped so that a text cannot break a dump line, which the
        // line-by-line comparison relies on. Quote and backslash are escaped to keep the output
        // unambiguous.
        shown += c >= 0x20 && c < 0x7F && c != '\\' && c != '"' ? std::string(1, static_cast<char>(c))
                                                                : Format("\\x%02x", c);
    }
    return Format("%d#%016" PRIx64 "\"", length, Fnv(text, length)) + shown + "\"";
}

std::string Frame(const TextFrame& f)
{
    return "frame{h=" + Num(f.height) + " a=" + Num(f.angle) + Format(" w=%08x", f.word) +
           " pos=" + Pt(f.pos) + " width=" + Num(f.width) + " bh=" + Num(f.blockHeight) + "}";
}

// Prints the fields that belong to the element's kind and no others. The line width comes as a
// parameter because it is kept in the reader, not in the element.
std::string Element(const DesignElement& e, float lineWidth)
{
    std::string out = Format("kind=%d key=%d lt=%d", e.kind, e.orderKey, e.lineType);
    switch (e.kind) {
    case ELEM_LINE: {
        const Segment& s = e.line.seg;
        out += Format(" pen=%d", e.line.penWeight) + " width=" + Num(lineWidth) + " " + Pt(s.start) + "->" +
               Pt(s.end) + " r=" + Num(s.radius) + " c=" + Pt(s.centre) + " sweep=" + Num(s.sweep) +
               " len=" + Num(s.length);
        break;
    }
    case ELEM_BEZIER:
        out += Format(" pen=%d", e.bezier.penWeight) + " width=" + Num(lineWidth);
        for (const Point2& p : e.bezier.p)
            out += " " + Pt(p);
        break;
    case ELEM_GROUP:
        // The name is taken at its full fixed length, so bytes after a terminator are part of the
        // dump as well.
        out += " name=" + Text(e.group.name, ELEM_GROUP_NAME_LEN) + Format(" instance=%d", e.group.instance);
        // The attribute is printed just for a group that is not an instance.
        if (!e.group.instance)
            out += Format(" attr=%d/", e.group.attr.code) + Num(e.group.attr.size);
        break;
    case ELEM_TEXT:
        // The text pointer may be null; it is then dumped as an empty text whatever charCount
        // says.
        out += Format(" just=%d ", e.text.just) + Frame(e.text.frame) + " spacing=" + Num(e.text.spacing) +
               " wf=" + Num(e.text.widthFactor) +
               " text=" + Text(e.text.text ? e.text.text : "", e.text.text ? e.text.charCount : 0);
        break;
    case ELEM_ARROW:
        out += " " + Pt(e.arrow.a) + "->" + Pt(e.arrow.b) + " head=" + Num(e.arrow.headLength) +
               " size2=" + Num(e.arrow.size2) + " sweep=" + Num(e.arrow.sweep) +
               Format(" style=%d", e.arrow.style);
        break;
    case ELEM_GROUP_END:
        break;
    default: {  // dimensions, also of unknown forms
        const ElemDim& d = e.dim;
        out += " value=" + Num(d.value) +
               Format(" fmt=%d/%d units=%d place=%d round=%d mark=%d kind=%d arrow=%d size=%d ",
                      d.primaryFormat, d.secondaryFormat, d.unitsMode, d.placementMode, d.rounding,
                      d.markStyle, d.dimKind, d.arrowStyle, d.textSizeCode) +
               Frame(d.frame) + " p=" + Pt(d.p1) + Pt(d.p2) + Pt(d.p3) + Pt(d.p4) + " l=" + Num(d.l1) + "," +
               Num(d.l2) + "," + Num(d.l3) + " user=" + Text(d.userText, d.userTextLen);
        break;
    }
    }
    return out;
}

// The drawing state as name=value pairs, in declaration order.
std::vector<std::pair<const char*, std::string>> StateFields(const DsgnDrawState& d)
{
    // StateChanges pairs two of these lists by index, so the order and number of entries must not
    // depend on the values. A new or moved entry also changes the checked-in dump.
    return {
        {"current", Pt(d.current)},
        {"lineType", Format("%d", d.lineType)},
        {"pen", Format("%d", d.penWeight)},
        {"item", Format("%d", d.itemNumber)},
        {"textHeight", Num(d.textHeight)},
        {"frameWord", Num(d.frameWord)},
        {"textAngle", Num(d.textAngle)},
        {"attrSize", Num(d.attrSize)},
        {"spacing", Num(d.spacing)},
        {"widthFactor", Num(d.widthFactor)},
        {"groupType", Format("%d", d.groupType)},
        {"attrCode", Format("%d", d.attrCode)},
        {"dimSize", Format("%d", d.dimSizeCode)},
        {"dim7", Format("%d", d.dimWord7)},
        {"dim8", Format("%d", d.dimWord8)},
        {"arrowStyle", Format("%d", d.arrowStyle)},
        {"s216", Format("%d", d.state216)},
        {"s220", Format("%d", d.state220)},
        {"dim456", Format("%d,%d,%d", d.dimWords456[0], d.dimWords456[1], d.dimWords456[2])},
        {"lastText", Text(d.lastText, d.lastTextLength)},
    };
}

// The fields that differ from before (all of them when before is null).
std::string StateChanges(const DsgnDrawState* before, const DsgnDrawState& after)
{
    auto now = StateFields(after);
    std::string out;
    if (before == nullptr) {
        for (const auto& field : now)
            out += std::string(" ") + field.first + "=" + field.second;
        return out;
    }
    auto was = StateFields(*before);
    // The formatted texts are compared, not the numbers. A NaN that stays in place therefore
    // counts as unchanged, although NaN != NaN, and a change from 0 to -0 is seen.
    for (size_t i = 0; i < now.size(); ++i)
        if (now[i].second != was[i].second)
            out += std::string(" ") + now[i].first + "=" + now[i].second;
    // The dash marks a record that changed nothing, so the line does not simply end there.
    return out.empty() ? " -" : out;
}

// The decoded record; floats that are 0 are left out (the harness clears
// them before each read, so the rest are what the record decoded).
std::string Record(const DsgnRecord& r)
{
    std::string out =
        Format("type=%d len=%d value=%d s=%d,%d,%d", r.type, r.length, r.value, r.s[0], r.s[1], r.s[2]);
    for (int i = 0; i < 16; ++i)
        if (r.f[i] != 0.0f || std::signbit(r.f[i]))
            out += Format(" f%d=", i) + Num(r.f[i]);
    if (r.textLength > 0)
        out += " text=" + Text(r.text, r.textLength);
    return out;
}

// Has to run before a read, not after it: a record that decodes few fields would otherwise be
// dumped with values left by the one before. Type, length, value and s are not cleared here.
void ClearRecordFields(DsgnRecord* r)
{
    std::memset(r->f, 0, sizeof r->f);
    r->textLength = 0;
    r->text[0] = '\0';
}

// Interprets the record at the cursor and dumps what it read, did and made.
void DumpInterpret(DesignReader* reader, std::ostream& out)
{
    // A copy, because interpreting the record changes the reader's state in place.
    DsgnDrawState before = reader->draw;
    int made = dsgnInterpretRecord(reader);
    out << "  made=" << made << StateChanges(&before, reader->draw) << "\n";
    // When nothing was made, reader->element is not the work of this record and is left out.
    if (made)
        out << "  element " << Element(reader->element, reader->lineWidth) << "\n";
}

// ---- The sweep of single records --------------------------------------------

const int kVersions[] = {1000, 1001, 1002, 1003, 1006, 1007, 1011};

// The values 0 and 1 are also used as indexes into the unreadable lists of DumpSweep.
enum Payload {
    kFinite,
    kAllOnes
};

// One record of type at the start of a one-block item area; false, with
// nothing written, when the reader cannot read it.
bool DumpSingleRecord(int version, int type, Payload payload, int lengthByte, std::ostream& out)
{
    static uint8_t block[DSGN_BLOCK_SIZE];
    for (int i = 1; i < DSGN_BLOCK_SIZE; ++i)
        block[i] = payload == kAllOnes ? 0xFF : static_cast<uint8_t>(0x40 | ((i * 29 + type * 7) & 0x3F));
    block[0] = static_cast<uint8_t>(type);
    // A negative lengthByte leaves the payload's own byte in place, so the sweep can run the same
    // code without choosing a length.
    if (lengthByte >= 0)
        block[1] = static_cast<uint8_t>(lengthByte);

    static DesignReader reader;
    dsgnInitReader(&reader);
    // The reader works on the array through a memory stream, so the block must outlive it; being
    // static, it does.
    reader.file = fmemopen(block, sizeof block, "rb");
    EXPECT_NE(reader.file, nullptr);
    reader.fileSize = DSGN_BLOCK_SIZE;
    reader.fileBlocks = 1;
    reader.version = static_cast<int16_t>(version);
    // Blocks count from 1, so the addresses of the first block begin at one block size although
    // its data is at the start of the file. The item area is exactly that block.
    reader.itemStart = DSGN_BLOCK_SIZE;
    reader.itemEnd = 2 * DSGN_BLOCK_SIZE;
    reader.cursor = reader.itemStart;

    ClearRecordFields(&reader.record);
    // Nothing is written for an unreadable record. The caller collects the types or writes a line
    // of its own.
    bool readable = dsgnReadRecord(&reader) != 0;
    if (readable) {
        out << Format("v%d t%d %s", version, type, payload == kAllOnes ? "ones" : "finite");
        if (lengthByte >= 0)
            out << " lengthbyte=" << lengthByte;
        out << " " << Record(reader.record) << Format(" next=%d", reader.cursor) << "\n";
        DumpInterpret(&reader, out);
    }
    // Reached on both paths, so the stream is closed before the next call initialises the same
    // static reader again.
    dsgnClose(&reader);
    return readable;
}

// Ascending numbers as " a-b c ...".
std::string Ranges(const std::vector<int>& numbers)
{
    std::string out;
    // Each round takes the longest run of consecutive numbers from i: 1, 2, 3, 7 becomes " 1-3 7".
    // An empty list gives an empty string.
    for (size_t i = 0; i < numbers.size();) {
        size_t j = i;
        while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1)
            ++j;
        out += j > i ? Format(" %d-%d", numbers[i], numbers[j]) : Format(" %d", numbers[i]);
        i = j + 1;
    }
    return out;
}

void DumpSweep(std::ostream& out)
{
    for (int version : kVersions) {
        // The length each type byte has, with 60 in the byte after it.
        static uint8_t block[DSGN_BLOCK_SIZE];
        for (int type = 0; type < 256; ++type) {
            // Two bytes for each type, the type and then 60, so the block must hold at least 512
            // bytes.
            block[2 * type] = static_cast<uint8_t>(type);
            block[2 * type + 1] = 60;
        }
        static DesignReader reader;
        dsgnInitReader(&reader);
        reader.file = fmemopen(block, sizeof block, "rb");
        ASSERT_NE(reader.file, nullptr);
        reader.version = static_cast<int16_t>(version);
        out << "v" << version << " lengths:";
        for (int type = 0; type < 256; ++type) {
            // Positions within a block count from 1: type 0 is at position 1 and type 3 at
            // position 7, which is block[6].
            int32_t length = dsgnRecordLength(&reader, 1, 2 * type + 1);
            // Types of length 0 are left out of the list, so a type that gains or loses a length
            // changes this line.
            if (length != 0)
                out << " " << type << ":" << length;
        }
        out << "\n";
        dsgnClose(&reader);

        std::vector<int> unreadable[2];
        for (int type = 0; type < 256; ++type)
            for (Payload payload : {kFinite, kAllOnes})
                if (!DumpSingleRecord(version, type, payload, -1, out))
                    unreadable[payload].push_back(type);
        out << "v" << version << " unreadable finite:" << Ranges(unreadable[kFinite])
            << " ones:" << Ranges(unreadable[kAllOnes]) << "\n";
    }
    // Counted records at lengths around their fixed fields (and 0, which no
    // record has, and 255, which chains).
    for (int type = 0; type < 256; ++type) {
        static DesignReader probe;
        dsgnInitReader(&probe);
        probe.version = 1011;
        uint8_t bytes[2] = {static_cast<uint8_t>(type), 60};
        probe.file = fmemopen(bytes, sizeof bytes, "rb");
        ASSERT_NE(probe.file, nullptr);
        // A counted record takes its length from the byte after the type, so it is recognised by
        // getting back the 60 put there. The probe is closed before bytes goes out of scope.
        bool counted = dsgnRecordLength(&probe, 1, 1) == 60;
        dsgnClose(&probe);
        if (!counted)
            continue;
        for (int lengthByte : {0, 1, 2, 3, 10, 11, 12, 21, 56, 57, 58, 255})
            for (Payload payload : {kFinite, kAllOnes})
                if (!DumpSingleRecord(1011, type, payload, lengthByte, out))
                    out << Format("v1011 t%d %s lengthbyte=%d unreadable\n", type,
                                  payload == kAllOnes ? "ones" : "finite", lengthByte);
    }
}

// ---- Whole files -----------------------------------------------------------

void DumpRecords(const std::string& path, std::ostream& out)
{
    // Goes through the item area with dsgnReadRecord directly, without the walk's handling of
    // groups, so a difference here points to the record reading itself.
    static DesignReader reader;
    dsgnInitReader(&reader);
    int format = dsgnOpenFile(&reader, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_FOLD);
    out << "records format=" << format
        << Format(" version=%d items=%d..%d", reader.version, reader.itemStart, reader.itemEnd) << "\n";
    if (format == DSGN_FORMAT_BOX) {
        // The open read the first record already, with fields of its own.
        out << "  initial" << StateChanges(nullptr, reader.draw) << "\n";
        // The first pass skips the read and dumps the record the open left behind; reading at once
        // would lose it from the dump.
        bool first = true;
        // The step limit ends the loop on a damaged file whose cursor does not get ahead.
        for (int step = 0; step < 100000 && !reader.walkEnded && !reader.areaEnded; ++step) {
            if (!first) {
                if (reader.cursor >= reader.itemEnd)
                    break;
                ClearRecordFields(&reader.record);
                if (!dsgnReadRecord(&reader)) {
                    out << Format(" @%d unreadable\n", reader.recordAddress);
                    break;
                }
                // The read can succeed and still set this flag; there is then no record to dump or
                // interpret.
                if (reader.areaEnded)
                    break;
            }
            first = false;
            out << Format(" @%d ", reader.recordAddress) << Record(reader.record) << "\n";
            DumpInterpret(&reader, out);
        }
    }
    dsgnClose(&reader);
}

// Opens the file afresh, because the walk needs a reader that still stands at the first record.
void DumpWalk(const std::string& path, std::ostream& out)
{
    static DesignReader reader;
    dsgnInitReader(&reader);
    int format = dsgnOpenFile(&reader, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_FOLD);
    out << "walk format=" << format << "\n";
    if (format == DSGN_FORMAT_BOX) {
        // Kept from step to step, since one call of dsgnNextElement may go through several
        // records; the line shows their combined effect on the state.
        DsgnDrawState before = reader.draw;
        for (int step = 0; step < 100000; ++step) {
            int result = dsgnNextElement(&reader);
            out << Format(" %d level=%d @%d ", result, reader.level, reader.recordAddress)
                << Element(reader.element, reader.lineWidth) << "\n";
            out << "  state" << StateChanges(&before, reader.draw) << "\n";
            before = reader.draw;
            // Tested after the output, so the closing step with result 0 is part of the dump, with
            // the level and state the walk ended in.
            if (result == 0)
                break;
        }
        out << " damaged=" << reader.damagedGroups << "\n";
    }
    dsgnClose(&reader);
}

void DumpFile(const std::string& name, const std::string& path, std::ostream& out)
{
    out << "== " << name << "\n";
    DumpRecords(path, out);
    DumpWalk(path, out);
}

std::string SourceDir()
{
    // Without the variable the paths are relative, so the test must then be run from the source
    // directory.
    const char* source = std::getenv("KV_SOURCE_DIR");
    return source ? source : ".";
}

std::string ReadWhole(const std::string& path)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
    // which the test reports as a missing dump.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string TakeDump(testsupport::TempDir& dir)
{
    std::ostringstream out;
    out << "# The box design file reader's records, dumped by record_dump_test.cpp.\n";
    DumpSweep(out);
    for (const char* corpus : {"box_reader", "design_build"})
        for (const char* name :
             {"empty", "full", "nested", "type_table", "version1000", "rules", "writer_folded",
              "writer_layered", "writer_single", "writer_standard", "object_file_full100"}) {
            std::string path = SourceDir() + "/fuzz/corpus/" + corpus + "/" + name;
            // A name that a corpus does not have is passed over. A seed that was in the dump and
            // has gone still shows, because its section is then missing.
            if (std::ifstream(path))
                DumpFile(std::string(corpus) + "/" + name, path, out);
        }

    // The options bring in features the plain tray above all lacks: a window, print polygons and a
    // changed front.
    cartons::TrayOptions windowed;
    windowed.window = true;
    windowed.printPolygons = 3;
    windowed.shortFront = 4;
    windowed.reversedFront = true;
    cartons::TuckEndOptions tuck;
    tuck.printPolygons = 2;
    cartons::ManyUpOptions manyUp;
    manyUp.trays = 2;
    manyUp.repeatsOutsideFilter = true;
    cartons::CubeNetOptions cube;
    cube.curvedLidCrease = true;
    const std::pair<const char*, std::string> designs[] = {
        {"tray", cartons::trayDesign().bytes},
        {"tray_window_print", cartons::trayDesign(windowed).bytes},
        {"tuck_end", cartons::tuckEndDesign(tuck).bytes},
        {"many_up", cartons::manyUpDesign(manyUp).bytes},
        {"cube_net", cartons::cubeNetDesign(cube).bytes},
        {"strip", cartons::stripDesignBytes(4)},
    };
    for (const auto& design : designs) {
        std::string path = dir.file(std::string(design.first) + ".box");
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before DumpFile opens it.
        std::ofstream(path, std::ios::binary) << design.second;
        DumpFile(std::string("carton/") + design.first, path, out);
    }
    return out.str();
}

TEST(RecordDump, EveryRecordReadsAsInTheCheckedInDump)
{
    testsupport::TempDir dir;
    std::string dump = TakeDump(dir);
    // Comes before the reference is read, so a first dump can be taken while none is checked in.
    // The skip ends the test here, so nothing is compared in such a run.
    if (const char* target = std::getenv("KV_WRITE_RECORD_DUMP")) {
        std::ofstream(target, std::ios::binary) << dump;
        GTEST_SKIP() << "dump written to " << target;
    }
    std::string expected = ReadWhole(SourceDir() + "/tests/designlib/boxfile/record_dump.txt");
    ASSERT_FALSE(expected.empty()) << "tests/designlib/boxfile/record_dump.txt is missing";
    // The whole texts are compared first; the loop below serves just to find the place of a
    // difference.
    if (dump == expected)
        return;
    std::istringstream got(dump);
    std::istringstream want(expected);
    std::string gotLine;
    std::string wantLine;
    std::string section;
    for (int line = 1;; ++line) {
        // Both sides are read in each round, so a dump that ends early is reported against "<end>"
        // on its side.
        bool more = static_cast<bool>(std::getline(got, gotLine));
        bool wanted = static_cast<bool>(std::getline(want, wantLine));
        // Remembers the last file heading in the expected dump for the message. It stays empty
        // while the difference lies in the sweep, which comes before the first heading.
        if (wanted && wantLine.rfind("== ", 0) == 0)
            section = wantLine;
        // Reached when all lines agree and the texts differ just in the final line break; the
        // failure after the loop still reports that case.
        if (!more && !wanted)
            break;
        if (!more || !wanted || gotLine != wantLine) {
            ADD_FAILURE() << "first difference at line " << line << " (" << section
                          << ")\n  expected: " << (wanted ? wantLine : "<end>")
                          << "\n  actual:   " << (more ? gotLine : "<end>");
            break;
        }
    }
    // Written to the working directory, not the test's temporary one, so it can be compared with
    // the reference after the run.
    std::string actualPath = "record_dump.actual.txt";
    std::ofstream(actualPath, std::ios::binary) << dump;
    ADD_FAILURE() << "the whole dump is in " << actualPath;
}

}  // namespace
