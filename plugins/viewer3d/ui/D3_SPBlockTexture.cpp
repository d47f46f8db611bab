// The host-block texture and the pixel halves of the rasteriser; see
// D3_SPBlockTexture.h.
#include "plugins/viewer3d/ui/D3_SPBlockTexture.h"

#include <string.h>

#include "framework/dialogs/JQADM_Alerts.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_FileDialogs.h"
#include "platform/admkit/admkit.h"
#include "platform/hostapi/aidrawart.h"

namespace {

constexpr const char kRasterBlockName[] = "3DMvd Raster";
constexpr float kGreekThreshold = 10;

// The draw-art suite as this build acquired it, with its version, which is
// also the version of the record the host expects. The suite is a row of
// the framework's table for this host generation, so the build's own
// generation picks the record without this source depending on it.
const AIDrawArtSuite* DrawArtSuite(int32_t* version)
{
    size_t count = 0;
    QXW_SuiteRow* rows = QXW_SuiteTable(&count);
    for (size_t i = 0; i < count; ++i) {
        if (strcmp(rows[i].name, kAIDrawArtSuite) != 0)
            continue;
        *version = rows[i].version;
        return static_cast<const AIDrawArtSuite*>(*rows[i].reference);
    }
    return nullptr;
}

// Fills the fields every record version has; the rest stay zero.
template <class Record>
void FillRecord(Record* record, int16_t version, float originX, float originY, float scale)
{
    record->version = version;
    record->flags = kAIDrawArtPreviewMask;
    record->type = kAIDrawArtPortOutput;
    record->origin = {originX, originY};
    record->matrix = {scale, 0, 0, scale, 0, 0};
    record->greekThreshold = kGreekThreshold;
}

// Draws the set's art into the port, the last index first so that index 0
// ends up on top; the first host error ends the drawing.
template <class Record>
ASErr DrawSet(const AIDrawArtSuite* drawArt, Record* record, AIArtSet art, size_t count)
{
    if (ASErr error = drawArt->BeginDrawArt(record, kAIDrawArtPreviewMask, kAIDrawArtOverPortOption))
        return error;
    ASErr error = 0;
    for (size_t index = count; index-- > 0 && !error;) {
        AIArtHandle item = nullptr;
        error = sAIArtSet->IndexArtSet(art, index, &item);
        if (!error) {
            record->art = item;
            error = drawArt->DrawArt(record, kAIDrawArtPreviewMask);
        }
    }
    record->art = nullptr;
    ASErr ended = drawArt->EndDrawArt(record, kAIDrawArtPreviewMask);
    return error ? error : ended;
}

template <class Record>
ASErr DrawInto(const AIDrawArtSuite* drawArt, int16_t version, void* port, const AIRect& pixels, AIArtSet art,
               size_t count, float originX, float originY, float scale)
{
    Record record;
    memset(&record, 0, sizeof record);
    FillRecord(&record, version, originX, originY, scale);
    record.output.port = port;
    record.output.rect = pixels;
    return DrawSet(drawArt, &record, art, count);
}

}  // namespace

D3_SPBlockTexture::~D3_SPBlockTexture()
{
    // The base destructor cannot reach this class's FreeBuffer any more.
    FreeBuffer();
}

void D3_SPBlockTexture::Allocate(size_t byteCount)
{
    if (buffer)
        FreeBuffer();
    void* block = nullptr;
    if (!sSPBlocks ||
        sSPBlocks->AllocateBlock(byteCount > 0 ? byteCount : 1, kRasterBlockName, &block) != 0 || !block)
        throw kD3_RefusedBlock;
    buffer = static_cast<uint8_t*>(block);
    ApplyChangeRule();
}

void D3_SPBlockTexture::FreeBuffer()
{
    if (buffer && sSPBlocks)
        sSPBlocks->FreeBlock(buffer);
    buffer = nullptr;
    ApplyChangeRule();
}

ADMImageRef D3_SPBlockTexture::RasterizeToImage(AIArtSet art, const AIRect& pixels, float originX,
                                                float originY, float resolution)
{
    QXW_SetProgressText("Rasterizing graphics...");
    const int32_t width = pixels.right - pixels.left;
    const int32_t height = pixels.bottom - pixels.top;
    const ADMImageSuite* images = ADMKit_Image();
    ADMImageRef image = images ? images->Create(width, height, 0) : nullptr;
    if (!image) {
        JQADM_ErrorAlert("Failed to create ADMImage of %d x %d pixels.", width, height);
        return nullptr;
    }

    int32_t version = 0;
    const AIDrawArtSuite* drawArt = DrawArtSuite(&version);
    const ADMDrawerSuite* drawers = ADMKit_Drawer();
    size_t count = 0;
    bool failed = !drawArt || !drawers || !sAIArtSet || sAIArtSet->CountArtSet(art, &count) != 0;
    ADMDrawerRef drawer = failed ? nullptr : images->BeginADMDrawer(image);
    if (!drawer) {
        failed = true;
    } else {
        void* port = drawers->GetPortRef(drawer);
        ADMRect whole = {int16_t(pixels.top), int16_t(pixels.left), int16_t(pixels.bottom),
                         int16_t(pixels.right)};
        drawers->SetADMColor(drawer, kADMWhiteColor);
        drawers->FillRect(drawer, &whole);
        const float scale = resolution / 72.0f;
        ASErr error = 0;
        switch (version) {
        case kAIDrawArtVersion13:
            error = DrawInto<AIDrawArtData1007>(drawArt, kAIDrawArtVersion13, port, pixels, art, count,
                                                originX, originY, scale);
            break;
        case kAIDrawArtVersion14:
            error = DrawInto<AIDrawArtData1008>(drawArt, kAIDrawArtVersion14, port, pixels, art, count,
                                                originX, originY, scale);
            break;
        default:
            error = DrawInto<AIDrawArtData>(drawArt, kAIDrawArtVersion15, port, pixels, art, count, originX,
                                            originY, scale);
            break;
        }
        failed = error != 0 || !port;
        images->EndADMDrawer(image);
    }
    if (failed) {
        images->Destroy(image);
        return nullptr;
    }
    return image;
}

void D3_SPBlockTexture::AverageImage(ADMImageRef image, D3_SPBlockTexture* texture, int32_t offsetX,
                                     int32_t offsetY)
{
    const ADMImageSuite* images = ADMKit_Image();
    if (offsetX != 0 || offsetY != 0 || !texture || !images || !image)
        return;
    const int32_t imageWidth = images->GetWidth(image);
    const int32_t imageHeight = images->GetHeight(image);
    const int32_t rowBytes = images->GetRowBytes(image);
    const uint8_t* base = images->GetBaseAddress(image);
    const int32_t texelsWide = (imageWidth + 1) / 2;
    const int32_t texelsHigh = (imageHeight + 1) / 2;
    // The halved image must fit the storage: a texture of another size
    // would be written past its end.
    if (!base || imageWidth <= 0 || imageHeight <= 0 || rowBytes < imageWidth * 4 ||
        texture->GetChannels() != 3 || texture->HasAlpha() || texture->GetWidth() < texelsWide ||
        texture->GetHeight() < texelsHigh)
        return;
    uint8_t* texels = texture->Pixels();
    if (!texels)
        return;
    const size_t textureRowBytes = static_cast<size_t>(texture->GetWidth()) * 3;
    for (int32_t y = 0; y < imageHeight; y += 2) {
        const uint8_t* upper = base + static_cast<size_t>(y) * rowBytes;
        const uint8_t* lower = y + 1 < imageHeight ? upper + rowBytes : upper;
        uint8_t* out = texels + static_cast<size_t>(y / 2) * textureRowBytes;
        for (int32_t x = 0; x < imageWidth; x += 2, out += 3) {
            const uint8_t* a = upper + static_cast<size_t>(x) * 4;
            const uint8_t* c = lower + static_cast<size_t>(x) * 4;
            for (int k = 1; k <= 3; ++k) {
                if (x + 1 < imageWidth)
                    out[k - 1] = static_cast<uint8_t>((a[k] + a[k + 4] + c[k] + c[k + 4]) / 4);
                else
                    out[k - 1] = static_cast<uint8_t>((a[k] + c[k]) / 2);
            }
        }
    }
}
