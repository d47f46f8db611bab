// Box design file writer: the in-memory image of blocks, block 1 with its
// directories, the element stream with its groups and order keys, the group
// table and the variables, and putting the file in place. The crease side
// (fold test, crease chains, held cut lines, loops) is boxcrease.cpp.
//
// Callers: the box toolkit's save, its temporary box files and the basic box
// generator. The layout follows the box file reader exactly: the reader is
// the authority on what a file may hold, so every limit the reader has
// (levels, key range, file size, path length) is a limit here too, and
// passing one makes boxFinish write nothing rather than a file the reader
// would take differently.
#include "designlib/toolkit/boxwrite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "designlib/boxfile/boxkey.h"
#include "designlib/boxfile/dsgnread.h"
#include "designlib/core/geom.h"
#include "designlib/doc/dvar.h"
#include "designlib/runtime/savefile.h"

namespace {

const int kBlock = DSGN_BLOCK_SIZE;
const int kEntrySize = DSGN_GROUP_ENTRY_SIZE;
const int kImageStep = 64;     // blocks the image grows by
const int kScratchStep = 200;  // blocks the group-table scratch grows by
const int32_t kNameRecordAddress = 1060;
const int kDirectorySize = 50;
const int16_t kNoStyle = -100;
const int32_t kNoKey = -100;
const float kFarPen = 1e10f;
const int32_t kUnitKey = 15000;  // the key of every layer's "U1"
const int32_t kGroupClass = 1000;
// Floats this small are written as 0: noise left by mirroring and
// projection must not reach the file as denormals.
const float kFloatFloor = 1e-10f;

void putU16(uint8_t *p, int32_t v)
{
    p[0] = static_cast<uint8_t>((v >> 8) & 0xFF);
    p[1] = static_cast<uint8_t>(v & 0xFF);
}

void putU32(uint8_t *p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

void putFloat(uint8_t *p, float v)
{
    if (std::fabs(v) < kFloatFloor)
        v = 0.0f;
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    putU32(p, bits);
}

// Grows a zero-filled buffer of blocks to hold needed blocks: by its own
// size at least (so that copying stays linear in the file's size), rounded
// up to whole steps.
bool growBuffer(uint8_t **buffer, int32_t *capacity, int32_t needed, int32_t step)
{
    if (needed <= *capacity)
        return true;
    int32_t blocks = *capacity * 2 > needed ? *capacity * 2 : needed;
    blocks = (blocks + step - 1) / step * step;
    auto *grown = static_cast<uint8_t *>(std::realloc(*buffer, static_cast<size_t>(blocks) * kBlock));
    if (!grown)
        return false;
    std::memset(grown + static_cast<size_t>(*capacity) * kBlock, 0,
                static_cast<size_t>(blocks - *capacity) * kBlock);
    *buffer = grown;
    *capacity = blocks;
    return true;
}

int32_t currentEnd(const BoxWriter *w)
{
    return w->blocksUsed * kBlock + w->endOffset;
}

// Places n bytes by the record rule (never across a block) and returns
// their address, or 0 when the image cannot hold them (the writer fails).
int32_t place(BoxWriter *w, const uint8_t *bytes, int n)
{
    if (w->failed || !w->image)
        return 0;
    int32_t blocks = w->blocksUsed;
    int32_t offset = w->endOffset;
    if (offset + n > kBlock) {
        ++blocks;
        offset = 0;
    }
    if (blocks > DSGN_MAX_BLOCKS || !growBuffer(&w->image, &w->blockCapacity, blocks, kImageStep)) {
        boxSetFailed(w);
        return 0;
    }
    std::memcpy(w->image + static_cast<size_t>(blocks - 1) * kBlock + offset, bytes, static_cast<size_t>(n));
    w->blocksUsed = blocks;
    w->endOffset = offset + n;
    return blocks * kBlock + offset;
}

// The image byte at an address already placed.
uint8_t *imageAt(BoxWriter *w, int32_t address)
{
    return w->image + (address - kBlock);
}

void setDirectoryEntry(BoxWriter *w, int index, int32_t first, int32_t second)
{
    if (w->failed)
        return;
    uint8_t *entry = imageAt(w, w->sectionDir + 10 * index);
    if (first != 0)
        putU32(entry + 2, static_cast<uint32_t>(first));
    if (second != 0)
        putU32(entry + 6, static_cast<uint32_t>(second));
}

// ---- Element stream records ------------------------------------------------

void record1(BoxWriter *w, int opcode, int value)
{
    uint8_t bytes[2] = {static_cast<uint8_t>(opcode), static_cast<uint8_t>(value & 0xFF)};
    place(w, bytes, 2);
}

void record2(BoxWriter *w, int opcode, int32_t value)
{
    uint8_t bytes[3] = {static_cast<uint8_t>(opcode)};
    putU16(bytes + 1, value);
    place(w, bytes, 3);
}

void recordFloats(BoxWriter *w, int opcode, const float *values, int count)
{
    uint8_t bytes[1 + 4 * 6];
    bytes[0] = static_cast<uint8_t>(opcode);
    for (int i = 0; i < count; ++i)
        putFloat(bytes + 1 + 4 * i, values[i]);
    place(w, bytes, 1 + 4 * count);
}

void writeKeyRecord(BoxWriter *w, int32_t key)
{
    record2(w, 235, key);
}

// ---- Group table scratch -------------------------------------------------------

// Entry n (from 1) of the scratch, laid out by the reader's table arithmetic.
uint8_t *scratchEntry(BoxWriter *w, int32_t n)
{
    int32_t block = 0;
    int32_t offset = 0;
    dsgnTablePosStart(kBlock, kEntrySize, &block, &offset);
    dsgnTablePosSkip(kEntrySize, n, &block, &offset);
    if (!growBuffer(&w->groupScratch, &w->scratchCapacity, block, kScratchStep)) {
        boxSetFailed(w);
        return nullptr;
    }
    return w->groupScratch + static_cast<size_t>(block - 1) * kBlock + offset;
}

void scratchBegin(BoxWriter *w, int32_t number, int level, const char *name)
{
    uint8_t *entry = scratchEntry(w, number);
    if (!entry)
        return;
    entry[0] = static_cast<uint8_t>(level);
    std::memset(entry + 1, ' ', ELEM_GROUP_NAME_LEN);
    size_t length = std::strlen(name);
    std::memcpy(entry + 1, name, length < ELEM_GROUP_NAME_LEN ? length : ELEM_GROUP_NAME_LEN);
    const float bounds[4] = {1e10f, -1e10f, 1e10f, -1e10f};
    for (int i = 0; i < 4; ++i)
        putFloat(entry + 11 + 4 * i, bounds[i]);
    putU32(entry + 27, static_cast<uint32_t>(currentEnd(w)));
    putU32(entry + 31, 0);
}

// Copies the scratch entries into the file as the group table.
void writeGroupTable(BoxWriter *w)
{
    int32_t first = 0;
    for (int32_t n = 1; n <= w->groupsBegun && !w->failed; ++n) {
        uint8_t *entry = scratchEntry(w, n);
        if (!entry)
            return;
        int32_t at = place(w, entry, kEntrySize);
        if (first == 0)
            first = at;
    }
    setDirectoryEntry(w, 1, first, currentEnd(w));
}

// ---- Groups ----------------------------------------------------------------------

// Begins a named group; the caller has written its key record.
void beginNamedGroup(BoxWriter *w, int32_t key, int groupClass, const char *name, bool overflow)
{
    if (w->groupDepth >= BOX_MAX_LEVELS || w->level >= BOX_MAX_LEVELS) {
        boxSetFailed(w);
        return;
    }
    w->levelCounter[w->level] = key;
    if (groupClass > 0) {
        if (groupClass < 256)
            record1(w, 229, groupClass);
        else
            record2(w, 236, groupClass);
    }
    ++w->groupsBegun;
    w->groupStack[w->groupDepth] = w->groupsBegun;
    w->keyOverflow[w->groupDepth] = overflow ? 1 : 0;
    ++w->groupDepth;
    scratchBegin(w, w->groupsBegun, w->groupDepth, name);
    w->pen = Point2{kFarPen, kFarPen};
    w->writtenLineType = kNoStyle;
    w->writtenPointage = kNoStyle;
    w->lastKey = kNoKey;
    ++w->level;
    w->levelCounter[w->level] = 0;
    std::strcat(w->groupPath, ":");
    std::strncat(w->groupPath, name, 11);
}

// Closes the innermost open group, the root included; the caller has
// flushed the crease chain.
void closeTopGroup(BoxWriter *w)
{
    if (w->groupDepth < 1)
        return;
    int32_t number = w->groupStack[w->groupDepth - 1];
    uint8_t *entry = scratchEntry(w, number);
    if (entry)
        putU32(entry + 31, static_cast<uint32_t>(currentEnd(w)));
    --w->groupDepth;
    w->lastKey = kNoKey;
    char *colon = std::strrchr(w->groupPath, ':');
    if (colon)
        *colon = '\0';
    if (w->level > 0)
        --w->level;
    if (w->groupDepth == 0) {
        setDirectoryEntry(w, 0, 0, currentEnd(w));
        writeGroupTable(w);
    }
}

// Ends the innermost named group the caller began, with the groups opened
// inside it because its level ran out of keys.
void endNamedGroup(BoxWriter *w)
{
    if (w->groupDepth <= 1)
        return;
    boxFlushCreases(w);
    while (w->groupDepth > 1 && w->keyOverflow[w->groupDepth - 1])
        closeTopGroup(w);
    if (w->groupDepth > 1)
        closeTopGroup(w);
}

void beginStandardLayers(BoxWriter *w)
{
    if (w->mode == 1 || w->mode == 2)
        return;
    w->layerKey += 100;
    if (w->layerKey > BOX_MAX_LAYERS * 100) {
        boxSetFailed(w);
        return;
    }
    writeKeyRecord(w, w->layerKey);
    if (w->singleLayer) {
        beginNamedGroup(w, 100, 8, "O1", false);
    } else {
        beginNamedGroup(w, 100, 0, "S", false);
        writeKeyRecord(w, 100);
        beginNamedGroup(w, 100, 0, "D", false);
        endNamedGroup(w);
        writeKeyRecord(w, 200);
        beginNamedGroup(w, 200, 0, "U", false);
    }
    writeKeyRecord(w, kUnitKey);
    beginNamedGroup(w, kUnitKey, 0, "U1", false);
}

// ---- Variables ------------------------------------------------------------------

struct VarWriter {
    BoxWriter *w;
    int32_t first = 0;
    // Open groups: address of the member count and the members so far.
    std::vector<std::pair<int32_t, int32_t>> groups;

    void placed(int32_t at)
    {
        if (at == 0)
            return;
        if (first == 0)
            first = at;
        if (!groups.empty())
            ++groups.back().second;
    }
    bool key(const char *name, uint8_t *bytes)
    {
        int32_t packed = boxPackName(name);
        if (packed == 0) {
            boxSetFailed(w);
            return false;
        }
        putU32(bytes, static_cast<uint32_t>(packed));
        return true;
    }
    void number(const char *name, float value)
    {
        uint8_t bytes[8];
        if (!key(name, bytes))
            return;
        putFloat(bytes + 4, value);
        placed(place(w, bytes, 8));
    }
    // Texts over 255 bytes go as consecutive records of the one name, each a
    // member of its group; the reader joins them.
    void string(const char *name, const char *text)
    {
        uint8_t bytes[4 + 1 + 255];
        if (!key(name, bytes))
            return;
        size_t length = text ? std::strlen(text) : 0;
        size_t at = 0;
        do {
            size_t take = length - at < 255 ? length - at : 255;
            bytes[4] = static_cast<uint8_t>(take);
            if (take > 0)
                std::memcpy(bytes + 5, text + at, take);
            placed(place(w, bytes, static_cast<int>(5 + take)));
            at += take;
        } while (at < length);
    }
    void begin(const char *name)
    {
        uint8_t bytes[6] = {0};
        if (!key(name, bytes))
            return;
        int32_t at = place(w, bytes, 6);
        placed(at);
        groups.emplace_back(at, 0);
    }
    void end()
    {
        if (groups.empty())
            return;
        auto group = groups.back();
        groups.pop_back();
        if (group.first != 0 && !w->failed)
            putU16(imageAt(w, group.first + 4), group.second);
    }
};

// 1..count ordered by their decimal texts (1, 10, 11, ..., 2, 20, ...): the
// order of the packed names "A%d", "I%d$", "TP%d.".
std::vector<int32_t> decimalTextOrder(int32_t count)
{
    std::vector<int32_t> order;
    for (int32_t n = 1; n <= count; ++n)
        order.push_back(n);
    std::sort(order.begin(), order.end(),
              [](int32_t a, int32_t b) { return std::to_string(a) < std::to_string(b); });
    return order;
}

void writeFoldVariables(BoxWriter *w, VarWriter *v)
{
    const FoldSettings &s = w->settings;
    std::vector<int32_t> order = decimalTextOrder(w->foldCount);
    char name[16];
    v->begin("FOLDA.");
    for (int32_t n : order) {
        std::snprintf(name, sizeof name, "A%d", n);
        v->number(name, w->folds[n - 1].angle);
    }
    v->string("BASEF$", w->baseFolds);
    if (s.bcolor >= 0.0f)
        v->number("BCOLOR", s.bcolor);
    v->number("EXTCR", s.extcr);
    v->number("FIXGAP", s.fixgap);
    if (s.foview > 0.0f)
        v->number("FOVIEW", s.foview);
    v->number("GRAPH", s.graph);
    for (int32_t n : order) {
        std::snprintf(name, sizeof name, "I%d$", n);
        v->string(name, w->folds[n - 1].creaseName);
    }
    v->number("LANGLE", s.langle);
    v->number("LELEV", s.lelev);
    v->number("L1COL", s.l1col);
    v->number("L2ANG", s.l2ang);
    v->number("L2COL", s.l2col);
    v->number("L2ELE", s.l2ele);
    v->number("L3ANG", s.l3ang);
    v->number("L3COL", s.l3col);
    v->number("L3ELE", s.l3ele);
    v->number("NFOLDS", static_cast<float>(w->foldCount));
    v->number("NLIGHT", s.nlight);
    if (s.pdist > 0.1f) {
        v->number("PDIST", s.pdist);
        v->number("PERSP", s.persp);
    }
    v->number("ROLL", s.roll);
    if (s.thick >= 0.0f)
        v->number("THICK", s.thick);
    v->number("VANGLE", s.vangle);
    v->number("VELEV", s.velev);
    v->end();
}

const char *ruleNameFormat(const FoldRecord *f)
{
    switch (f->ruleKind) {
    case 3:
        return "Perf%d";
    case 5:
        return "CutCrease%d";
    case 4:
        return f->gapType == 0 ? "PartialCut%d" : "PartialCutCrease%d";
    case 15:
        return "PartialCutCrease%d";
    default:
        return "SpRule%d";
    }
}

void writeTypeTable(BoxWriter *w, VarWriter *v)
{
    v->begin("TYPES.");
    if (w->codePage > 0)
        v->number("CODEPG", static_cast<float>(w->codePage));
    v->number("NTYPE", static_cast<float>(w->specialTypes));
    for (int32_t n : decimalTextOrder(w->specialTypes)) {
        const FoldRecord *f = nullptr;
        for (int32_t i = 0; i < w->foldCount; ++i)
            if (w->folds[i].specialCode == n + 40)
                f = &w->folds[i];
        if (!f)
            continue;  // codes are handed out one after another: never missing
        char name[16];
        std::snprintf(name, sizeof name, "TP%d.", n);
        char typeName[32];
        std::snprintf(typeName, sizeof typeName, ruleNameFormat(f), n);
        // The reader swaps generic 4 and 15 (and makes a cut rule of 4 a 7,
        // which no longer folds): kind 15 goes out as 4 to come back as 15.
        int generic = f->ruleKind == 15 ? 4 : f->ruleKind;
        v->begin(name);
        v->number("BURNTP", 0.0f);
        v->number("CUT", f->cutLength);
        v->number("GAP", f->gapLength);
        v->number("GAPTP", static_cast<float>(f->gapType));
        v->number("GENTP", static_cast<float>(generic));
        v->number("LAND", f->gapLength / 2.0f);
        v->string("NAME$", typeName);
        v->number("SLOT", 0.0f);
        v->number("TCODE", static_cast<float>(n + 40));
        v->end();
    }
    v->end();
}

void writeVariables(BoxWriter *w)
{
    VarWriter v;
    v.w = w;
    float scale = w->unitScale;
    v.number("ASIZE", 6.096f / scale);
    v.number("CAL", 0.4064f / scale);
    v.number("DSIZE", 20.32f / scale);
    int32_t largest = 0;
    for (int32_t i = 0; i < w->foldCount; ++i)
        if (w->folds[i].specialCode > largest)
            largest = w->folds[i].specialCode;
    w->specialTypes = largest > 40 ? largest - 40 : 0;
    if (w->foldCount > 0)
        writeFoldVariables(w, &v);
    v.number("GRAIN", 2.0f);
    v.number("IL", 0.2032f / scale);
    v.number("OG", 0.2032f / scale);
    for (int32_t n = 1; n <= w->layerNameCount; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "O%dN$", n);
        v.string(name, w->layerNames[n - 1]);
    }
    v.number("SIDE", -1.0f);
    v.number("TSIZE", 6.096f / scale);
    writeTypeTable(w, &v);
    v.string("UNI$", scale > 1.0f ? "I" : "M");
    v.number("ZNOL", static_cast<float>(w->layerNameCount));
    int32_t start = v.first != 0 ? v.first : currentEnd(w);
    setDirectoryEntry(w, 2, start, currentEnd(w));
}

// The file name the name record carries: after the last backslash when at
// least two characters follow it, else the whole path.
const char *recordName(const char *path)
{
    const char *backslash = std::strrchr(path, '\\');
    if (backslash && std::strlen(backslash + 1) >= 2)
        return backslash + 1;
    return path;
}

void writeBlockOne(BoxWriter *w)
{
    const char *name = recordName(w->path);
    size_t nameLength = std::strlen(name);
    uint8_t header[36] = {0};
    std::memcpy(header, "I-code MS ", 10);
    putU16(header + 10, 10012);
    putU16(header + 12, w->mode == 2 ? 1010 : w->option == 1 ? 1012 : 1011);
    int32_t sectionDir = kBlock + 36 + static_cast<int32_t>(nameLength) + 5;
    putU16(header + 14, BOX_DESIGN_ENTRY);
    putU32(header + 16, kNameRecordAddress);
    putU32(header + 20, static_cast<uint32_t>(sectionDir));
    putU16(header + 24, DSGN_TYPE_TABLE_ID);
    putU32(header + 26, kNameRecordAddress);
    putU32(header + 30, kNameRecordAddress);
    place(w, header, 36);

    std::vector<uint8_t> nameRecord(nameLength + 5, 0);
    std::memcpy(nameRecord.data(), name, nameLength);
    putU32(nameRecord.data() + nameLength + 1, static_cast<uint32_t>(sectionDir));
    place(w, nameRecord.data(), static_cast<int>(nameRecord.size()));

    uint8_t directory[kDirectorySize] = {0};
    const int types[4] = {BOX_ITEMS_ENTRY, BOX_GROUPS_ENTRY, DSGN_VARS_ENTRY_ID, 18};
    int32_t after = sectionDir + kDirectorySize;
    for (int i = 0; i < 4; ++i) {
        putU16(directory + 10 * i, types[i]);
        putU32(directory + 10 * i + 2, static_cast<uint32_t>(after));
        putU32(directory + 10 * i + 6, static_cast<uint32_t>(after));
    }
    w->sectionDir = place(w, directory, kDirectorySize);
    w->streamStart = currentEnd(w);
}

void freeImage(BoxWriter *w)
{
    std::free(w->image);
    w->image = nullptr;
    w->blocksUsed = w->blockCapacity = w->endOffset = 0;
    std::free(w->groupScratch);
    w->groupScratch = nullptr;
    w->scratchCapacity = 0;
}

bool isPinnedKey(const char *key)
{
    BoxKeyPositions positions;
    return boxKeyDerive(key, &positions) && positions.dirAddress == BOX_KEY_DIR_ADDRESS &&
           positions.designId == BOX_DESIGN_ENTRY && positions.itemsId == BOX_ITEMS_ENTRY &&
           positions.groupsId == BOX_GROUPS_ENTRY;
}

}  // namespace

// ---- Public operations -------------------------------------------------------------

int32_t boxPackName(const char *name)
{
    DesignVarName packed;
    if (!dvarPackName(name, &packed) || packed.partCount != 1)
        return 0;
    return -packed.keys[0];
}

void boxSetFailed(BoxWriter *w)
{
    w->failed = 1;
}

void boxOpen(BoxWriter *w, const char *key, const char *path, int mode, int option)
{
    bool single = mode == 3;
    if (single)
        mode = 0;
    // The record may be fresh from the caller: everything is set here, and
    // a wrong key leaves it closed.
    std::memset(w, 0, sizeof *w);
    if (!isPinnedKey(key))
        return;
    w->mode = mode;
    w->option = option;
    w->singleLayer = single ? 1 : 0;
    w->unitScale = 1.0f;
    w->chainFold = w->twinFold = -1;
    w->lineType = 1;
    w->pointage = 2;
    w->writtenLineType = w->writtenPointage = kNoStyle;
    w->lastKey = kNoKey;
    if (!path || std::strlen(path) > BOX_PATH_MAX)
        return;  // the reader refuses such a path: stay closed
    std::strcpy(w->path, path);
    w->open = 1;
    w->blocksUsed = 1;
    if (!growBuffer(&w->image, &w->blockCapacity, 1, kImageStep)) {
        boxSetFailed(w);
        return;
    }
    writeBlockOne(w);
    // The root group: no key or class record, level index stays 0.
    w->groupsBegun = 1;
    w->groupStack[0] = 1;
    w->keyOverflow[0] = 0;
    w->groupDepth = 1;
    scratchBegin(w, 1, 1, "");
}

void boxSetFoldData(BoxWriter *w, int foldCount, const char *baseFolds, const FoldSettings *settings)
{
    if (!w->open)
        return;
    if (settings)
        w->settings = *settings;
    // A list longer than 255 bytes loses its last numbers, never half of one.
    w->baseFolds[0] = '\0';
    if (baseFolds) {
        size_t length = std::strlen(baseFolds);
        if (length > BOX_BASE_LIST_MAX) {
            length = BOX_BASE_LIST_MAX;
            if (baseFolds[length] != ' ')
                while (length > 0 && baseFolds[length - 1] != ' ')
                    --length;
            while (length > 0 && baseFolds[length - 1] == ' ')
                --length;
        }
        std::memcpy(w->baseFolds, baseFolds, length);
        w->baseFolds[length] = '\0';
    }
    for (int32_t i = 0; i < w->foldCount; ++i)
        std::free(w->folds[i].creaseName);
    w->foldCount = 0;
    if (foldCount <= 0)
        return;
    if (foldCount > BOX_MAX_FOLDS) {
        boxSetFailed(w);
        return;
    }
    int32_t capacity = 2 * foldCount + 10;
    auto *folds = static_cast<FoldRecord *>(std::realloc(w->folds, sizeof(FoldRecord) * capacity));
    if (!folds) {
        boxSetFailed(w);
        return;
    }
    std::memset(folds, 0, sizeof(FoldRecord) * capacity);
    w->folds = folds;
    w->foldCapacity = capacity;
    w->foldCount = foldCount;
}

void boxSetFoldLine(BoxWriter *w, int n, const FoldLineInfo *info)
{
    if (!w->open || n < 1 || n > w->foldCount || !info)
        return;
    FoldRecord *f = &w->folds[n - 1];
    Point2 start = {info->startX, info->startY};
    Point2 middle = {info->middleX, info->middleY};
    Point2 end = {info->endX, info->endY};
    geomArcThrough(&start, &middle, &end, &f->hinge);
    f->angle = info->angle;
    f->ruleKind = 0;
    f->gapType = 0;
    f->cutLength = 0.0f;
    f->gapLength = 0.0f;
    f->specialCode = 0;
    std::free(f->creaseName);
    f->creaseName = nullptr;
}

void boxSetCodePage(BoxWriter *w, int codePage)
{
    if (w->open)
        w->codePage = codePage;
}

void boxBeginLayer(BoxWriter *w, const char *name, int layerClass)
{
    if (!w->open)
        return;
    while (w->groupDepth > 1)
        endNamedGroup(w);
    if (!name || name[0] == '\0') {
        beginStandardLayers(w);
        return;
    }
    w->layerKey += 100;
    if (w->layerKey > BOX_MAX_LAYERS * 100) {
        boxSetFailed(w);
        return;
    }
    // Layer n is the group "O<n>" with its name in "O<n>N$", as far as the
    // readers keep names: the design reader holds 100 of them and an
    // object-file import makes at most 99 object layers, so every layer up
    // to the hundredth keeps a name of its own (a format that stopped naming
    // at ten would show every later layer under the tenth's name). Past the
    // readers' limit the layers go on as "O100" without a name variable of
    // their own and ZNOL stays at the limit: a name no reader keeps, or a
    // count above what it holds, would not come back.
    if (w->layerNameCount < DSGN_LAYER_NAMES) {
        if (w->layerNameCount == w->layerNameCapacity) {
            int32_t capacity = w->layerNameCapacity < 16 ? 16 : 2 * w->layerNameCapacity;
            auto **names = static_cast<char **>(std::realloc(w->layerNames, sizeof(char *) * capacity));
            if (!names) {
                boxSetFailed(w);
                return;
            }
            w->layerNames = names;
            w->layerNameCapacity = capacity;
        }
        char *copy = strdup(name);
        if (!copy) {
            boxSetFailed(w);
            return;
        }
        w->layerNames[w->layerNameCount++] = copy;
    }
    char groupName[16];
    std::snprintf(groupName, sizeof groupName, "O%d", w->layerNameCount);
    writeKeyRecord(w, w->layerKey);
    beginNamedGroup(w, w->layerKey, layerClass, groupName, false);
    writeKeyRecord(w, kUnitKey);
    beginNamedGroup(w, kUnitKey, 0, "U1", false);
}

int32_t boxNextKey(BoxWriter *w)
{
    int32_t counter = w->levelCounter[w->level];
    int32_t key = counter <= 0 ? 100 : counter + 1;
    if (key >= BOX_LAST_KEY && !w->failed) {
        // The level has run out of keys: the rest of it goes into a group
        // of its own, closed together with the group that holds it.
        char name[16];
        std::snprintf(name, sizeof name, "G%d", key - 99);
        if (key != w->lastKey + 100)
            writeKeyRecord(w, key);
        beginNamedGroup(w, key, kGroupClass, name, true);
        key = 100;
    }
    w->levelCounter[w->level] = key;
    return key;
}

void boxBeginGroup(BoxWriter *w)
{
    boxBeginClassGroup(w, kGroupClass);
}

void boxBeginClassGroup(BoxWriter *w, int groupClass)
{
    if (!w->open)
        return;
    // What was drawn before the group belongs to the enclosing one: a crease
    // still waiting for its chain's end, or a held cut, would otherwise be
    // written when the new group ends, inside it.
    boxFlushCreases(w);
    int32_t key = boxNextKey(w);
    if (key != w->lastKey + 100)
        writeKeyRecord(w, key);
    char name[16];
    std::snprintf(name, sizeof name, "G%d", key - 99);
    beginNamedGroup(w, key, groupClass, name, false);
}

void boxEndGroup(BoxWriter *w)
{
    if (w->open)
        endNamedGroup(w);
}

void boxSetLineStyle(BoxWriter *w, int lineType, int pointage)
{
    if (!w->open)
        return;
    w->lineType = static_cast<int16_t>(lineType);
    w->pointage = static_cast<int16_t>(pointage);
}

void boxWriteElement(BoxWriter *w, const DesignElement *e, int32_t key)
{
    if (key != w->lastKey + 100)
        writeKeyRecord(w, key);
    w->lastKey = key;
    int16_t pointage = e->kind == ELEM_BEZIER ? e->bezier.penWeight : e->line.penWeight;
    if (pointage != w->writtenPointage) {
        record1(w, 233, pointage);
        w->writtenPointage = pointage;
    }
    if (e->lineType != w->writtenLineType) {
        record1(w, 232, e->lineType);
        w->writtenLineType = e->lineType;
    }
    Point2 start;
    elemStart(e, &start);
    if (!geomSamePoint(&w->pen, &start)) {
        float xy[2] = {start.x, start.y};
        recordFloats(w, 243, xy, 2);
    }
    if (e->kind == ELEM_BEZIER) {
        const Point2 *p = e->bezier.p;
        float values[6] = {p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y};
        recordFloats(w, 251, values, 6);
        w->pen = p[3];
        return;
    }
    record1(w, 234, 0);
    const Segment &seg = e->line.seg;
    if (seg.radius < 0.0f) {
        float xy[2] = {seg.end.x, seg.end.y};
        recordFloats(w, 244, xy, 2);
    } else {
        float arc[3] = {seg.centre.x, seg.centre.y, seg.sweep};
        recordFloats(w, 246, arc, 3);
    }
    w->pen = seg.end;
}

void boxAddLine(BoxWriter *w, float x1, float y1, float x2, float y2)
{
    if (!w->open)
        return;
    DesignElement *line = nullptr;
    elemNew(&line, ELEM_LINE);
    if (!line) {
        boxSetFailed(w);
        return;
    }
    line->lineType = w->lineType;
    line->line.penWeight = w->pointage;
    Segment *seg = &line->line.seg;
    seg->start = Point2{x1, y1};
    seg->end = Point2{x2, y2};
    seg->radius = -1.0f;
    seg->length = geomDistance(x1, y1, x2, y2);
    // The fold test first: a line that starts a new crease chain flushes
    // the previous one, and that flush writes the held lines. Held before
    // the test, a dash of a partial cut (type 4) would be written there as
    // a line of its own and again as part of its new chain's rule.
    bool accepted = boxMatchFoldLine(w, line);
    bool held = w->lineType == 1 || w->lineType == 4;
    if (held)
        boxHoldElement(w, elemCopy(line));
    else if (!accepted)
        boxWriteElement(w, line, boxNextKey(w));
    elemFree(&line);
}

void boxAddBezier(BoxWriter *w, float x0, float y0, float x3, float y3, float x1, float y1, float x2,
                  float y2)
{
    if (!w->open)
        return;
    DesignElement *curve = nullptr;
    elemNew(&curve, ELEM_BEZIER);
    if (!curve) {
        boxSetFailed(w);
        return;
    }
    curve->lineType = w->lineType;
    curve->bezier.penWeight = w->pointage;
    curve->bezier.p[0] = Point2{x0, y0};
    curve->bezier.p[1] = Point2{x1, y1};
    curve->bezier.p[2] = Point2{x2, y2};
    curve->bezier.p[3] = Point2{x3, y3};
    int32_t key = boxNextKey(w);
    if (w->lineType == 1 || w->lineType == 4)
        boxHoldElement(w, elemCopy(curve));  // only for the loops
    boxWriteElement(w, curve, key);
    elemFree(&curve);
}

int boxFinish(BoxWriter *w)
{
    if (!w->open || !w->image) {
        freeImage(w);
        w->open = 0;
        return 0;
    }
    while (w->groupDepth > 1)
        endNamedGroup(w);
    boxFlushCreases(w);
    closeTopGroup(w);
    writeVariables(w);
    int result = 0;
    if (w->mode == 0 && !w->failed)
        result = saveReplaceFile(w->path, w->image, static_cast<size_t>(w->blocksUsed) * kBlock);
    freeImage(w);
    w->open = 0;
    return result;
}

void boxDestroy(BoxWriter *w)
{
    for (int32_t i = 0; i < w->foldCount; ++i)
        std::free(w->folds[i].creaseName);
    std::free(w->folds);
    w->folds = nullptr;
    w->foldCount = w->foldCapacity = 0;
    elemFreeList(&w->chain);
    elemFreeList(&w->held);
    w->chainTail = w->heldTail = nullptr;
    contourFreeList(&w->loops);
    for (int32_t i = 0; i < w->layerNameCount; ++i)
        std::free(w->layerNames[i]);
    std::free(w->layerNames);
    w->layerNames = nullptr;
    w->layerNameCount = w->layerNameCapacity = 0;
    freeImage(w);
    w->open = 0;
}
