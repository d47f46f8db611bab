// The export settings: the stored block, the unit arithmetic of the export
// dialog, the turned and artifact-free copies of the model, the camera of
// the previews and the choice of export; see QX_ExportSettings.h. The TIFF
// export itself is in QX_ExportTIFF.cpp.
#include "plugins/viewer3d/core/QX_ExportSettings.h"

#include <math.h>
#include <string.h>

#include "carton3d/D3X_Solid.h"
#include "carton3d/D3_Camera.h"
#include "framework/dialogs/JQADM_MessageDialog.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/hostapi/aipreference.h"

namespace {

// Holds the choices for one export and turns them into a stored block, display sizes, a camera and
// a solid to render. Sizes are kept in pixels for TIFF and millimetres for U3D, so fileType
// decides which fields the size and resolution methods touch, and GetUnitFactor converts between
// stored and shown values. Load and Save share one table of byte offsets. GetExportSolid builds
// its copies on demand and caches them in the record, and ApplyToCamera calls it first so that it
// can frame those copies.
constexpr double kMillimetresPerInch = 25.4;
// Resolutions are held per millimetre: 300 pixels per inch becomes about 11.81, and the 72 below
// about 2.83.
constexpr double kDefaultImageResolution = 300 / kMillimetresPerInch;
constexpr double kDefaultTextureResolution = 72 / kMillimetresPerInch;
constexpr int32_t kDefaultImageSize = 900;
constexpr double kDefaultPageWidth = 297.0;
constexpr double kDefaultPageHeight = 210.0;
constexpr double kMinimumPageSize = 25.0;
constexpr double kDefaultShading = 0.3;
constexpr double kDefaultAngle = 45.0;
// The resolution field's range (0.1 pixels per inch to 10000 pixels per
// millimetre): beyond it a stored value is not one the dialog ever made.
constexpr double kSmallestResolution = 0.1 / kMillimetresPerInch;
constexpr double kLargestResolution = 10000;
// Passes of the artifact-free copy's panel cutting.
constexpr int32_t kArtifactPasses = 10;

// --- Block offsets ------------------------------------------------------------------

enum : size_t {
    // The double at 4 follows the version without padding, where a struct with 8-byte alignment
    // would place it at 8, so these offsets cannot be replaced by offsetof on the class. The flags
    // at 36, 68 and 96 use only the first of their four bytes.
    kOffVersion = 0,
    kOffImageResolution = 4,
    kOffImageHeight = 12,
    kOffImageWidth = 16,
    kOffPageWidth = 20,
    kOffPageHeight = 28,
    kOffIncludeArtwork = 36,
    kOffTextureResolution = 40,
    kOffShading = 48,
    kOffBackground = 56,
    kOffSizeUnit = 60,
    kOffResolutionUnit = 64,
    kOffViewFromWindow = 68,
    kOffYaw = 72,
    kOffPitch = 80,
    kOffFieldOfView = 88,
    kOffAvoidArtifacts = 96,
    kOffLayoutWidth = 100,
    kOffLayoutHeight = 108,
    kOffPointerWords = 116,  // five 32-bit words, written as zero
    kOffFileType = 136,
};
static_assert(kOffFileType + 4 == kQX_ExportBlockSize, "the block ends with the file type");

// Shifting an unsigned value puts the lowest byte first on any processor: 104 is written as 104,
// 0, 0, 0, and negative numbers keep their two's complement bits.
void PutInt32(uint8_t* block, size_t offset, int32_t value)
{
    const uint32_t bits = static_cast<uint32_t>(value);
    for (size_t i = 0; i < 4; ++i)
        block[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

void PutDouble(uint8_t* block, size_t offset, double value)
{
    uint64_t bits = 0;
    // memcpy takes the bit pattern as it is; reading the double through an integer pointer would
    // break the aliasing rules.
    memcpy(&bits, &value, sizeof bits);
    for (size_t i = 0; i < 8; ++i)
        block[offset + i] = static_cast<uint8_t>(bits >> (8 * i));
}

int32_t GetInt32(const uint8_t* block, size_t offset)
{
    uint32_t bits = 0;
    // Each byte is widened to uint32_t before the shift; left as a promoted int, a top byte of 128
    // or more would be shifted into the sign bit.
    for (size_t i = 0; i < 4; ++i)
        bits |= uint32_t(block[offset + i]) << (8 * i);
    return static_cast<int32_t>(bits);
}

double GetDouble(const uint8_t* block, size_t offset)
{
    uint64_t bits = 0;
    for (size_t i = 0; i < 8; ++i)
        bits |= uint64_t(block[offset + i]) << (8 * i);
    double value = 0;
    memcpy(&value, &bits, sizeof value);
    return value;
}

// A stored value outside what the dialog can make falls back to the default.
double InRange(double value, double low, double high, double fallback)
{
    // A NaN fails both comparisons and so also yields the fallback.
    return value >= low && value <= high ? value : fallback;
}

int32_t InRange(int32_t value, int32_t low, int32_t high, int32_t fallback)
{
    return value >= low && value <= high ? value : fallback;
}

// Pixel sizes, rounded half up, kept to what the export can render (a NaN
// counts as the smallest).
int32_t ClampPixels(double pixels)
{
    if (!(pixels >= 1))
        return 1;
    // This test has to precede the cast, because converting a double beyond int32 is undefined.
    if (pixels >= kQX_ExportMaxPixels)
        return kQX_ExportMaxPixels;
    // The cast only cuts off the fraction; rounding comes from the 0.5 that SetSquareSize adds, so
    // 899.6 arrives as 900.1 and gives 900.
    return static_cast<int32_t>(pixels);
}

bool IsFinite(const D3_Vector& v)
{
    return isfinite(v.x) && isfinite(v.y) && isfinite(v.z);
}

// The model's up direction as a unit vector; one that is zero or not finite
// cannot be turned onto +y and counts as +y itself.
D3_Vector UnitUp(const D3_Vector& up)
{
    const double length = sqrt(D3_Dot(up, up));
    // Finite components can still overflow when squared, hence the separate test of the length.
    if (!IsFinite(up) || !(length > 0) || !isfinite(length))
        return D3_Vector(0, 1, 0);
    return (1 / length) * up;
}

void ShowArtifactsMessage()
{
    JQADM_MessageDialog message(
        "Unable to prevent artifacts", true,
        "The option \"Prevent Artifacts\" cuts away parts of panels that are covered by other panels to "
        "avoid "
        "rendering problems in other applications. However, for this Plyview 3D box file, the operation "
        "failed.",
        true, "OK", "Cancel", true);
}

}  // namespace

QX_ExportSettings::QX_ExportSettings(D3X_Solid* exportModel, D3_EulerCamera* camera)
    : version(kQX_ExportVersion), imageResolution(kDefaultImageResolution), imageHeight(kDefaultImageSize),
      imageWidth(kDefaultImageSize), pageWidth(kDefaultPageWidth), pageHeight(kDefaultPageHeight),
      includeArtwork(true), textureResolution(kDefaultTextureResolution), shading(kDefaultShading),
      background(kQX_BackgroundWhite), sizeUnit(kQX_UnitPixels), resolutionUnit(kQX_PixelsPerInch),
      viewFromWindow(true), yaw(kDefaultAngle), pitch(kDefaultAngle), fieldOfView(kDefaultAngle),
      avoidArtifacts(true), layoutWidth(0), layoutHeight(0), viewCamera(camera), model(exportModel),
      rotatedCopy(nullptr), artifactFreeCopy(nullptr), rotatedArtifactFreeCopy(nullptr),
      fileType(kQX_ExportTIFF)
{
    // Without a model both layout extents stay 0.
    if (model) {
        double umin = 0, vmin = 0, umax = 0, vmax = 0;
        model->GetTexCoordBounds(umin, vmin, umax, vmax);
        layoutWidth = umax - umin;
        layoutHeight = vmax - vmin;
    }
}

// Only the three copies are deleted. The model and the camera are borrowed and have to stay alive
// while the record's methods use them.
QX_ExportSettings::~QX_ExportSettings()
{
    delete artifactFreeCopy;
    delete rotatedCopy;
    delete rotatedArtifactFreeCopy;
}

bool QX_ExportSettings::Load()
{
    if (!sAIPreference)
        return false;
    uint8_t block[kQX_ExportBlockSize] = {};
    size_t size = sizeof block;
    if (sAIPreference->GetBlockPreference(kQX_ExportSection, kQX_ExportKey, block, &size) != 0 ||
        size != sizeof block)
        return false;
    // No member is assigned before the size and version checks have passed, which is what leaves
    // the settings unchanged on failure. After that a bad field falls back on its own and does not
    // reject the block.
    const int32_t storedVersion = GetInt32(block, kOffVersion);
    if (storedVersion != 103 && storedVersion != 104)
        return false;

    imageResolution = InRange(GetDouble(block, kOffImageResolution), kSmallestResolution, kLargestResolution,
                              kDefaultImageResolution);
    pageWidth = InRange(GetDouble(block, kOffPageWidth), kMinimumPageSize, HUGE_VAL, kDefaultPageWidth);
    pageHeight = InRange(GetDouble(block, kOffPageHeight), kMinimumPageSize, HUGE_VAL, kDefaultPageHeight);
    textureResolution = InRange(GetDouble(block, kOffTextureResolution), kSmallestResolution,
                                kLargestResolution, kDefaultTextureResolution);
    shading = InRange(GetDouble(block, kOffShading), 0.0, 1.0, kDefaultShading);
    // These bounds turn away only NaN; GetViewAngles replaces an infinite yaw when the angle is
    // used.
    yaw = InRange(GetDouble(block, kOffYaw), -HUGE_VAL, HUGE_VAL, kDefaultAngle);
    pitch = InRange(GetDouble(block, kOffPitch), -90.0, 90.0, kDefaultAngle);
    fieldOfView = InRange(GetDouble(block, kOffFieldOfView), 1.0, 90.0, kDefaultAngle);
    // Zero or negative stored sizes become 1 pixel here, not the default of 900.
    imageHeight = ClampPixels(GetInt32(block, kOffImageHeight));
    imageWidth = ClampPixels(GetInt32(block, kOffImageWidth));
    includeArtwork = block[kOffIncludeArtwork] != 0;
    background = InRange(GetInt32(block, kOffBackground), kQX_BackgroundWhite, kQX_BackgroundTransparent,
                         kQX_BackgroundWhite);
    sizeUnit = InRange(GetInt32(block, kOffSizeUnit), kQX_UnitInch, kQX_UnitPixels, kQX_UnitPixels);
    resolutionUnit = InRange(GetInt32(block, kOffResolutionUnit), kQX_PixelsPerInch, kQX_PixelsPerMillimetre,
                             kQX_PixelsPerInch);
    viewFromWindow = block[kOffViewFromWindow] != 0;
    // An earlier version stored the U3D choice as 2. Any other value stays as
    // it is: the export then offers no file at all.
    const int32_t storedType = GetInt32(block, kOffFileType);
    fileType = storedType == 2 ? kQX_ExportU3D : storedType;
    // A version 103 block leaves avoidArtifacts at the value it had before the call.
    if (storedVersion == 104)
        avoidArtifacts = block[kOffAvoidArtifacts] != 0;
    return true;
}

ASErr QX_ExportSettings::Save()
{
    if (!sAIPreference)
        return kSPSuiteNotFoundError;
    version = kQX_ExportVersion;
    // Zeroing the block first gives the unused bytes beside the one-byte flags, and the pointer
    // words, a defined value.
    uint8_t block[kQX_ExportBlockSize] = {};
    PutInt32(block, kOffVersion, version);
    PutDouble(block, kOffImageResolution, imageResolution);
    PutInt32(block, kOffImageHeight, imageHeight);
    PutInt32(block, kOffImageWidth, imageWidth);
    PutDouble(block, kOffPageWidth, pageWidth);
    PutDouble(block, kOffPageHeight, pageHeight);
    block[kOffIncludeArtwork] = includeArtwork ? 1 : 0;
    PutDouble(block, kOffTextureResolution, textureResolution);
    PutDouble(block, kOffShading, shading);
    PutInt32(block, kOffBackground, background);
    PutInt32(block, kOffSizeUnit, sizeUnit);
    PutInt32(block, kOffResolutionUnit, resolutionUnit);
    block[kOffViewFromWindow] = viewFromWindow ? 1 : 0;
    PutDouble(block, kOffYaw, yaw);
    PutDouble(block, kOffPitch, pitch);
    PutDouble(block, kOffFieldOfView, fieldOfView);
    block[kOffAvoidArtifacts] = avoidArtifacts ? 1 : 0;
    PutDouble(block, kOffLayoutWidth, layoutWidth);
    PutDouble(block, kOffLayoutHeight, layoutHeight);
    // The pointer words (kOffPointerWords) stay zero: an address means
    // nothing to a later run.
    PutInt32(block, kOffFileType, fileType);
    return sAIPreference->PutBlockPreference(kQX_ExportSection, kQX_ExportKey, block, sizeof block);
}

// Replaces the choices that do not carry over to U3D: pixels as size unit, a transparent
// background and zero shading. The early return keeps the settings as they are when U3D is already
// chosen.
void QX_ExportSettings::SwitchToU3D()
{
    if (fileType == kQX_ExportU3D)
        return;
    fileType = kQX_ExportU3D;
    if (sizeUnit == kQX_UnitPixels)
        sizeUnit = kQX_UnitMillimetre;
    if (background == kQX_BackgroundTransparent)
        background = kQX_BackgroundWhite;
    if (shading == 0)
        shading = kDefaultShading;
}

// Changes the type alone: a unit, background or shading replaced by SwitchToU3D is not brought
// back.
void QX_ExportSettings::SwitchToTIFF()
{
    fileType = kQX_ExportTIFF;
}

// Multiply a stored size by this to show it, divide a typed one by it to store it. At 300 pixels
// per inch the TIFF factor for inches is 1/300, so 900 pixels show as 3 inches; for U3D, 210 mm
// show as 21 cm. The TIFF factors divide by imageResolution, which therefore must not be zero.
double QX_ExportSettings::GetUnitFactor() const
{
    const bool tiff = fileType == kQX_ExportTIFF;
    switch (sizeUnit) {
    case kQX_UnitInch:
        return tiff ? 1 / (kMillimetresPerInch * imageResolution) : 1 / kMillimetresPerInch;
    case kQX_UnitMillimetre:
        return tiff ? 1 / imageResolution : 1;
    case kQX_UnitCentimetre:
        return tiff ? 1 / (10 * imageResolution) : 0.1;
    default:
        return 1;
    }
}

void QX_ExportSettings::GetSize(double& width, double& height) const
{
    const double factor = GetUnitFactor();
    if (fileType == kQX_ExportTIFF) {
        width = imageWidth * factor;
        height = imageHeight * factor;
    } else {
        width = pageWidth * factor;
        height = pageHeight * factor;
    }
}

void QX_ExportSettings::SetSquareSize(double value)
{
    const double stored = value / GetUnitFactor();
    if (fileType == kQX_ExportTIFF) {
        // Typing 3 inches at 300 pixels per inch stores 900 pixels. The pixel count is what is
        // kept, so a later change of resolution alters the size shown and not the picture.
        imageWidth = imageHeight = ClampPixels(stored + 0.5);
    } else {
        pageHeight = stored >= kMinimumPageSize ? stored : kMinimumPageSize;
    }
}

void QX_ExportSettings::SetResolution(double value)
{
    // An entry of 300 pixels per inch is stored as about 11.81 per millimetre; GetResolution
    // multiplies by 25.4 to show 300 again.
    double perMillimetre = resolutionUnit == kQX_PixelsPerInch ? value / kMillimetresPerInch : value;
    // Every size is divided by it: a zero or endless resolution would turn
    // the picture size into nonsense.
    if (!(perMillimetre > 0) || !isfinite(perMillimetre))
        return;
    if (fileType == kQX_ExportTIFF)
        imageResolution = perMillimetre;
    else
        textureResolution = perMillimetre;
}

double QX_ExportSettings::GetResolution() const
{
    const double stored = fileType == kQX_ExportTIFF ? imageResolution : textureResolution;
    return resolutionUnit == kQX_PixelsPerInch ? stored * kMillimetresPerInch : stored;
}

void QX_ExportSettings::GetViewAngles(double& outYaw, double& outPitch, double& outFieldOfView) const
{
    // The manual angles also serve when the window's view is asked for but no camera was given.
    if (viewFromWindow && viewCamera) {
        outYaw = viewCamera->yaw;
        outPitch = viewCamera->pitch;
        outFieldOfView = viewCamera->fieldOfView;
    } else {
        outYaw = yaw;
        outPitch = pitch;
        outFieldOfView = fieldOfView;
    }
    if (!isfinite(outYaw))
        outYaw = kDefaultAngle;
    // fmod keeps the sign and leaves a value strictly between -360 and 360, so one correction by
    // 360 is enough: 270 becomes -90, and 630 first becomes 270, then -90.
    outYaw = fmod(outYaw, 360.0);
    if (outYaw > 180)
        outYaw -= 360;
    else if (outYaw < -180)
        outYaw += 360;
}

// The result is the borrowed model itself or a copy this record owns, so the caller must not
// delete it. Later calls return the cached copies, which do not follow changes made to the model
// after they were built.
D3_Solid* QX_ExportSettings::GetExportSolid()
{
    if (!model)
        return nullptr;
    const D3_Vector up = UnitUp(model->upVector);
    // Exact comparison works because UnitUp returns precisely (0, 1, 0) for an unusable vector,
    // and an up vector of (0, 2, 0) scales to it as well; neither causes a copy.
    const bool needsTurning = !(up.x == 0 && up.y == 1 && up.z == 0);
    D3_Matrix turn;
    if (needsTurning) {
        D3_Vector a = D3_CrossProduct(up, D3_Vector(0, 1, 0));
        // Upside down the cross product vanishes: any horizontal axis turns
        // the model over, and x is the one chosen.
        if (up.IsNear(D3_Vector(0, -1, 0), 1e-9))
            a = D3_Vector(1, 0, 0);
        a = (1 / sqrt(D3_Dot(a, a))) * a;
        if (a.x < 0)
            a = -1 * a;
        // The vectors a, up and b are perpendicular and of unit length, so the matrix made from
        // them turns without scaling. For up (0, 0, 1) the cross product is (-1, 0, 0), flipped to
        // a = (1, 0, 0), and b becomes (0, -1, 0).
        const D3_Vector b = D3_CrossProduct(a, up);
        turn = D3_Matrix(a.x, a.y, a.z, up.x, up.y, up.z, b.x, b.y, b.z);
    }

    // TIFF never takes this branch, and a model that cannot make such a copy goes on to the plain
    // path without a message.
    if (fileType != kQX_ExportTIFF && avoidArtifacts && model->CanMakeArtifactFreeCopy()) {
        if (!artifactFreeCopy)
            artifactFreeCopy = model->MakeArtifactFreeCopy(true, kArtifactPasses);
        if (artifactFreeCopy) {
            if (!needsTurning)
                return artifactFreeCopy;
            if (!rotatedArtifactFreeCopy) {
                // The turn is applied to a second clone, so the unturned artifact-free copy stays
                // available in its own field.
                rotatedArtifactFreeCopy = artifactFreeCopy->Clone(false);
                rotatedArtifactFreeCopy->Transform(turn, D3_Vector(0, 0, 0));
                rotatedArtifactFreeCopy->upVector = D3_Vector(0, 1, 0);
            }
            return rotatedArtifactFreeCopy;
        }
        // Shown once: with the option cleared this branch is not taken again.
        ShowArtifactsMessage();
        // This changes the setting itself, so a following Save stores the option as off. Control
        // then falls through to the model with its artifacts.
        avoidArtifacts = false;
    }

    if (!needsTurning)
        return model;
    if (!rotatedCopy) {
        // The model is borrowed, so a clone is turned in its place. Setting upVector afterwards
        // records that the clone now stands upright.
        rotatedCopy = model->Clone(false);
        rotatedCopy->Transform(turn, D3_Vector(0, 0, 0));
        rotatedCopy->upVector = D3_Vector(0, 1, 0);
    }
    return rotatedCopy;
}

void QX_ExportSettings::ApplyToCamera(D3_EulerCamera& camera)
{
    double viewYaw = 0, viewPitch = 0, viewFieldOfView = 0;
    GetViewAngles(viewYaw, viewPitch, viewFieldOfView);
    camera.SetAngles(viewYaw, viewPitch);
    camera.fieldOfView = viewFieldOfView;
    // Called for the copies it leaves in the members, which the choice below reads; calling it
    // later would frame the unturned model the first time.
    GetExportSolid();

    D3_Solid* framed = rotatedArtifactFreeCopy ? rotatedArtifactFreeCopy : rotatedCopy ? rotatedCopy : model;
    if (!framed)
        return;
    D3_Vector centre;
    double radius = 0;
    framed->GetBoundingSphere(centre, radius);
    camera.SetTarget(centre, radius, true);
    // A turned copy gives +y here; an unturned model gives its own normalised up vector, with +y
    // standing in for a zero or non-finite one.
    camera.up = UnitUp(framed->upVector);
}

bool QX_ExportSettings::Export(const char* path, QX_ActionDlg* palette)
{
    if (fileType == kQX_ExportTIFF)
        return ExportTIFF(path, palette) != -1;
    // Both writers report failure as -1, turned into false here; a file type that is neither of
    // the two reaches the final return and writes nothing.
    if (fileType == kQX_ExportU3D)
        return ExportU3D(path, palette) != -1;
    return false;
}
