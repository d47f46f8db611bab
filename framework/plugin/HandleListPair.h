// Look-up of the design's typed layers and a few path, view and selection
// helpers that every plug-in working on a placed design uses. The object
// carries two lists of host handles for its owners; the helpers themselves
// keep no state.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "platform/hostapi/aigeometry.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

// The layer tag naming what a design layer holds.
#define kQPF_LayerTypeTag "QPF_CG_LayerType"

// A rectangle in 16-bit view coordinates (y down).
struct QX_ViewRect {
    int16_t top, left, bottom, right;
};

class HandleListPair {
public:
    HandleListPair() {}
    virtual ~HandleListPair() {}
    HandleListPair(const HandleListPair&) = delete;
    HandleListPair& operator=(const HandleListPair&) = delete;

    // The first top-level layer, or first direct sublayer of one, whose layer
    // art is tagged with that type; none (and 0) when no layer is. Deeper
    // sublayers are not searched.
    ASErr FindLayerByType(AILayerHandle* out, const char* type);

    // Path texts; each output is cut to its buffer (`size` bytes, NUL
    // included). The directory keeps its last "/"; a path without one is
    // copied whole.
    static void GetDirectory(const char* path, char* out, size_t size);
    // 1 appended, 0 when the path already ends with the extension (any case),
    // -1 when it would not fit (the path is unchanged).
    static int AppendExtension(char* path, size_t size, const char* extension);
    // The name after the last ":", then "\", then "/".
    static void GetFileName(const char* path, char* out, size_t size);

    // The artwork rectangle in the view's coordinates, rounded half away from
    // zero and kept within 16 bits.
    ASErr ArtworkRectToViewRect(AIDocumentViewHandle view, const AIRealRect& rect, QX_ViewRect* out);

    // The art of the source set that is selected as a whole (it and all it
    // holds), each once and none inside another added one, in source order.
    ASErr CollectWholeObjects(AIArtSet source, AIArtSet destination);
    // The same over the document's selection.
    ASErr GetSelectedObjects(AIArtSet destination);

    std::vector<void*> fFirst;
    std::vector<void*> fSecond;
};

// The text as a length byte followed by its characters (no terminator) in
// `buffer`, which holds 256 bytes; null when the text has 256 characters or
// more (or is null).
unsigned char* ToPascalString(const char* text, unsigned char* buffer);

// The text of a string tag; empty (and 0) when the art has no such tag.
// Other host errors are returned.
ASErr QX_ReadLayerType(AILayerHandle layer, char* out, size_t size);
