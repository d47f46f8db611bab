// Document art into a box design: the art of the current document written
// by line type through the CAD document, and the point texts the fold
// session's texts are written as.
#pragma once

#include <stdint.h>

#include "platform/hostapi/handles.h"

class ToolkitContext;
struct BoxWriter;

class QX_CrevoExport {
public:
    explicit QX_CrevoExport(ToolkitContext& context) : context(context) {}

    // Writes the art when its line type is one of `types` (any art when
    // `count` is 0), beginning the pass's layer with the first one written.
    bool ExportArtIfLineType(AIArtHandle art, BoxWriter* writer, const int32_t* types, int32_t count,
                             bool* layerStarted);
    // One pass over the set: writes what the line types take and removes it
    // from the set; groups are dissolved into their leaves, the leaves not
    // written staying in the set for the next pass.
    void ExportArtSetByLineTypes(BoxWriter* writer, AIArtSet set, const int32_t* types, int32_t count);
    // A new point text of the UTF-8 text at (x, y) millimetres, of that font
    // size, turned by `angle` radians about its anchor, in the design-text
    // colour; null when it cannot be made. The caller deletes it.
    AIArtHandle CreatePointText(const char* text, double x, double y, double size, double angle);

private:
    ToolkitContext& context;
};
