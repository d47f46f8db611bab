// Fuzz target: the bytes as a PNG file, loaded into a texture with rows in
// file order and flipped; a loaded image must fill a texture that holds it.
#include <cstdint>
#include <cstdlib>

#include "carton3d/D3_PngLoader.h"
#include "carton3d/D3_Texture.h"
#include "fuzz/input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInputFile input(data, size, ".png");
    if (!input.ok())
        return 0;
    for (bool flip : {false, true}) {
        D3_Texture texture;
        D3_PngLoader loader;
        loader.path = input.path();
        loader.target = &texture;
        if (loader.Load(flip) && (texture.GetWidth() < loader.width || texture.GetHeight() < loader.height ||
                                  !texture.HasPixels()))
            abort();
    }
    return 0;
}
