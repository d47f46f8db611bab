// Fuzz target: the bytes as a box design file, opened with the box design
// file key; the item stream is walked (at most 10^6 steps, every element
// copied and freed), the variables are loaded and a few are looked up
// directly.
#include <cstdint>

#include "designlib/boxfile/dsgnread.h"
#include "designlib/doc/dvar.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInputFile input(data, size, ".box");
    if (!input.ok())
        return 0;
    static DesignReader reader;
    dsgnInitReader(&reader);
    if (dsgnOpenFile(&reader, BOX_DESIGN_KEY, input.path(), DSGN_OPEN_FOLD) == DSGN_FORMAT_BOX) {
        for (int step = 0; step < 1000000 && dsgnNextElement(&reader); ++step) {
            DesignElement* copy = dsgnElementCopy(&reader);
            elemFree(&copy);
        }
        DesignVarNode* vars = dsgnLoadVariables(&reader);
        dvarFreeTree(vars);
        float value = 0;
        char text[300];
        dsgnGetNumber(&reader, "FOLDA.NFOLDS", &value);
        dsgnGetNumber(&reader, "SIDE", &value);
        dsgnGetString(&reader, "UNI$", text, sizeof text);
        dsgnGetString(&reader, "TYPES.TP1.NAME$", text, sizeof text);
    }
    dsgnClose(&reader);
    return 0;
}
