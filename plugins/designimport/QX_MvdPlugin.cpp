// The import plug-in's object and the finishing of an import; see
// QX_MvdPlugin.h.
#include "plugins/designimport/QX_MvdPlugin.h"

#include <math.h>

#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"
#include "plugins/designimport/QX_CADFileFormat.h"
#include "plugins/shared/KelvraDurUvivozSuite.h"

namespace {

// Every host suite the import plug-in calls, in the order it asks for them;
// the "ADM Dialog Group Suite" is asked for twice, as the plug-in always did.
const char* const kImportSuites[] = {
    "AI Art Suite",
    "AI Menu Suite",
    "AI Layer Suite",
    "AI Path Suite",
    "AI Path Style Suite",
    "AI Runtime Suite",
    "AI User Suite",
    "SP Basic Suite",
    "SP Suites Suite",
    "AI Custom Color Suite",
    "AI Tag Suite",
    "AI Real Math Suite",
    "AI Real Bezier Suite",
    "AI Transform Art Suite",
    "AI Preference Suite",
    "AI Notifier Suite",
    "ADM Basic Suite",
    "ADM List Suite",
    "ADM Dialog Suite",
    "ADM Dialog Group Suite",
    "ADM Drawer Suite",
    "ADM Entry Suite",
    "ADM List Entry Suite",
    "ADM Icon Suite",
    "ADM Item Suite",
    "ADM Notifier Suite",
    "ADM Dialog Group Suite",
    "ADM Tracker Suite",
    "AI Tool Suite",
    "AI Art Set Suite",
    "AI Cursor Snap Suite",
    "AI Document View Suite",
    "AI Document Suite",
    "AI Pathfinder Suite",
    "AI Annotator Suite",
    "AI Swatch List Suite",
    "AI Folders Suite",
    "AI Color Conversion Suite",
    "AI URL Suite",
    "AI Text Frame Suite",
    "AI Font Suite",
    "AI Plugin Group Suite",
    "ATE DocumentTextResources Suite",
    "ATE Font Suite",
    "ATE Story Suite",
    "ATE CharFeatures Suite",
    "ATE ParaFeatures Suite",
    "ATE TextFrame Suite",
    "ATE TextFramesIterator Suite",
    "ATE TextRange Suite",
    "ATE TextRanges Suite",
    "ATE TextRangesIterator Suite",
    "ATE TextLine Suite",
    "ATE TextLinesIterator Suite",
    "ATE TextRunsIterator Suite",
    "ATE Paragraph Suite",
    "ATE ParagraphsIterator Suite",
    "AIATE Paint Suite",
    "ATE ApplicationPaint Suite",
    "ATE ArrayApplicationPaintRef Suite",
    "AI Action Manager Suite",
    "AI Dictionary Suite",
};
static_assert(sizeof kImportSuites / sizeof kImportSuites[0] == 62, "the import plug-in asks for 62 suites");

// Two sizes count as the same below a tenth of a point.
constexpr double kSameSizeTolerance = 0.1;
// A die closer than this to the page centre is not moved.
constexpr double kCentredTolerance = 0.001;

}  // namespace

QX_MvdPlugin::QX_MvdPlugin(SPMessageData* message)
    : QXW_AIPlugin(message), placing(false), importFinished(true), currentFormat(nullptr), importer(this)
{
    for (const char* name : kImportSuites)
        RequireSuite(name);
    SetStartupError(AcquireSuites());
}

QX_MvdPlugin::~QX_MvdPlugin()
{}

ASErr QX_ReadPreviousDesign(QX_CadDocument* document, double* width, double* height, double* centreX,
                            double* centreY, int32_t* angle)
{
    double left = 0, bottom = 0, right = 0, top = 0;
    ASErr error = document->GetDieBounds(&left, &bottom, &right, &top);
    if (error)
        left = bottom = right = top = 0;
    *width = right - left;
    *height = top - bottom;
    *centreX = (left + right) / 2;
    *centreY = (bottom + top) / 2;
    *angle = 0;
    ASErr angleError = document->GetAngle(angle);
    if (angleError)
        *angle = 0;
    return angleError;
}

ASErr QX_MvdPlugin::FinishHostImport()
{
    if (importFinished)
        return 0;
    QX_CadDocument* document = importer.GetCadDocument();
    const char* path = currentFormat ? currentFormat->GetPath() : "";
    double oldWidth = 0, oldHeight = 0, oldCentreX = 0, oldCentreY = 0;
    int32_t oldAngle = 0;
    ASErr angleResult = 0;
    ASErr error = 0;
    if (placing) {
        angleResult =
            QX_ReadPreviousDesign(document, &oldWidth, &oldHeight, &oldCentreX, &oldCentreY, &oldAngle);
        error = importer.RehomeTaggedArt(path);
    }
    if (!error) {
        importer.WritePlacementData(path);
        if (placing)
            FitToPreviousDesign(oldWidth, oldHeight, oldCentreX, oldCentreY, oldAngle);
        else
            CentreDesignOnPage();
    }
    importer.ReleaseTarget();
    importer.GetHandleLists()->EnsureEditableCurrentLayer();
    importFinished = true;
    if (error)
        return error;
    if (sAINotifier)
        sAINotifier->Notify(kKelvraBoxTagsAddedNotifier, nullptr);
    return angleResult;
}

ASErr QX_MvdPlugin::CentreDesignOnPage()
{
    double left = 0, bottom = 0, right = 0, top = 0;
    importer.GetCadDocument()->GetDieBounds(&left, &bottom, &right, &top);
    return CentreDie(left, bottom, right, top);
}

ASErr QX_MvdPlugin::CentreDie(double left, double bottom, double right, double top)
{
    QX_CadDocument* document = importer.GetCadDocument();
    if (!sAIDocument)
        return 1;
    AIDocumentSetup setup{};
    if (ASErr error = sAIDocument->GetDocumentSetup(&setup))
        return error;
    AIRealPoint origin{0, 0};
    ASErr originResult = sAIDocument->GetDocumentRulerOrigin(&origin);
    double dx = setup.width / 2.0 - origin.h - (left + right) / 2;
    double dy = setup.height / 2.0 - origin.v - (bottom + top) / 2;
    // A die centred on one axis still moves on the other.
    if (fabs(dx) > kCentredTolerance || fabs(dy) > kCentredTolerance)
        document->MoveCadArt(dx, dy);
    return originResult;
}

ASErr QX_MvdPlugin::FitToPreviousDesign(double oldWidth, double oldHeight, double oldCentreX,
                                        double oldCentreY, int32_t oldAngle)
{
    QX_CadDocument* document = importer.GetCadDocument();
    double left = 0, bottom = 0, right = 0, top = 0;
    document->GetDieBounds(&left, &bottom, &right, &top);
    double newWidth = right - left, newHeight = top - bottom;
    double newCentreX = (left + right) / 2, newCentreY = (bottom + top) / 2;
    int32_t quarter = ((oldAngle % 360) + 360) % 360;
    bool upright = quarter == 0 || quarter == 180;
    double widthDifference = fabs(oldWidth - (upright ? newWidth : newHeight));
    double heightDifference = fabs(oldHeight - (upright ? newHeight : newWidth));
    if (oldWidth == 0 || oldHeight == 0 || widthDifference >= kSameSizeTolerance ||
        heightDifference >= kSameSizeTolerance) {
        document->SetAngle(0);
        QX_CadDocument::SetPreviewRotate(0);
        CentreDie(left, bottom, right, top);
        return 0;
    }
    if (oldAngle != 0) {
        AIRealMatrix turn{};
        if (QX_CadDocument::GetRotationMatrix(oldAngle, &turn) == 0) {
            document->TransformCadArt(turn);
            double x = newCentreX, y = newCentreY;
            newCentreX = turn.a * x + turn.c * y + turn.tx;
            newCentreY = turn.b * x + turn.d * y + turn.ty;
        }
        document->SetAngle(oldAngle);
        QX_CadDocument::SetPreviewRotate(oldAngle);
    }
    document->MoveCadArt(oldCentreX - newCentreX, oldCentreY - newCentreY);
    return 0;
}
