// The import stream: a box design file (or an object-file design) read as a
// flat run of import elements for the import plug-in's importer. Each call
// of dsgnNextImportElement announces one element by a code, and small
// getters read it: design layers and annotation groups as start and end
// codes, lines as lines, arcs as up to four cubic curves, special rules
// expanded into their pieces at the end of their group, texts, arrows and
// dimensions expanded into strokes and texts. A design seen from its other
// side comes mirrored in x, and each crease found in the walk is recorded as
// the hinge of the fold-table entries named after it.
//
// The stream owns its DesignReader; open it with dsgnOpenImport and close it
// with dsgnCloseImport in every case. Coordinates are design millimetres.
// Like the reader below it, it is not re-entrant: one caller at a time, on
// the host's main thread.
#pragma once

#include <cstdint>

#include "designlib/boxfile/dsgnopen.h"
#include "designlib/boxfile/dsgnread.h"
#include "designlib/core/elem.h"
#include "designlib/core/geom.h"
#include "designlib/doc/query.h"

// Codes of dsgnNextImportElement.
enum {
    IMPORT_END = 0,          // end of the design (or a failed walk: dsgnImportFailed)
    IMPORT_LAYER_START = 1,  // dsgnLayerClassName, dsgnLayerName, dsgnElementType
    IMPORT_LAYER_END = 2,
    IMPORT_GROUP_START = 3,  // an annotation group
    IMPORT_GROUP_END = 4,
    IMPORT_LINE = 7,    // dsgnGetLine, dsgnElementType
    IMPORT_BEZIER = 8,  // dsgnGetBezier, dsgnElementType
    IMPORT_TEXT = 9     // dsgnGetText, dsgnElementType
};

// The "no pending code" value of ImportStream::pendingCode.
#define IMPORT_NO_PENDING 3

// One cubic curve as the stream hands it out: two header values (the line
// type and the order key of the element it came from), then the start, the
// two inner control points and the end.
struct ImportCurve {
    float header[2];
    Point2 points[4];
};

// A matched fold: the crease's start, middle and end with the fold angle.
struct FoldTableLine {
    Point2 start;
    Point2 middle;
    Point2 end;
    float angle;
};

// Per-depth flags of the open groups.
enum {
    IMPORT_GROUP_PLAIN = 0,
    IMPORT_GROUP_LAYER = 1,
    IMPORT_GROUP_ANNOTATION = 3
};

// Group names are at most ELEM_GROUP_NAME_LEN characters, each preceded by
// ':', and groups nest at most DSGN_MAX_LEVEL deep.
#define IMPORT_GROUP_PATH_MAX (DSGN_MAX_LEVEL * (ELEM_GROUP_NAME_LEN + 1) + 1)

struct ImportStream {
    DesignReader reader;
    int32_t openMode;

    // Walk state. depth counts the groups inside the outermost one: a
    // top-level group of the design is at depth 1.
    bool walkStarted;  // the outermost group has opened
    bool ended;        // code 0 delivered
    bool failed;       // the walk stopped with groups still open
    int32_t depth;
    uint8_t groupFlags[DSGN_MAX_LEVEL + 2];
    int32_t skipDepth;  // depth of the group being skipped, 0 none
    char groupPath[IMPORT_GROUP_PATH_MAX];
    // Length of groupPath before each open group's name went on: a group
    // whose name did not go on must not cut its parent's at its end.
    int32_t pathLength[DSGN_MAX_LEVEL + 2];

    // Current layer and element.
    int32_t layerClass;
    int32_t layerNumber;
    int16_t lineType;
    int32_t angleValue;
    Segment segment;
    ImportCurve curve;
    ImportCurve pieces[4];
    int32_t pieceCount;
    float textHeight;
    float textAngle;
    Point2 textPoint;
    char text[DSGN_TEXT_MAX + 1];

    DesignElement *rules;  // special-rule lines and curves of the current group
    DesignElement *rulesTail;
    DesignElement *queue;  // expanded elements waiting to be delivered
    DesignElement *queueTail;
    int32_t pendingCode;  // IMPORT_NO_PENDING when none

    // Mirroring of a design seen from its other side.
    bool mirrored;
    AffineXform mirror;

    // The object-file walk (state mark 2): a query over the Design, opened
    // on first use, handing out copies.
    ElementQuery *query;
    bool queryOpened;

    // The fold table's entries ordered by name, then by position, made at
    // the first crease: a crease finds its entries by binary search, so
    // designs with many creases and many folds stay fast. Heap, freed by
    // dsgnCloseImport.
    int32_t *foldOrder;
    int32_t foldOrderCount;
};

// ---- Opening and closing ---------------------------------------------------

// Clears the stream; must precede dsgnOpenImport.
void dsgnInitImport(ImportStream *stream);
// Opens path with the design file key in the given mode (the import plug-in
// uses DSGN_OPEN_QUICK). Returns dsgnOpen's result: 0 (no design, nothing to walk), 1 a box
// design file, 2 an object-file design. The caller calls dsgnCloseImport in
// every case.
int dsgnOpenImport(ImportStream *stream, const char *key, const char *path, int mode);
// Frees the queued and collected elements, the query, and closes the
// reader. Safe to call more than once.
void dsgnCloseImport(ImportStream *stream);

// ---- The stream --------------------------------------------------------------

// The next element's code (IMPORT_...). After code 0 every call gives 0
// again; dsgnImportFailed tells a clean end from a walk that stopped early.
int dsgnNextImportElement(ImportStream *stream);
// The same stream over the reader's Design of an object-file design;
// dsgnNextImportElement hands over to it.
int dsgnNextDesignElement(ImportStream *stream);
// True once the walk stopped before the outermost group closed (a record
// that could not be read, groups nested too deep): the design is incomplete.
bool dsgnImportFailed(const ImportStream *stream);
// True when the walk failed because the design's special rules expand to
// more pieces than a design may (ruleexp.h); dsgnImportFailed is then true.
bool dsgnImportExpandsTooFar(const ImportStream *stream);

// Delivers the first queued element; its code (7, 8 or 9).
int dsgnTakeQueuedElement(ImportStream *stream);
// Expands the collected special rules into the queue and empties the list.
void dsgnExpandQueuedRules(ImportStream *stream);
// Splits an arc into its cubic pieces (1 to 4), kept as the waiting pieces.
void dsgnArcToBeziers(ImportStream *stream, const Segment *arc);
// Drops the first waiting piece.
void dsgnShiftBezierPieces(ImportStream *stream);
// Records the current segment as the hinge of the fold-table entries named
// after the current crease.
void dsgnMatchFoldCrease(ImportStream *stream);

// ---- Getters -------------------------------------------------------------------

// The n-th matched fold (from 1, in table order); false and zeros when
// there is none.
bool dsgnGetFoldLine(const ImportStream *stream, int n, FoldTableLine *line);
int dsgnHasFoldData(const ImportStream *stream);
int dsgnHasAnimation(const ImportStream *stream);
int dsgnCodePage(const ImportStream *stream);
// The current line type; after a layer start the layer code.
int dsgnElementType(const ImportStream *stream);
// Texts are cut to size - 1 characters; nothing is written when size < 1.
void dsgnLayerClassName(const ImportStream *stream, char *buffer, int size);
void dsgnLayerName(const ImportStream *stream, char *buffer, int size);
Segment dsgnGetLine(const ImportStream *stream);
ImportCurve dsgnGetBezier(const ImportStream *stream);
// The text (cut to size - 1), its anchor, its size (the height over 0.254)
// and its angle in radians.
void dsgnGetText(const ImportStream *stream, char *buffer, int size, Point2 *anchor, float *textSize,
                 float *angle);

// Carries the four points of a curve by the transform; the header stays.
void xformBezierPoints(const AffineXform *transform, ImportCurve *curve);
