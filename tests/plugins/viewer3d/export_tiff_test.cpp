// The TIFF export: end to end from the palette's "Export..." on the host-15
// shared object (dialog, save dialog, the extension, the replace question,
// the file as libtiff, tiffinfo and tiffdump read it); in process the
// pictures against a render in one context, with tiles cut small, with a
// transparent background and in each size unit; the strip and tile
// geometry; and the failures, which leave any existing file as it was.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "carton3d/D3_Camera.h"
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_RenderOptions.h"
#include "platform/gl/offscreengl.h"
#include "platform/host/blocks.h"
#include "platform/host/preferences.h"
#include "plugins/viewer3d/core/QX_ExportSettings.h"
#include "support/temp_dir.h"
#include "export_fixture.h"

namespace {

using exporttest::ExportWorld;
using exporttest::ReadTiff;
using exporttest::TiffFacts;
using viewertest::Mode;

// The names in a folder.
std::vector<std::string> FolderNames(const std::string& folder)
{
    // Readdir gives names in no fixed order, so they are sorted before return; tests can then
    // compare a listing from before an export directly with one from after. A folder that cannot
    // be opened gives an empty list, the same as an empty folder.
    std::vector<std::string> names;
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Resets the tile limits however a test ends.
struct TileLimitsForTest {
    // The limits are static in QX_ExportSettings rather than held by one settings object, so they
    // reach every later export in the process until set again. The destructor sets 0 and 0, which
    // the picture tests also use to ask for the normal limits.
    TileLimitsForTest(int32_t width, int32_t rows) { QX_ExportSettings::SetTileLimits(width, rows); }
    ~TileLimitsForTest() { QX_ExportSettings::SetTileLimits(0, 0); }
};

// --- End to end on the shared object ------------------------------------------------------

TEST(ExportTiffEndToEnd, PaletteDialogSaveAnswerReplaceQuestionAndTheFile)
{
    ExportWorld e(Mode::kSharedObject, true);
    ASSERT_TRUE(e.placed);
    const std::string target = e.w.files.file("picture.tif");
    testsupport::WriteFile(target, "an older picture");

    // Answers are queued before ChooseExport because the dialogs open and close inside that call.
    // The name chosen below has no extension, so the save dialog never sees that picture.tif
    // exists; the export meets the old file only once it has added ".tif", and must ask about it
    // itself.
    e.Dialogs().QueueModalScript(exporttest::ScriptTiff900White);
    e.User().answers.push_back(standin::DialogAnswer::Choose(e.w.files.file("picture")));
    // The answer is a yes or no value, not an index into the button list: 1 replaces although
    // "Cancel" is the button at index 1, and 0 refuses in the test of the cancelled ends.
    e.Dialogs().QueueAlertAnswer(1);
    ASSERT_TRUE(e.ChooseExport());

    EXPECT_EQ(0u, e.w.PendingScripts());
    ASSERT_FALSE(e.Dialogs().ModalLog().empty());
    EXPECT_EQ("Export", e.Dialogs().ModalLog()[0].title);
    ASSERT_EQ(1u, e.User().shown.size());
    const standin::ShownDialog& shown = e.User().shown[0];
    EXPECT_TRUE(shown.save);
    EXPECT_EQ("Save TIFF Image", shown.title);
    EXPECT_EQ("Untitled.tif", shown.defaultName);
    // The dialog is given the document's whole path, file name included, not just its folder.
    EXPECT_EQ(e.doc->filePath, shown.startFolder);
    ASSERT_EQ(2u, shown.filters.size());
    EXPECT_EQ("TIFF Image (*.tif)", shown.filters[0].name);
    EXPECT_EQ("tif", shown.filters[0].extension);
    EXPECT_EQ("All Files (*.*)", shown.filters[1].name);
    EXPECT_FALSE(shown.filters[1].hasExtension);

    ASSERT_EQ(1u, e.Dialogs().Alerts().size());
    const standin::AlertRecord& question = e.Dialogs().Alerts()[0];
    EXPECT_EQ("yesno", question.kind);
    EXPECT_EQ(
        "An item named \"picture.tif\" already exists in this location.  Do you want to replace it with the "
        "one you are saving?",
        question.TextUtf8());
    EXPECT_EQ((std::vector<std::u16string>{u"Replace", u"Cancel"}), question.buttons);
    EXPECT_TRUE(e.w.messages.empty()) << "no failure shown";
    // The whole folder is compared, so a leftover under whatever name fails the test; cube.box is
    // the design the world placed.
    EXPECT_EQ((std::vector<std::string>{"cube.box", "picture.tif"}), FolderNames(e.w.files.path()))
        << "no temporary file left";

    const TiffFacts facts = ReadTiff(target);
    ASSERT_TRUE(facts.opened);
    EXPECT_EQ(900u, facts.width);
    EXPECT_EQ(900u, facts.height);
    EXPECT_EQ(3, facts.samples);
    EXPECT_EQ(8, facts.bits);
    EXPECT_EQ(COMPRESSION_LZW, facts.compression);
    EXPECT_EQ(PHOTOMETRIC_RGB, facts.photometric);
    EXPECT_EQ(RESUNIT_CENTIMETER, facts.unit);
    // 300 pixels per inch divided by 2.54 centimetres per inch is 118.11 pixels per centimetre.
    EXPECT_NEAR(118.11, facts.xResolution, 0.01);
    EXPECT_NEAR(118.11, facts.yResolution, 0.01);
    // This must stop the test on a mismatch, because the lines below index into the pixels without
    // further checks.
    ASSERT_EQ(900u * 900u * 3u, facts.pixels.size());
    for (size_t c = 0; c < 3; ++c)
        EXPECT_EQ(255, facts.pixels[c]) << "white background in the corner";
    // Row 450, column 450 of a 900-wide picture with three bytes a pixel: (450 * 900 + 450) * 3 =
    // 1216350 is the offset of the centre pixel's red byte.
    EXPECT_TRUE(exporttest::IsArtRed(&facts.pixels[(450 * 900 + 450) * 3])) << "the artwork on the cube";

    const std::string info = exporttest::RunTool("tiffinfo " + target);
    EXPECT_NE(std::string::npos, info.find("Image Width: 900 Image Length: 900")) << info;
    EXPECT_NE(std::string::npos, info.find("Compression Scheme: LZW")) << info;
    EXPECT_NE(std::string::npos, info.find("Photometric Interpretation: RGB color")) << info;
    EXPECT_NE(std::string::npos, info.find("Samples/Pixel: 3")) << info;
    EXPECT_NE(std::string::npos, info.find("pixels/cm")) << info;
    // tiffdump prints the raw tags as type, count and value, so "1<5>" is one value of 5, TIFF's
    // number for LZW, and "1<3>" for the resolution unit is the centimetre.
    const std::string dump = exporttest::RunTool("tiffdump " + target);
    EXPECT_NE(std::string::npos, dump.find("little-endian")) << dump;
    EXPECT_NE(std::string::npos, dump.find("Compression (259) SHORT (3) 1<5>")) << dump;
    EXPECT_NE(std::string::npos, dump.find("ResolutionUnit (296) SHORT (3) 1<3>")) << dump;
}

// The chosen name already ends in the extension, whatever its case, so nothing is added and the
// file written is the very one picked in the save dialog. No alert answer is queued, as a second
// question is not expected.
TEST(ExportTiffEndToEnd, ANameEndingInTheExtensionInCapitalsIsKeptAndNotAskedAbout)
{
    ExportWorld e(Mode::kSharedObject);
    ASSERT_TRUE(e.placed);
    const std::string target = e.w.files.file("CUBE.TIF");
    testsupport::WriteFile(target, "an older picture");
    e.Dialogs().QueueModalScript(exporttest::ScriptTiff900White);
    e.User().answers.push_back(standin::DialogAnswer::Choose(target));
    ASSERT_TRUE(e.ChooseExport());
    EXPECT_TRUE(e.Dialogs().Alerts().empty()) << "the save dialog was the only question";
    EXPECT_FALSE(exporttest::FileExists(target + ".tif"));
    EXPECT_TRUE(ReadTiff(target).opened) << "replaced by the picture";
}

TEST(ExportTiffEndToEnd, CancelAndOtherEndsWriteNothing)
{
    enum class End {
        kDialogCancelled,
        kSaveCancelled,
        kNotReplaced,
        kStoredTypeSeven,
    };
    const struct {
        const char* name;
        End end;
        // How many save dialogs the case must reach: none if the export ends in its own dialog or
        // right after it, one if it ends at the save dialog or at the replace question.
        size_t saveDialogs;
    } cases[] = {
        {"dialog cancelled", End::kDialogCancelled, 0},
        {"save dialog cancelled", End::kSaveCancelled, 1},
        {"replacing refused", End::kNotReplaced, 1},
        {"a stored file type 7", End::kStoredTypeSeven, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportWorld e(Mode::kSharedObject);
        ASSERT_TRUE(e.placed);
        const std::string existing = e.w.files.file("picture.tif");
        testsupport::WriteFile(existing, "an older picture");
        const std::vector<std::string> before = FolderNames(e.w.files.path());
        if (c.end == End::kStoredTypeSeven) {
            // The stored settings are built byte by byte in a zeroed block; byte 136 carries the
            // file type of 7 that this case is about. They have to be in the host's preferences
            // before ChooseExport opens the dialog that reads them.
            std::string block(140, '\0');
            block[0] = 104;
            block[12] = block[16] = 100;
            block[136] = 7;
            standin::PreferenceValue value;
            value.kind = standin::PreferenceValue::kBlock;
            value.bytes = block;
            standin::SetPreference(e.w.host, kQX_ExportSection, kQX_ExportKey, value);
        }
        // Capturing by reference works because ChooseExport runs the script within the same pass
        // of the loop, while c is still alive.
        e.Dialogs().QueueModalScript([&](standin::DialogDriver& d) {
            if (c.end == End::kDialogCancelled)
                d.Click(d.Find(kADMTextPushButtonType, "Cancel"));
            else if (c.end == End::kStoredTypeSeven)
                d.Click(d.Find(kADMTextPushButtonType, "Save As..."));
            else
                exporttest::ScriptTiff900White(d);
        });
        if (c.end == End::kSaveCancelled)
            e.User().answers.push_back(standin::DialogAnswer::Cancel());
        if (c.end == End::kNotReplaced) {
            // As in the first test, the name without its extension leads to the existing
            // picture.tif, so the question comes from the export; here the answer is no.
            e.User().answers.push_back(standin::DialogAnswer::Choose(e.w.files.file("picture")));
            e.Dialogs().QueueAlertAnswer(0);
        }
        // True is expected here although no end writes a picture, so the result tells that the
        // command was run and not that a file was made.
        ASSERT_TRUE(e.ChooseExport());
        EXPECT_EQ(c.saveDialogs, e.User().shown.size());
        EXPECT_TRUE(e.User().unexpected.empty());
        EXPECT_EQ(before, FolderNames(e.w.files.path()));
        // The listing alone would not notice an old file that was emptied or rewritten under its
        // own name, so its content is compared as well.
        EXPECT_EQ("an older picture", exporttest::ReadWhole(existing));
        EXPECT_TRUE(e.w.messages.empty());
    }
}

TEST(ExportTiffEndToEnd, TheSaveDialogStartsAtTheDocumentsPathOrNowhereWhenItIsTooLong)
{
    const struct {
        const char* name;
        // Length of the file name without ".ai"; 0 asks the loop to work out the length that makes
        // the whole path 511 characters.
        size_t nameLength;
        bool shown;
    } cases[] = {{"a short path", 10, true}, {"a path of 511 characters", 0, true}, {"over 512", 600, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportWorld e(Mode::kSharedObject);
        ASSERT_TRUE(e.placed);
        std::string path = e.w.files.path() + "/";
        // The folder with its slash, the run of d's and the three characters of ".ai" add up to
        // 511. With a folder part of 30 characters that is 478 d's: 30 + 478 + 3 = 511, or 512
        // bytes with the closing zero. The folder part must itself be shorter than 508 characters,
        // or the unsigned subtraction wraps.
        const size_t length = c.nameLength ? c.nameLength : 511 - path.size() - 3;
        path += std::string(length, 'd') + ".ai";
        // Only the document's record of its path changes; no such file is made, so the
        // 600-character name may be longer than a file system would take.
        e.doc->filePath = path;
        e.Dialogs().QueueModalScript(exporttest::ScriptTiff900White);
        e.User().answers.push_back(standin::DialogAnswer::Cancel());
        ASSERT_TRUE(e.ChooseExport());
        ASSERT_EQ(1u, e.User().shown.size());
        EXPECT_EQ(c.shown ? path : std::string(), e.User().shown[0].startFolder);
    }
}

TEST(ExportTiffEndToEnd, TargetsThatCannotBeWrittenSayCouldNotExport)
{
    const struct {
        const char* name;
        bool missingFolder;  // else a name the extension no longer fits
    } cases[] = {{"a folder that is not there", true}, {"no room for the extension", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExportWorld e(Mode::kSharedObject);
        ASSERT_TRUE(e.placed);
        std::string chosen = e.w.files.file("missing") + "/picture";
        if (!c.missingFolder) {
            // 1020 bytes: the path fits the 1024-byte buffer, ".tif" after it not.
            chosen = e.w.files.path() + "/";
            // Filled up to 1020 bytes in all, folder included. Adding ".tif" gives 1024
            // characters, and the closing zero would be byte 1025.
            chosen += std::string(1020 - chosen.size(), 'p');
        }
        e.Dialogs().QueueModalScript(exporttest::ScriptTiff900White);
        e.User().answers.push_back(standin::DialogAnswer::Choose(chosen));
        // The failure message also appears inside ChooseExport, so its answer has to be waiting
        // beforehand.
        e.w.AnswerMessage();
        const std::vector<std::string> before = FolderNames(e.w.files.path());
        ASSERT_TRUE(e.ChooseExport());
        ASSERT_EQ(1u, e.w.messages.size());
        EXPECT_EQ("Could Not Export", e.w.messages[0].message);
        EXPECT_EQ(
            "The file could not be written, probably because you don't have permission to write in that "
            "folder. Please try to export the image file to a different folder.",
            e.w.messages[0].secondary);
        EXPECT_EQ(std::vector<std::string>{"Cancel"}, e.w.messages[0].buttons);
        EXPECT_EQ(before, FolderNames(e.w.files.path()));
    }
}

// --- Pictures, in process -------------------------------------------------------------------

// The export's picture options, from the description of the export rather
// than from its code.
D3_RenderOptions PictureOptions(const QX_ExportSettings& s, D3_Solid* solid)
{
    D3_RenderOptions o;
    o.flatShading = solid->flatShading;
    // Shading goes one of two ways, never both: a solid with a reflection map uses the map and
    // keeps a diffuse level of 0, while one without takes the shading value as its diffuse level.
    // Shading of 0 or less leaves both off.
    o.diffuseLevel = 0;
    o.useReflectionMap = false;
    if (s.shading > 0) {
        if (solid->reflectionMap)
            o.useReflectionMap = true;
        else
            o.diffuseLevel = s.shading;
    }
    o.textureMode = s.includeArtwork ? 2 : 0;
    // Every background other than white is rendered on black, the transparent one included, which
    // is why that test expects black under an alpha of 0.
    const float level = s.background == kQX_BackgroundWhite ? 1.0f : 0.0f;
    o.backgroundColour[0] = o.backgroundColour[1] = o.backgroundColour[2] = level;
    o.backgroundColour[3] = 1;
    return o;
}

// The whole picture in one context: RGB bytes, top row first.
std::vector<uint8_t> RenderWhole(QX_ExportSettings& s)
{
    const int32_t width = s.imageWidth, height = s.imageHeight;
    D3_EulerCamera camera(width, height, 45);
    s.ApplyToCamera(camera);
    D3_Solid* solid = s.GetExportSolid();
    D3_OffscreenContext context(width, height);
    std::vector<uint8_t> rgb;
    // A context that cannot be made or begun gives an empty vector; the caller's check of the size
    // turns that into a failure.
    if (!context.valid || !context.Begin())
        return rgb;
    solid->Render(camera, PictureOptions(s, solid));
    context.End();
    // The context's rows may be longer than width * 4 bytes, so the source steps by rowBytes while
    // the result is packed. Each pixel goes from BGRA to RGB and drops its fourth byte: at width
    // 161, the pixel in row 1, column 2 lands at (161 + 2) * 3 = 489.
    rgb.resize(size_t(width) * height * 3);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            const uint8_t* bgra = context.pixels + size_t(y) * context.rowBytes + size_t(x) * 4;
            uint8_t* out = rgb.data() + (size_t(y) * width + x) * 3;
            out[0] = bgra[2];
            out[1] = bgra[1];
            out[2] = bgra[0];
        }
    return rgb;
}

// Pixels whose colour differs by more than the render tolerance (2 levels
// a channel); the samples per pixel of each side given.
int DifferingPixels(const std::vector<uint8_t>& a, int aSamples, const std::vector<uint8_t>& b, int bSamples,
                    size_t pixels)
{
    // Only the first three samples of a pixel are compared, so a picture with alpha can be held
    // against one without. Both vectors must hold the full number of pixels, since nothing here
    // checks their length.
    int differing = 0;
    for (size_t i = 0; i < pixels; ++i)
        for (int c = 0; c < 3; ++c)
            if (abs(int(a[i * aSamples + c]) - int(b[i * bSamples + c])) > 2) {
                // A pixel counts once however many channels differ, so the inner loop ends here.
                // Values 100 and 102 still agree; 100 and 103 do not.
                ++differing;
                break;
            }
    return differing;
}

// The cube seen at an angle that shows three faces, not from the window.
void ObliqueView(QX_ExportSettings& s, int32_t size)
{
    // With the window's view off, the angles below decide the picture, so it does not depend on
    // how the viewer's window happens to stand.
    s.viewFromWindow = false;
    s.yaw = 30;
    s.pitch = 25;
    s.fieldOfView = 45;
    s.imageWidth = s.imageHeight = size;
    // Without artwork the export needs no palette, which lets tests pass null for it; those that
    // turn artwork on again pass the viewer's palette.
    s.includeArtwork = false;
}

TEST(ExportTiffPictures, StripsAndTilesPutTogetherTheOneContextPicture)
{
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    QX_ExportSettings s(e.Model(), nullptr);
    ObliqueView(s, 161);  // odd: strip and tile centres fall between pixels
    const std::vector<uint8_t> whole = RenderWhole(s);
    ASSERT_EQ(161u * 161u * 3u, whole.size());
    // Counting the pixels that are not white guards the comparison below: two blank pictures would
    // also agree. At least 1297 of the 25921 pixels must show the cube.
    int modelPixels = 0;
    for (size_t i = 0; i < 161u * 161u; ++i)
        if (whole[i * 3] != 255 || whole[i * 3 + 1] != 255 || whole[i * 3 + 2] != 255)
            ++modelPixels;
    EXPECT_GT(modelPixels, 161 * 161 / 20) << "the shaded cube shows";

    testsupport::TempDir folder;
    const struct {
        const char* name;
        // 0 and 0 keep the normal limits, under which 161 pixels fit one tile. The other two cuts
        // do not divide 161 evenly: widths of 64, 64 and 33 or 100 and 61, with a last strip of 1
        // or 13 rows, so cut-off tiles at the right and bottom edges are covered too.
        int32_t tileWidth, stripRows;
    } cuts[] = {{"one tile", 0, 0}, {"tiles of 64 by 16", 64, 16}, {"tiles of 100 by 37", 100, 37}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        // Made inside the loop, so each cut's limits are reset before the next cut sets its own.
        TileLimitsForTest limits(cut.tileWidth, cut.stripRows);
        const std::string path = folder.file(std::string(cut.name) + ".tif");
        ASSERT_EQ(0, s.ExportTIFF(path.c_str(), nullptr));
        const TiffFacts facts = ReadTiff(path);
        ASSERT_EQ(161u * 161u * 3u, facts.pixels.size());
        EXPECT_EQ(0, DifferingPixels(facts.pixels, 3, whole, 3, 161u * 161u))
            << "every pixel within 2 levels of the one-context picture, seams included";
    }
}

TEST(ExportTiffPictures, TransparentBackgroundAddsTheCoverageAsAlpha)
{
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    QX_ExportSettings s(e.Model(), nullptr);
    ObliqueView(s, 120);
    s.background = kQX_BackgroundTransparent;
    testsupport::TempDir folder;
    // 0 keeps the picture in one tile; 48 splits the 120 pixels into 48, 48 and 24, with strips of
    // 16 rows and a last one of 8. The second pass writes over the first one's file.
    for (int32_t tileWidth : {0, 48}) {
        SCOPED_TRACE(tileWidth);
        TileLimitsForTest limits(tileWidth, tileWidth ? 16 : 0);
        const std::string path = folder.file("transparent.tif");
        ASSERT_EQ(0, s.ExportTIFF(path.c_str(), nullptr));
        const TiffFacts facts = ReadTiff(path);
        ASSERT_TRUE(facts.opened);
        EXPECT_EQ(4, facts.samples);
        EXPECT_EQ(PHOTOMETRIC_RGB, facts.photometric);
        // Associated alpha means the colours are already multiplied by it. As alpha is only ever 0
        // or 255 here, that holds when uncovered pixels are black and covered ones keep their
        // rendered colour.
        EXPECT_EQ(std::vector<uint16_t>{EXTRASAMPLE_ASSOCALPHA}, facts.extraSamples);
        ASSERT_EQ(120u * 120u * 4u, facts.pixels.size());
        int covered = 0, other = 0;
        for (size_t i = 0; i < 120u * 120u; ++i) {
            const uint8_t* p = &facts.pixels[i * 4];
            if (p[3] == 255)
                ++covered;
            else if (p[3] != 0)
                ++other;
            else
                EXPECT_TRUE(p[0] == 0 && p[1] == 0 && p[2] == 0)
                    << "uncovered pixels are the black background";
        }
        EXPECT_EQ(0, other) << "alpha is 255 on the model and 0 elsewhere";
        EXPECT_EQ(0, facts.pixels[3]) << "corner";
        // The centre pixel is number 60 * 120 + 60 = 7260, and its alpha is the fourth of four
        // bytes, at offset 29043.
        EXPECT_EQ(255, facts.pixels[(60 * 120 + 60) * 4 + 3]) << "centre";
        // Between a tenth and nine tenths of the 14400 pixels must be covered, so neither an empty
        // mask nor a full one passes.
        EXPECT_GT(covered, 120 * 120 / 10);
        EXPECT_LT(covered, 120 * 120 * 9 / 10);
    }
}

TEST(ExportTiffPictures, PhysicalSizeInTheSizeUnit)
{
    const struct {
        const char* name;
        int32_t sizeUnit;
        uint16_t unit;
        // One density of 300 pixels per inch in both forms: TIFF knows inches and centimetres but
        // no millimetres, so only the inch case is stored as 300 and the others as 300 / 2.54 =
        // 118.11.
        float resolution;
    } cases[] = {
        {"pixels", kQX_UnitPixels, RESUNIT_CENTIMETER, 118.11f},
        {"mm", kQX_UnitMillimetre, RESUNIT_CENTIMETER, 118.11f},
        {"cm", kQX_UnitCentimetre, RESUNIT_CENTIMETER, 118.11f},
        {"inch", kQX_UnitInch, RESUNIT_INCH, 300.0f},
    };
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    testsupport::TempDir folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QX_ExportSettings s(e.Model(), nullptr);
        ObliqueView(s, 90);
        s.sizeUnit = c.sizeUnit;
        const std::string path = folder.file(std::string(c.name) + ".tif");
        ASSERT_EQ(0, s.ExportTIFF(path.c_str(), nullptr));
        const TiffFacts facts = ReadTiff(path);
        EXPECT_EQ(c.unit, facts.unit);
        EXPECT_NEAR(c.resolution, facts.xResolution, 0.01);
        EXPECT_NEAR(c.resolution, facts.yResolution, 0.01);
    }
}

TEST(ExportTiffPictures, TheArtworkIsRenewedOnTheTurnedCopyNotOnThePalettesModel)
{
    ExportWorld e(Mode::kInProcess, true);
    ASSERT_TRUE(e.placed);
    D3X_Solid* model = e.Model();
    ASSERT_NE(nullptr, model);
    D3_Texture* paletteTexture = model->texture;
    ASSERT_TRUE(paletteTexture && paletteTexture->HasPixels()) << "the palette textured its model";
    const D3_Vector up = model->upVector;
    // The changed up vector makes the export work on a turned copy, which the check of rotatedCopy
    // confirms. It is set before the settings are built on the model and put back at the end,
    // since the model belongs to the palette.
    model->upVector = D3_Vector(0, 0, 1);

    QX_ExportSettings s(model, nullptr);
    ObliqueView(s, 120);
    s.includeArtwork = true;
    testsupport::TempDir folder;
    const std::string path = folder.file("artwork.tif");
    ASSERT_EQ(0, s.ExportTIFF(path.c_str(), e.w.Viewer()->GetPalette()));
    ASSERT_NE(nullptr, s.rotatedCopy);
    // The pointer shows that the model was not given another texture, and the next line that the
    // one it has was not emptied. The copy must hold a different texture and own it, so that
    // discarding the copy leaves the palette's alone.
    EXPECT_EQ(paletteTexture, model->texture) << "the model keeps its texture";
    EXPECT_TRUE(paletteTexture->HasPixels());
    EXPECT_NE(paletteTexture, s.rotatedCopy->texture);
    EXPECT_TRUE(s.rotatedCopy->ownsTexture);
    const TiffFacts facts = ReadTiff(path);
    ASSERT_EQ(120u * 120u * 3u, facts.pixels.size());
    EXPECT_TRUE(exporttest::IsArtRed(&facts.pixels[(60 * 120 + 60) * 3]));
    model->upVector = up;
}

// --- Geometry -----------------------------------------------------------------------------------

TEST(ExportTiffGeometry, StripsOfAMillionPixelsTilesOf2048)
{
    const struct {
        int32_t width;
        bool transparent;
        int32_t maxRows, maxTile;
        // Rows are 1048576 pixels divided by the width, rounded down, then held between 16 and
        // maxRows: 5000 wide gives 209. With transparency that strip is halved to 104. A width of
        // 100000 would give 10 and is raised to 16; a width of 1 is cut to 16384.
        int32_t rows;
        std::vector<int32_t> tiles;
        // True in just those cases where the width needs more than one tile: 2048 fits one and
        // goes without, 2049 needs a second tile of one pixel and has it.
        bool rowBuffer;
    } cases[] = {
        {900, false, 16384, 2048, 1165, {900}, false},
        {5000, false, 16384, 2048, 209, {2048, 2048, 904}, true},
        {5000, true, 16384, 2048, 104, {2048, 2048, 904}, true},
        {2048, false, 16384, 2048, 512, {2048}, false},
        {2049, false, 16384, 2048, 511, {2048, 1}, true},
        {100000, false, 16384, 2048, 16, std::vector<int32_t>(48, 2048), true},
        {100000, true, 16384, 2048, 16, std::vector<int32_t>(48, 2048), true},
        {1, false, 16384, 2048, 16384, {1}, false},
        {900, false, 16, 64, 16, {64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 64, 4}, true},
    };
    for (const auto& c : cases) {
        // The added half tells the transparent case from the opaque one of the same width, so a
        // failure at 5000.5 is the transparent 5000.
        SCOPED_TRACE(c.width + (c.transparent ? 0.5 : 0.0));
        const QX_TiffGeometry g =
            QX_ExportSettings::ComputeTiffGeometry(c.width, c.transparent, c.maxRows, c.maxTile);
        EXPECT_EQ(c.rows, g.rowsPerStrip);
        EXPECT_EQ(c.rowBuffer, g.usesRowBuffer);
        std::vector<int32_t> tiles;
        // Walks the tiles as a row is cut, the last one taking what remains: 5000 gives 2048, 2048
        // and 904. The tile width must be above zero for the loop to end.
        for (int32_t x0 = 0; x0 < c.width; x0 += g.tileWidth)
            tiles.push_back(std::min(g.tileWidth, c.width - x0));
        // The table lists only the 48 full tiles for this width; the 49th, 100000 - 98304 = 1696
        // pixels, is checked here and taken off before the lists are compared.
        if (c.width == 100000) {
            EXPECT_EQ(49u, tiles.size());
            EXPECT_EQ(100000 - 48 * 2048, tiles.back());
            tiles.pop_back();
        }
        EXPECT_EQ(c.tiles, tiles);
    }
}

// --- Failures ----------------------------------------------------------------------------------

TEST(ExportTiffFailures, AMissingFolderFailsBeforeAnyContext)
{
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    QX_ExportSettings s(e.Model(), nullptr);
    ObliqueView(s, 50);
    const std::string path = e.w.files.file("missing") + "/picture.tif";
    // A pending creation failure that the export does not use up shows
    // that it made no context.
    offglFailNextCreation();
    EXPECT_EQ(-1, s.ExportTIFF(path.c_str(), nullptr));
    // Null means the failure was still pending, so the export gave up on the folder first. The
    // probe also uses the failure up, which keeps it from reaching a later test.
    OffglContext* probe = offglCreate(kOffglBGRA);
    EXPECT_EQ(nullptr, probe) << "the export made a context";
    offglDestroy(probe);
    EXPECT_FALSE(exporttest::FileExists(path));
}

TEST(ExportTiffFailures, AContextThatCannotBeMadeLeavesTheOldFile)
{
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    QX_ExportSettings s(e.Model(), nullptr);
    ObliqueView(s, 50);
    const std::string path = e.w.files.file("picture.tif");
    testsupport::WriteFile(path, "an older picture");
    const std::vector<std::string> before = FolderNames(e.w.files.path());
    offglFailNextCreation();
    EXPECT_EQ(-1, s.ExportTIFF(path.c_str(), nullptr));
    EXPECT_EQ("an older picture", exporttest::ReadWhole(path));
    EXPECT_EQ(before, FolderNames(e.w.files.path())) << "no temporary file left";

    // And without an old file, none is made.
    const std::string fresh = e.w.files.file("fresh.tif");
    // One request fails one creation, and the export above has used it, so it is asked for again.
    offglFailNextCreation();
    EXPECT_EQ(-1, s.ExportTIFF(fresh.c_str(), nullptr));
    EXPECT_FALSE(exporttest::FileExists(fresh));
}

TEST(ExportTiffFailures, ArtworkThatCannotBeRenewedEndsBeforeAFileIsMade)
{
    ExportWorld e(Mode::kInProcess, true);
    ASSERT_TRUE(e.placed);
    QX_ExportSettings s(e.Model(), nullptr);
    ObliqueView(s, 50);
    s.includeArtwork = true;
    const std::string path = e.w.files.file("picture.tif");
    testsupport::WriteFile(path, "an older picture");
    const std::vector<std::string> before = FolderNames(e.w.files.path());
    // Refused only now, after the world has been set up, so that it is the export's renewal of the
    // artwork that meets the refusal. The call with 0 afterwards lifts it again.
    standin::RefuseBlocks(e.w.host, "3DMvd Raster");
    EXPECT_EQ(-1, s.ExportTIFF(path.c_str(), e.w.Viewer()->GetPalette()));
    standin::RefuseBlocks(e.w.host, "3DMvd Raster", 0);
    EXPECT_EQ("an older picture", exporttest::ReadWhole(path));
    EXPECT_EQ(before, FolderNames(e.w.files.path()));
}

TEST(ExportTiffFailures, NewFilesGetTheUsualPermissionsAndReplacedOnesKeepTheirs)
{
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    QX_ExportSettings s(e.Model(), nullptr);
    ObliqueView(s, 40);
    // A known mask makes the expected mode independent of the shell running the test: 0666 without
    // 022 is 0644. The mask belongs to the whole process, so the old one is put back at the end.
    const mode_t mask = umask(022);
    const std::string fresh = e.w.files.file("fresh.tif");
    ASSERT_EQ(0, s.ExportTIFF(fresh.c_str(), nullptr));
    struct stat info;
    ASSERT_EQ(0, stat(fresh.c_str(), &info));
    EXPECT_EQ(0644u, info.st_mode & 07777u);

    const std::string kept = e.w.files.file("kept.tif");
    testsupport::WriteFile(kept, "old");
    // 0600 differs from the 0644 a new file would get under this mask, so a replacement that lost
    // the old mode would show.
    ASSERT_EQ(0, chmod(kept.c_str(), 0600));
    ASSERT_EQ(0, s.ExportTIFF(kept.c_str(), nullptr));
    ASSERT_EQ(0, stat(kept.c_str(), &info));
    EXPECT_EQ(0600u, info.st_mode & 07777u);

    // A picture its owner locked is refused, for every user, root too.
    const std::string locked = e.w.files.file("locked.tif");
    testsupport::WriteFile(locked, "a locked picture");
    ASSERT_EQ(0, chmod(locked.c_str(), 0444));
    // The folder stays writable, and POSIX asks no more than that to put another file in this
    // one's place, so the refusal has to come from the file's own mode of 0444.
    const std::vector<std::string> before = FolderNames(e.w.files.path());
    EXPECT_EQ(-1, s.ExportTIFF(locked.c_str(), nullptr));
    EXPECT_EQ("a locked picture", exporttest::ReadWhole(locked));
    EXPECT_EQ(before, FolderNames(e.w.files.path()));
    umask(mask);
}

}  // namespace
