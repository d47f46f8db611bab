// The artwork rasteriser; see RasterizeArtToTexture.h.
//
// Every step is computed in single precision, in the order written: the
// pixel rectangle's truncations land on whole numbers only so, and in
// double a 720-point-wide rectangle would come out one image pixel
// narrower.
#include "plugins/viewer3d/ui/RasterizeArtToTexture.h"

#include <math.h>

#include <algorithm>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/admkit/admkit.h"
#include "plugins/viewer3d/ui/D3_SPBlockTexture.h"
#include "plugins/viewer3d/ui/QX_CadDocumentHolder.h"

namespace {

// Below this a maximum leaves no usable pixel.
constexpr int32_t kSmallestMaximum = 7;
// Usable pixels: the maximum less a margin, and never beyond this.
constexpr int32_t kMaximumMargin = 6;
constexpr float kLargestUsable = 1018.0f;
constexpr float kPointsPerInch = 72.0f;
constexpr float kMillimetresPerInch = 25.4f;

// The value truncated towards zero; false when it is not a number an int32
// holds (so that no conversion is undefined).
bool Truncate(float value, int32_t* out)
{
    if (!(value > -2147483520.0f && value < 2147483520.0f))
        return false;
    *out = static_cast<int32_t>(value);
    return true;
}

}  // namespace

D3_SPBlockTexture* RasterizeArtToTexture(QX_CadDocumentHolder* holder, AIArtSet art, float left, float top,
                                         float right, float bottom, int32_t maxPixels, bool placeInDesign)
{
    // Checked before any division: the toolkit may send an empty rectangle.
    if (!isfinite(left) || !isfinite(top) || !isfinite(right) || !isfinite(bottom) || !(right > left) ||
        !(top > bottom) || maxPixels < kSmallestMaximum)
        return nullptr;
    const float usable = maxPixels < 1025 ? static_cast<float>(maxPixels - kMaximumMargin) : kLargestUsable;
    const float resolution =
        std::min(usable * kPointsPerInch / (right - left), usable * kPointsPerInch / (top - bottom));
    const float artResolution = 2 * resolution;
    if (!isfinite(artResolution) || !(resolution > 0))
        return nullptr;
    const float marginLeft = left - kPointsPerInch / artResolution;
    const float marginTop = top + kPointsPerInch / artResolution;

    size_t count = 0;
    if (!sAIArtSet || sAIArtSet->CountArtSet(art, &count) != 0 || count == 0)
        return nullptr;

    int32_t t = 0, a = 0, w = 0, v = 0;
    if (!Truncate((left - marginLeft) * artResolution / kPointsPerInch, &t) ||
        !Truncate((marginTop - top) * artResolution / kPointsPerInch, &a) ||
        !Truncate((right - marginLeft) * artResolution / kPointsPerInch, &w) ||
        !Truncate((marginTop - bottom) * artResolution / kPointsPerInch, &v))
        return nullptr;
    t -= 1;
    a -= 1;
    int32_t imageWidth = w - t + 2;
    int32_t imageHeight = v - a + 2;
    imageWidth += imageWidth % 2;
    imageHeight += imageHeight % 2;
    if (imageWidth <= 0 || imageHeight <= 0)
        return nullptr;
    const float originX = marginLeft + static_cast<float>(t) * kPointsPerInch / artResolution;
    const float originY = marginTop - static_cast<float>(a) * kPointsPerInch / artResolution;

    const AIRect pixels = {0, 0, imageWidth, imageHeight};
    ADMImageRef image = D3_SPBlockTexture::RasterizeToImage(art, pixels, originX, originY, artResolution);
    if (!image)
        return nullptr;
    const ADMImageSuite* images = ADMKit_Image();

    QX_CadDocument* cad = holder ? holder->GetCadDocument() : nullptr;
    double placeX = 0, placeY = 0;
    int32_t angle = 0;
    if (placeInDesign) {
        if (!cad || cad->ArtworkToCad(originX, originY, &placeX, &placeY) != 0) {
            images->Destroy(image);
            return nullptr;
        }
        if (cad->GetAngle(&angle) != 0)
            angle = 0;
    } else {
        placeX = originX * kMillimetresPerInch / kPointsPerInch;
        placeY = originY * kMillimetresPerInch / kPointsPerInch;
    }
    int32_t usedWidth = 0, usedHeight = 0;
    Truncate(static_cast<float>(imageWidth) * 0.5f + 0.5f, &usedWidth);
    Truncate(static_cast<float>(imageHeight) * 0.5f + 0.5f, &usedHeight);

    D3_SPBlockTexture* texture = new D3_SPBlockTexture;
    bool sized = false;
    try {
        sized = texture->Resize(usedWidth, usedHeight, 3, false);
    } catch (int) {
        // The host refused the pixel block; no exception leaves the suite.
        sized = false;
    }
    if (!sized) {
        delete texture;
        images->Destroy(image);
        return nullptr;
    }
    const float storedWidth = static_cast<float>(texture->GetWidth());
    const float storedHeight = static_cast<float>(texture->GetHeight());
    texture->SetPlacement(placeX, placeY, storedWidth / resolution * kMillimetresPerInch,
                          -(storedHeight / resolution * kMillimetresPerInch), -static_cast<double>(angle));
    D3_SPBlockTexture::AverageImage(image, texture, 0, 0);
    images->Destroy(image);
    return texture;
}
