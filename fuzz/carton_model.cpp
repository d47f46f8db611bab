// Fuzz target: the bytes as a placed design file loaded by the 3D viewer's
// model holder: opened and folded through the fold interface into a carton
// (panels, texture coordinates, shared edges), or, when the fold interface
// does not open it, read as a bag model. A refused file throws the holder's
// code, which must be one the viewer knows; a loaded one holds its model.
#include <cstdint>
#include <cstdlib>

#include "carton3d/QX_LoadedModel.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInputFile input(data, size, ".box");
    if (!input.ok())
        return 0;
    try {
        QX_LoadedModel holder(input.path());
        if (holder.model == nullptr || holder.path == nullptr)
            abort();
    } catch (int32_t code) {
        if (code != 1 && code != 2 && code != 6 && code != 9)
            abort();
    }
    return 0;
}
