// Fuzz target: the bytes as a bag-model file, read twice into a bag (with
// and without the CAD part) by the bag builder; each bag is then finished
// (glue visibility) and cloned, which re-derives every flap outline.
#include <cstdint>
#include <memory>

#include "carton3d/D3_Bag.h"
#include "carton3d/PlicadReader.h"
#include "carton3d/WK_BagModelFile.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInputFile input(data, size, ".bag");
    if (!input.ok())
        return 0;
    for (bool readCAD : {false, true}) {
        D3_Bag bag;
        bag.flatShading = false;
        PlicadReader builder(&bag, std::string());
        ReadBagModelFile(input.path(), readCAD, true, &builder);
        bag.UpdateGlueVisibility();
        std::unique_ptr<D3_Solid> copy(bag.Clone(false));
    }
    return 0;
}
