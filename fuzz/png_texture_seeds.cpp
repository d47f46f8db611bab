// Writes the seed corpus of the png_texture fuzz target with the tests' PNG
// builder (libpng's writer): every colour type and depth the loader reads,
// Adam7, transparency and physical-size chunks, a palette image it refuses,
// and a cut file. Not part of the build; run from the repository root:
//   g++ -std=c++17 -I. -Itests fuzz/png_texture_seeds.cpp -lpng -o /tmp/png_seeds && /tmp/png_seeds fuzz/corpus/png_texture
#include <fstream>
#include <iostream>
#include <string>

#include "support/png_builder.h"

using testsupport::PngPicture;

namespace {

void Save(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

unsigned Pattern(uint32_t x, uint32_t y, int c)
{
    return (x * 37 + y * 11 + c * 71) & 0xFFFF;
}

PngPicture Picture(uint32_t w, uint32_t h, int type, int depth)
{
    const unsigned mask = depth == 16 ? 0xFFFF : (1u << depth) - 1;
    return PngPicture::Make(w, h, type, depth,
                            [mask](uint32_t x, uint32_t y, int c) { return Pattern(x, y, c) & mask; });
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: png_seeds <folder>\n";
        return 2;
    }
    const std::string folder = argv[1];
    Save(folder, "grey1", testsupport::WritePngBytes(Picture(9, 5, PNG_COLOR_TYPE_GRAY, 1)));
    Save(folder, "grey4", testsupport::WritePngBytes(Picture(7, 3, PNG_COLOR_TYPE_GRAY, 4)));
    Save(folder, "grey16", testsupport::WritePngBytes(Picture(5, 4, PNG_COLOR_TYPE_GRAY, 16)));
    Save(folder, "grey_alpha", testsupport::WritePngBytes(Picture(4, 4, PNG_COLOR_TYPE_GRAY_ALPHA, 8)));
    Save(folder, "rgb", testsupport::WritePngBytes(Picture(6, 3, PNG_COLOR_TYPE_RGB, 8)));
    Save(folder, "rgba16", testsupport::WritePngBytes(Picture(3, 5, PNG_COLOR_TYPE_RGB_ALPHA, 16)));

    PngPicture interlaced = Picture(11, 9, PNG_COLOR_TYPE_RGB_ALPHA, 8);
    interlaced.interlaced = true;
    Save(folder, "adam7", testsupport::WritePngBytes(interlaced));

    PngPicture keyed = Picture(5, 5, PNG_COLOR_TYPE_RGB, 8);
    keyed.hasTransparency = true;
    keyed.transparentColour.red = 37;
    keyed.hasPhysical = true;
    keyed.pixelsPerUnitX = keyed.pixelsPerUnitY = 11811;
    Save(folder, "rgb_trns_phys", testsupport::WritePngBytes(keyed));

    PngPicture greyKeyed = Picture(8, 2, PNG_COLOR_TYPE_GRAY, 2);
    greyKeyed.hasTransparency = true;
    greyKeyed.transparentColour.gray = 1;
    Save(folder, "grey2_trns", testsupport::WritePngBytes(greyKeyed));

    PngPicture palette = Picture(4, 4, PNG_COLOR_TYPE_PALETTE, 2);
    palette.palette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
    Save(folder, "palette", testsupport::WritePngBytes(palette));

    const std::string cut = testsupport::WritePngBytes(Picture(16, 16, PNG_COLOR_TYPE_RGB, 8));
    Save(folder, "truncated", cut.substr(0, cut.size() / 2));
    return 0;
}
