// The export settings on the palette's folded cube, in process: the stored
// block byte by byte (read here with a little-endian reader of the test's
// own), which stored blocks are taken and what of them, the unit
// arithmetic of the dialog's fields, switching file types, the view angles,
// and the model turned so that its up vector becomes +y.
#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <string>

#include "carton3d/D3_Camera.h"
#include "carton3d/D3_Carton.h"
#include "carton3d/D3_Vertex.h"
#include "platform/host/preferences.h"
#include "plugins/viewer3d/core/QX_ExportSettings.h"
#include "export_fixture.h"

namespace {

using exporttest::ExportWorld;
using viewertest::Mode;

// --- The block as bytes, read and made here ---------------------------------------

int32_t BlockInt(const std::string& block, size_t offset)
{
    // The value is built up unsigned, each byte passing through uint8_t first, because a plain
    // char above 0x7F may be negative and its sign bits would spread over the higher bytes. Bytes
    // 68 00 00 00 (hex) give 0x68 = 104. Nothing checks the offset, so the block must hold at
    // least offset + 4 bytes.
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i)
        value |= uint32_t(uint8_t(block[offset + i])) << (8 * i);
    return int32_t(value);
}

// Gathers eight bytes, lowest first, into the bit pattern of an IEEE double, so the result doesn't
// depend on the byte order of the machine running the test. The caller makes sure that offset + 8
// lies within the block.
double BlockDouble(const std::string& block, size_t offset)
{
    uint64_t bits = 0;
    for (size_t i = 0; i < 8; ++i)
        bits |= uint64_t(uint8_t(block[offset + i])) << (8 * i);
    double value;
    // Copies the bit pattern. A conversion from bits to double would turn the pattern into a large
    // whole number instead.
    memcpy(&value, &bits, sizeof value);
    return value;
}

// Inverse of BlockInt, overwriting four bytes in place without growing the string. The shift works
// on the unsigned form, so a negative value goes in as its two's complement: -1 becomes four 0xFF
// bytes.
void SetBlockInt(std::string& block, size_t offset, int32_t value)
{
    for (size_t i = 0; i < 4; ++i)
        block[offset + i] = char(uint32_t(value) >> (8 * i));
}

// Inverse of BlockDouble. NaN and infinity go through as bit patterns too, which the case with
// unusable fields needs.
void SetBlockDouble(std::string& block, size_t offset, double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof bits);
    for (size_t i = 0; i < 8; ++i)
        block[offset + i] = char(bits >> (8 * i));
}

// A version-104 block with every field off its default.
std::string StoredBlock()
{
    // 140 is the exact size Load takes: the last field is an int at 136 to 139. The zero fill also
    // covers the gaps after the one-byte flags, which are not set below.
    std::string block(140, '\0');
    SetBlockInt(block, 0, 104);
    SetBlockDouble(block, 4, 5.0);  // 127 pixels per inch
    SetBlockInt(block, 12, 640);
    SetBlockInt(block, 16, 640);
    SetBlockDouble(block, 20, 400.0);
    SetBlockDouble(block, 28, 300.0);
    // A flag takes one byte, here and at 68 and 96. The three bytes after it are padding, so the
    // next field starts at a multiple of four: 36 + 4 = 40.
    block[36] = 0;
    SetBlockDouble(block, 40, 4.0);
    SetBlockDouble(block, 48, 0.0);
    SetBlockInt(block, 56, 2);
    SetBlockInt(block, 60, 1);
    SetBlockInt(block, 64, 1);
    block[68] = 0;
    SetBlockDouble(block, 72, 30.0);
    SetBlockDouble(block, 80, -20.0);
    SetBlockDouble(block, 88, 60.0);
    block[96] = 0;
    // Layout extents that can't be mistaken for the cube's own. The first test case checks that
    // Load does not take 1234 over.
    SetBlockDouble(block, 100, 1234.0);
    SetBlockDouble(block, 108, 5678.0);
    // Pointer words from the run that stored the block.
    for (size_t i = 116; i < 136; ++i)
        block[i] = char(0xA5);
    // Type 0 is TIFF. Cases about other file types overwrite these four bytes.
    SetBlockInt(block, 136, 0);
    return block;
}

// Puts the bytes under the section and key that QX_ExportSettings reads, so it has to run before
// Load. Any length is accepted, which lets the cases store blocks that are too short, too long or
// empty.
void Store(ExportWorld& e, const std::string& block)
{
    standin::PreferenceValue value;
    value.kind = standin::PreferenceValue::kBlock;
    value.bytes = block;
    standin::SetPreference(e.w.host, kQX_ExportSection, kQX_ExportKey, value);
}

// Returns "" both when nothing is stored and when the value is of another kind, so a caller must
// check the size before reading at an offset.
std::string Stored(ExportWorld& e)
{
    standin::PreferenceValue value;
    if (!standin::FindPreference(e.w.host, kQX_ExportSection, kQX_ExportKey, &value) ||
        value.kind != standin::PreferenceValue::kBlock)
        return "";
    return value.bytes;
}

// Saves settings left at their defaults, apart from the file type, and reads each offset back with
// the readers above. An offset that moves in Save therefore fails here, even if Load were changed
// to match it.
TEST(ExportSettingsBlock, WrittenFieldByFieldWithZeroPointerWords)
{
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    D3X_Solid* model = e.Model();
    ASSERT_NE(nullptr, model);
    D3_EulerCamera camera(200, 200, 45);
    QX_ExportSettings settings(model, &camera);
    settings.GetExportSolid();  // copies exist: their addresses must not be stored
    // A value other than the default 0, so that the check at offset 136 can't be met by bytes that
    // were never written.
    settings.fileType = 7;
    ASSERT_EQ(0, settings.Save());

    const std::string block = Stored(e);
    // Has to stop the test on failure, because the reads below index the block without a check.
    ASSERT_EQ(140u, block.size());
    double umin, vmin, umax, vmax;
    model->GetTexCoordBounds(umin, vmin, umax, vmax);
    EXPECT_EQ(104, BlockInt(block, 0));
    // 300 pixels per inch held per millimetre: 300 / 25.4 = 11.811023622. The texture resolution
    // at offset 40 is likewise 72 / 25.4 = 2.834645669.
    EXPECT_NEAR(11.811023622, BlockDouble(block, 4), 1e-9);
    EXPECT_EQ(900, BlockInt(block, 12));
    EXPECT_EQ(900, BlockInt(block, 16));
    EXPECT_EQ(297.0, BlockDouble(block, 20));
    EXPECT_EQ(210.0, BlockDouble(block, 28));
    EXPECT_EQ(1, block[36]);
    EXPECT_NEAR(2.834645669, BlockDouble(block, 40), 1e-9);
    EXPECT_EQ(0.3, BlockDouble(block, 48));
    EXPECT_EQ(0, BlockInt(block, 56));
    EXPECT_EQ(3, BlockInt(block, 60));
    EXPECT_EQ(0, BlockInt(block, 64));
    EXPECT_EQ(1, block[68]);
    EXPECT_EQ(45.0, BlockDouble(block, 72));
    EXPECT_EQ(45.0, BlockDouble(block, 80));
    EXPECT_EQ(45.0, BlockDouble(block, 88));
    EXPECT_EQ(1, block[96]);
    // The layout extent is the width and height of the model's texture coordinate bounds, so the
    // expected value is taken from the model and not written as a constant.
    EXPECT_NEAR(umax - umin, BlockDouble(block, 100), 1e-9);
    EXPECT_NEAR(vmax - vmin, BlockDouble(block, 108), 1e-9);
    EXPECT_GT(BlockDouble(block, 100), 0) << "the cube's layout has an extent";
    for (size_t i = 116; i < 136; ++i)
        EXPECT_EQ(0, block[i]) << "pointer word byte " << i;
    EXPECT_EQ(7, BlockInt(block, 136));
    // The gaps behind the flags at 36, 68 and 96. They must be zero, so that equal settings give
    // equal blocks.
    for (size_t i : {37, 38, 39, 69, 70, 71, 97, 98, 99})
        EXPECT_EQ(0, block[i]) << "padding byte " << i;
}

// One stored block and what Load makes of it. change edits a fresh StoredBlock, loaded is the
// expected result of Load, and check looks at the settings afterwards, also when the block was
// refused.
struct StoredCase {
    const char* name;
    std::function<void(std::string&)> change;
    bool loaded;
    std::function<void(const QX_ExportSettings&)> check;
};

TEST(ExportSettingsBlock, WhichStoredBlocksAreTakenAndHow)
{
    // Expected after a refused block. StoredBlock holds 640, 5.0, 2, 1 and a cleared flag for the
    // first five of these fields, so a block that was refused but partly copied shows up.
    const auto defaults = [](const QX_ExportSettings& s) {
        EXPECT_EQ(900, s.imageWidth);
        EXPECT_NEAR(300 / 25.4, s.imageResolution, 1e-12);
        EXPECT_EQ(0, s.background);
        EXPECT_EQ(3, s.sizeUnit);
        EXPECT_TRUE(s.avoidArtifacts);
        EXPECT_EQ(0, s.fileType);
    };
    const StoredCase cases[] = {
        {"version 104, every field", [](std::string&) {}, true,
         [](const QX_ExportSettings& s) {
             EXPECT_EQ(5.0, s.imageResolution);
             EXPECT_EQ(640, s.imageWidth);
             EXPECT_EQ(640, s.imageHeight);
             EXPECT_EQ(400.0, s.pageWidth);
             EXPECT_EQ(300.0, s.pageHeight);
             EXPECT_FALSE(s.includeArtwork);
             EXPECT_EQ(4.0, s.textureResolution);
             EXPECT_EQ(0.0, s.shading);
             EXPECT_EQ(2, s.background);
             EXPECT_EQ(1, s.sizeUnit);
             EXPECT_EQ(1, s.resolutionUnit);
             EXPECT_FALSE(s.viewFromWindow);
             EXPECT_EQ(30.0, s.yaw);
             EXPECT_EQ(-20.0, s.pitch);
             EXPECT_EQ(60.0, s.fieldOfView);
             EXPECT_FALSE(s.avoidArtifacts);
             EXPECT_EQ(nullptr, s.rotatedCopy) << "stored pointer words are ignored";
             EXPECT_EQ(nullptr, s.artifactFreeCopy);
             EXPECT_EQ(nullptr, s.rotatedArtifactFreeCopy);
             EXPECT_NE(1234.0, s.layoutWidth) << "the layout extent is the model's own";
         }},
        {"version 103 keeps avoid artifacts on", [](std::string& b) { SetBlockInt(b, 0, 103); }, true,
         [](const QX_ExportSettings& s) {
             // Byte 96 is still 0 in this block, so a true value shows that the flag is not read
             // from version 103. The width shows that the other fields are.
             EXPECT_TRUE(s.avoidArtifacts);
             EXPECT_EQ(640, s.imageWidth);
         }},
        {"version 105 is ignored", [](std::string& b) { SetBlockInt(b, 0, 105); }, false, defaults},
        {"a short block is ignored", [](std::string& b) { b.resize(139); }, false, defaults},
        {"a long block is ignored", [](std::string& b) { b.push_back('\0'); }, false, defaults},
        {"an empty block is ignored", [](std::string& b) { b.clear(); }, false, defaults},
        {"file type 2 is U3D", [](std::string& b) { SetBlockInt(b, 136, 2); }, true,
         [](const QX_ExportSettings& s) { EXPECT_EQ(1, s.fileType); }},
        {"file type 7 stays", [](std::string& b) { SetBlockInt(b, 136, 7); }, true,
         [](const QX_ExportSettings& s) { EXPECT_EQ(7, s.fileType); }},
        {"pixel sizes are kept within 1 to 100000",
         [](std::string& b) {
             // The int at offset 12 is the height and the one at 16 the width, as the checks show:
             // 0 is raised to a height of 1, and 2000000 is cut to a width of 100000. StoredBlock
             // has 640 in both places and would not reveal a swap.
             SetBlockInt(b, 12, 0);
             SetBlockInt(b, 16, 2000000);
         },
         true,
         [](const QX_ExportSettings& s) {
             EXPECT_EQ(1, s.imageHeight);
             EXPECT_EQ(100000, s.imageWidth);
         }},
        {"fields no dialog makes take their defaults",
         [](std::string& b) {
             // One unusable value for each field: not finite, too small, too large or outside its
             // choices. Unlike pixel sizes, these are replaced by the default and not moved to the
             // nearest limit: a page width of 3 becomes 297, a pitch of 91 becomes 45.
             SetBlockDouble(b, 4, NAN);
             SetBlockDouble(b, 20, 3.0);
             SetBlockDouble(b, 40, 0.0);
             SetBlockDouble(b, 48, INFINITY);
             SetBlockInt(b, 56, 9);
             SetBlockInt(b, 60, -1);
             SetBlockInt(b, 64, 4);
             SetBlockDouble(b, 72, NAN);
             SetBlockDouble(b, 80, 91.0);
             SetBlockDouble(b, 88, 0.0);
         },
         true,
         [](const QX_ExportSettings& s) {
             EXPECT_NEAR(300 / 25.4, s.imageResolution, 1e-12);
             EXPECT_EQ(297.0, s.pageWidth);
             EXPECT_NEAR(72 / 25.4, s.textureResolution, 1e-12);
             EXPECT_EQ(0.3, s.shading);
             EXPECT_EQ(0, s.background);
             EXPECT_EQ(3, s.sizeUnit);
             EXPECT_EQ(0, s.resolutionUnit);
             EXPECT_EQ(45.0, s.yaw);
             EXPECT_EQ(45.0, s.pitch);
             EXPECT_EQ(45.0, s.fieldOfView);
             EXPECT_EQ(640, s.imageWidth) << "the sound fields are still taken";
         }},
    };
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    D3_EulerCamera camera(200, 200, 45);
    for (const StoredCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Block and settings are made anew for each case, so neither an earlier change nor an
        // earlier Load can carry over into the checks.
        std::string block = StoredBlock();
        c.change(block);
        Store(e, block);
        QX_ExportSettings settings(e.Model(), &camera);
        EXPECT_EQ(c.loaded, settings.Load());
        c.check(settings);
    }
}

// With an untouched preference store Load returns false and leaves what the constructor set. No
// view angles are asked for, so the settings do without a camera.
TEST(ExportSettingsBlock, NothingStoredLeavesTheDefaults)
{
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    QX_ExportSettings settings(e.Model(), nullptr);
    EXPECT_FALSE(settings.Load());
    EXPECT_EQ(900, settings.imageWidth);
    EXPECT_EQ(0, settings.fileType);
}

// --- Units and file types ---------------------------------------------------------------

TEST(ExportSettingsUnits, FieldsInTheDisplayUnit)
{
    // One entry made in the dialog's fields and all that follows from it. For a TIFF the size ends
    // up in pixels and the page height keeps its default 210; for U3D it ends up as a page size in
    // millimetres and the pixels keep their default 900.
    struct UnitCase {
        const char* name;
        int32_t fileType, sizeUnit, resolutionUnit;
        double resolution;  // entered first, in the resolution unit
        double entered;     // then the square size, in the size unit
        int32_t pixels;     // TIFF: stored width and height
        double pageHeight;  // U3D: stored page height
        double shown;       // GetSize's height afterwards
    };
    // Traced: 3.5 inch * 300 = 1050 pixels; 2 cm = 20 mm, * 10 = 200 pixels; 10.5 pixels round to
    // 11, and 0.001 is raised to 1. For U3D, 12 cm = 120 mm and 2 inch = 50.8 mm, while 10 mm is
    // raised to the smallest page, 25 mm.
    const UnitCase cases[] = {
        {"3.5 inch at 300 ppi", 0, kQX_UnitInch, kQX_PixelsPerInch, 300, 3.5, 1050, 210, 3.5},
        {"0.001 pixels", 0, kQX_UnitPixels, kQX_PixelsPerInch, 300, 0.001, 1, 210, 1},
        {"half a pixel rounds up", 0, kQX_UnitPixels, kQX_PixelsPerInch, 300, 10.5, 11, 210, 11},
        {"50 mm at 10 px/mm", 0, kQX_UnitMillimetre, kQX_PixelsPerMillimetre, 10, 50, 500, 210, 50},
        {"2 cm at 10 px/mm", 0, kQX_UnitCentimetre, kQX_PixelsPerMillimetre, 10, 2, 200, 210, 2},
        {"beyond the largest picture", 0, kQX_UnitPixels, kQX_PixelsPerInch, 300, 10000000, 100000, 210,
         100000},
        {"U3D 12 cm", 1, kQX_UnitCentimetre, kQX_PixelsPerInch, 72, 12, 900, 120, 12},
        {"U3D 2 inch", 1, kQX_UnitInch, kQX_PixelsPerInch, 72, 2, 900, 50.8, 2},
        {"U3D below 25 mm", 1, kQX_UnitMillimetre, kQX_PixelsPerInch, 72, 10, 900, 25, 25},
    };
    for (const UnitCase& c : cases) {
        SCOPED_TRACE(c.name);
        QX_ExportSettings s(nullptr, nullptr);
        // The type is set directly, because SwitchToU3D would also change the size unit when it is
        // pixels.
        s.fileType = c.fileType;
        s.sizeUnit = c.sizeUnit;
        s.resolutionUnit = c.resolutionUnit;
        // The resolution has to come before the size, which is turned into pixels with the
        // resolution of that moment. The other way round, 50 mm would be taken at the default 300
        // / 25.4 per mm and give 591 pixels, not 500.
        s.SetResolution(c.resolution);
        EXPECT_NEAR(c.resolution, s.GetResolution(), 1e-9);
        s.SetSquareSize(c.entered);
        EXPECT_EQ(c.pixels, s.imageWidth);
        EXPECT_EQ(c.pixels, s.imageHeight);
        EXPECT_NEAR(c.pageHeight, s.pageHeight, 1e-9);
        double width = 0, height = 0;
        // Reads back what was kept, not what was typed, so rounding and limits show: 10.5 pixels
        // come back as 11, and a U3D size of 10 mm as 25.
        s.GetSize(width, height);
        EXPECT_NEAR(c.shown, height, 1e-9);
    }
}

// SetResolution writes imageResolution for a TIFF and textureResolution for U3D, both per
// millimetre. 150 per inch is stored as 150 / 25.4 = 5.9055; choosing pixels per millimetre
// afterwards changes only how GetResolution shows it, not the stored value.
TEST(ExportSettingsUnits, ResolutionIsStoredPerMillimetreOfTheFileTypesOwnValue)
{
    QX_ExportSettings s(nullptr, nullptr);
    s.SetResolution(150);
    EXPECT_NEAR(5.905511811, s.imageResolution, 1e-9);
    EXPECT_NEAR(72 / 25.4, s.textureResolution, 1e-12) << "TIFF leaves the texture resolution";
    s.resolutionUnit = kQX_PixelsPerMillimetre;
    EXPECT_NEAR(5.905511811, s.GetResolution(), 1e-9);
    s.SwitchToU3D();
    s.SetResolution(4);
    EXPECT_EQ(4.0, s.textureResolution);
    EXPECT_NEAR(5.905511811, s.imageResolution, 1e-9);
    // Zero, negative and non-finite entries are dropped, and the earlier 4.0 stays.
    for (double nonsense : {0.0, -1.0, double(NAN), double(INFINITY)}) {
        s.SetResolution(nonsense);
        EXPECT_EQ(4.0, s.textureResolution) << nonsense;
    }
}

// Starts from pixels, a transparent background and no shading, which the switch to U3D replaces by
// millimetres, white and 0.3. Switching back changes the type alone; the earlier choices are not
// restored.
TEST(ExportSettingsUnits, SwitchingToU3DAndBack)
{
    QX_ExportSettings s(nullptr, nullptr);
    s.sizeUnit = kQX_UnitPixels;
    s.background = kQX_BackgroundTransparent;
    s.shading = 0;
    s.SwitchToU3D();
    EXPECT_EQ(1, s.fileType);
    EXPECT_EQ(kQX_UnitMillimetre, s.sizeUnit);
    EXPECT_EQ(kQX_BackgroundWhite, s.background);
    EXPECT_EQ(0.3, s.shading);
    s.SwitchToTIFF();
    EXPECT_EQ(0, s.fileType);
    EXPECT_EQ(kQX_UnitMillimetre, s.sizeUnit);
    EXPECT_EQ(kQX_BackgroundWhite, s.background);
    EXPECT_EQ(0.3, s.shading);

    // Already U3D: nothing changes.
    s.SwitchToU3D();
    // The type is U3D by now, so these two values would be replaced if the second switch did its
    // work again.
    s.sizeUnit = kQX_UnitPixels;
    s.shading = 0;
    s.SwitchToU3D();
    EXPECT_EQ(kQX_UnitPixels, s.sizeUnit);
    EXPECT_EQ(0.0, s.shading);
}

// The factor turns a stored size into the size unit: per pixel for a TIFF, per millimetre for U3D.
// At 4 pixels per mm a pixel is 1/4 mm, 1/40 cm or 1 / 101.6 inch. The resolution has no part in
// the U3D row. The arrays are indexed by the unit's number, so their order must follow it.
TEST(ExportSettingsUnits, UnitFactorTable)
{
    QX_ExportSettings s(nullptr, nullptr);
    s.imageResolution = 4;
    const double tiff[4] = {1 / (25.4 * 4), 1 / 4.0, 1 / 40.0, 1};
    const double u3d[4] = {1 / 25.4, 1, 0.1, 1};
    for (int32_t unit = 0; unit < 4; ++unit) {
        s.sizeUnit = unit;
        s.fileType = 0;
        EXPECT_NEAR(tiff[unit], s.GetUnitFactor(), 1e-15) << unit;
        s.fileType = 1;
        EXPECT_NEAR(u3d[unit], s.GetUnitFactor(), 1e-15) << unit;
    }
}

// The yaw is brought into -180 to 180 by whole turns: 190 - 360 = -170, 725 - 720 = 5, and 350
// from the camera becomes -10. Both ends stay as they are, so 180 and -180 are not merged.
TEST(ExportSettingsView, AnglesFromTheWindowOrManualWithTheYawWithinHalfATurn)
{
    struct AngleCase {
        bool fromWindow;
        double cameraYaw, manualYaw;
        double yaw;
    };
    const AngleCase cases[] = {
        {false, 0, 190, -170}, {false, 0, -190, 170}, {false, 0, 180, 180}, {false, 0, -180, -180},
        {false, 0, 725, 5},    {true, 350, 0, -10},   {true, 45, 0, 45},
    };
    for (const AngleCase& c : cases) {
        // Packs both yaws into one number to tell the cases apart: 350000 is the window case with
        // camera yaw 350.
        SCOPED_TRACE(c.manualYaw + 1000 * c.cameraYaw);
        D3_EulerCamera camera(100, 100, 30);
        camera.SetAngles(c.cameraYaw, 12);
        QX_ExportSettings s(nullptr, &camera);
        s.viewFromWindow = c.fromWindow;
        s.yaw = c.manualYaw;
        // Pitch and field of view differ from the camera's 12 and 30, so values taken from the
        // wrong source are noticed.
        s.pitch = -5;
        s.fieldOfView = 50;
        double yaw, pitch, fieldOfView;
        s.GetViewAngles(yaw, pitch, fieldOfView);
        EXPECT_NEAR(c.yaw, yaw, 1e-9);
        EXPECT_EQ(c.fromWindow ? 12.0 : -5.0, pitch);
        EXPECT_EQ(c.fromWindow ? 30.0 : 50.0, fieldOfView);
    }
}

// --- The model turned upright -------------------------------------------------------------

D3_Vector Normalised(const D3_Vector& v)
{
    // The vector must be finite and not zero, or the division gives no usable result. The test
    // below calls it only for the turned cases, which meet that.
    return (1 / sqrt(D3_Dot(v, v))) * v;
}

// The lows start at +infinity and the highs at -infinity, so the first vertex sets both. farthest
// is a squared distance from the origin.
struct ExtentSummary {
    double upLow = INFINITY, upHigh = -INFINITY;
    double axisLow = INFINITY, axisHigh = -INFINITY;
    double farthest = 0;
    bool finite = true;
};

// Measures by dot products, so the order of the vertices has no effect. Both directions must have
// length 1 for the results to be lengths.
ExtentSummary Summarise(const D3_VertexPool& pool, const D3_Vector& up, const D3_Vector& axis)
{
    ExtentSummary s;
    for (int32_t i = 0; i < pool.count; ++i) {
        const D3_Vector& p = pool.Get(i)->position;
        s.upLow = std::min(s.upLow, D3_Dot(p, up));
        s.upHigh = std::max(s.upHigh, D3_Dot(p, up));
        s.axisLow = std::min(s.axisLow, D3_Dot(p, axis));
        s.axisHigh = std::max(s.axisHigh, D3_Dot(p, axis));
        s.farthest = std::max(s.farthest, D3_Dot(p, p));
        // Kept separately, because std::min and std::max as called here pass over a NaN and the
        // extents would still look sound.
        s.finite = s.finite && isfinite(p.x) && isfinite(p.y) && isfinite(p.z);
    }
    return s;
}

TEST(ExportSettingsSolid, TurnedSoThatTheUpVectorIsPlusY)
{
    struct UpCase {
        const char* name;
        D3_Vector up;
        bool copied;
        D3_Vector axisA;  // the first row of the turn, when copied
    };
    // The expected first row is the direction of up x (0, 1, 0), turned so that x is not negative:
    // (1, 1, 0) gives (0, 0, 1), and (0, 1, 1) gives (-1, 0, 0), flipped to (1, 0, 0). Straight
    // down that product is zero, and the x axis takes its place.
    const UpCase cases[] = {
        {"upright", {0, 1, 0}, false, {}},
        {"upright but long", {0, 2, 0}, false, {}},
        {"zero counts as upright", {0, 0, 0}, false, {}},
        {"not finite counts as upright", {NAN, 1, 0}, false, {}},
        {"upside down turns about x", {0, -1, 0}, true, {1, 0, 0}},
        {"upside down, long", {0, -3, 0}, true, {1, 0, 0}},
        {"on its side", {1, 1, 0}, true, {0, 0, 1}},
        {"axis with negative x is flipped", {0, 1, 1}, true, {1, 0, 0}},
    };
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    D3X_Solid* model = e.Model();
    ASSERT_NE(nullptr, model);
    const D3_Vector original = model->upVector;
    for (const UpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Changes the palette's own model, which is why the original vector is put back after the
        // loop.
        model->upVector = c.up;
        // New settings for each case: GetExportSolid keeps the copy it has made, so reused
        // settings would hand out the solid of an earlier up vector.
        QX_ExportSettings s(model, nullptr);
        D3_Solid* solid = s.GetExportSolid();
        ASSERT_NE(nullptr, solid);
        EXPECT_EQ(c.copied, solid != model);
        EXPECT_EQ(solid, s.GetExportSolid()) << "made once";
        // An upright model is exported itself, without a copy. Leaving here also keeps the zero
        // and NaN vectors away from Normalised.
        if (!c.copied) {
            EXPECT_EQ(nullptr, s.rotatedCopy);
            continue;
        }
        EXPECT_EQ(solid, s.rotatedCopy);
        EXPECT_EQ(0.0, solid->upVector.x);
        EXPECT_EQ(1.0, solid->upVector.y);
        EXPECT_EQ(0.0, solid->upVector.z);
        // The copy's vertices may come in another order: compared are the
        // extents. Heights along the up direction become heights along y,
        // extents along the first axis extents along x, and no vertex moves
        // nearer to or further from the origin.
        const D3_Vector up = Normalised(c.up);
        const ExtentSummary before = Summarise(model->vertices, up, c.axisA);
        const ExtentSummary after = Summarise(solid->vertices, D3_Vector(0, 1, 0), D3_Vector(1, 0, 0));
        EXPECT_NEAR(before.upLow, after.upLow, 1e-9);
        EXPECT_NEAR(before.upHigh, after.upHigh, 1e-9);
        EXPECT_NEAR(before.axisLow, after.axisLow, 1e-9);
        EXPECT_NEAR(before.axisHigh, after.axisHigh, 1e-9);
        // Squared distances are compared here, hence the wider tolerance.
        EXPECT_NEAR(before.farthest, after.farthest, 1e-6);
        EXPECT_TRUE(after.finite);
    }
    model->upVector = original;
}

TEST(ExportSettingsSolid, CameraLooksAtTheTurnedModelWithTheManualAngles)
{
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    D3X_Solid* model = e.Model();
    const D3_Vector original = model->upVector;
    // Not upright, so that a turned copy is made and the target can be checked against the copy's
    // bounding sphere.
    model->upVector = D3_Vector(0, 0, -1);
    QX_ExportSettings s(model, nullptr);
    s.viewFromWindow = false;
    s.yaw = -30;
    s.pitch = 20;
    s.fieldOfView = 35;
    D3_EulerCamera camera(300, 200, 45);
    s.ApplyToCamera(camera);
    ASSERT_NE(nullptr, s.rotatedCopy);
    // The camera holds its yaw from 0 upwards: -30 + 360 = 330.
    EXPECT_EQ(330.0, camera.yaw);
    EXPECT_EQ(20.0, camera.pitch);
    EXPECT_EQ(35.0, camera.fieldOfView);
    D3_Vector centre;
    double radius = 0;
    s.rotatedCopy->GetBoundingSphere(centre, radius);
    EXPECT_TRUE(camera.target.IsNear(centre, 1e-12));
    EXPECT_EQ(radius, camera.radius);
    // The distance at which the bounding sphere just fits the view: radius / sin of half the field
    // of view. Half of 35 degrees is 17.5, in radians 35 * pi / 360, which gives about 3.33 radii.
    EXPECT_NEAR(radius / sin(35 * M_PI / 360), camera.distance, 1e-9);
    EXPECT_TRUE(camera.up.IsNear(D3_Vector(0, 1, 0), 0));
    model->upVector = original;
}

// A carton that offers an artifact-free copy and then cannot make one.
class ExportFailingCopyCarton : public D3_Carton {
public:
    D3_Solid* MakeArtifactFreeCopy(bool, int32_t) override
    {
        // Counted so that the test can tell a copy that was tried and failed from one that was
        // never asked for.
        ++attempts;
        return nullptr;
    }
    bool CanMakeArtifactFreeCopy() const override { return true; }
    int attempts = 0;
};

// A failed copy must not stop the export: GetExportSolid shows the message, clears avoidArtifacts
// and returns the model itself. With the option cleared the second call tries nothing, so both the
// attempts and the messages stay at one.
TEST(ExportSettingsSolid, AnArtifactFreeCopyThatFailsIsToldOnceAndTheOptionCleared)
{
    ExportWorld e(Mode::kInProcess);
    ASSERT_TRUE(e.placed);
    ExportFailingCopyCarton carton;
    QX_ExportSettings s(&carton, nullptr);
    s.SwitchToU3D();
    ASSERT_TRUE(s.avoidArtifacts);
    // Has to come before GetExportSolid, since the message appears during that call.
    e.w.AnswerMessage();
    EXPECT_EQ(&carton, s.GetExportSolid()) << "the model itself, as without the option";
    EXPECT_FALSE(s.avoidArtifacts);
    EXPECT_EQ(&carton, s.GetExportSolid());
    EXPECT_EQ(1, carton.attempts);
    ASSERT_EQ(1u, e.w.messages.size()) << "told once";
    EXPECT_EQ("Unable to prevent artifacts", e.w.messages[0].message);
    EXPECT_EQ(
        "The option \"Prevent Artifacts\" cuts away parts of panels that are covered by other panels to "
        "avoid rendering problems in other applications. However, for this Plyview 3D box file, the "
        "operation failed.",
        e.w.messages[0].secondary);
    EXPECT_EQ((std::vector<std::string>{"OK", "Cancel"}), e.w.messages[0].buttons);

    // A TIFF never asks for the copy.
    ExportFailingCopyCarton other;
    // The settings start as TIFF with avoidArtifacts on and the carton offers a copy, so it is the
    // file type alone that keeps attempts at 0.
    QX_ExportSettings tiff(&other, nullptr);
    EXPECT_EQ(&other, tiff.GetExportSolid());
    EXPECT_EQ(0, other.attempts);
}

}  // namespace
