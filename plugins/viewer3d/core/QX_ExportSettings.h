// The settings of one export of the 3D view: picture size and resolution,
// background, shading and artwork for the TIFF image, page size and the
// artifact-free model for the U3D file, and the view angle for both. The
// palette's "Export..." makes one record for its model and its view's
// camera, loads what the last export stored (the preference block
// "3d-Q"/"ExportSettings"), lets the export dialog edit it and writes the
// file through Export.
//
// The stored block keeps the layout of the record as the host once wrote
// it, 140 little-endian bytes with 32-bit pointer words; it is read and
// written field by field at those offsets, never copied as a struct. The
// record owns the turned and artifact-free copies of the model it makes for
// the previews and the export; they go with it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/hostapi/sptypes.h"

class D3_EulerCamera;
class D3_Solid;
class D3X_Solid;
class QX_ActionDlg;

#define kQX_ExportSection "3d-Q"
#define kQX_ExportKey "ExportSettings"
constexpr size_t kQX_ExportBlockSize = 140;
// The version written; 103 is also read (it had no avoid-artifacts byte).
constexpr int32_t kQX_ExportVersion = 104;

// The widest and tallest picture asked for, in pixels.
constexpr int32_t kQX_ExportMaxPixels = 100000;

enum : int32_t {
    kQX_ExportTIFF = 0,
    kQX_ExportU3D = 1,
};

enum : int32_t {
    kQX_BackgroundWhite = 0,
    kQX_BackgroundBlack = 1,
    kQX_BackgroundTransparent = 2,
};

enum : int32_t {
    kQX_UnitInch = 0,
    kQX_UnitMillimetre = 1,
    kQX_UnitCentimetre = 2,
    kQX_UnitPixels = 3,
};

enum : int32_t {
    kQX_PixelsPerInch = 0,
    kQX_PixelsPerMillimetre = 1,
};

// How the TIFF picture is cut for rendering: strips of whole rows, each
// rendered in tiles of at most tileWidth pixels.
struct QX_TiffGeometry {
    int32_t rowsPerStrip;
    int32_t tileWidth;
    // The picture is wider than one tile: the tiles of a strip are gathered
    // in a row buffer of rowsPerStrip x width x 4 bytes.
    bool usesRowBuffer;
};

// Seconds the TIFF exports spent in each phase, added up: rendering the
// tiles (contexts made, drawn and finished), gathering tile rows into the
// row buffer, and writing (rows handed to the writer and the file closed).
struct QX_TiffPhaseTimes {
    double render = 0;
    double readBack = 0;
    double write = 0;
};

class QX_ExportSettings {
public:
    int32_t version;
    double imageResolution;  // pixels per millimetre of the TIFF image
    int32_t imageHeight;     // pixels
    int32_t imageWidth;      // pixels
    double pageWidth;        // millimetres, at least 25
    double pageHeight;
    bool includeArtwork;
    double textureResolution;  // pixels per millimetre
    double shading;            // light intensity; 0 unlit
    int32_t background;        // kQX_Background...
    int32_t sizeUnit;          // kQX_Unit...
    int32_t resolutionUnit;    // kQX_PixelsPer...
    bool viewFromWindow;       // angles of the view window's camera, else the manual ones
    double yaw;                // degrees, manual view
    double pitch;
    double fieldOfView;
    bool avoidArtifacts;  // export the artifact-free copy (U3D)
    double layoutWidth;   // extent of the flat layout in u and v (mm)
    double layoutHeight;
    D3_EulerCamera* viewCamera;         // not owned
    D3X_Solid* model;                   // not owned
    D3_Solid* rotatedCopy;              // owned
    D3_Solid* artifactFreeCopy;         // owned
    D3_Solid* rotatedArtifactFreeCopy;  // owned
    int32_t fileType;                   // kQX_ExportTIFF, kQX_ExportU3D; another stored value stays

    // The defaults, no copies, the layout extent from the model's texture
    // coordinates.
    QX_ExportSettings(D3X_Solid* model, D3_EulerCamera* viewCamera);
    ~QX_ExportSettings();
    QX_ExportSettings(const QX_ExportSettings&) = delete;
    QX_ExportSettings& operator=(const QX_ExportSettings&) = delete;

    // The stored block into the settings; false (the settings unchanged)
    // when there is none, or it has another size or version.
    bool Load();
    // Stores the settings as a version-104 block; the host's error.
    ASErr Save();

    void SwitchToU3D();
    void SwitchToTIFF();

    // Stored size (pixels for TIFF, millimetres for U3D) to the size unit.
    double GetUnitFactor() const;
    void GetSize(double& width, double& height) const;
    void SetSquareSize(double value);
    // In the resolution unit; stored per millimetre.
    void SetResolution(double value);
    double GetResolution() const;

    // Yaw brought into -180 to 180.
    void GetViewAngles(double& outYaw, double& outPitch, double& outFieldOfView) const;
    // The model every preview and export shows: the model turned so that its
    // up vector is +y, artifact-free for U3D when asked; copies are made once.
    D3_Solid* GetExportSolid();
    void ApplyToCamera(D3_EulerCamera& camera);

    // Writes the file of the file type; false when nothing could be written.
    bool Export(const char* path, QX_ActionDlg* palette);
    // 0, or -1 on failure (an existing file at the path then stays as it was).
    // With the artwork the palette first renews the export solid's texture;
    // without a palette the solid's texture is used as it is.
    int32_t ExportTIFF(const char* path, QX_ActionDlg* palette);
    int32_t ExportU3D(const char* path, QX_ActionDlg* palette);

    // Strips of about 1048576 pixels (half with the mask), at least 16 rows,
    // at most maxStripRows; tiles at most maxTileWidth wide.
    static QX_TiffGeometry ComputeTiffGeometry(int32_t width, bool transparent, int32_t maxStripRows,
                                               int32_t maxTileWidth);
    // Test hook: the largest tile width and strip height the TIFF export
    // uses (0: the renderer's own limits).
    static void SetTileLimits(int32_t tileWidth, int32_t stripRows);
    // Benchmark hook: the TIFF exports add their phase times there (null:
    // not measured).
    static void SetPhaseTimes(QX_TiffPhaseTimes* times);

    // The TIFF writer's file callbacks, over POSIX file descriptors.
    static intptr_t TiffCreateFile(const char* path, int permissions);
    static intptr_t TiffOpenFile(const char* path, int flags);
    static int64_t TiffSeek(intptr_t handle, int64_t offset, int whence);
    static int64_t TiffWriteBytes(intptr_t handle, const void* data, int64_t count);
    static int TiffCloseFile(intptr_t handle);
    static void TiffWarning(void* context, const char* fileName, const char* text);
    static void TiffError(void* context, const char* fileName, const char* source, int line,
                          const char* message);
};
