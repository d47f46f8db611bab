// Fuzz target: the bytes as an object-file design, opened with dsgnOpen in
// DSGN_OPEN_QUICK (the reader owns and frees the Design) and in DSGN_OPEN_FOLD (the caller
// takes the Design and frees it). Seeds: the drawing builder's files of the
// objload corpus (tests/support/objdrawing_builder.h, FullDrawing).
#include <cstdint>

#include "designlib/boxfile/boxkey.h"
#include "designlib/boxfile/dsgnopen.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInputFile input(data, size, ".obj");
    if (!input.ok())
        return 0;
    static DesignReader reader;
    dsgnInitReader(&reader);
    dsgnOpen(&reader, BOX_DESIGN_KEY, input.path(), DSGN_OPEN_QUICK);
    dsgnClose(&reader);

    dsgnInitReader(&reader);
    int format = dsgnOpen(&reader, BOX_DESIGN_KEY, input.path(), DSGN_OPEN_FOLD);
    Design* design = format == 2 ? reader.design : nullptr;
    if (format == 2)
        reader.design = nullptr;
    dsgnClose(&reader);
    dsgnFreeDesign(&design);
    return 0;
}
