// The import plug-in's layer and path helpers over the layer look-up:
// keeping an editable current layer after the design layers were locked,
// whether an imported path closes, counting layers and proposing a free
// "Layer %d" title, and numbers as the placement keys store them. Compiled
// into the import plug-in only, once per host generation.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "framework/plugin/HandleListPair.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

class HandleListPairImport : public HandleListPair {
public:
    // When the current layer is not editable, the first editable top-level
    // layer becomes current (none: nothing changes).
    ASErr EnsureEditableCurrentLayer();
    // More than 2 segments, the first and the last point within 0.0001 in x
    // and in y. False for a path the host cannot read.
    static bool IsPathClosed(AIArtHandle path);
    // Every layer of the document, sublayers at any depth included; those
    // below one layer.
    int32_t CountLayers();
    int32_t CountSublayers(AILayerHandle layer);
    // "Layer %d" (translated when the translation reads the same argument)
    // with the first number from the layer count + 1 that no layer bears as
    // its title; cut to `size` bytes.
    ASErr NewLayerName(char* buffer, size_t size);
    // The value with "%f" in the C locale.
    static void FormatReal(double value, char* buffer, size_t size);
};
