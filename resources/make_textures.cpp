// Writes the texture images of the 3D viewer's resources into one folder:
//   make_textures <Textures folder>
// The build runs it for the bundle of every host version. The images are
// drawn here from formulas, so nothing binary is kept in the sources:
//   reflection_shadows.png             grey sphere map, dark rim at grazing angles
//   reflection_highlights_glossy.png   grey sphere map, small sharp light spot
//   reflection_highlights_medium.png   grey sphere map, wide soft light spot
//   longlat_highlights_glossy.png      RGBA longitude-latitude map, narrow light bands
//   longlat_highlights_medium.png      RGBA longitude-latitude map, wide soft bands
// The shadow image and the two sphere-map highlight images share one size,
// since the reflection map composites them pixel by pixel. Rows run top to
// bottom as in any PNG: the top of an image is up.
#include <png.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kSphereSide = 256;
constexpr int kLongLatWidth = 512;
constexpr int kLongLatHeight = 256;
constexpr double kPi = 3.14159265358979323846;

struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;  // 1 grey, 4 RGBA
    std::vector<png_byte> bytes;
};

png_byte ToByte(double value)
{
    const double rounded = std::floor(value * 255.0 + 0.5);
    return static_cast<png_byte>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
}

double SmoothStep(double edge0, double edge1, double x)
{
    double t = (x - edge0) / (edge1 - edge0);
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    return t * t * (3 - 2 * t);
}

// A grey sphere map from the intensity (0..1) at disc position (u, v): u to
// the right, v downwards, the disc's rim at radius 1. Outside the disc the
// rim's value continues, so filtering at the edge shows no seam.
template <typename F>
Image SphereMap(F intensity)
{
    Image image{kSphereSide, kSphereSide, 1, {}};
    image.bytes.resize(static_cast<size_t>(kSphereSide) * kSphereSide);
    for (int y = 0; y < kSphereSide; ++y)
        for (int x = 0; x < kSphereSide; ++x) {
            double u = (x + 0.5) / kSphereSide * 2 - 1;
            double v = (y + 0.5) / kSphereSide * 2 - 1;
            const double r = std::sqrt(u * u + v * v);
            if (r > 1) {
                u /= r;
                v /= r;
            }
            image.bytes[static_cast<size_t>(y) * kSphereSide + x] = ToByte(intensity(u, v));
        }
    return image;
}

// Disc position of the centre of pixel (x, y), so that a spot placed there
// reaches its full value in that pixel.
void PixelCentre(int x, int y, double& u, double& v)
{
    u = (x + 0.5) / kSphereSide * 2 - 1;
    v = (y + 0.5) / kSphereSide * 2 - 1;
}

// The light sits above and to the left of the viewer.
Image HighlightSpot(double radius, double peak)
{
    double cu = 0, cv = 0;
    PixelCentre(89, 83, cu, cv);
    return SphereMap([=](double u, double v) {
        const double d2 = (u - cu) * (u - cu) + (v - cv) * (v - cv);
        return peak * std::exp(-d2 / (2 * radius * radius));
    });
}

Image ShadowRim()
{
    // Full shadow only at grazing angles; a little more below than above,
    // where the light comes from.
    return SphereMap([](double u, double v) {
        const double r = std::sqrt(u * u + v * v);
        return SmoothStep(0.55, 1.0, r) * (0.8 + 0.2 * std::fmax(0.0, v));
    });
}

struct Band {
    double latitude;  // degrees, +90 at the top row
    double width;     // degrees (standard deviation)
    double peak;      // 0..1
};

// White light bands across every longitude, strongest towards the light's
// side; the alpha follows the intensity.
Image LongLatBands(const std::vector<Band>& bands)
{
    Image image{kLongLatWidth, kLongLatHeight, 4, {}};
    image.bytes.resize(static_cast<size_t>(kLongLatWidth) * kLongLatHeight * 4);
    for (int y = 0; y < kLongLatHeight; ++y) {
        const double latitude = 90.0 - (y + 0.5) * 180.0 / kLongLatHeight;
        double across = 0;
        for (const Band& band : bands) {
            const double d = (latitude - band.latitude) / band.width;
            across += band.peak * std::exp(-0.5 * d * d);
        }
        for (int x = 0; x < kLongLatWidth; ++x) {
            const double longitude = (x + 0.5) * 360.0 / kLongLatWidth;
            const double side = 0.75 + 0.25 * std::cos((longitude - 135.0) * kPi / 180.0);
            const png_byte value = ToByte(across * side);
            png_byte* pixel = &image.bytes[(static_cast<size_t>(y) * kLongLatWidth + x) * 4];
            pixel[0] = pixel[1] = pixel[2] = pixel[3] = value;
        }
    }
    return image;
}

void JumpOnError(png_structp png, png_const_charp message)
{
    std::fprintf(stderr, "make_textures: libpng: %s\n", message);
    png_longjmp(png, 1);
}

// libpng's part of the writing; its error jump lands here, where nothing
// with a destructor lives.
bool WriteRows(png_structp png, png_infop info, FILE* file, const Image& image, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(png)))
        return false;
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(image.width), static_cast<png_uint_32>(image.height), 8,
                 image.channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

// Written beside the final name and renamed over it, so that an interrupted
// build never leaves a half-written image that looks finished.
bool WritePng(const std::string& folder, const char* name, const Image& image)
{
    const std::string path = folder + "/" + name;
    const std::string temporary = path + ".part";
    std::vector<png_bytep> rows;
    for (int y = 0; y < image.height; ++y)
        rows.push_back(
            const_cast<png_bytep>(&image.bytes[static_cast<size_t>(y) * image.width * image.channels]));
    FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        std::perror(temporary.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, JumpOnError, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool written = info && WriteRows(png, info, file, image, rows.data());
    png_destroy_write_struct(&png, &info);
    if (std::fclose(file) != 0)
        written = false;
    if (written && std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::perror(path.c_str());
        written = false;
    }
    if (!written) {
        std::remove(temporary.c_str());
        std::fprintf(stderr, "make_textures: cannot write %s\n", path.c_str());
    }
    return written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_textures <folder>\n");
        return 2;
    }
    const std::string folder = argv[1];
    bool ok = WritePng(folder, "reflection_shadows.png", ShadowRim());
    ok = WritePng(folder, "reflection_highlights_glossy.png", HighlightSpot(0.09, 1.0)) && ok;
    ok = WritePng(folder, "reflection_highlights_medium.png", HighlightSpot(0.22, 0.8)) && ok;
    ok =
        WritePng(folder, "longlat_highlights_glossy.png", LongLatBands({{35, 4, 1.0}, {-15, 3, 0.55}})) && ok;
    ok = WritePng(folder, "longlat_highlights_medium.png", LongLatBands({{35, 10, 0.75}, {-15, 8, 0.35}})) &&
         ok;
    return ok ? 0 : 1;
}
