// The TIFF export of the 3D view: renders the export model off screen in
// strips of whole rows, each strip in tiles no wider than one off-screen
// buffer, and hands the rows to the design library's TIFF writer as each
// strip is finished, so that memory does not grow with the picture height.
// A transparent background renders each tile a second time as a mask (the
// unlit white model on black) whose red channel becomes the alpha.
//
// The file is written through the platform's safe save: under its
// temporary name in the target folder, put in place (mode, owner and links
// kept) only when the writer finished it, so a failed export leaves an
// existing file as it was and no partial picture behind, and a locked file
// is refused.
#include <GL/gl.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "carton3d/D3X_Solid.h"
#include "carton3d/D3_Camera.h"
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_RenderOptions.h"
#include "designlib/tiff/tiffwrit.h"
#include "platform/system/safesave.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"
#include "plugins/viewer3d/core/QX_ExportSettings.h"

namespace {

// Pixels a strip holds (4 MB of 4-byte pixels per context).
constexpr int32_t kStripPixels = 1048576;
constexpr int32_t kMinimumStripRows = 16;
constexpr int32_t kLargestTileWidth = 2048;
constexpr int32_t kExportFieldOfView = 45;
// Baseline TIFF, little-endian (the mode word's bit 15 clear).
constexpr uint32_t kTiffModeWord = 1;
constexpr int32_t kTiffCompressionLZW = 5;
constexpr int32_t kTiffUnitInch = 2;
constexpr int32_t kTiffUnitCentimetre = 3;  // the writer takes the lengths in millimetres then

int32_t sTileWidthLimit = 0;
int32_t sStripRowsLimit = 0;
QX_TiffPhaseTimes* sPhaseTimes = nullptr;

// Adds the time from its making to its end to one phase, when phases are
// measured.
class PhaseClock {
public:
    explicit PhaseClock(double QX_TiffPhaseTimes::*phase)
        : phase_(phase),
          start_(sPhaseTimes ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point())
    {}
    ~PhaseClock()
    {
        if (sPhaseTimes)
            sPhaseTimes->*phase_ +=
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    }
    PhaseClock(const PhaseClock&) = delete;
    PhaseClock& operator=(const PhaseClock&) = delete;

private:
    double QX_TiffPhaseTimes::*phase_;
    std::chrono::steady_clock::time_point start_;
};

const char* const kChannelNames[4] = {"R", "G", "B", "A"};
const uint8_t* const kNoChannelMaps[4] = {nullptr, nullptr, nullptr, nullptr};

void SetColour(float colour[4], float value)
{
    colour[0] = colour[1] = colour[2] = value;
    colour[3] = 1;
}

// The largest viewport of an off-screen context; 0 when no context can be made.
int32_t LargestViewport()
{
    D3_OffscreenContext probe(1, 1);
    if (!probe.valid || !probe.Begin())
        return 0;
    GLint dims[2] = {0, 0};
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, dims);
    probe.End();
    return std::min(dims[0], dims[1]);
}

// Renders a tile into the context's own pixel memory; false when the
// context could not be made or made current.
bool RenderTile(D3_OffscreenContext& context, D3_Solid* solid, D3_Camera& camera,
                const D3_RenderOptions& options)
{
    if (!context.valid || !context.Begin())
        return false;
    solid->Render(camera, options);
    context.End();
    return true;
}

// The contexts of one tile size: the picture and, with a transparent
// background, the mask (declared after it, so destroyed before it).
struct TileContexts {
    int32_t width;
    int32_t height;
    std::unique_ptr<D3_OffscreenContext> picture;
    std::unique_ptr<D3_OffscreenContext> mask;
};

// The contexts are used again from tile to tile of the same size: making an
// OSMesa context (and uploading the artwork into its texture cache) costs
// tens of milliseconds, which per tile would make a picture wider than one
// tile slower than its pixel count says, since its strips are lower. A
// strip has at most two tile sizes (full tiles and the last one) and the
// contexts of a strip height are dropped when the height changes, so the
// contexts together never hold more than one strip.
class TileContextCache {
public:
    TileContexts* For(int32_t width, int32_t height, bool withMask)
    {
        for (TileContexts& tile : tiles_)
            if (tile.width == width && tile.height == height)
                return &tile;
        if (!tiles_.empty() && tiles_.front().height != height)
            Clear();
        TileContexts tile{width, height, std::make_unique<D3_OffscreenContext>(width, height), nullptr};
        if (withMask)
            tile.mask = std::make_unique<D3_OffscreenContext>(width, height);
        tiles_.push_back(std::move(tile));
        return &tiles_.back();
    }
    void Clear()
    {
        // Mask before picture within each size.
        while (!tiles_.empty())
            tiles_.pop_back();
    }

private:
    std::vector<TileContexts> tiles_;
};

}  // namespace

QX_TiffGeometry QX_ExportSettings::ComputeTiffGeometry(int32_t width, bool transparent, int32_t maxStripRows,
                                                       int32_t maxTileWidth)
{
    QX_TiffGeometry geometry{};
    if (width < 1)
        width = 1;
    int32_t rows = kStripPixels / width;
    if (transparent)
        rows /= 2;
    rows = std::max(rows, kMinimumStripRows);
    if (maxStripRows > 0)
        rows = std::min(rows, maxStripRows);
    geometry.rowsPerStrip = rows;
    geometry.tileWidth = std::min(width, maxTileWidth > 0 ? maxTileWidth : width);
    geometry.usesRowBuffer = width > geometry.tileWidth;
    return geometry;
}

void QX_ExportSettings::SetTileLimits(int32_t tileWidth, int32_t stripRows)
{
    sTileWidthLimit = tileWidth;
    sStripRowsLimit = stripRows;
}

void QX_ExportSettings::SetPhaseTimes(QX_TiffPhaseTimes* times)
{
    sPhaseTimes = times;
}

int32_t QX_ExportSettings::ExportTIFF(const char* path, QX_ActionDlg* palette)
{
    if (!path || !path[0] || !model)
        return -1;
    const int32_t width = imageWidth;
    const int32_t height = imageHeight;
    const bool transparent = background == kQX_BackgroundTransparent;

    D3_EulerCamera camera(width, height, kExportFieldOfView);
    ApplyToCamera(camera);
    D3_CropCamera crop(&camera);
    D3_Solid* solid = GetExportSolid();
    if (!solid)
        return -1;
    // The export solid gets the artwork of its own: when it is a turned copy
    // it shares the model's texture, which the model would free under it
    // if the model's texture were replaced instead. Without a palette the
    // solid's texture is taken as it is.
    if (includeArtwork && palette) {
        auto* textured = dynamic_cast<D3X_Solid*>(solid);
        if (!textured || palette->UpdateModelTexture(textured, false) != 0)
            return -1;
    }

    // The writer opens its file by name: the safe save's temporary file,
    // which the save puts in place only once the writer has finished it.
    SafeSave save;
    if (safeSaveBegin(&save, path) != kSafeSaveDone)
        return -1;
    if (strlen(save.temporary) >= TIFF_FILE_NAME_SIZE) {
        safeSaveAbort(&save);
        return -1;
    }

    TiffOutputSettings output{};
    output.modeWord = kTiffModeWord;
    output.appendFlag = 0;
    memcpy(output.fileName, save.temporary, strlen(save.temporary) + 1);
    output.create = TiffCreateFile;
    output.open = TiffOpenFile;
    output.seek = TiffSeek;
    output.write = TiffWriteBytes;
    output.close = TiffCloseFile;
    output.warning = TiffWarning;
    output.error = TiffError;
    TiffWriter* writer = tiffCreate(&output);
    if (!writer) {
        safeSaveAbort(&save);
        return -1;
    }

    TiffImageInfo image{};
    image.kind = TIFF_KIND_CT;
    image.width = width;
    image.height = height;
    if (sizeUnit == kQX_UnitInch) {
        image.physicalWidth = width / (25.4 * imageResolution);
        image.physicalHeight = height / (25.4 * imageResolution);
        image.resolutionUnit = kTiffUnitInch;
    } else {
        image.physicalWidth = width / imageResolution;
        image.physicalHeight = height / imageResolution;
        image.resolutionUnit = kTiffUnitCentimetre;
    }
    image.channelCount = transparent ? 4 : 3;
    image.channelNames = kChannelNames;
    image.channelMaps = kNoChannelMaps;
    image.secondInputLevel = 255;
    image.orientation = 1;
    TiffInkInfo inks{};
    inks.secondOutputLevel = 255;
    inks.compression = kTiffCompressionLZW;
    bool ok = tiffSetImage(writer, &image, &inks) == 0;

    // Strips never taller, tiles never wider, than a context can draw.
    const int32_t viewport = ok ? LargestViewport() : 0;
    ok = ok && viewport > 0;
    int32_t stripLimit = viewport;
    if (sStripRowsLimit > 0)
        stripLimit = std::min(stripLimit, sStripRowsLimit);
    int32_t tileLimit = std::min(viewport, kLargestTileWidth);
    if (sTileWidthLimit > 0)
        tileLimit = std::min(tileLimit, sTileWidthLimit);
    const QX_TiffGeometry geometry = ComputeTiffGeometry(width, transparent, stripLimit, tileLimit);

    std::vector<uint8_t> rowBuffer;
    if (ok && geometry.usesRowBuffer)
        rowBuffer.resize(size_t(geometry.rowsPerStrip) * size_t(width) * 4);

    D3_RenderOptions pictureOptions;
    pictureOptions.flatShading = solid->flatShading;
    pictureOptions.diffuseLevel = 0;
    pictureOptions.useReflectionMap = false;
    if (shading > 0) {
        if (solid->reflectionMap)
            pictureOptions.useReflectionMap = true;
        else
            pictureOptions.diffuseLevel = shading;
    }
    pictureOptions.textureMode = includeArtwork ? 2 : 0;
    SetColour(pictureOptions.backgroundColour, background == kQX_BackgroundWhite ? 1.0f : 0.0f);

    D3_RenderOptions maskOptions;
    maskOptions.flatShading = true;
    maskOptions.textureMode = 0;
    maskOptions.diffuseLevel = 0;
    SetColour(maskOptions.backgroundColour, 0.0f);

    TileContextCache contexts;
    for (int32_t y0 = 0; ok && y0 < height; y0 += geometry.rowsPerStrip) {
        const int32_t y1 = std::min(height, y0 + geometry.rowsPerStrip);
        for (int32_t x0 = 0; ok && x0 < width; x0 += geometry.tileWidth) {
            const int32_t x1 = std::min(width, x0 + geometry.tileWidth);
            const int32_t tileWidth = x1 - x0;
            const int32_t tileHeight = y1 - y0;
            crop.SetSize(tileWidth, tileHeight);
            // Halves kept: a strip of odd height has its centre between rows.
            crop.SetOffset((x0 + x1) / 2.0 - width / 2.0, height / 2.0 - (y0 + y1) / 2.0);

            TileContexts* tile = nullptr;
            {
                PhaseClock clock(&QX_TiffPhaseTimes::render);
                tile = contexts.For(tileWidth, tileHeight, transparent);
                ok = RenderTile(*tile->picture, solid, crop, pictureOptions);
                if (ok && transparent)
                    ok = RenderTile(*tile->mask, solid, crop, maskOptions);
            }
            if (!ok)
                break;

            const uint8_t* channels[4] = {nullptr, nullptr, nullptr, nullptr};
            uint8_t *red = nullptr, *green = nullptr, *blue = nullptr;
            int32_t step = 0, rowBytes = 0;
            tile->picture->GetPixelLayout(red, green, blue, step, rowBytes);
            channels[0] = red;
            channels[1] = green;
            channels[2] = blue;
            if (tile->mask) {
                uint8_t *maskRed = nullptr, *maskGreen = nullptr, *maskBlue = nullptr;
                int32_t maskStep = 0, maskRowBytes = 0;
                tile->mask->GetPixelLayout(maskRed, maskGreen, maskBlue, maskStep, maskRowBytes);
                channels[3] = maskRed;
            }

            if (geometry.usesRowBuffer) {
                PhaseClock clock(&QX_TiffPhaseTimes::readBack);
                for (int32_t row = 0; row < tileHeight; ++row) {
                    uint8_t* out = rowBuffer.data() + (size_t(row) * size_t(width) + size_t(x0)) * 4;
                    const size_t in = size_t(row) * size_t(rowBytes);
                    for (int32_t x = 0; x < tileWidth; ++x, out += 4) {
                        const size_t at = in + size_t(x) * size_t(step);
                        out[0] = channels[0][at];
                        out[1] = channels[1][at];
                        out[2] = channels[2][at];
                        // Without a mask the writer reads three channels;
                        // the fourth byte is still defined.
                        out[3] = channels[3] ? channels[3][at] : 255;
                    }
                }
                for (int32_t c = 0; c < 4; ++c)
                    channels[c] = rowBuffer.data() + c;
                step = 4;
                rowBytes = width * 4;
            }

            if (x1 == width) {
                PhaseClock clock(&QX_TiffPhaseTimes::write);
                for (int32_t row = y0; row < y1; ++row) {
                    if (tiffWriteRow(writer, channels, step) == 0) {
                        ok = false;
                        break;
                    }
                    for (int32_t c = 0; c < 4; ++c)
                        if (channels[c])
                            channels[c] += rowBytes;
                }
            }
        }
    }

    contexts.Clear();
    rowBuffer.clear();
    rowBuffer.shrink_to_fit();
    // Closing frees the writer in every case; a failure before it has left
    // the writer failed or the picture unfinished, which is no file to keep.
    bool closed = false;
    {
        PhaseClock clock(&QX_TiffPhaseTimes::write);
        closed = tiffClose(writer) == 0;
    }
    if (!ok || !closed) {
        safeSaveAbort(&save);
        return -1;
    }
    return safeSaveCommit(&save) == kSafeSaveDone ? 0 : -1;
}

// --- The writer's file callbacks ----------------------------------------------------

intptr_t QX_ExportSettings::TiffCreateFile(const char* path, int permissions)
{
    if (!path)
        return -1;
    return open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(permissions));
}

intptr_t QX_ExportSettings::TiffOpenFile(const char* path, int flags)
{
    if (!path)
        return -1;
    return open(path, flags | O_CLOEXEC);
}

int64_t QX_ExportSettings::TiffSeek(intptr_t handle, int64_t offset, int whence)
{
    return lseek(static_cast<int>(handle), static_cast<off_t>(offset), whence);
}

int64_t QX_ExportSettings::TiffWriteBytes(intptr_t handle, const void* data, int64_t count)
{
    // write() may take fewer bytes than asked (or be interrupted); the
    // writer counts a short write as a failure, so the rest is written here.
    const char* bytes = static_cast<const char*>(data);
    int64_t written = 0;
    while (written < count) {
        const ssize_t n = write(static_cast<int>(handle), bytes + written, size_t(count - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return written > 0 ? written : -1;
        }
        if (n == 0)
            break;
        written += n;
    }
    return written;
}

int QX_ExportSettings::TiffCloseFile(intptr_t handle)
{
    return close(static_cast<int>(handle));
}

void QX_ExportSettings::TiffWarning(void*, const char*, const char*)
{
    // The writer's warnings concern nothing the export can change.
}

void QX_ExportSettings::TiffError(void*, const char*, const char*, int line, const char*)
{
    // The user is told by the palette that the file could not be written;
    // the writer's own text is not shown.
    char buffer[64];
    snprintf(buffer, sizeof buffer, "line number: %i", line);
}
