// The variables area of an open box design file: loading it into a
// DesignVarNode tree and looking one variable up directly, which callers use
// right after opening a file when they need only a few values.
//
// The area is outside input: the cursor never leaves [start, end) of the
// area, member arrays grow as entries are read (a stored member count only
// bounds how many entries are read), and nesting beyond the six parts a name
// can have is read through with a running entry count instead of recursion.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "designlib/boxfile/dsgnread.h"
#include "designlib/doc/dvar.h"

namespace {

const int kBlock = DSGN_BLOCK_SIZE;
// Keys never start in the last four bytes of a block.
const int kLastKeyOffset = 1019;
// Every top-level entry is read, however many there are.
const int32_t kAllEntries = INT32_MAX;

bool endInFile(const DesignReader *r, int32_t address)
{
    return address >= kBlock && static_cast<int64_t>(address) - kBlock <= r->fileSize;
}

// Copies count bytes at the variables cursor and moves behind them; false,
// with the cursor at the area's end, when they would pass it.
bool takeBytes(DesignReader *r, int count, uint8_t *out)
{
    if (static_cast<int64_t>(r->varCursor) + count > r->varEnd) {
        r->varCursor = r->varEnd;
        return false;
    }
    for (int i = 0; i < count; ++i) {
        int32_t address = r->varCursor + i;
        const uint8_t *block = dsgnAddressInFile(r, address) ? dsgnGetBlock(r, address / kBlock) : nullptr;
        if (!block) {
            r->varCursor = r->varEnd;
            return false;
        }
        out[i] = block[address % kBlock];
    }
    r->varCursor += count;
    return true;
}

DesignVarNode *appendMember(DesignVarNode *group, int32_t key, int kind)
{
    if (group->count == group->capacity) {
        int32_t capacity = group->capacity < 4 ? 4 : group->capacity * 2;
        void *grown = std::realloc(group->members, sizeof(DesignVarNode) * static_cast<size_t>(capacity));
        if (!grown)
            return nullptr;
        group->members = static_cast<DesignVarNode *>(grown);
        group->capacity = capacity;
    }
    DesignVarNode *member = &group->members[group->count++];
    std::memset(member, 0, sizeof *member);
    member->key = key;
    member->kind = kind;
    return member;
}

// Appends characters to a string node's text, keeping at most DVAR_TEXT_MAX.
bool appendText(DesignVarNode *node, const char *text, int length)
{
    if (length > DVAR_TEXT_MAX - node->count)
        length = DVAR_TEXT_MAX - node->count;
    if (length <= 0)
        return true;
    char *grown =
        static_cast<char *>(std::realloc(node->text, static_cast<size_t>(node->count + length + 1)));
    if (!grown)
        return false;
    std::memcpy(grown + node->count, text, static_cast<size_t>(length));
    node->count += length;
    grown[node->count] = '\0';
    node->text = grown;
    return true;
}

// Reads through pending entries (groups add their members) without keeping
// anything. False when the area ended first.
bool skipEntries(DesignReader *r, int64_t pending)
{
    char text[DSGN_TEXT_MAX + 1];
    while (pending > 0) {
        int32_t key = dsgnNextVarKey(r);
        if (key == 0)
            return false;
        --pending;
        int length = 0;
        float value = 0.0f;
        int32_t count = 0;
        switch (dvarKindOfKey(key)) {
        case DVAR_STRING:
            if (!dsgnReadVarString(r, text, &length))
                return false;
            break;
        case DVAR_NUMBER:
            if (!dsgnReadVarNumber(r, &value))
                return false;
            break;
        default:
            if (!dsgnReadVarCount(r, &count))
                return false;
            if (count > 0)
                pending += count;
            break;
        }
    }
    return true;
}

int startLookup(DesignReader *r, const DesignVarName *name)
{
    for (int i = 0; i < DVAR_MAX_PARTS; ++i)
        r->varTarget[i] = name->keys[i];
    r->varTargetParts = name->partCount;
    r->varFound = false;
    r->varNumber = 0.0f;
    r->varString[0] = '\0';
    r->varStringLength = 0;
    if (!dsgnStartVariables(r))
        return 0;
    dsgnScanVariables(r, 1, kAllEntries);
    return r->varFound ? 1 : 0;
}

}  // namespace

int dsgnStartVariables(DesignReader *reader)
{
    reader->varCursor = reader->varEnd = 0;
    int32_t designData = 0;
    int32_t subdir = 0;
    if (!dsgnFindSection(reader, DSGN_ROOT_DIR_ADDRESS, DSGN_ROOT_ENTRY_ID, &designData, &subdir))
        return 0;
    if (!dsgnAddressInFile(reader, subdir))
        return 0;
    int32_t start = 0;
    int32_t end = 0;
    if (!dsgnFindSection(reader, subdir, DSGN_VARS_ENTRY_ID, &start, &end))
        return 0;
    if (!dsgnAddressInFile(reader, start) || end <= start || !endInFile(reader, end))
        return 0;
    reader->varCursor = start;
    reader->varEnd = end;
    return 1;
}

// Zero bytes between entries are padding; a stored key is negative (the
// writer's) or positive, and only its magnitude counts.
int32_t dsgnNextVarKey(DesignReader *reader)
{
    while (reader->varCursor < reader->varEnd) {
        if (reader->varCursor % kBlock > kLastKeyOffset) {
            reader->varCursor = (reader->varCursor / kBlock + 1) * kBlock;
            continue;
        }
        int32_t at = reader->varCursor;
        uint8_t bytes[4];
        if (!takeBytes(reader, 4, bytes))
            return 0;
        int32_t key = static_cast<int32_t>((static_cast<uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) |
                                           (bytes[2] << 8) | bytes[3]);
        if (key != 0) {
            if (key == INT32_MIN)
                return INT32_MAX;  // no valid key; keeps the magnitude in range
            return key < 0 ? -key : key;
        }
        reader->varCursor = at + 1;
    }
    return 0;
}

int dsgnReadVarString(DesignReader *reader, char *text, int *length)
{
    uint8_t count = 0;
    *length = 0;
    text[0] = '\0';
    if (!takeBytes(reader, 1, &count))
        return 0;
    if (!takeBytes(reader, count, reinterpret_cast<uint8_t *>(text)))
        return 0;
    text[count] = '\0';
    *length = count;
    return 1;
}

int dsgnReadVarNumber(DesignReader *reader, float *value)
{
    uint8_t bytes[4];
    *value = 0.0f;
    if (!takeBytes(reader, 4, bytes))
        return 0;
    uint32_t bits = (static_cast<uint32_t>(bytes[0]) << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3];
    std::memcpy(value, &bits, sizeof *value);
    return 1;
}

int dsgnReadVarCount(DesignReader *reader, int32_t *count)
{
    uint8_t bytes[2];
    *count = 0;
    if (!takeBytes(reader, 2, bytes))
        return 0;
    *count = static_cast<int16_t>((bytes[0] << 8) | bytes[1]);
    return 1;
}

// A string entry right after a string entry of the same key in the same
// group continues it: its characters join the member that the first made.
void dsgnLoadVarGroup(DesignReader *reader, int level, int32_t count, DesignVarNode *parent)
{
    char text[DSGN_TEXT_MAX + 1];
    int32_t previousKey = 0;
    bool previousString = false;
    for (int32_t i = 0; i < count; ++i) {
        int32_t key = dsgnNextVarKey(reader);
        if (key == 0)
            return;
        int kind = dvarKindOfKey(key);
        if (kind == DVAR_STRING) {
            int length = 0;
            if (!dsgnReadVarString(reader, text, &length))
                return;
            DesignVarNode *member = nullptr;
            if (previousString && key == previousKey && parent->count > 0) {
                member = &parent->members[parent->count - 1];
            } else {
                member = appendMember(parent, key, DVAR_STRING);
                if (!member)
                    return;
            }
            if (!appendText(member, text, length))
                return;
        } else if (kind == DVAR_NUMBER) {
            float value = 0.0f;
            if (!dsgnReadVarNumber(reader, &value))
                return;
            DesignVarNode *member = appendMember(parent, key, DVAR_NUMBER);
            if (!member)
                return;
            member->value = value;
        } else {
            int32_t members = 0;
            if (!dsgnReadVarCount(reader, &members))
                return;
            if (members < 0)
                members = 0;
            DesignVarNode *member = appendMember(parent, key, DVAR_GROUP);
            if (!member)
                return;
            // Names have at most six parts: deeper members can never be named.
            if (level < DVAR_MAX_PARTS) {
                dsgnLoadVarGroup(reader, level + 1, members, member);
            } else if (!skipEntries(reader, members)) {
                return;
            }
        }
        previousKey = key;
        previousString = kind == DVAR_STRING;
    }
}

DesignVarNode *dsgnLoadVariables(DesignReader *reader)
{
    DesignVarNode *root = dvarNewTree();
    if (root && dsgnStartVariables(reader))
        dsgnLoadVarGroup(reader, 1, kAllEntries, root);
    return root;
}

// Matches the entries at level against the target's level-th key; only a
// matching group is searched further, so the recursion is at most as deep as
// the target has parts. A matching string takes the continuation entries
// that follow it, as the loader joins them.
void dsgnScanVariables(DesignReader *reader, int level, int32_t count)
{
    for (int32_t i = 0; i < count && !reader->varFound; ++i) {
        int32_t key = dsgnNextVarKey(reader);
        if (key == 0)
            return;
        bool matches = level <= reader->varTargetParts && key == reader->varTarget[level - 1];
        bool last = level == reader->varTargetParts;
        int kind = dvarKindOfKey(key);
        if (kind == DVAR_STRING) {
            int length = 0;
            if (!dsgnReadVarString(reader, reader->varString, &length))
                return;
            reader->varStringLength = length;
            if (matches && last) {
                char part[DSGN_TEXT_MAX + 1];
                for (;;) {
                    int32_t before = reader->varCursor;
                    int partLength = 0;
                    if (dsgnNextVarKey(reader) != key || !dsgnReadVarString(reader, part, &partLength)) {
                        reader->varCursor = before;
                        break;
                    }
                    int take = partLength;
                    if (take > DSGN_TEXT_MAX - reader->varStringLength)
                        take = DSGN_TEXT_MAX - reader->varStringLength;
                    std::memcpy(reader->varString + reader->varStringLength, part, static_cast<size_t>(take));
                    reader->varStringLength += take;
                    reader->varString[reader->varStringLength] = '\0';
                }
                reader->varFound = true;
            }
        } else if (kind == DVAR_NUMBER) {
            if (!dsgnReadVarNumber(reader, &reader->varNumber))
                return;
            if (matches && last)
                reader->varFound = true;
        } else {
            int32_t members = 0;
            if (!dsgnReadVarCount(reader, &members))
                return;
            if (members < 0)
                members = 0;
            if (matches && !last) {
                dsgnScanVariables(reader, level + 1, members);
            } else if (!skipEntries(reader, members)) {
                return;
            }
        }
    }
}

int dsgnGetNumber(DesignReader *reader, const char *name, float *value)
{
    DesignVarName packed;
    if (!dvarPackName(name, &packed))
        return 0;
    int found = packed.kind == DVAR_NUMBER ? startLookup(reader, &packed) : 0;
    *value = found ? reader->varNumber : 0.0f;
    return found;
}

int dsgnGetString(DesignReader *reader, const char *name, char *text, int size)
{
    if (size < 1)
        return 0;
    text[0] = '\0';
    DesignVarName packed;
    if (!dvarPackName(name, &packed) || packed.kind != DVAR_STRING)
        return 0;
    if (!startLookup(reader, &packed))
        return 0;
    int length = reader->varStringLength < size - 1 ? reader->varStringLength : size - 1;
    std::memcpy(text, reader->varString, static_cast<size_t>(length));
    text[length] = '\0';
    return 1;
}

// ---- The fold group in one pass ---------------------------------------------

namespace {

// Member key of "A%d" or "I%d$" -> n, positive for angles, negative for
// names; built once, the names having fixed keys.
const std::unordered_map<int32_t, int> &foldMemberKeys(int limit, int32_t *groupKey)
{
    static std::unordered_map<int32_t, int> keys;
    static int builtFor = 0;
    static int32_t folda = 0;
    if (builtFor != limit) {
        keys.clear();
        char name[32];
        DesignVarName packed;
        for (int n = 1; n <= limit; ++n) {
            std::snprintf(name, sizeof name, "FOLDA.A%d", n);
            if (dvarPackName(name, &packed) && packed.partCount == 2) {
                keys.emplace(packed.keys[1], n);
                folda = packed.keys[0];
            }
            std::snprintf(name, sizeof name, "FOLDA.I%d$", n);
            if (dvarPackName(name, &packed) && packed.partCount == 2)
                keys.emplace(packed.keys[1], -n);
        }
        builtFor = limit;
    }
    *groupKey = folda;
    return keys;
}

struct FoldScan {
    DesignReader *reader;
    std::vector<DsgnFoldVar> *out;
    const std::unordered_map<int32_t, int> *keys;
    int32_t groupKey;
};

// The joined text of a string entry just read (text, length) and the
// continuations a direct lookup would take after it. The cursor comes back
// to where it was, since a lookup of any other name reads the continuations
// as entries of their own.
void takeFoldName(DesignReader *r, int32_t key, const char *text, int length, DsgnFoldVar *var)
{
    char joined[DSGN_TEXT_MAX + 1];
    std::memcpy(joined, text, static_cast<size_t>(length));
    int joinedLength = length;
    int32_t resume = r->varCursor;
    char part[DSGN_TEXT_MAX + 1];
    for (;;) {
        int32_t before = r->varCursor;
        int partLength = 0;
        if (dsgnNextVarKey(r) != key || !dsgnReadVarString(r, part, &partLength)) {
            r->varCursor = before;
            break;
        }
        int take = partLength;
        if (take > DSGN_TEXT_MAX - joinedLength)
            take = DSGN_TEXT_MAX - joinedLength;
        std::memcpy(joined + joinedLength, part, static_cast<size_t>(take));
        joinedLength += take;
    }
    r->varCursor = resume;
    int keep = joinedLength < static_cast<int>(sizeof var->name) - 1 ? joinedLength
                                                                     : static_cast<int>(sizeof var->name) - 1;
    std::memcpy(var->name, joined, static_cast<size_t>(keep));
    var->name[keep] = '\0';
    var->hasName = true;
}

// The entry of fold n (1-based), the entries up to it made (cleared) first:
// a file holds a few folds of the thousands a number may name.
DsgnFoldVar *foldEntry(FoldScan *scan, int n)
{
    if (scan->out->size() < static_cast<size_t>(n))
        scan->out->resize(static_cast<size_t>(n));
    return &(*scan->out)[static_cast<size_t>(n - 1)];
}

// The walk of dsgnScanVariables for any "FOLDA." member: every "FOLDA."
// group at the top is searched in file order, every other group read
// through, so each name's first entry is the one its direct lookup finds.
void scanFoldLevel(FoldScan *scan, int level, int32_t count, int limit)
{
    DesignReader *r = scan->reader;
    char text[DSGN_TEXT_MAX + 1];
    for (int32_t i = 0; i < count; ++i) {
        int32_t key = dsgnNextVarKey(r);
        if (key == 0)
            return;
        int kind = dvarKindOfKey(key);
        int n = 0;
        if (level == 2) {
            auto found = scan->keys->find(key);
            if (found != scan->keys->end())
                n = found->second;
        }
        if (kind == DVAR_STRING) {
            int length = 0;
            if (!dsgnReadVarString(r, text, &length))
                return;
            if (n < 0 && -n <= limit && !foldEntry(scan, -n)->hasName)
                takeFoldName(r, key, text, length, foldEntry(scan, -n));
        } else if (kind == DVAR_NUMBER) {
            float value = 0.0f;
            if (!dsgnReadVarNumber(r, &value))
                return;
            if (n > 0 && n <= limit && !foldEntry(scan, n)->hasAngle) {
                DsgnFoldVar *entry = foldEntry(scan, n);
                entry->angle = value;
                entry->hasAngle = true;
            }
        } else {
            int32_t members = 0;
            if (!dsgnReadVarCount(r, &members))
                return;
            if (members < 0)
                members = 0;
            if (level == 1 && key == scan->groupKey) {
                scanFoldLevel(scan, 2, members, limit);
            } else if (!skipEntries(r, members)) {
                return;
            }
        }
    }
}

}  // namespace

int dsgnReadFoldVars(DesignReader *reader, std::vector<DsgnFoldVar> *out, int limit)
{
    out->clear();
    if (limit <= 0)
        return 0;
    if (!dsgnStartVariables(reader))
        return 0;
    FoldScan scan{reader, out, nullptr, 0};
    scan.keys = &foldMemberKeys(limit, &scan.groupKey);
    scanFoldLevel(&scan, 1, kAllEntries, limit);
    return 1;
}
