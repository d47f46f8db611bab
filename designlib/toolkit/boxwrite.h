// The box design file writer: turns drawing calls (layers, groups, straight
// lines, cubic Beziers) and a design's fold lines and fold settings into a
// box design file that the box file reader and the fold interface open. The
// whole file is assembled in memory as a chain of 1024-byte blocks and put on
// disk in one step by boxFinish. On the way the writer finds the creases that
// lie on fold lines, turns dashed or shortened creases into special rule
// types and names every such crease so that its fold angle finds it again
// when the file is read.
//
// Callers: the box toolkit when it saves a folded design, writes its
// temporary box files from artwork, and writes basic boxes. One
// caller-allocated BoxWriter per file; no statics, no callbacks.
#pragma once

#include <cstdint>

#include "designlib/boxfile/dsgnopen.h"
#include "designlib/core/elem.h"
#include "designlib/doc/contour.h"

// The only layout the writer's header can express: the box design file key
// derives exactly these positions; any other key leaves the writer closed.
#define BOX_KEY_DIR_ADDRESS 1038
#define BOX_DESIGN_ENTRY 15
#define BOX_ITEMS_ENTRY 20
#define BOX_GROUPS_ENTRY 21

#define BOX_PATH_MAX 255
// Named groups below the root: the reader stops at level 51.
#define BOX_MAX_NESTED 49
#define BOX_MAX_LEVELS (BOX_MAX_NESTED + 1)
// Keys are read back as signed 16 bits; the layer numbering ends at 29,999.
#define BOX_LAST_KEY 29999
// Layer keys step by 100 up to 29,900: 299 layers.
#define BOX_MAX_LAYERS 299
#define BOX_BASE_LIST_MAX 255
// Special rule codes the reader maps to rule types.
#define BOX_FIRST_SPECIAL 41
#define BOX_LAST_SPECIAL 79
// "FOLDA.I%d$" is a packable name up to four digits.
#define BOX_MAX_FOLDS 9999

// A fold's hinge line as the fold interface hands it out and takes it in:
// start, middle and end point (x mirrored) and the angle in radians as the
// fold keeps it (negated for a reversed fold).
struct FoldLineInfo {
    float startX, startY;
    float middleX, middleY;
    float endX, endY;
    float angle;
};

// One fold of the design being written.
struct FoldRecord {
    Segment hinge;
    float angle;       // as received
    int32_t ruleKind;  // 0 until a crease chain makes it a special rule
    int32_t gapType;   // 0 or 2
    float cutLength;
    float gapLength;
    int32_t specialCode;  // 0: none, else 41..79
    char *creaseName;     // heap text, null while the fold has no crease name
};

struct BoxWriter {
    int32_t mode;  // 0 writes a file; 1 and 2 build the image only
    int32_t option;
    uint8_t singleLayer;
    uint8_t open;    // opened with the right key and not finished
    uint8_t failed;  // a limit passed or memory ran out: boxFinish writes nothing
    float unitScale;

    int16_t lineType, pointage;                // current style
    int16_t writtenLineType, writtenPointage;  // last in the stream, -100: none
    Point2 pen;
    int32_t lastKey;  // -100: none

    // Open groups, root first: numbers (1-based entries of the group table)
    // and whether the group was opened because its level ran out of keys.
    int32_t groupDepth;
    int32_t groupsBegun;
    int32_t groupStack[BOX_MAX_LEVELS + 1];
    uint8_t keyOverflow[BOX_MAX_LEVELS + 1];

    char path[BOX_PATH_MAX + 1];

    // The file image and the group-table scratch, both zero-filled blocks.
    uint8_t *image;
    int32_t blocksUsed, blockCapacity;
    int32_t endOffset;  // end of the data in the last block in use
    uint8_t *groupScratch;
    int32_t scratchCapacity;  // in blocks

    int32_t sectionDir;  // address of the section directory
    int32_t streamStart;

    // Order keys: one counter per level of named groups.
    int32_t levelCounter[BOX_MAX_LEVELS + 1];
    int32_t level;
    // ":" and the name of each open named group; never cut.
    char groupPath[BOX_MAX_LEVELS * 12 + 1];

    // Fold data.
    FoldRecord *folds;
    int32_t foldCapacity;
    int32_t foldCount;
    FoldSettings settings;
    int32_t chainFold, twinFold;  // -1: none
    char baseFolds[BOX_BASE_LIST_MAX + 1];

    DesignElement *chain;  // pending crease chain
    DesignElement *chainTail;
    int32_t specialTypes;
    DesignElement *held;      // cut lines held back, and curve copies for the loops
    DesignElement *heldTail;  // null when unknown (after a removal)
    Contour *loops;
    uint8_t loopsBuilt;

    // Layer names ("O%dN$"), heap texts; at most DSGN_LAYER_NAMES.
    char **layerNames;
    int32_t layerNameCount, layerNameCapacity;
    int32_t layerKey;
    int32_t codePage;
};

// ---- Operations --------------------------------------------------------------
//
// Order: boxOpen; boxSetFoldData and boxSetFoldLine for each fold when the
// design has folds; the drawing calls (boxBeginLayer first, boxSetLineStyle
// before lines and Beziers); boxSetCodePage any time; boxFinish; boxDestroy.
// Every call on a closed or finished writer does nothing.

// Opens the writer for path. Mode 3 is mode 0 with a single standard layer
// "O1". With a key other than the box design file key, or a path longer
// than 255 bytes, the writer stays closed and boxFinish gives 0.
void boxOpen(BoxWriter *w, const char *key, const char *path, int mode, int option);
// Keeps the fold count, the base-panel fold list (fold numbers separated by
// blanks, at most 255 bytes: a longer list is cut after its last whole
// number) and the 21 settings; makes room for the fold records.
void boxSetFoldData(BoxWriter *w, int foldCount, const char *baseFolds, const FoldSettings *settings);
// Fold n (1-based, up to the count): hinge through start, middle and end
// (straight when they are collinear), the info's angle, no rule, no name.
void boxSetFoldLine(BoxWriter *w, int n, const FoldLineInfo *info);
void boxSetCodePage(BoxWriter *w, int codePage);
// Closes every open named group, then begins a layer: the standard layers
// for an empty name, else "O%d" (numbered on past ten, up to the readers'
// 100 names; every later layer is "O100" again with no name of its own) of
// the class with its "U1" inside.
void boxBeginLayer(BoxWriter *w, const char *name, int layerClass);
// Begins the next group "G%d" of the current group: of class 1000 for
// boxBeginGroup, of the given class for boxBeginClassGroup (a saved design
// keeps its groups' classes; 0 or less writes no class record, as for
// layers). Lines drawn before it are written first, in the group that
// holds it.
void boxBeginGroup(BoxWriter *w);
void boxBeginClassGroup(BoxWriter *w, int groupClass);
void boxEndGroup(BoxWriter *w);
void boxSetLineStyle(BoxWriter *w, int lineType, int pointage);
void boxAddLine(BoxWriter *w, float x1, float y1, float x2, float y2);
// Start, end, then the two inner control points.
void boxAddBezier(BoxWriter *w, float x0, float y0, float x3, float y3, float x1, float y1, float x2,
                  float y2);
// Completes the file and, in mode 0, puts it in place (savefile.h: a failed
// save leaves an existing file as it was). 1 when a file was written; 0 in
// modes 1 and 2, on a closed writer, and when a limit was passed (more than
// 299 layers or 49 nested groups, more than 10,240 blocks, more than 9,999
// folds) or memory ran out — then nothing is written. Releases the image.
int boxFinish(BoxWriter *w);
// Releases the fold records, held lines, loops and layer names.
void boxDestroy(BoxWriter *w);

// The stored word of a one-part variable name: the negated packing of the
// design variables; 0 for a name that cannot be packed or has several parts.
int32_t boxPackName(const char *name);

// ---- Inside the writer (boxcrease.cpp uses them) -------------------------------

int32_t boxNextKey(BoxWriter *w);
// Writes one line, arc or Bezier with its key and the style records it needs.
void boxWriteElement(BoxWriter *w, const DesignElement *element, int32_t key);
void boxSetFailed(BoxWriter *w);

// The crease side (boxcrease.cpp).
bool boxMatchFoldLine(BoxWriter *w, const DesignElement *line);
void boxFlushCreases(BoxWriter *w);
void boxWriteHeldLines(BoxWriter *w);
void boxLinkHeldCuts(BoxWriter *w);
void boxBuildLoops(BoxWriter *w);
void boxClipByLoops(BoxWriter *w, DesignElement **element);
// Appends to the held lines or the pending chain in constant time.
void boxHoldElement(BoxWriter *w, DesignElement *element);
void boxChainElement(BoxWriter *w, DesignElement *element);
// A fold record appended (its crease name copied); -1 when memory ran out.
int32_t boxAppendFold(BoxWriter *w, const FoldRecord *record);
