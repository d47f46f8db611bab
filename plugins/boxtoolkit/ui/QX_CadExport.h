// The CAD document as the box toolkit uses it: the placement data and the
// toolkit's extensions, and document art written into a box design file.
#pragma once

#include <stdint.h>

#include "plugins/caddoc/QX_CadDocumentToolkit.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

struct BoxWriter;

class QX_CadExport : public QX_CadDocumentToolkit {
public:
    // True: the exports write design coordinates (through ArtworkToCad, when
    // the document holds a placed design); false: artwork points as
    // millimetres.
    void SetDesignCoordinates(bool design) { fDesignCoordinates = design; }
    bool GetDesignCoordinates() const { return fDesignCoordinates; }
    // Writes the art and everything in it: groups and compound paths as
    // groups, paths as lines and Beziers, texts as their outlines. `depth`
    // counts the groups met; `options` are the art iterator's walk options
    // for the art's contents. 0 or the first host error.
    ASErr ExportArt(BoxWriter* writer, AIArtHandle art, int32_t pointage, int32_t* depth, uint32_t options,
                    int32_t defaultType);
    // Writes one path in its line type (`defaultType` when its colour names
    // none): straight stretches as lines (none of zero length), curved ones
    // as Beziers, a closed path's closing stretch too. 0 or the host error.
    ASErr ExportPath(BoxWriter* writer, AIArtHandle path, int32_t pointage, int32_t defaultType);

private:
    bool fDesignCoordinates = false;
};
