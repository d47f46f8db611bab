// Reads the path of the design file placed in the current document: the
// "QPF_CG_MvdSpec" tag on the first art of the layer typed "MorvexCAD".
// Stateless; the refresh makes one on the stack.
#pragma once

#include <stddef.h>

#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

class QX_PlacedDesignReader {
public:
    QX_PlacedDesignReader() {}
    ~QX_PlacedDesignReader() {}

    // 0 and the path; '!CAD' without a "MorvexCAD" layer; the host's error
    // of the tag read. The buffer (at least `size` bytes) starts empty in
    // every case and holds the path only when it fits whole: a longer one
    // is refused with kQX3DPathTooLong, never cut.
    ASErr GetPlacedPath(char* buffer, size_t size);
    // The top-level layer or first-level sublayer of that layer type.
    ASErr FindLayerByType(AILayerHandle* layer, const char* type);
};

// A placed path that does not fit the path buffer.
constexpr ASErr kQX3DPathTooLong = 0x534D414C;  // 'SMAL'
