// Fuzz target: the bytes as a PNG file, loaded into a texture with rows in
// file order and flipped; a loaded image must fill a texture that holds it.
//
// libpng refuses every chunk whose CRC does not match, so mutated inputs
// would never get past the chunk they changed. The custom mutator below
// mutates as libFuzzer does and then writes the right CRC into every whole
// chunk after the signature; the reader under test checks CRCs as ever.
// Inputs that are not PNG (no signature) are left as mutated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "carton3d/D3_PngLoader.h"
#include "carton3d/D3_Texture.h"
#include "fuzz/input_file.h"

// libFuzzer's own mutation; weak, since the replay driver of the normal
// trees has none (and never calls the mutator).
extern "C" __attribute__((weak)) size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace {

constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t ReadU32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void WriteU32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

// Each chunk is length (4), type (4), data (length), CRC (4) over type and
// data. A chunk that runs past the end stops the walk.
void FixChunkCrcs(uint8_t* data, size_t size)
{
    if (size < sizeof kPngSignature || std::memcmp(data, kPngSignature, sizeof kPngSignature) != 0)
        return;
    size_t at = sizeof kPngSignature;
    while (size - at >= 12) {
        const uint32_t length = ReadU32(data + at);
        if (length > size - at - 12)
            return;
        const uLong crc = crc32(crc32(0L, Z_NULL, 0), data + at + 4, uInt(length + 4));
        WriteU32(data + at + 8 + length, uint32_t(crc));
        at += 12 + size_t(length);
    }
}

}  // namespace

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    (void)seed;  // LLVMFuzzerMutate draws from libFuzzer's own generator
    size = LLVMFuzzerMutate(data, size, maxSize);
    FixChunkCrcs(data, size);
    return size;
}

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
