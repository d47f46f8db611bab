// The box design file reader: the DesignReader context, its block cache,
// the directories, the item stream with its drawing state and the group
// table. Callers open a file, walk its elements group by group with
// dsgnNextElement and close it; dvar.h holds the variables side and the
// opening that builds a Design sits on top of dsgnOpenFile.
//
// Every address, length, index and count read from a file is checked before
// use: an address below 1024 or beyond the file counts as missing, a record
// that cannot be read ends the walk, and no read leaves the cached blocks.
#pragma once

#include <cstdint>
#include <cstdio>

#include "designlib/boxfile/boxkey.h"
#include "designlib/core/elem.h"
#include "designlib/doc/layer.h"

#define DSGN_BLOCK_SIZE 1024
#define DSGN_CHUNK_BLOCKS 64
#define DSGN_MAX_CHUNKS 160
#define DSGN_MAX_BLOCKS (DSGN_CHUNK_BLOCKS * DSGN_MAX_CHUNKS)
#define DSGN_NAME_MAX 255
#define DSGN_TEXT_MAX 4095
#define DSGN_MAX_LEVEL 50
#define DSGN_LAYER_NAMES 100
#define DSGN_ROOT_DIR_ADDRESS 1038
#define DSGN_ROOT_ENTRY_ID 15
#define DSGN_TYPE_TABLE_ID 19
#define DSGN_VARS_ENTRY_ID 14
#define DSGN_EXTRA_ENTRY_ID 16
#define DSGN_GROUP_ENTRY_SIZE 35

// Format versions at which record layouts change.
#define DSGN_VERSION_BEZIER_MOVES 1001
#define DSGN_VERSION_LONG_RECORDS 1002
#define DSGN_VERSION_ITEM_SHORT 1003
#define DSGN_VERSION_ATTR_SIZE 1007

// Open modes (dsgnOpenFile, dsgnOpen). The mode is an int the reader keeps
// and decides who owns the Design: in DSGN_OPEN_QUICK and DSGN_OPEN_KEEP the
// open makes a small Design (variables, unit scale, rule types) that
// dsgnClose frees; in any other mode, DSGN_OPEN_FOLD among them, there is
// no Design at open, dsgnBuildDesign makes the full one and the caller keeps
// it (an object-file design is read whole in every mode, owned the same way).
// The import stream mirrors a design drawn from the back in DSGN_OPEN_QUICK
// only.
constexpr int DSGN_OPEN_QUICK = 1;  // the plug-ins' test and read of a file
constexpr int DSGN_OPEN_FOLD = 4;   // the fold interface
constexpr int DSGN_OPEN_KEEP = 5;   // as DSGN_OPEN_QUICK for the reader; never mirrored

// True in the modes where the open makes the Design and dsgnClose frees it.
inline bool dsgnOwnsDesignAtOpen(int mode)
{
    return mode == DSGN_OPEN_QUICK || mode == DSGN_OPEN_KEEP;
}

// dsgnOpenFile and dsgnDetectFormat results.
enum {
    DSGN_FORMAT_NONE = 0,
    DSGN_FORMAT_BOX = 1,
    DSGN_FORMAT_OBJECT = 2
};

struct FoldAngleEntry {
    char name[132];
    float angle;
    int32_t state;    // 1 read, 2 matched to a crease
    Point2 hinge[3];  // start, middle, end
};

// The record at the item cursor, decoded.
struct DsgnRecord {
    int32_t type;  // 0: ignored
    int32_t length;
    int32_t value;  // the byte or 16-bit field
    float f[16];    // floats in the order of their offsets
    int16_t s[3];
    int32_t textLength;
    char text[DSGN_TEXT_MAX + 1];
};

struct DsgnDrawState {
    Point2 current;
    int16_t lineType;
    int16_t penWeight;
    int32_t itemNumber;
    float textHeight;
    float frameWord;
    float textAngle;
    float attrSize;
    float spacing;
    float widthFactor;
    int32_t groupType;
    int32_t attrCode;
    int32_t dimSizeCode;  // 210
    int32_t dimWord7;     // 215
    int32_t dimWord8;     // 214
    int32_t arrowStyle;   // 227
    int32_t state216;
    int32_t state220;
    int16_t dimWords456[3];  // 225
    int32_t lastTextLength;
    char lastText[DSGN_TEXT_MAX + 1];
};

struct DesignReader {
    int32_t mode;
    FILE *file;
    int64_t fileSize;
    int32_t fileBlocks;  // blocks the file covers (last one may be short)

    // Block cache.
    uint8_t *chunks[DSGN_MAX_CHUNKS];
    int32_t chunksRead;
    int32_t highestBlock;
    bool shortRead;  // the file ended; later blocks are zeros

    char fileName[DSGN_NAME_MAX + 1];
    char fullPath[DSGN_NAME_MAX + 1];
    int16_t headerWord;
    int16_t version;

    int32_t itemStart, itemEnd;
    int32_t groupStart, groupEnd;
    int32_t extraStart, extraEnd;  // entry 16: recorded, not read
    int32_t typeTableStart, typeTableEnd;

    // Item cursor.
    int32_t cursor;            // address of the next record
    int32_t recordAddress;     // address of the current record
    int32_t nextGroupEntry;    // the group-table entry that opens next, 0: none
    int32_t nextGroupAddress;  // its start and end
    int32_t nextGroupEnd;
    bool areaEnded;  // the current record address is the area's end
    bool walkEnded;  // the walk can go no further

    DsgnRecord record;
    DsgnDrawState draw;

    // Group state.
    int32_t level;
    int32_t groupCount;  // group-table entries used: opened or dropped
    // Damaged group-table entries met so far (see dsgnNextElement); complete
    // once the walk is over, e.g. after dsgnBuildDesign. A warning: the
    // elements are all read, but not every group is as the file meant it.
    int32_t damagedGroups;
    int32_t levelEnd[DSGN_MAX_LEVEL + 1];
    DesignElement groupHeader;  // kind 2, the group that opened last

    // Current element data: a full-size element (text and user text point
    // into elementText, which the reader owns) and the line width of lines,
    // arcs and Beziers.
    DesignElement element;
    float lineWidth;
    char elementText[DSGN_TEXT_MAX + 1];

    // Table cursor.
    int32_t tableEntrySize;
    int32_t tableAddress;
    int32_t tableBlock;
    int32_t tableOffset;
    int32_t tableWords;
    int16_t tableKey;
    int32_t tableValue;
    int32_t tableCount;

    // Variables cursor and the running direct lookup.
    int32_t varCursor;
    int32_t varEnd;
    int32_t varTarget[6];
    int32_t varTargetParts;
    bool varFound;
    float varNumber;
    int32_t varStringLength;
    char varString[DSGN_TEXT_MAX + 1];

    // Values read at open.
    int32_t animation;
    int32_t hasFolds;
    int32_t stateMark;
    int32_t codePage;
    int32_t side;
    float unitScale;
    float twidth;
    FoldAngleEntry *foldTable;
    int32_t foldCount;
    char *layerNames[DSGN_LAYER_NAMES];
    Design *design;
    // Set by whoever built design; dsgnClose frees design through it in the
    // modes where the reader owns it (dsgnOwnsDesignAtOpen). The reader itself builds no
    // design and so frees none of its own accord.
    void (*releaseDesign)(Design **slot);
};

// ---- Public operations -------------------------------------------------------

// Clears the reader: no file, empty cache, no fold table, no Design, unit
// scale 1. Must precede any open. Does not free what a previous open left;
// call dsgnClose for that.
void dsgnInitReader(DesignReader *reader);
void dsgnResetReader(DesignReader *reader);

// The open step: key positions, the file, its name and path, the format and,
// for a box design file, the item reader positioned before the outermost
// group. Returns DSGN_FORMAT_BOX, DSGN_FORMAT_OBJECT (nothing further read)
// or DSGN_FORMAT_NONE: the key is not 36 characters, the path is longer than
// 255 characters, the file cannot be read, is larger than 10 MB, is no
// design file, or lacks its design entry, items sub-directory, item area or
// group table. The caller calls dsgnClose in every case.
int dsgnOpenFile(DesignReader *reader, const char *key, const char *path, int mode);

int dsgnGetStateMark(const DesignReader *reader);

// Makes the next element, group start (kind 2) or group end (kind 0)
// current. Returns 1 for an element or a group start, the level before the
// drop for a group end (reader->level is the level after the call), and 0 when nothing more can
// be read: the outermost group closed, more than 50 levels, or a record
// that cannot be read. A damaged group-table entry (a start outside the
// item area or behind the records read, an end before its start or beyond
// the group around it) drops its group: its records are read as part of the
// group around it, and damagedGroups counts it. The outermost group always
// spans the item area. A group end inside a record closes the group behind
// that record, counted the same way.
int dsgnNextElement(DesignReader *reader);

// A new element from the current element data (text copied), or null for a
// kind that makes no element (group ends, unknown dimension forms).
DesignElement *dsgnElementCopy(const DesignReader *reader);

// Closes the file and frees the cache, layer names, fold table and, in the
// modes where the open made it (dsgnOwnsDesignAtOpen), the Design. Safe to
// call more than once.
void dsgnClose(DesignReader *reader);
void dsgnCloseReader(DesignReader *reader);
void dsgnDestroyReader(DesignReader *reader);

// ---- Inside the library ------------------------------------------------------

// The 1024 bytes of block n (from 1), read on demand; null for a block
// outside 1..DSGN_MAX_BLOCKS or when memory runs out.
const uint8_t *dsgnGetBlock(DesignReader *reader, int32_t block);
// Big-endian values at a 1-based position of a block; 0 when any byte lies
// outside the block or the block cannot be had.
int16_t dsgnReadShort(DesignReader *reader, int32_t block, int32_t position);
int32_t dsgnReadLong(DesignReader *reader, int32_t block, int32_t position);
uint32_t dsgnReadULong(DesignReader *reader, int32_t block, int32_t position);

// True when address names a byte of the file (1024 up to 1024 + size - 1).
bool dsgnAddressInFile(const DesignReader *reader, int32_t address);

// The table cursor's arithmetic, shared with the box file writer, which
// lays its group table out by the same rule: entries of size bytes never
// cross a block. Start: the first entry at or after address; Next: the
// entry after block/offset; Skip: from the first entry to entry n (from 1).
void dsgnTablePosStart(int32_t address, int32_t size, int32_t *block, int32_t *offset);
void dsgnTablePosNext(int32_t size, int32_t *block, int32_t *offset);
void dsgnTablePosSkip(int32_t size, int32_t n, int32_t *block, int32_t *offset);

void dsgnTableStart(DesignReader *reader, int32_t address, int32_t size);
void dsgnTableNext(DesignReader *reader);
void dsgnTableSkip(DesignReader *reader, int32_t n);

int dsgnDetectFormat(DesignReader *reader);

// Searches the directory at address for id; 1 and both addresses when
// found, else 0 with both 0. Addresses outside the file read as 0.
int dsgnFindSection(DesignReader *reader, int32_t address, int32_t id, int32_t *first, int32_t *second);
// Derives the key positions into the library's statics; false for a key
// that is not 36 characters.
bool dsgnMixKey(const char *key);
const BoxKeyPositions *dsgnKeyPositions(void);

int32_t dsgnRecordLength(DesignReader *reader, int32_t block, int32_t position);
int32_t dsgnLookupRecordLength(DesignReader *reader, int32_t block, int32_t position, int32_t *type);
int dsgnReadRecord(DesignReader *reader);
void dsgnReadTextContinuation(DesignReader *reader, char *text, int32_t *length);
int dsgnStartItems(DesignReader *reader);
void dsgnApplyStateRecord(DesignReader *reader);
int dsgnInterpretRecord(DesignReader *reader);
int dsgnNextGroup(DesignReader *reader);
