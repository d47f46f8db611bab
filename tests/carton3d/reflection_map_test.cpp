// Reflection map: composing shadows and highlights from the images of a
// temporary resources folder, the finish's choice of images, what missing
// or mismatched images give, the long-lat highlight texture; and the images
// the build writes into every host version's bundle.
#include "carton3d/QX_ReflectionMap.h"

#include "carton3d/D3_PngLoader.h"
#include "framework/plugin/QXW_Resources.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "support/png_builder.h"
#include "support/temp_dir.h"

namespace {

using testsupport::PngPicture;
using ReflectionPixel = std::array<int, 4>;

// Grey images as rows of values, top row first as in the file.
PngPicture ReflectionGrey(const std::vector<std::vector<int>>& rows)
{
    return PngPicture::Make(static_cast<uint32_t>(rows[0].size()), static_cast<uint32_t>(rows.size()),
                            PNG_COLOR_TYPE_GRAY, 8,
                            [&rows](uint32_t x, uint32_t y, int) { return rows[y][x]; });
}

ReflectionPixel ReflectionPixelAt(const D3_BaseTexture& map, int x, int y)
{
    const int bpp = map.GetBytesPerPixel();
    const uint8_t* p = map.Buffer() + (static_cast<size_t>(y) * map.GetWidth() + x) * bpp;
    ReflectionPixel pixel{};
    for (int i = 0; i < bpp && i < 4; ++i)
        pixel[i] = p[i];
    return pixel;
}

// A textures folder of the test's own for the map, and the process's
// localisation settings kept around each test.
class ReflectionMapTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SaveVariable("LOCALE_PATH", localePath_);
        SaveVariable("LANG", lang_);
        textures_ = dir_.path() + "/Textures";
        ASSERT_EQ(0, mkdir(textures_.c_str(), 0700));
        ASSERT_EQ(0, SetLocalePath(dir_.path().c_str()));
    }
    void TearDown() override
    {
        SetLocalePath("");
        RestoreVariable("LOCALE_PATH", localePath_);
        RestoreVariable("LANG", lang_);
    }
    void Image(const char* name, const PngPicture& picture)
    {
        testsupport::WritePngFile(textures_ + "/" + name, picture);
    }
    // Shadow 2 x 2 and both highlights 2 x 2, glossy and medium apart.
    void TinySet()
    {
        Image(kQX_ReflectionShadowsImage, ReflectionGrey({{0, 200}, {255, 100}}));
        Image(kQX_ReflectionHighlightsMediumImage, ReflectionGrey({{255, 100}, {0, 0}}));
        Image(kQX_ReflectionHighlightsGlossyImage, ReflectionGrey({{0, 0}, {0, 255}}));
    }
    static void SaveVariable(const char* name, std::unique_ptr<std::string>& saved)
    {
        const char* value = getenv(name);
        saved.reset(value ? new std::string(value) : nullptr);
    }
    static void RestoreVariable(const char* name, const std::unique_ptr<std::string>& saved)
    {
        if (saved)
            setenv(name, saved->c_str(), 1);
        else
            unsetenv(name);
    }

    testsupport::TempDir dir_;
    std::string textures_;
    std::unique_ptr<std::string> localePath_, lang_;
};

TEST_F(ReflectionMapTest, FactorsWeighShadowsUnderHighlights)
{
    TinySet();
    // Map rows are flipped: file row 0 is map row 1. Medium highlight 255
    // at file (0, 0) = map (0, 1), 100 at map (1, 1); shadow 0 at map (0, 1),
    // 200 at map (1, 1), 255 at map (0, 0), 100 at map (1, 0).
    struct {
        double shadows, highlights;
        ReflectionPixel p00, p10, p01, p11;
    } cases[] = {
        {0, 0, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}},
        {0, 1, {0, 0, 0, 0}, {0, 0, 0, 0}, {255, 255, 255, 255}, {255, 255, 255, 100}},
        {1, 0, {0, 0, 0, 255}, {0, 0, 0, 100}, {0, 0, 0, 0}, {0, 0, 0, 200}},
        // 200 x 0.5 = 100 of black, then white of alpha 100 over it:
        // alpha 100 + 100 * 155 / 255 = 160, white weight 25500 / 160 = 159.
        {0.5, 1, {0, 0, 0, 127}, {0, 0, 0, 50}, {255, 255, 255, 255}, {159, 159, 159, 160}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "shadows " << c.shadows << ", highlights " << c.highlights);
        QX_ReflectionMap map(c.shadows, c.highlights, "Medium", textures_);
        ASSERT_EQ(2, map.GetWidth());
        ASSERT_EQ(2, map.GetHeight());
        ASSERT_EQ(4, map.GetBytesPerPixel());
        EXPECT_EQ(c.p00, ReflectionPixelAt(map, 0, 0));
        EXPECT_EQ(c.p10, ReflectionPixelAt(map, 1, 0));
        EXPECT_EQ(c.p01, ReflectionPixelAt(map, 0, 1));
        EXPECT_EQ(c.p11, ReflectionPixelAt(map, 1, 1));
    }
}

TEST_F(ReflectionMapTest, OnlyExactlyGlossySelectsTheGlossyImages)
{
    TinySet();
    // Glossy's 255 is at file (1, 1) = map (1, 0); medium's at map (0, 1).
    struct {
        const char* finish;
        bool glossy;
    } cases[] = {{"Glossy", true},  {"glossy", false}, {"GLOSSY", false}, {"Glossy ", false},
                 {"Medium", false}, {"", false},       {nullptr, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finish ? c.finish : "(null)");
        QX_ReflectionMap map(0, 1, c.finish, textures_);
        EXPECT_EQ(c.glossy, map.IsGlossy());
        EXPECT_EQ(c.glossy ? 255 : 0, ReflectionPixelAt(map, 1, 0)[3]);
        EXPECT_EQ(c.glossy ? 0 : 255, ReflectionPixelAt(map, 0, 1)[3]);
    }
}

TEST_F(ReflectionMapTest, MissingOrMismatchedImagesLeaveTheirPartOut)
{
    const ReflectionPixel clear{0, 0, 0, 0};
    {
        // No images at all.
        QX_ReflectionMap map(1, 1, "Glossy", textures_);
        ASSERT_TRUE(map.HasPixels());
        EXPECT_EQ(1, map.GetWidth());
        EXPECT_EQ(1, map.GetHeight());
        EXPECT_EQ(clear, ReflectionPixelAt(map, 0, 0));
    }
    Image(kQX_ReflectionHighlightsMediumImage, ReflectionGrey({{255, 255}, {255, 255}}));
    {
        // A highlight without a shadow image: the map is 1 x 1 and clear.
        QX_ReflectionMap map(1, 1, "Medium", textures_);
        EXPECT_EQ(1, map.GetWidth());
        EXPECT_EQ(clear, ReflectionPixelAt(map, 0, 0));
    }
    Image(kQX_ReflectionShadowsImage, ReflectionGrey({{10, 20, 30, 40}, {50, 60, 70, 80}}));
    {
        // A highlight of another size than the shadows: shadows only.
        QX_ReflectionMap map(1, 1, "Medium", textures_);
        ASSERT_EQ(4, map.GetWidth());
        EXPECT_EQ((ReflectionPixel{0, 0, 0, 50}), ReflectionPixelAt(map, 0, 0));
        EXPECT_EQ((ReflectionPixel{0, 0, 0, 40}), ReflectionPixelAt(map, 3, 1));
    }
}

TEST_F(ReflectionMapTest, DamagedImageCountsAsMissing)
{
    // Noise keeps the image data large, so that libpng has decoded the top
    // rows before it reaches the cut: the half-read image must not be used.
    uint32_t seed = 99;
    PngPicture highlight =
        PngPicture::Make(128, 128, PNG_COLOR_TYPE_GRAY, 8, [&seed](uint32_t, uint32_t y, int) {
            seed = seed * 1103515245u + 12345u;
            return y == 0 ? 255u : (seed >> 16) & 0x7F;
        });
    Image(kQX_ReflectionShadowsImage,
          PngPicture::Make(128, 128, PNG_COLOR_TYPE_GRAY, 8, [](uint32_t, uint32_t, int) { return 0; }));
    const std::string whole = testsupport::WritePngBytes(highlight);
    const std::string path = textures_ + "/" + kQX_ReflectionHighlightsMediumImage;
    testsupport::WriteFile(path, whole);
    {
        QX_ReflectionMap map(0, 1, "Medium", textures_);
        ASSERT_EQ(128, map.GetWidth());
        EXPECT_EQ((ReflectionPixel{255, 255, 255, 255}), ReflectionPixelAt(map, 5, 127));
    }
    testsupport::WriteFile(path, whole.substr(0, whole.size() * 3 / 4));
    QX_ReflectionMap map(0, 1, "Medium", textures_);
    ASSERT_EQ(128, map.GetWidth());
    for (int y : {0, 64, 127})
        for (int x : {0, 5, 127})
            EXPECT_EQ((ReflectionPixel{0, 0, 0, 0}), ReflectionPixelAt(map, x, y)) << x << ", " << y;
}

TEST_F(ReflectionMapTest, LongLatTextureIsTheFinishesImageScaled)
{
    auto rgba = [](int value) {
        return PngPicture::Make(4, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, [value](uint32_t x, uint32_t y, int) {
            return y == 0 && x == 0 ? value : 100;
        });
    };
    Image(kQX_LongLatHighlightsGlossyImage, rgba(255));
    Image(kQX_LongLatHighlightsMediumImage, rgba(10));
    struct {
        const char* finish;
        double highlights;
        int first, rest;  // bytes of file pixel (0, 0) and of the others
    } cases[] = {
        {"Glossy", 1, 77, 30},    // 255 x 0.3 = 76.5, rounded; 100 x 0.3 = 30
        {"Medium", 1, 3, 30},     // 10 x 0.3 = 3
        {"Glossy", 0.5, 38, 15},  // 255 x 0.15 = 38.25
        {"Glossy", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.finish << " " << c.highlights);
        QX_ReflectionMap map(0, c.highlights, c.finish, textures_);
        std::unique_ptr<D3_Texture> longLat(QX_ReflectionMap::CreateLongLatTexture(map));
        ASSERT_TRUE(longLat);
        ASSERT_TRUE(longLat->HasPixels());
        EXPECT_EQ(4, longLat->GetBytesPerPixel());
        EXPECT_EQ(0, longLat->GetWrapMode());
        // Rows keep the file order.
        EXPECT_EQ((ReflectionPixel{c.first, c.first, c.first, c.first}), ReflectionPixelAt(*longLat, 0, 0));
        EXPECT_EQ((ReflectionPixel{c.rest, c.rest, c.rest, c.rest}), ReflectionPixelAt(*longLat, 0, 1));
        EXPECT_EQ((ReflectionPixel{c.rest, c.rest, c.rest, c.rest}), ReflectionPixelAt(*longLat, 3, 0));
    }

    // The export reads 4 bytes a pixel: an RGB or grey image gives nothing.
    Image(kQX_LongLatHighlightsGlossyImage,
          PngPicture::Make(4, 2, PNG_COLOR_TYPE_RGB, 8, [](uint32_t, uint32_t, int) { return 255; }));
    Image(kQX_LongLatHighlightsMediumImage, ReflectionGrey({{255, 255}}));
    for (const char* finish : {"Glossy", "Medium"}) {
        SCOPED_TRACE(finish);
        QX_ReflectionMap map(1, 1, finish, textures_);
        std::unique_ptr<D3_Texture> longLat(QX_ReflectionMap::CreateLongLatTexture(map));
        ASSERT_TRUE(longLat);
        EXPECT_FALSE(longLat->HasPixels());
    }
    remove((textures_ + "/" + kQX_LongLatHighlightsGlossyImage).c_str());
    QX_ReflectionMap map(1, 1, "Glossy", textures_);
    std::unique_ptr<D3_Texture> missing(QX_ReflectionMap::CreateLongLatTexture(map));
    ASSERT_TRUE(missing);
    EXPECT_FALSE(missing->HasPixels());
}

#ifdef KV_BUILD_PLUGINS_DIR
// The images the build draws into the 3D viewer's bundle of every host
// version: all five load, the sphere maps are grey and of one size with the
// shadow on the rim, the long-lat maps RGBA, and a glossy map built from
// them holds a white spot where the highlight image peaks.
TEST_F(ReflectionMapTest, BuildsImagesLoadInEveryBundle)
{
    for (const char* version : {"15", "14", "13"}) {
        SCOPED_TRACE(version);
        const std::string resources = std::string(KV_BUILD_PLUGINS_DIR) + "/" + version +
                                      "/Vantrelis/KelvraPlyview3D.plugin/Contents/Resources";
        ASSERT_EQ(0, SetLocalePath(resources.c_str()));
        D3_Texture images[5];
        const char* names[5] = {kQX_ReflectionShadowsImage, kQX_ReflectionHighlightsGlossyImage,
                                kQX_ReflectionHighlightsMediumImage, kQX_LongLatHighlightsGlossyImage,
                                kQX_LongLatHighlightsMediumImage};
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(names[i]);
            char path[1024];
            ASSERT_NE(nullptr, GetLocalizedPath(names[i], "Textures", path, sizeof path));
            D3_PngLoader loader;
            loader.path = path;
            loader.target = &images[i];
            ASSERT_TRUE(loader.Load(i < 3));
            EXPECT_EQ(0, loader.status);
            EXPECT_EQ(i < 3 ? 1 : 4, images[i].GetBytesPerPixel());
            EXPECT_EQ(loader.width, images[i].GetWidth());  // powers of two: no padding
            EXPECT_EQ(loader.height, images[i].GetHeight());
        }
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(images[0].GetWidth(), images[i].GetWidth());
            EXPECT_EQ(images[0].GetHeight(), images[i].GetHeight());
        }
        const int side = images[0].GetWidth();
        EXPECT_EQ(0, ReflectionPixelAt(images[0], side / 2, side / 2)[0]);
        EXPECT_GT(ReflectionPixelAt(images[0], side / 2, side - 2)[0], 150);

        // The glossy spot is the smaller of the two, and reaches full white.
        int peakX = 0, peakY = 0, glossyBright = 0, mediumBright = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) {
                const int glossy = ReflectionPixelAt(images[1], x, y)[0];
                if (glossy > ReflectionPixelAt(images[1], peakX, peakY)[0]) {
                    peakX = x;
                    peakY = y;
                }
                glossyBright += glossy > 64;
                mediumBright += ReflectionPixelAt(images[2], x, y)[0] > 64;
            }
        EXPECT_EQ(255, ReflectionPixelAt(images[1], peakX, peakY)[0]);
        EXPECT_GT(mediumBright, glossyBright);
        EXPECT_GT(glossyBright, 0);

        QX_ReflectionMap map(1, 1, "Glossy", resources + "/Textures");
        ASSERT_EQ(side, map.GetWidth());
        EXPECT_EQ((ReflectionPixel{255, 255, 255, 255}), ReflectionPixelAt(map, peakX, peakY));
        std::unique_ptr<D3_Texture> longLat(QX_ReflectionMap::CreateLongLatTexture(map));
        ASSERT_TRUE(longLat->HasPixels());
        EXPECT_EQ(images[3].GetWidth(), longLat->GetWidth());
        EXPECT_EQ(4, longLat->GetBytesPerPixel());
    }
}
#endif

}  // namespace
