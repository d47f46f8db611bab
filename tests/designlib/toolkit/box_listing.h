// Test-side walker of written box design files, made from the format's
// tables alone (block 1, the two directories, the element stream's opcode
// table, the 35-byte group entries, the variable records and their name
// packing): it shares nothing with the library's reader or writer. It
// checks the layout rules as it goes — whole blocks, no record crossing a
// block, zero padding behind a moved record, directory addresses, member
// counts, variables in name order — and lists what the file holds, so that
// a test can compare the listing with what it asked the writer to write.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace boxlisting {

// Ten bytes on disk: a 16-bit type, then two 32-bit addresses. In the section directory these are
// a section's start and the address after its last byte. In the header directory they point at the
// name record, except that the second address of entry 15 leads to the section directory.
struct DirEntry {
    int type = 0;
    int32_t first = 0;
    int32_t second = 0;
};

// The stored part takes 35 bytes: level 1, name 10, bounds 16, start 4, end 4. The start and end
// are addresses in the element stream, the end exclusive, while address tells where the entry
// itself lies.
struct GroupEntry {
    int level = 0;
    std::string name;  // blanks removed at the end
    float bounds[4] = {0, 0, 0, 0};
    int32_t start = 0;
    int32_t end = 0;
    int32_t address = 0;
};

// One drawn item of the stream with the state in force.
struct Item {
    char kind = 0;  // 'L' line, 'A' arc, 'C' cubic Bezier
    int key = -1;   // the last order key record before it, -1: none in its group
    int lineType = -1;
    int pointage = -1;
    std::string group;  // path of group names, "O1/U1"
    // The pen position before the item. The file does not repeat it in the item's record, so
    // Stream() has to carry it along from the move or the item before.
    float from[2] = {0, 0};
    float values[6] = {0, 0, 0, 0, 0, 0};  // end; centre and sweep; P1 P2 P3
};

// One event in stream order: a group begun or ended, or an item.
struct Event {
    char what = 0;  // 'B', 'E', 'I'
    std::string name;
    int level = 0;
    int groupClass = -1;  // the class record before a group, -1 none
    int key = -1;         // the key record before a group
    // Filled for 'I' alone. An 'E' event carries just the name, and its level, class and key stay
    // at their defaults.
    Item item;
};

// The kind tells which of number, text and count was read; the other two keep their defaults. A
// group's path keeps its final ".", so a member's path is the plain concatenation of the two.
struct Variable {
    std::string path;  // "FOLDA.A1", "TYPES.TP1.NAME$"
    char kind = 0;     // 'N', 'S', 'G'
    float number = 0;
    std::string text;  // one record's bytes
    int count = 0;     // members a group record claims
    int32_t address = 0;
};

// An empty errors list means that every check passed. After an early stop the lists hold what was
// read up to that point, so look at errors before relying on the rest.
struct Listing {
    std::vector<std::string> errors;
    int headerWord = 0;
    int version = 0;
    std::vector<DirEntry> header;
    std::string name;
    int32_t nameRecordAfter = 0;
    int32_t sectionDir = 0;
    std::vector<DirEntry> sections;
    std::vector<GroupEntry> groups;
    std::vector<Event> events;
    std::vector<Variable> variables;
    // Zero padding is not listed, so the gap between one record's end and the next record's
    // address shows where a record was moved to a new block.
    std::vector<std::pair<int32_t, int>> records;  // address and opcode of every stream record

    std::vector<Item> items() const
    {
        std::vector<Item> out;
        for (const Event& e : events)
            if (e.what == 'I')
                out.push_back(e.item);
        return out;
    }
    // Gives the first record of that path, which for a long string is just its first piece; text()
    // joins them all. The pointer leads into variables and holds as long as that vector is
    // unchanged.
    const Variable* find(const std::string& path) const
    {
        for (const Variable& v : variables)
            if (v.path == path)
                return &v;
        return nullptr;
    }
    // A string variable with its consecutive records joined.
    std::string text(const std::string& path) const
    {
        std::string out;
        // Joining stops at the first other path after the run, so a later record of the same path
        // is not added. A missing variable and an empty one both give "", and find() tells them
        // apart.
        bool inRun = false;
        for (const Variable& v : variables) {
            if (v.path == path) {
                out += v.text;
                inRun = true;
            } else if (inRun) {
                break;
            }
        }
        return out;
    }
    const DirEntry* section(int type) const
    {
        for (const DirEntry& d : sections)
            if (d.type == type)
                return &d;
        return nullptr;
    }
};

// Unpacks a stored name word: -(((((a*37+b)*37+c)*37+d)*37+e)*39+f).
inline std::string UnpackName(int32_t word)
{
    if (word >= 0)
        return "";
    // Widened before the sign is changed, because the most negative 32-bit value has no positive
    // counterpart in 32 bits.
    int64_t key = -static_cast<int64_t>(word);
    int codes[6];
    // The last character was packed last, so it comes off first, and with base 39 because it alone
    // may be "$" (37) or "." (38). For "A1" the key is 128405355: the remainders are 0 by 39, then
    // 0, 0, 0 by 37, which leaves 65; 65 % 37 = 28 is "1" and 65 / 37 = 1 is "A".
    codes[5] = static_cast<int>(key % 39);
    key /= 39;
    for (int i = 4; i >= 0; --i) {
        codes[i] = static_cast<int>(key % 37);
        key /= 37;
    }
    if (key != 0)
        return "";
    auto character = [](int code) -> char {
        if (code >= 1 && code <= 26)
            return static_cast<char>('A' + code - 1);
        if (code >= 27 && code <= 36)
            return static_cast<char>('0' + code - 27);
        if (code == 37)
            return '$';
        if (code == 38)
            return '.';
        return 0;
    };
    std::string name;
    // Code 0 marks an unused position and ends the body. The sixth code is looked at separately,
    // since a short name such as "UNI$" has empty positions between its body and its suffix.
    for (int i = 0; i < 5 && codes[i] != 0; ++i)
        name += character(codes[i]);
    if (codes[5] != 0)
        name += character(codes[5]);
    return name;
}

// Position values of a name as the packing orders them: empty 0, letters,
// then digits, "$" and "." last.
inline std::vector<int> NameOrderValues(const std::string& name)
{
    // Six slots as in the packed word, so comparing two vectors from the left gives the same order
    // as comparing the packed keys by size.
    std::vector<int> values(6, 0);
    std::string body = name;
    if (!body.empty() && (body.back() == '$' || body.back() == '.')) {
        // The suffix goes into the last slot whatever the length of the name. "TP1." becomes 20,
        // 16, 28, 0, 0, 38, so the body decides first and the suffix only between equal bodies.
        values[5] = body.back() == '$' ? 37 : 38;
        body.pop_back();
    }
    for (size_t i = 0; i < body.size() && i < 6; ++i) {
        char c = body[i];
        values[i] = c >= 'A' && c <= 'Z' ? c - 'A' + 1 : c - '0' + 27;
    }
    return values;
}

// Layer name variables "O<n>N$" follow each other in number order.
inline bool LayerNameVariable(const std::string& name, int* number)
{
    if (name.size() < 4 || name[0] != 'O' || name.substr(name.size() - 2) != "N$")
        return false;
    // Drops the "O" in front and the "N$" behind: "O12N$" has 5 characters, so 5 - 3 = 2 are taken
    // from position 1, giving "12". The number is left untouched when the name is not of this
    // form.
    std::string digits = name.substr(1, name.size() - 3);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *number = std::stoi(digits);
    return true;
}

// Strict order, so equal names give false and the caller has to deal with repeats itself. The
// number rule matters from the tenth layer on: by packing "O10N$" would precede "O2N$", by number
// it follows it. One layer name against another kind of name still goes by packing.
inline bool NamesInOrder(const std::string& a, const std::string& b)
{
    int na = 0, nb = 0;
    if (LayerNameVariable(a, &na) && LayerNameVariable(b, &nb))
        return na < nb;
    return NameOrderValues(a) < NameOrderValues(b);
}

// Holds a reference to the bytes, so they must outlive the walker. The listing grows during Run(),
// which is therefore meant to be called once for each walker.
class Walker {
public:
    explicit Walker(const std::string& bytes) : b_(bytes) {}

    Listing Run()
    {
        if (b_.size() == 0 || b_.size() % 1024 != 0) {
            Err("file is not a whole number of blocks");
            return l_;
        }
        Header();
        // An error in the header ends the walk, because the later steps index the four sections by
        // position. Errors after this point are collected and the remaining steps still run. The
        // group table has to be read before the stream, which matches its addresses against the
        // entries.
        if (!l_.errors.empty())
            return l_;
        GroupTable();
        Stream();
        Variables();
        return l_;
    }

private:
    const std::string& b_;
    Listing l_;

    void Err(const std::string& what) { l_.errors.push_back(what); }
    bool Has(int32_t address, int n) const
    {
        // Addresses start at 1024 for the file's first byte, as block 1 begins there. In a file of
        // one block the last valid address is 2047: four bytes at 2044 fit (1020 + 4 = 1024), at
        // 2045 they do not.
        return address >= 1024 && static_cast<size_t>(address - 1024 + n) <= b_.size();
    }
    int U8(int32_t address) const { return static_cast<uint8_t>(b_[static_cast<size_t>(address - 1024)]); }
    // The high byte comes first, and the cast to 16 bits brings the sign back: FF FF reads as -1.
    int S16(int32_t address) const { return static_cast<int16_t>((U8(address) << 8) | U8(address + 1)); }
    int32_t S32(int32_t address) const
    {
        // The top byte is made unsigned before the shift, since a set high bit would otherwise be
        // shifted into the sign of an int.
        return static_cast<int32_t>((static_cast<uint32_t>(U8(address)) << 24) | (U8(address + 1) << 16) |
                                    (U8(address + 2) << 8) | U8(address + 3));
    }
    float F32(int32_t address) const
    {
        // The four bytes are the float's own bit pattern, so they are copied and not converted: BF
        // 80 00 00 gives -1.
        uint32_t bits = static_cast<uint32_t>(S32(address));
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    // A record of n bytes at address must end inside its block.
    bool InBlock(int32_t address, int n) const { return (address % 1024) + n <= 1024; }
    // Bytes from address to the end of its block are all zero.
    bool ZeroToBlockEnd(int32_t address) const
    {
        // The start of the next block. An address already on a block boundary means the whole of
        // that block: 2048 gives 3072.
        int32_t blockEnd = (address / 1024 + 1) * 1024;
        for (int32_t a = address; a < blockEnd; ++a) {
            // Running off the file counts as zero, so a missing tail is not reported as stray
            // bytes.
            if (!Has(a, 1))
                return true;
            if (U8(a) != 0)
                return false;
        }
        return true;
    }
    DirEntry Entry(int32_t address) const
    {
        return DirEntry{S16(address), S32(address + 2), S32(address + 6)};
    }

    void Header()
    {
        if (b_.compare(0, 10, "I-code MS ") != 0)
            Err("no \"I-code MS \" tag");
        l_.headerWord = S16(1034);
        l_.version = S16(1036);
        // The directory begins after the ten-byte tag and two 16-bit words, and a type of 0 closes
        // it. The limit of four entries keeps a damaged file from sending the loop through the
        // whole block.
        for (int32_t a = 1038;; a += 10) {
            if (S16(a) == 0)
                break;
            l_.header.push_back(Entry(a));
            if (l_.header.size() > 4) {
                Err("header directory does not end");
                return;
            }
        }
        if (l_.header.size() != 2 || l_.header[0].type != 15 || l_.header[1].type != 19) {
            Err("header directory is not entries 15 and 19");
            return;
        }
        if (l_.header[0].first != 1060 || l_.header[1].first != 1060 || l_.header[1].second != 1060)
            Err("header entries do not point at the name record");
        int32_t a = 1060;
        while (Has(a, 1) && U8(a) != 0)
            l_.name += static_cast<char>(U8(a++));
        // The scan stops on the name's zero byte; a four-byte address follows it, so the record
        // ends at a + 5. A name of 100 characters has its zero at 1160, the address at 1161 and
        // the section directory at 1165.
        l_.nameRecordAfter = S32(a + 1);
        if (l_.nameRecordAfter != a + 5)
            Err("name record's end address is wrong");
        l_.sectionDir = l_.header[0].second;
        if (l_.sectionDir != l_.nameRecordAfter)
            Err("section directory does not follow the name record");
        // Four sections and a closing entry of zeros, 50 bytes in all, which is where the 50 added
        // below comes from.
        for (int i = 0; i < 5; ++i) {
            DirEntry e = Entry(l_.sectionDir + 10 * i);
            if (i == 4) {
                if (e.type != 0 || e.first != 0 || e.second != 0)
                    Err("section directory's last entry is not zero");
                break;
            }
            l_.sections.push_back(e);
        }
        // The order is fixed: element stream, group table, variables, entry 18. The other methods
        // pick sections by index and not by type, so this check is what makes their indexes right.
        const int types[4] = {20, 21, 14, 18};
        for (int i = 0; i < 4; ++i)
            if (l_.sections[static_cast<size_t>(i)].type != types[i])
                Err("section directory entry " + std::to_string(i) + " has the wrong type");
        int32_t after = l_.sectionDir + 50;
        if (l_.sections[0].first != after)
            Err("element stream does not start after the directory");
        if (l_.sections[3].first != after || l_.sections[3].second != after)
            Err("entry 18 is not empty after the directory");
    }

    void GroupTable()
    {
        const DirEntry& t = l_.sections[1];
        int32_t a = t.first;
        while (a < t.second) {
            // An entry is never split. At offset 1000 it would need 1035 bytes of 1024, so it
            // starts the next block and the 24 bytes left behind must be zero.
            if (!InBlock(a, 35)) {
                if (!ZeroToBlockEnd(a))
                    Err("group table: bytes behind a moved entry");
                a = (a / 1024 + 1) * 1024;
                continue;
            }
            if (!Has(a, 35)) {
                Err("group table runs past the file");
                return;
            }
            GroupEntry g;
            g.address = a;
            g.level = U8(a);
            for (int i = 0; i < 10; ++i)
                g.name += static_cast<char>(U8(a + 1 + i));
            // Names are stored blank-padded to ten characters. The root's ten blanks become an
            // empty name, which the check after the loop expects.
            while (!g.name.empty() && g.name.back() == ' ')
                g.name.pop_back();
            for (int i = 0; i < 4; ++i)
                g.bounds[i] = F32(a + 11 + 4 * i);
            g.start = S32(a + 27);
            g.end = S32(a + 31);
            l_.groups.push_back(g);
            a += 35;
        }
        // Also catches a table whose stated end lies inside an entry or behind skipped padding,
        // since the address then overshoots it.
        if (a != t.second)
            Err("group table's end is not after its last entry");
        if (l_.groups.empty() || l_.groups[0].level != 1 || !l_.groups[0].name.empty())
            Err("group table does not start with the root");
        else if (l_.groups[0].start != l_.sections[0].first || l_.groups[0].end != l_.sections[0].second)
            Err("root group does not span the element stream");
    }

    // Whole length with the opcode byte: 2 for a byte operand, 3 for a 16-bit one, then 9, 13 and
    // 25 for two, three and six floats. A result of 0 makes Stream() stop, because without a
    // length the next record cannot be found.
    static int Length(int opcode)
    {
        switch (opcode) {
        case 229:
        case 232:
        case 233:
        case 234:
            return 2;
        case 235:
        case 236:
            return 3;
        case 243:
        case 244:
            return 9;
        case 246:
            return 13;
        case 251:
            return 25;
        default:
            return 0;
        }
    }

    void Stream()
    {
        const DirEntry& s = l_.sections[0];
        struct Open {
            size_t entry;
            std::string name;
        };
        std::vector<Open> open;
        size_t nextEntry = 1;  // entry 0 is the root
        // The state that later items inherit; -1 means that no such record is in force.
        int key = -1, lineType = -1, pointage = -1, groupClass = -1;
        float pen[2] = {0, 0};
        bool havePen = false;
        auto path = [&]() {
            std::string p;
            for (const Open& o : open)
                p += (p.empty() ? "" : "/") + o.name;
            return p;
        };
        // At one address a group may begin (the next entry, one level below
        // the innermost open group) and groups may end. An empty group begins
        // and ends where its parent ends, so a begin at the next level comes
        // before the ends.
        auto groupEvents = [&](int32_t at) {
            for (;;) {
                bool begins = nextEntry < l_.groups.size() && l_.groups[nextEntry].start == at;
                // The root has level 1 but is not kept in open, so a group directly below it has
                // level 2 while open is empty. With "O1" open a child has level 3.
                bool child = begins && l_.groups[nextEntry].level == static_cast<int>(open.size()) + 2;
                bool ends = !open.empty() && l_.groups[open.back().entry].end == at;
                if (ends && !child) {
                    Event e;
                    e.what = 'E';
                    e.name = open.back().name;
                    l_.events.push_back(e);
                    open.pop_back();
                    // A key record counts inside one group only, so a key read in the ended group
                    // must not reach what follows in the parent.
                    key = -1;
                    continue;
                }
                // A group at the wrong level is reported but opened all the same. This moves
                // nextEntry on, so the loop cannot meet the same entry again.
                if (begins) {
                    const GroupEntry& g = l_.groups[nextEntry];
                    if (!child)
                        Err("group " + g.name + " has level " + std::to_string(g.level));
                    Event e;
                    e.what = 'B';
                    e.name = g.name;
                    e.level = g.level;
                    // The class and key records stand before the group's start address, so they
                    // belong to the group and are used up here. The pen and styles are cleared as
                    // well: a group has to bring its own move before its first item.
                    e.groupClass = groupClass;
                    e.key = key;
                    l_.events.push_back(e);
                    open.push_back({nextEntry++, g.name});
                    groupClass = -1;
                    key = -1;
                    havePen = false;
                    lineType = pointage = -1;
                    continue;
                }
                break;
            }
        };
        int32_t a = s.first;
        while (a < s.second) {
            // Group addresses are compared with the end of the previous record, before padding is
            // skipped. A group whose first record was moved to the next block therefore starts at
            // the padding.
            groupEvents(a);
            int32_t at = a;
            if (!Has(at, 1)) {
                Err("stream runs past the file");
                return;
            }
            if (U8(at) == 0) {
                if (!ZeroToBlockEnd(at))
                    Err("stream: bytes behind a zero opcode");
                at = (at / 1024 + 1) * 1024;
                // Leaves a where the padding began, so the check after the loop reports a stream
                // that ends in padding and not after a record.
                if (at >= s.second)
                    break;
            }
            int opcode = U8(at);
            int n = Length(opcode);
            if (n == 0) {
                Err("unknown opcode " + std::to_string(opcode));
                return;
            }
            if (!InBlock(at, n))
                Err("record crosses a block");
            // Entered before the record is interpreted. An item's own record is then the last one,
            // and the 234 record required before a line or arc must be the second last.
            l_.records.emplace_back(at, opcode);
            Item item;
            switch (opcode) {
            case 229:
                groupClass = U8(at + 1);
                break;
            case 236:
                groupClass = S16(at + 1);
                break;
            case 232:
                lineType = U8(at + 1);
                break;
            case 233:
                pointage = U8(at + 1);
                break;
            case 235:
                key = S16(at + 1);
                break;
            case 234:
                if (U8(at + 1) != 0)
                    Err("234 record with a non-zero operand");
                break;
            case 243:
                pen[0] = F32(at + 1);
                pen[1] = F32(at + 5);
                havePen = true;
                break;
            case 244:
            case 246:
            case 251: {
                if (!havePen)
                    Err("item without a move in its group");
                if (opcode != 251 &&
                    (l_.records.size() < 2 || l_.records[l_.records.size() - 2].second != 234))
                    Err("line or arc without its 234 record");
                item.kind = opcode == 244 ? 'L' : opcode == 246 ? 'A' : 'C';
                item.key = key;
                item.lineType = lineType;
                item.pointage = pointage;
                item.group = path();
                item.from[0] = pen[0];
                item.from[1] = pen[1];
                // The number of floats: a line's end point, an arc's centre and sweep, or a
                // curve's three points.
                int count = opcode == 244 ? 2 : opcode == 246 ? 3 : 6;
                for (int i = 0; i < count; ++i)
                    item.values[i] = F32(at + 1 + 4 * i);
                Event e;
                e.what = 'I';
                e.item = item;
                l_.events.push_back(e);
                if (opcode == 244) {
                    pen[0] = item.values[0];
                    pen[1] = item.values[1];
                } else if (opcode == 251) {
                    // A curve's end is its third point, the last pair of values.
                    pen[0] = item.values[4];
                    pen[1] = item.values[5];
                } else {
                    // An arc stores no end point, so it is worked out for the next item: the
                    // radius is the pen's distance from the centre, and the sweep in radians is
                    // added to the start angle. From (10,0) around (0,0) a sweep of pi/2 gives
                    // radius 10 and ends near (0,10).
                    double r = std::hypot(pen[0] - item.values[0], pen[1] - item.values[1]);
                    double angle =
                        std::atan2(pen[1] - item.values[1], pen[0] - item.values[0]) + item.values[2];
                    pen[0] = static_cast<float>(item.values[0] + r * std::cos(angle));
                    pen[1] = static_cast<float>(item.values[1] + r * std::sin(angle));
                }
                break;
            }
            }
            // Counted from at and not from a, because the two differ when padding was skipped.
            a = at + n;
        }
        if (a != s.second)
            Err("stream's end does not fall after a record");
        // The loop handles addresses below the end only, so groups that close there, and empty
        // ones that begin there, are met by this last call.
        groupEvents(s.second);
        if (nextEntry != l_.groups.size())
            Err("group entries left that the stream never met");
        if (!open.empty())
            Err("groups left open at the stream's end");
    }

    // One record at a; appends it and returns the address after it.
    int32_t VarRecord(int32_t a, const std::string& prefix, Variable* out)
    {
        int32_t word = S32(a);
        std::string name = UnpackName(word);
        if (name.empty()) {
            Err("variable name word " + std::to_string(word) + " does not unpack");
            // The record's length depends on its name's last character, so without a name there is
            // no way to go on. VarGroup() turns the -1 into the end address.
            return -1;
        }
        Variable v;
        v.address = a;
        v.path = prefix + name;
        char last = name.back();
        int n = 0;
        if (last == '$') {
            v.kind = 'S';
            // The length is a single byte, so one record holds at most 255 characters. Longer text
            // needs several records of the same name, one after the other.
            int length = U8(a + 4);
            for (int i = 0; i < length; ++i)
                v.text += static_cast<char>(U8(a + 5 + i));
            n = 5 + length;
        } else if (last == '.') {
            v.kind = 'G';
            v.count = S16(a + 4);
            n = 6;
        } else {
            v.kind = 'N';
            v.number = F32(a + 4);
            n = 8;
        }
        if (!InBlock(a, n))
            Err("variable " + v.path + " crosses a block");
        *out = v;
        // A group is listed before its members, which follow as records of their own.
        l_.variables.push_back(v);
        return a + n;
    }

    int32_t Skip(int32_t a, int32_t end)
    {
        // The rest of a block is passed over when it is too short for a name word or when that
        // word is zero. The address returned may lie beyond the end, so callers test with >= or
        // compare it with the directory.
        while (a < end && (!InBlock(a, 4) || S32(a) == 0)) {
            if (!ZeroToBlockEnd(a))
                Err("variables: bytes behind a zero name");
            a = (a / 1024 + 1) * 1024;
        }
        return a;
    }

    // Reads count members (or up to end at the top) under prefix.
    int32_t VarGroup(int32_t a, int32_t end, const std::string& prefix, int count)
    {
        std::string previous;
        int read = 0;
        // A negative count stands for the top level, which has no count and runs to the end
        // address. Inside a group the stated number of members decides, and a nested group counts
        // as one member of its parent.
        while (count < 0 ? a < end : read < count) {
            a = Skip(a, end);
            if (a >= end) {
                if (count >= 0)
                    Err("group " + prefix + " claims more members than it has");
                return a;
            }
            Variable v;
            a = VarRecord(a, prefix, &v);
            // Returning the end makes every enclosing level stop too: the top loop finds no more
            // bytes, and a group still owed members reports it.
            if (a < 0)
                return end;
            ++read;
            std::string name = v.path.substr(prefix.size());
            // Equal neighbours pass here because a long string repeats its name; the next check
            // allows that for strings only. Members of a nested group are ordered among
            // themselves, as each call has its own previous name.
            if (!previous.empty() && name != previous && !NamesInOrder(previous, name))
                Err("variable " + v.path + " out of name order after " + previous);
            if (!previous.empty() && name == previous && v.kind != 'S')
                Err("variable " + v.path + " repeated");
            previous = name;
            if (v.kind == 'G')
                a = VarGroup(a, end, v.path, v.count);
        }
        return a;
    }

    void Variables()
    {
        const DirEntry& v = l_.sections[2];
        int32_t a = VarGroup(v.first, v.second, "", -1);
        if (a != v.second)
            Err("variables end elsewhere than the directory says");
    }
};

inline Listing Walk(const std::string& bytes)
{
    return Walker(bytes).Run();
}

inline std::string ToString(const Item& i)
{
    std::ostringstream o;
    o << i.kind << " " << i.group << " k" << i.key << " t" << i.lineType << " p" << i.pointage << " ("
      << i.from[0] << "," << i.from[1] << ")";
    int count = i.kind == 'L' ? 2 : i.kind == 'A' ? 3 : 6;
    for (int n = 0; n < count; ++n)
        o << (n == 0 ? " " : ",") << i.values[n];
    return o.str();
}

}  // namespace boxlisting
