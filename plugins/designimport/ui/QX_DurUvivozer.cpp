// The box importer; see QX_DurUvivozer.h.
#include "plugins/designimport/ui/QX_DurUvivozer.h"

#include <errno.h>
#include <locale.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <algorithm>

#include "designlib/boxfile/boxkey.h"
#include "designlib/boxfile/dsgnopen.h"
#include "designlib/runtime/sys.h"
#include "framework/dialogs/JQADM_Alerts.h"
#include "plugins/designimport/host/HandleListPairImport.h"
#include "framework/plugin/QXW_AILayer.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_TextEngineRefs.h"
#include "framework/plugin/QXW_ArtIterator.h"
#include "framework/plugin/QXW_PathStyle.h"
#include "plugins/designimport/host/QX_CadLayerOperations.h"
#include "plugins/designimport/ui/QX_CADFileFormat.h"
#include "plugins/designimport/ui/DiePlacement.h"
#include "plugins/designimport/ui/ImportState.h"
#include "plugins/shared/KelvraDurUvivozSuite.h"

namespace {

constexpr double kPointsPerMmExact = 2.8346457;
constexpr size_t kTitleSize = 1024;
constexpr size_t kTextBytes = 4096;
constexpr size_t kLineTypeNameSize = 101;
// Points closer than this in x and in y join one path.
constexpr float kJoinTolerance = 0.0001f;
// Design texts take the colour of "Dimensions and text".
constexpr int32_t kTextLineType = 20;
constexpr const char* kLockedSuffix = " Locked";

// Texts of numbers are written in the C locale, whatever locale the host
// runs the plug-in in: the other plug-ins read them back with strtod.
class CNumberLocale {
public:
    CNumberLocale() : previous_(uselocale(Locale())) {}
    ~CNumberLocale() { uselocale(previous_); }
    CNumberLocale(const CNumberLocale&) = delete;
    CNumberLocale& operator=(const CNumberLocale&) = delete;

private:
    static locale_t Locale()
    {
        static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        return c ? c : LC_GLOBAL_LOCALE;
    }
    locale_t previous_;
};

std::string RealText(double value)
{
    CNumberLocale c;
    char text[64];
    snprintf(text, sizeof text, "%f", value);
    return text;
}

std::string IntegerText(long value)
{
    CNumberLocale c;
    char text[32];
    snprintf(text, sizeof text, "%ld", value);
    return text;
}

ASErr SetStringTag(AIArtHandle art, const char* key, const char* value)
{
    return sAITag->SetTag(art, key, "string", value);
}

// The text of a string tag; false when the art has none (or on error).
bool ReadStringTag(AIArtHandle art, const char* key, std::string* out)
{
    const char* value = nullptr;
    if (sAITag->GetTag(art, key, "string", &value) != 0 || !value)
        return false;
    *out = value;
    return true;
}

ASErr LayerArt(AILayerHandle layer, AIArtHandle* art)
{
    *art = nullptr;
    return sAIArt->GetFirstArtOfLayer(layer, art);
}

// The sublayers of a layer, in order; empty on error.
std::vector<AILayerHandle> SublayersOf(AILayerHandle layer)
{
    std::vector<AILayerHandle> sublayers;
    AILayerHandle child = nullptr;
    if (!layer || sAILayer->GetLayerFirstChild(layer, &child) != 0)
        return sublayers;
    while (child) {
        sublayers.push_back(child);
        if (sAILayer->GetNextLayerSibling(child, &child) != 0)
            break;
    }
    return sublayers;
}

// Deletes the layers in order; the first error stops it.
ASErr DeleteLayers(const std::vector<AILayerHandle>& layers)
{
    for (AILayerHandle layer : layers)
        if (ASErr error = sAILayer->DeleteLayer(layer))
            return error;
    return 0;
}

// Millimetres to points. The product is taken in double precision and
// rounded once: a float product rounds twice, and the stored origin of a die
// 10 mm right of the design origin would read -28.346458.
void Scaled(Point2 p, float, AIFloatPoint* out)
{
    out->h = static_cast<float>(p.x * kPointsPerMmExact);
    out->v = static_cast<float>(p.y * kPointsPerMmExact);
}

bool Near(const AIFloatPoint& a, const AIFloatPoint& b)
{
    return fabsf(a.h - b.h) <= kJoinTolerance && fabsf(a.v - b.v) <= kJoinTolerance;
}

void FileNameOf(const char* path, char* out, size_t size)
{
    HandleListPair::GetFileName(path, out, size);
}

}  // namespace

const char* QX_LayerTypeOfClass(const char* className)
{
    if (strcmp(className, "Main") == 0)
        return kQX_StructureLayerType;
    if (strcmp(className, "Outside Bleed") == 0)
        return kQX_BleedLayerType;
    if (strcmp(className, "Outside Coating1") == 0)
        return kQX_CoatingFreeLayerType;
    if (strcmp(className, "Annotation") == 0)
        return kQX_AnnotationLayerType;
    return className;
}

const char* QX_ArtTypeOfLayerType(const char* layerType)
{
    if (strcmp(layerType, kQX_StructureLayerType) == 0 ||
        strcmp(layerType, kQX_ManufacturingLayerType) == 0 || strcmp(layerType, kQX_WindowsLayerType) == 0)
        return kQX_DieArtType;
    if (strcmp(layerType, kQX_BleedLayerType) == 0)
        return "bleed";
    if (strcmp(layerType, kQX_CoatingFreeLayerType) == 0 || strcmp(layerType, "Outside Coating2") == 0 ||
        strcmp(layerType, "Outside Coating3") == 0)
        return "coating free";
    if (strcmp(layerType, kQX_AnnotationLayerType) == 0)
        return "annotation";
    return "other";
}

QX_DurUvivozer::QX_DurUvivozer(ImportState& importState)
    : reader(nullptr), pathOpen(false), pointsPerMm(kPointsPerMm), path(nullptr), target(nullptr),
      segmentCount(0), lineType(0), pending{}, state(importState), handleLists(new HandleListPairImport()),
      cadDocument(new QX_CadLayerOperations()), hasFoldData(0), hasAnimation(0), originX(0), originY(0),
      foldCount(0), viewData{}, pageOffsetX(0), pageOffsetY(0), codePage(0), madeDataLayer(nullptr),
      keptDataLayer(nullptr), keptEditable(true), keptVisible(true)
{
    baseFace[0] = '\0';
}

QX_DurUvivozer::~QX_DurUvivozer()
{
    EndRead();
    delete handleLists;
    delete cadDocument;
}

void QX_DurUvivozer::EndRead()
{
    if (reader) {
        dsgnCloseImport(reader);
        delete reader;
        reader = nullptr;
    }
}

int QX_DurUvivozer::TestDesign(const char* filePath)
{
    DesignReader test;
    dsgnInitReader(&test);
    int result = dsgnOpen(&test, BOX_DESIGN_KEY, filePath, DSGN_OPEN_QUICK);
    if (result == 1)
        result = dsgnGetStateMark(&test) != 0 ? 0 : 1;
    dsgnClose(&test);
    dsgnDestroyReader(&test);
    return result;
}

// ---- The import's own layers ---------------------------------------------------

void QX_DurUvivozer::BeginImport()
{
    madeLayers.clear();
    madeDataLayer = nullptr;
    keptDataLayer = nullptr;
    target = nullptr;
    path = nullptr;
}

void QX_DurUvivozer::UndoImport()
{
    // The newest first: a later sublayer never holds an earlier one, but
    // removing in reverse keeps every handle alive until its own turn.
    for (auto it = madeLayers.rbegin(); it != madeLayers.rend(); ++it)
        sAILayer->DeleteLayer(it->layer);
    madeLayers.clear();
    if (madeDataLayer) {
        sAILayer->DeleteLayer(madeDataLayer);
        madeDataLayer = nullptr;
    } else if (keptDataLayer) {
        QXW_AILayer(keptDataLayer).SetTitle(keptTitle.c_str());
        sAILayer->SetLayerEditable(keptDataLayer, keptEditable);
        sAILayer->SetLayerVisible(keptDataLayer, keptVisible);
    }
    keptDataLayer = nullptr;
    target = nullptr;
    path = nullptr;
}

int QX_DurUvivozer::FailRead(const char* filePath)
{
    if (reader != nullptr && dsgnImportExpandsTooFar(reader))
        JQADM_MessageAlert(kQX_ExpandsTooFarMessage, filePath);
    else
        JQADM_MessageAlert(kQX_CannotOpenMessage, filePath);
    pathOpen = false;
    segmentCount = 0;
    EndRead();
    UndoImport();
    return 0;
}

int QX_DurUvivozer::UseLayer(const char* fileName, const char* layerName, const char* className)
{
    AILayerHandle data = nullptr;
    if (handleLists->FindLayerByType(&data, kQX_DataLayerType) != 0)
        return 0;
    if (!data) {
        if (sAILayer->InsertLayer(nullptr, kPlaceAbove, &data) != 0 || !data)
            return 0;
        madeDataLayer = data;
        AIArtHandle art = nullptr;
        if (LayerArt(data, &art) != 0 || !art || SetStringTag(art, kQPF_LayerTypeTag, kQX_DataLayerType) != 0)
            return 0;
    } else if (data != madeDataLayer && data != keptDataLayer) {
        // What the import changes on a data layer it did not make, so that a
        // failure can put it back.
        char title[kTitleSize];
        QXW_AILayer kept(data);
        if (kept.GetTitle(title, sizeof title) != 0)
            return 0;
        keptDataLayer = data;
        keptTitle = title;
        keptEditable = kept.IsEditable();
        keptVisible = kept.IsVisible();
    }
    if (QXW_AILayer(data).SetTitle(fileName) != 0 || sAILayer->SetLayerEditable(data, true) != 0 ||
        sAILayer->SetLayerVisible(data, true) != 0)
        return 0;

    const char* type = QX_LayerTypeOfClass(className);
    std::string title = layerName && layerName[0]
                            ? std::string(layerName).substr(0, kTitleSize - 1)
                            : std::string(strcmp(type, kQX_StructureLayerType) == 0 ? "Main Design" : type);
    // Only sublayers of this import take its art: a sublayer of the same
    // name from an earlier placement goes when this one has succeeded.
    AILayerHandle sublayer = nullptr;
    for (const MadeLayer& made : madeLayers)
        if (made.type == type && made.title == title)
            sublayer = made.layer;
    if (!sublayer) {
        if (sAILayer->InsertLayer(data, kPlaceInsideOnTop, &sublayer) != 0 || !sublayer)
            return 0;
        madeLayers.push_back({sublayer, type, title});
        AIArtHandle art = nullptr;
        if (QXW_AILayer(sublayer).SetTitle(title.c_str()) != 0 || LayerArt(sublayer, &art) != 0 || !art ||
            SetStringTag(art, kQPF_LayerTypeTag, type) != 0)
            return 0;
    }
    if (sAILayer->SetLayerEditable(sublayer, true) != 0 || sAILayer->SetLayerVisible(sublayer, true) != 0)
        return 0;
    sAILayer->SetLayerDimPlacedImages(sublayer, false);
    AILayerColor colour{kLayerRed, kLayerGreen, kLayerBlue};
    sAILayer->SetLayerColor(sublayer, &colour);
    target = sublayer;
    targetType = type;
    targetTitle = title;
    return 1;
}

void QX_DurUvivozer::TagArt(AIArtHandle art)
{
    if (!target || targetType.empty())
        return;
    SetStringTag(art, kQX_ArtTypeTag, QX_ArtTypeOfLayerType(targetType.c_str()));
    SetStringTag(art, kQX_LayerClassTag, targetType.c_str());
    SetStringTag(art, kQX_LayerNameTag, targetTitle.c_str());
}

// ---- Paths -----------------------------------------------------------------------

ASErr QX_DurUvivozer::WritePending()
{
    return sAIPath->InsertPathSegments(path, static_cast<int16_t>(segmentCount - 1), 1, &pending);
}

// A line is the curve whose handles lie on its ends.
int QX_DurUvivozer::StartLinePath(Point2 start, Point2 end, int16_t type)
{
    return StartBezierPath(start, start, end, end, type);
}

int QX_DurUvivozer::AddLine(Point2 start, Point2 end, int16_t type)
{
    if (!target && !UseLayer(currentFileName.c_str(), "", "Main"))
        return 0;
    AIFloatPoint from{};
    Scaled(start, pointsPerMm, &from);
    if (pathOpen && lineType == type && Near(pending.p, from)) {
        pending.out = pending.p;
        pending.corner = true;
        if (WritePending() != 0)
            return 0;
        ++segmentCount;
        Scaled(end, pointsPerMm, &pending.p);
        pending.in = pending.p;
        return 1;
    }
    if (pathOpen && !ClosePath())
        return 0;
    return StartLinePath(start, end, type);
}

int QX_DurUvivozer::StartBezierPath(Point2 p0, Point2 c1, Point2 c2, Point2 p3, int16_t type)
{
    if (!target)
        return 0;
    AIArtHandle group = nullptr;
    AIArtHandle made = nullptr;
    if (LayerArt(target, &group) != 0 || !group ||
        sAIArt->NewArt(kAIPathArt, kPlaceInsideOnBottom, group, &made) != 0)
        return 0;
    path = made;
    AIPathSegment first{};
    Scaled(p0, pointsPerMm, &first.p);
    first.in = first.p;
    Scaled(c1, pointsPerMm, &first.out);
    first.corner = true;
    if (sAIPath->InsertPathSegments(path, -1, 1, &first) != 0)
        return 0;
    pathOpen = true;
    segmentCount = 1;
    pending = AIPathSegment{};
    Scaled(c2, pointsPerMm, &pending.in);
    Scaled(p3, pointsPerMm, &pending.p);
    lineType = type;
    return 1;
}

int QX_DurUvivozer::AddBezier(Point2 p0, Point2 c1, Point2 c2, Point2 p3, int16_t type)
{
    if (!target && !UseLayer(currentFileName.c_str(), "", "Main"))
        return 0;
    AIFloatPoint from{};
    Scaled(p0, pointsPerMm, &from);
    if (pathOpen && lineType == type && Near(pending.p, from)) {
        Scaled(c1, pointsPerMm, &pending.out);
        pending.corner = false;
        if (WritePending() != 0)
            return 0;
        ++segmentCount;
        Scaled(c2, pointsPerMm, &pending.in);
        Scaled(p3, pointsPerMm, &pending.p);
        return 1;
    }
    if (pathOpen && !ClosePath())
        return 0;
    return StartBezierPath(p0, c1, c2, p3, type);
}

int QX_DurUvivozer::ClosePath()
{
    pending.out = pending.p;
    pending.corner = true;
    if (WritePending() != 0)
        return 0;
    ++segmentCount;

    sAIPath->SetPathClosed(path, HandleListPairImport::IsPathClosed(path));

    AIPathStyle style{};
    if (QXW_GetCurrentPathStyle(&style) == 0) {
        char name[kLineTypeNameSize + 8];
        QX_CadDocumentToolkit::GetLineTypeName(lineType, name, kLineTypeNameSize);
        strcat(name, kLockedSuffix);
        QX_CadLayerOperations::LockedLineStyle locked = QX_CadLayerOperations::GetLockedLineStyle(lineType);
        AICustomColorHandle colour = nullptr;
        if (cadDocument->GetOrCreateCustomColor(locked.red, locked.green, locked.blue, name, &colour) == 0 &&
            colour) {
            style.fillPaint = false;
            style.strokePaint = true;
            style.stroke = AIColor{};
            style.stroke.kind = kAICustomColor;
            style.stroke.custom = colour;
            style.stroke.tint = 0;
            style.strokeOverprint = true;
            style.strokeWidth = locked.width;
            style.dash = AIDashStyle{};
            style.dash.length =
                static_cast<int16_t>(std::min<int32_t>(std::max<int32_t>(locked.dashCount, 0), 2));
            for (int16_t i = 0; i < style.dash.length; ++i)
                style.dash.array[i] = locked.dash[i];
            QXW_SetPathStyle(path, style);
        }
    }
    TagArt(path);
    pathOpen = false;
    return 1;
}

// ---- Texts -------------------------------------------------------------------------

int QX_DurUvivozer::AddText(const char* text, float x, float y, float size, float angle)
{
    if (!target && !UseLayer(currentFileName.c_str(), "", "Main"))
        return 0;
    if (!sAITextFrame || !sATETextRange || !sATECharFeatures || !sAIATEPaint || !sATEApplicationPaint)
        return 0;
    std::vector<SysU16> characters(strlen(text) + 1);
    int length = sysUtf8ToU16(text, characters.data(), static_cast<int>(characters.size()));
    AIArtHandle group = nullptr;
    if (LayerArt(target, &group) != 0 || !group)
        return 0;
    AIRealPoint anchor{x * kPointsPerMmExact, y * kPointsPerMmExact};
    AIArtHandle made = nullptr;
    if (sAITextFrame->NewPointText(kPlaceInsideOnBottom, group, kHorizontalTextOrientation, anchor, &made) !=
            0 ||
        !made)
        return 0;
    QXW_TextEngineRefs refs;
    if (sAITextFrame->GetATETextRange(made, &refs.range) != 0)
        return 0;

    float red = 0, green = 0, blue = 0, width = 0;
    float* dash = nullptr;
    int32_t dashCount = 0;
    QX_CadDocumentToolkit::GetLineTypeStyle(kTextLineType, &red, &green, &blue, &dash, &dashCount, &width);
    delete[] dash;
    char name[kLineTypeNameSize];
    QX_CadDocumentToolkit::GetLineTypeName(kTextLineType, name, sizeof name);
    AICustomColorHandle colour = nullptr;
    if (sATECharFeatures->Initialize(&refs.features) != 0 ||
        sATECharFeatures->SetFontSize(refs.features, size) != 0)
        return 0;
    if (cadDocument->GetOrCreateCustomColor(red, green, blue, name, &colour) == 0 && colour) {
        AIColor fill{};
        fill.kind = kAICustomColor;
        fill.custom = colour;
        fill.tint = 0;
        if (sAIATEPaint->CreateATEApplicationPaint(&fill, &refs.paint) != 0 ||
            sATECharFeatures->SetFillColor(refs.features, refs.paint) != 0)
            return 0;
    }
    // Imported lines and texts are all overprinted: the texts' fill as the
    // lines' stroke.
    if (sATECharFeatures->SetFillOverPrint(refs.features, true) != 0)
        return 0;
    if (sATETextRange->InsertAfter(refs.range, reinterpret_cast<const ASUnicode*>(characters.data()),
                                   length) != 0 ||
        sATETextRange->SetLocalCharFeatures(refs.range, refs.features) != 0)
        return 0;
    TagArt(made);

    // The lower left corner of the text's bounds on the anchor, then turned
    // about it, or, unturned, moved right by a quarter of the size.
    AIRealRect bounds{};
    AIRealMatrix move{};
    if (sAIArt->GetArtTransformBounds(made, nullptr, kVisibleBounds, &bounds) == 0) {
        sAIRealMath->AIRealMatrixSetTranslate(&move, anchor.h - bounds.left, anchor.v - bounds.bottom);
        sAITransformArt->TransformArt(made, &move, 1, kTransformObjects);
    }
    if (angle != 0) {
        sAIRealMath->AIRealMatrixSetTranslate(&move, -anchor.h, -anchor.v);
        sAIRealMath->AIRealMatrixConcatRotate(&move, angle);
        sAIRealMath->AIRealMatrixConcatTranslate(&move, anchor.h, anchor.v);
    } else {
        sAIRealMath->AIRealMatrixSetTranslate(&move, size * 0.25, 0);
    }
    sAITransformArt->TransformArt(made, &move, 1, kTransformObjects);
    return 1;
}

// ---- Reading a design ----------------------------------------------------------------

int QX_DurUvivozer::ReadDesign(const char* filePath)
{
    EndRead();
    BeginImport();
    char fileName[kTitleSize];
    FileNameOf(filePath, fileName, sizeof fileName);
    currentFileName = fileName;
    reader = new ImportStream;
    dsgnInitImport(reader);
    if (dsgnOpenImport(reader, BOX_DESIGN_KEY, filePath, DSGN_OPEN_QUICK) == 0)
        return FailRead(filePath);
    for (;;) {
        int code = dsgnNextImportElement(reader);
        int ok = 1;
        switch (code) {
        case 0: {
            // A walk the reader gave up is no design: nothing of it stays.
            if (dsgnImportFailed(reader) || (pathOpen && !ClosePath()))
                return FailRead(filePath);
            pathOpen = false;
            segmentCount = 0;
            codePage = dsgnCodePage(reader);
            hasFoldData = dsgnHasFoldData(reader);
            hasAnimation = dsgnHasAnimation(reader);
            foldLines.clear();
            foldCount = 0;
            if (hasFoldData) {
                FoldSettings settings{};
                foldCount = dsgnReadFoldSettings(&reader->reader, baseFace, static_cast<int>(kBaseFaceSize),
                                                 &settings);
                static_assert(sizeof settings == sizeof viewData, "21 fold view values");
                memcpy(viewData, &settings, sizeof viewData);
                for (int32_t i = 1; i <= foldCount; ++i) {
                    FoldTableLine line{};
                    dsgnGetFoldLine(reader, i, &line);
                    foldLines.push_back(line);
                }
            }
            EndRead();
            return 1;
        }
        case 1: {
            char className[64];
            char layerName[kTitleSize];
            char converted[kTitleSize];
            dsgnLayerClassName(reader, className, static_cast<int>(sizeof className));
            dsgnLayerName(reader, layerName, static_cast<int>(sizeof layerName));
            cadDocument->ToUTF8(layerName, converted, sizeof converted);
            ok = UseLayer(fileName, converted, className);
            break;
        }
        case 2:
            if (pathOpen)
                ok = ClosePath();
            break;
        case 7: {
            Segment line = dsgnGetLine(reader);
            ok = AddLine(line.start, line.end, static_cast<int16_t>(dsgnElementType(reader)));
            break;
        }
        case 8: {
            ImportCurve curve = dsgnGetBezier(reader);
            ok = AddBezier(curve.points[0], curve.points[1], curve.points[2], curve.points[3],
                           static_cast<int16_t>(dsgnElementType(reader)));
            break;
        }
        case 9: {
            char text[kTextBytes];
            char converted[kTextBytes];
            Point2 anchor{0, 0};
            float size = 0, angle = 0;
            dsgnGetText(reader, text, static_cast<int>(sizeof text), &anchor, &size, &angle);
            cadDocument->ToUTF8(text, converted, sizeof converted);
            AddText(converted, anchor.x, anchor.y, size, angle);
            break;
        }
        default:
            break;
        }
        if (!ok)
            return FailRead(filePath);
    }
}

// ---- Placement data ----------------------------------------------------------------

ASErr QX_DurUvivozer::WritePlacementData(const char* filePath)
{
    AILayerHandle data = nullptr;
    AIArtHandle dataArt = nullptr;
    if (ASErr error = handleLists->FindLayerByType(&data, kQX_DataLayerType)) {
        foldLines.clear();
        foldCount = 0;
        return error;
    }
    if (data) {
        if (ASErr error = LayerArt(data, &dataArt)) {
            foldLines.clear();
            foldCount = 0;
            return error;
        }
        if (dataArt)
            if (ASErr error = SetStringTag(dataArt, kQX_SpecKey, filePath)) {
                foldLines.clear();
                foldCount = 0;
                return error;
            }
    }
    // Whatever happens below, the fold lines are consumed.
    std::vector<FoldTableLine> lines;
    lines.swap(foldLines);
    int32_t folds = foldCount;
    foldCount = 0;

    double left = 0, bottom = 0, right = 0, top = 0;
    if (cadDocument->GetDieBounds(&left, &bottom, &right, &top) != 0 ||
        (left == 0 && bottom == 0 && right == 0 && top == 0)) {
        JQADM_MessageAlert(kQX_NoDieMessage);
        return 1;
    }
    AIRealPoint ruler{0, 0};
    if (ASErr error = sAIDocument->GetDocumentRulerOrigin(&ruler))
        return error;
    if (state.placing) {
        originX = static_cast<float>(-left);
        originY = static_cast<float>(-top);
    } else {
        originX = static_cast<float>(-left - pageOffsetX);
        originY = static_cast<float>(-top - pageOffsetY);
        cadDocument->MoveCadArt(-left - pageOffsetX, -bottom - pageOffsetY);
        // Only a move that happened needs a second walk of the document.
        if (ASErr error = cadDocument->GetDieBounds(&left, &bottom, &right, &top))
            return error;
    }
    double dieWidth = right - left;
    if (!dataArt)
        return 0;

    SetStringTag(dataArt, kQX_AngleKey, "0");
    SetStringTag(dataArt, kQX_OriginXKey, RealText(originX).c_str());
    SetStringTag(dataArt, kQX_OriginYKey, RealText(originY).c_str());
    double bleedLeft = 0, bleedBottom = 0, bleedRight = 0, bleedTop = 0;
    if (cadDocument->GetAllBleedBounds(&bleedLeft, &bleedBottom, &bleedRight, &bleedTop) == 0) {
        double offset = ((bleedRight - bleedLeft) - dieWidth) / 2;
        if (ASErr error = SetStringTag(dataArt, kQX_BleedOffsetKey, RealText(offset).c_str()))
            return error;
    }
    if (ASErr error = SetStringTag(dataArt, kQX_FoldAnglesKey, IntegerText(hasFoldData).c_str()))
        return error;
    if (ASErr error = SetStringTag(dataArt, kQX_AnimationKey, IntegerText(hasAnimation).c_str()))
        return error;
    if (codePage != 0)
        if (ASErr error = SetStringTag(dataArt, kQX_CodePageKey, IntegerText(codePage).c_str()))
            return error;
    if (hasFoldData) {
        if (ASErr error = SetStringTag(dataArt, kQX_NrOfFoldsKey, IntegerText(folds).c_str()))
            return error;
        if (ASErr error = SetStringTag(dataArt, kQX_BaseFaceKey, baseFace))
            return error;
        char key[64];
        for (int i = 0; i < kViewDataCount; ++i) {
            snprintf(key, sizeof key, kQX_ViewDataKeyFormat, i);
            if (ASErr error = SetStringTag(dataArt, key, RealText(viewData[i]).c_str()))
                return error;
        }
        for (int32_t j = 0; j < folds && j < static_cast<int32_t>(lines.size()); ++j) {
            const float values[7] = {lines[j].start.x, lines[j].start.y, lines[j].middle.x, lines[j].middle.y,
                                     lines[j].end.x,   lines[j].end.y,   lines[j].angle};
            for (int k = 0; k < 7; ++k) {
                snprintf(key, sizeof key, kQX_FoldAngleKeyFormat, static_cast<int>(j), k);
                if (ASErr error = SetStringTag(dataArt, key, RealText(values[k]).c_str()))
                    return error;
            }
        }
    }
    WriteModificationTime(filePath);
    return 0;
}

ASErr QX_DurUvivozer::WriteModificationTime(const char* filePath)
{
    struct stat info {};
    if (stat(filePath, &info) != 0)
        return errno;
    AILayerHandle data = nullptr;
    if (handleLists->FindLayerByType(&data, kQX_DataLayerType) != 0 || !data)
        return 0;
    AIArtHandle dataArt = nullptr;
    if (LayerArt(data, &dataArt) != 0 || !dataArt)
        return -1;
    return SetStringTag(dataArt, kQX_LastModifiedKey, IntegerText(static_cast<long>(info.st_mtime)).c_str())
               ? -1
               : 0;
}

// ---- The whole import -------------------------------------------------------------------

int QX_DurUvivozer::ReleaseTarget()
{
    if (cadDocument->SetCadLayersEditable(false) != 0)
        return 0;
    target = nullptr;
    return 1;
}

ASErr QX_DurUvivozer::FitPageToDesign()
{
    if (state.placing)
        return 0;
    double left = 0, bottom = 0, right = 0, top = 0;
    if (ASErr error = cadDocument->GetDieBounds(&left, &bottom, &right, &top))
        return error;
    AIDocumentSetup setup{};
    if (ASErr error = sAIDocument->GetDocumentSetup(&setup))
        return error;
    setup.width = static_cast<float>(right - left);
    setup.height = static_cast<float>(top - bottom);
    if (ASErr error = sAIDocument->SetDocumentSetup(&setup))
        return error;
    AIRealPoint ruler{0, 0};
    if (ASErr error = sAIDocument->GetDocumentRulerOrigin(&ruler))
        return error;
    cadDocument->MoveCadArt(-ruler.h, -ruler.v);
    pageOffsetX = static_cast<float>(ruler.h);
    pageOffsetY = static_cast<float>(ruler.v);
    return 0;
}

int QX_DurUvivozer::ImportFromHost(const char* filePath, QX_CADFileFormat* format)
{
    if (!format->ImportFile(filePath))
        return 0;
    FitPageToDesign();
    if (state.placing && path)
        sAIArt->SetArtUserAttr(path, kAIArtSelected, kAIArtSelected);
    return 1;
}

ASErr QX_DurUvivozer::ImportIntoDocument(const char* filePath, QX_CADFileFormat* format)
{
    pageOffsetX = pageOffsetY = 0;
    hasFoldData = hasAnimation = 0;
    foldLines.clear();
    foldCount = 0;
    target = nullptr;

    double oldWidth = 0, oldHeight = 0, oldCentreX = 0, oldCentreY = 0;
    int32_t oldAngle = 0;
    QX_ReadPreviousDesign(cadDocument, &oldWidth, &oldHeight, &oldCentreX, &oldCentreY, &oldAngle);

    // The previous design stays until the new one has been read whole.
    AILayerHandle data = nullptr;
    if (ASErr error = handleLists->FindLayerByType(&data, kQX_DataLayerType))
        return error;
    std::vector<AILayerHandle> previous = SublayersOf(data);

    if (!format->ImportFile(filePath))
        return -1;

    if (ASErr error = DeleteLayers(previous))
        return error;
    AILayerHandle varnish = nullptr;
    ASErr varnishResult = handleLists->FindLayerByType(&varnish, kQX_VarnishLayerType);
    if (varnish)
        sAILayer->DeleteLayer(varnish);

    WritePlacementData(filePath);
    if (state.placing)
        QX_FitToPreviousDesign(cadDocument, oldWidth, oldHeight, oldCentreX, oldCentreY, oldAngle);
    ReleaseTarget();
    handleLists->EnsureEditableCurrentLayer();
    if (sAINotifier)
        sAINotifier->Notify(kKelvraBoxTagsAddedNotifier, nullptr);
    return varnishResult;
}

ASErr QX_DurUvivozer::RehomeTaggedArt(const char* filePath)
{
    BeginImport();
    char fileName[kTitleSize];
    FileNameOf(filePath, fileName, sizeof fileName);
    currentFileName = fileName;

    AILayerHandle data = nullptr;
    if (ASErr error = handleLists->FindLayerByType(&data, kQX_DataLayerType))
        return error;
    if (data) {
        AILayerHandle sublayer = nullptr;
        if (ASErr error = sAILayer->GetLayerFirstChild(data, &sublayer))
            return error;
        while (sublayer) {
            AILayerHandle next = nullptr;
            if (ASErr error = sAILayer->GetNextLayerSibling(sublayer, &next))
                return error;
            if (ASErr error = sAILayer->DeleteLayer(sublayer))
                return error;
            sublayer = next;
        }
    }

    // One layer look-up per (name, class), however many arts carry it.
    std::map<std::pair<std::string, std::string>, AIArtHandle> groups;
    QXW_ArtIterator walk;
    walk.SetOptions(kQXW_WalkCompoundParts);
    AIArtHandle art = nullptr;
    std::string name, layerClass;
    while (walk.Next(&art)) {
        if (!ReadStringTag(art, kQX_LayerNameTag, &name) ||
            !ReadStringTag(art, kQX_LayerClassTag, &layerClass))
            continue;
        auto key = std::make_pair(name, layerClass);
        auto found = groups.find(key);
        if (found == groups.end()) {
            AIArtHandle group = nullptr;
            if (!UseLayer(fileName, name.c_str(), layerClass.c_str()) || LayerArt(target, &group) != 0 ||
                !group)
                return kQX_RehomeFailedError;
            found = groups.emplace(key, group).first;
        }
        if (ASErr error = sAIArt->ReorderArt(art, kPlaceInsideOnBottom, found->second))
            return error;
    }
    AILayerHandle varnish = nullptr;
    ASErr result = handleLists->FindLayerByType(&varnish, kQX_VarnishLayerType);
    if (varnish)
        result = sAILayer->DeleteLayer(varnish);
    return result;
}
