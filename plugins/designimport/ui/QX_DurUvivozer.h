// The box importer: reads a box design file element by element through the
// design reader's import stream and builds it in the current document as
// host art: a top-level data layer typed "MorvexCAD" holding one sublayer
// per design layer, each run of connected lines and curves of one line type
// as one stroked path, each design text as a point text, every object
// tagged with the CAD placement tags. It then writes the placement data on
// the data layer, positions the die, locks the structural layers and
// announces the import to the other plug-ins.
//
// An import is built in sublayers of its own and takes nothing else of the
// document until it has read the whole file: a file that cannot be read, or
// a host call that fails part-way, removes what the import made, shows one
// message and leaves the document as it was. Only then are the previous
// design's sublayers and the "Varnish" layer removed.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "plugins/designimport/host/QX_CadLayerOperations.h"
#include "platform/hostapi/aipath.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"
#include "plugins/designimport/stream/importstream.h"

struct ImportState;
class QX_CADFileFormat;
class HandleListPairImport;
class QX_CadLayerOperations;

// Layer types and tags the import writes.
#define kQX_CoatingFreeLayerType "CAD Coating Free"
#define kQX_AnnotationLayerType "CAD Annotation"
#define kQX_LayerClassTag "QPF_CG_LayerClass"
#define kQX_LayerNameTag "QPF_CG_LayerName"
#define kQX_LastModifiedKey "QPF_CG_LastModified"
#define kQX_BleedOffsetKey "QPF_CG_BleedOffset"
#define kQX_FoldAnglesKey "QPF_CG_FoldAngles"
#define kQX_AnimationKey "QPF_CG_Animation"
#define kQX_NrOfFoldsKey "QPF_CG_NrOfFolds"
#define kQX_BaseFaceKey "QPF_CG_BaseFace"
#define kQX_ViewDataKeyFormat "QPF_CG_ViewData_%d"
#define kQX_FoldAngleKeyFormat "QPF_CG_FoldAngle_%d_%d"
#define kQX_CannotOpenMessage "Cannot open file: %s"
// A design whose special rules expand past the bound a design may reach.
#define kQX_ExpandsTooFarMessage "The structural design file %s expands too far to be imported."
#define kQX_NoDieMessage "There is no data in the Main Design layer."

// Placed art could not be moved into a layer of its own.
constexpr ASErr kQX_RehomeFailedError = 0x52484D21;  // 'RHM!'

class QX_DurUvivozer {
public:
    static constexpr float kPointsPerMm = 2.8346457f;
    static constexpr int kViewDataCount = 21;
    static constexpr size_t kBaseFaceSize = 1024;
    // The colour of the design sublayers in the layers palette.
    static constexpr uint16_t kLayerRed = 65535, kLayerGreen = 20224, kLayerBlue = 65535;

    explicit QX_DurUvivozer(ImportState& state);
    ~QX_DurUvivozer();
    QX_DurUvivozer(const QX_DurUvivozer&) = delete;
    QX_DurUvivozer& operator=(const QX_DurUvivozer&) = delete;

    // Non-zero for a design the importer takes: a box design file without
    // "STATE.CURX" (1), or an object-file design (2).
    int TestDesign(const char* path);
    // Reads the whole design into new sublayers of the data layer: 1; on
    // failure 0, after one "Cannot open file: %s" (or, for a design that
    // expands too far, kQX_ExpandsTooFarMessage) and with everything the
    // read made removed again.
    int ReadDesign(const char* path);
    // Places the design into the current document, replacing a placed one:
    // 0, or -1 when the file could not be read (the document is unchanged),
    // or the host error that stopped the finishing.
    ASErr ImportIntoDocument(const char* path, QX_CADFileFormat* format);
    // The import step of a host file-format import: 1, or 0 when the read
    // failed. The rest runs at the next selection change
    // (QX_MvdPlugin::FinishHostImport).
    int ImportFromHost(const char* path, QX_CADFileFormat* format);

    ASErr WritePlacementData(const char* path);
    ASErr WriteModificationTime(const char* path);
    // Moves the tagged art the host placed into the data layer's sublayers,
    // after removing the previous ones.
    ASErr RehomeTaggedArt(const char* path);
    int ReleaseTarget();
    ASErr FitPageToDesign();

    // Path and text building of ReadDesign; each 1, or 0 on failure.
    int UseLayer(const char* fileName, const char* layerName, const char* className);
    int StartLinePath(Point2 start, Point2 end, int16_t type);
    int AddLine(Point2 start, Point2 end, int16_t type);
    int StartBezierPath(Point2 p0, Point2 c1, Point2 c2, Point2 p3, int16_t type);
    int AddBezier(Point2 p0, Point2 c1, Point2 c2, Point2 p3, int16_t type);
    int ClosePath();
    int AddText(const char* text, float x, float y, float size, float angle);

    // The last path made (selected after a host import).
    AIArtHandle GetPath() const { return path; }
    AILayerHandle GetTarget() const { return target; }
    QX_CadLayerOperations* GetCadDocument() const { return cadDocument; }
    HandleListPairImport* GetHandleLists() const { return handleLists; }

private:
    // A sublayer this import made, by its layer type and title.
    struct MadeLayer {
        AILayerHandle layer;
        std::string type;
        std::string title;
    };

    // Writes `pending` as segment `segmentCount` of `path`.
    ASErr WritePending();
    // Tags the art with the target's layer type and title.
    void TagArt(AIArtHandle art);
    // Forgets what an earlier import made and remembers the data layer as
    // it is now, so that a failure can put it back.
    void BeginImport();
    // Removes what this import made (its sublayers, a data layer it made)
    // and puts back the data layer's title and flags.
    void UndoImport();
    // Shows the failure, ends the read and undoes it; 0.
    int FailRead(const char* path);
    void EndRead();

    ImportStream* reader;
    bool pathOpen;
    float pointsPerMm;
    AIArtHandle path;
    AILayerHandle target;
    int16_t segmentCount;
    int16_t lineType;
    AIPathSegment pending;
    ImportState& state;  // the plug-in's
    HandleListPairImport* handleLists;
    QX_CadLayerOperations* cadDocument;
    int32_t hasFoldData;
    int32_t hasAnimation;
    float originX, originY;
    int32_t foldCount;
    char baseFace[kBaseFaceSize];
    float viewData[kViewDataCount];
    std::vector<FoldTableLine> foldLines;
    float pageOffsetX, pageOffsetY;
    int32_t codePage;

    // The import in progress: what it made, and the data layer as it was.
    std::vector<MadeLayer> madeLayers;
    AILayerHandle madeDataLayer;
    AILayerHandle keptDataLayer;
    std::string keptTitle;
    bool keptEditable, keptVisible;
    // The file name of the import, which the data layer takes as its title.
    std::string currentFileName;
    // The target's layer type and title, for tagging.
    std::string targetType;
    std::string targetTitle;
};

// The layer type of a design layer class, and the CAD art type of a layer
// type ("die", "bleed", "coating free", "annotation" or "other").
const char* QX_LayerTypeOfClass(const char* className);
const char* QX_ArtTypeOfLayerType(const char* layerType);
