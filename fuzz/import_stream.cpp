// Fuzz target: the bytes as a design file opened for import (DSGN_OPEN_QUICK) and
// streamed to its end with every getter called for each code, at most 10^6
// steps; then the matched folds and the fold settings are read.
#include <cstdint>

#include "designlib/boxfile/boxkey.h"
#include "fuzz/input_file.h"
#include "plugins/designimport/stream/importstream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInputFile input(data, size, ".box");
    if (!input.ok())
        return 0;
    static ImportStream stream;
    dsgnInitImport(&stream);
    if (dsgnOpenImport(&stream, BOX_DESIGN_KEY, input.path(), DSGN_OPEN_QUICK) != 0) {
        static char text[DSGN_TEXT_MAX + 1];
        for (int step = 0; step < 1000000; ++step) {
            int code = dsgnNextImportElement(&stream);
            if (code == IMPORT_END)
                break;
            dsgnElementType(&stream);
            if (code == IMPORT_LAYER_START) {
                dsgnLayerClassName(&stream, text, sizeof text);
                dsgnLayerName(&stream, text, sizeof text);
            } else if (code == IMPORT_LINE) {
                dsgnGetLine(&stream);
            } else if (code == IMPORT_BEZIER) {
                dsgnGetBezier(&stream);
            } else if (code == IMPORT_TEXT) {
                Point2 anchor;
                float textSize, angle;
                dsgnGetText(&stream, text, sizeof text, &anchor, &textSize, &angle);
            }
        }
        dsgnImportFailed(&stream);
        dsgnHasFoldData(&stream);
        dsgnHasAnimation(&stream);
        dsgnCodePage(&stream);
        FoldSettings settings;
        int matched = dsgnReadFoldSettings(&stream.reader, text, sizeof text, &settings);
        for (int n = 1; n <= matched + 1; ++n) {
            FoldTableLine line;
            dsgnGetFoldLine(&stream, n, &line);
        }
    }
    dsgnCloseImport(&stream);
    return 0;
}
