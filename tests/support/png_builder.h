// Small PNG files for tests and fuzz seeds, written in memory with libpng's
// writer: any colour type and bit depth, Adam7 or not, with optional
// transparency (tRNS), physical size (pHYs) and palette. Samples are given
// one value per channel, in the file's bit depth, row after row; the
// builder packs sub-byte depths and writes 16-bit values big-endian as the
// format wants them.
//
// The libpng simplified-API decoder below it is the independent reference
// the texture loader is compared with.
#pragma once

#include <png.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

struct PngPicture {
    uint32_t width = 1;
    uint32_t height = 1;
    int colourType = PNG_COLOR_TYPE_GRAY;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<uint16_t> samples;   // width * height * channels, in the bit depth
    std::vector<png_color> palette;  // palette images only
    bool hasTransparency = false;
    std::vector<uint8_t> paletteAlpha;  // tRNS of a palette image
    png_color_16 transparentColour{};   // tRNS of a grey (gray) or RGB image
    bool hasPhysical = false;
    uint32_t pixelsPerUnitX = 0;
    uint32_t pixelsPerUnitY = 0;
    int physicalUnit = PNG_RESOLUTION_METER;

    int Channels() const
    {
        switch (colourType) {
        case PNG_COLOR_TYPE_RGB:
            return 3;
        case PNG_COLOR_TYPE_RGB_ALPHA:
            return 4;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        default:
            return 1;  // grey, palette index
        }
    }
    // A picture whose samples follow `value(x, y, channel)`.
    template <typename F>
    static PngPicture Make(uint32_t w, uint32_t h, int type, int depth, F value)
    {
        PngPicture p;
        p.width = w;
        p.height = h;
        p.colourType = type;
        p.bitDepth = depth;
        const int channels = p.Channels();
        p.samples.reserve(static_cast<size_t>(w) * h * channels);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < channels; ++c)
                    p.samples.push_back(static_cast<uint16_t>(value(x, y, c)));
        return p;
    }
};

namespace pngbuilder {

inline void AppendBytes(png_structp png, png_bytep data, size_t length)
{
    auto* out = static_cast<std::string*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), length);
}

inline void NoFlush(png_structp)
{}

inline void JumpOnError(png_structp png, png_const_charp)
{
    png_longjmp(png, 1);
}

inline void QuietWarning(png_structp, png_const_charp)
{}

// libpng's part of the writing; its error jump lands here, where nothing
// with a destructor lives.
inline bool WriteWithLibpng(png_structp png, png_infop info, const PngPicture& picture, png_bytepp rows,
                            std::string* out)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_set_write_fn(png, out, AppendBytes, NoFlush);
    png_set_IHDR(png, info, picture.width, picture.height, picture.bitDepth, picture.colourType,
                 picture.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!picture.palette.empty())
        png_set_PLTE(png, info, picture.palette.data(), static_cast<int>(picture.palette.size()));
    if (picture.hasTransparency) {
        png_color_16 colour = picture.transparentColour;
        png_set_tRNS(png, info, picture.paletteAlpha.empty() ? nullptr : picture.paletteAlpha.data(),
                     static_cast<int>(picture.paletteAlpha.size()),
                     picture.colourType == PNG_COLOR_TYPE_PALETTE ? nullptr : &colour);
    }
    if (picture.hasPhysical)
        png_set_pHYs(png, info, picture.pixelsPerUnitX, picture.pixelsPerUnitY, picture.physicalUnit);
    png_write_info(png, info);
    png_set_interlace_handling(png);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

}  // namespace pngbuilder

// The PNG bytes of `picture`. Throws on a picture libpng refuses.
inline std::string WritePngBytes(const PngPicture& picture)
{
    const int channels = picture.Channels();
    const size_t rowSamples = static_cast<size_t>(picture.width) * channels;
    if (picture.samples.size() != rowSamples * picture.height)
        throw std::runtime_error("png builder: sample count does not match the size");
    // Rows packed as the file stores them, built before libpng is set up.
    const size_t rowBytes = (rowSamples * picture.bitDepth + 7) / 8;
    std::vector<std::vector<png_byte>> rows(picture.height, std::vector<png_byte>(rowBytes, 0));
    for (uint32_t y = 0; y < picture.height; ++y) {
        const uint16_t* in = picture.samples.data() + y * rowSamples;
        std::vector<png_byte>& row = rows[y];
        for (size_t i = 0; i < rowSamples; ++i) {
            const unsigned v = in[i];
            if (picture.bitDepth == 16) {
                row[2 * i] = static_cast<png_byte>(v >> 8);
                row[2 * i + 1] = static_cast<png_byte>(v & 0xFF);
            } else if (picture.bitDepth == 8) {
                row[i] = static_cast<png_byte>(v);
            } else {
                const size_t bit = i * picture.bitDepth;
                const int shift = 8 - picture.bitDepth - static_cast<int>(bit % 8);
                row[bit / 8] |= static_cast<png_byte>((v & ((1u << picture.bitDepth) - 1)) << shift);
            }
        }
    }
    std::vector<png_bytep> rowPointers;
    for (auto& row : rows)
        rowPointers.push_back(row.data());

    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, pngbuilder::JumpOnError,
                                              pngbuilder::QuietWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool written = info && pngbuilder::WriteWithLibpng(png, info, picture, rowPointers.data(), &out);
    png_destroy_write_struct(&png, &info);
    if (!written)
        throw std::runtime_error("png builder: libpng refused the picture");
    return out;
}

inline void WritePngFile(const std::string& path, const PngPicture& picture)
{
    const std::string bytes = WritePngBytes(picture);
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

// libpng's simplified-API decode of PNG bytes into 8-bit samples of
// `format` (PNG_FORMAT_GRAY, _GA, _RGB, _RGBA), rows top to bottom. 16-bit
// files are read as sRGB-encoded, as the texture loader takes them. Empty
// on failure, with the library's message in `message`.
inline std::vector<uint8_t> DecodePngReference(const std::string& bytes, uint32_t format, uint32_t* width,
                                               uint32_t* height, std::string* message = nullptr)
{
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    std::vector<uint8_t> pixels;
    if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        // Set after the header is read, which clears the flags.
        image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
        image.format = format;
        pixels.resize(PNG_IMAGE_SIZE(image));
        if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr))
            pixels.clear();
    }
    if (message)
        *message = image.message;
    if (width)
        *width = image.width;
    if (height)
        *height = image.height;
    png_image_free(&image);
    return pixels;
}

}  // namespace testsupport
