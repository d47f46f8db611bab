// The import plug-in's object: construction, start-up, the exported
// suite's work, the check of a reopened document's design and the
// finishing of an import; see QX_MvdPlugin.h.
#include "plugins/designimport/plugin/QX_MvdPlugin.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "designlib/core/elem.h"
#include "designlib/doc/layer.h"
#include "designlib/doc/rule.h"
#include "designlib/runtime/loc.h"
#include "framework/dialogs/JQADM_AboutDialog.h"
#include "framework/dialogs/JQADM_Alerts.h"
#include "framework/dialogs/JQADM_Dialog.h"
#include "framework/plugin/QXW_AIMenu.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_FileDialogs.h"
#include "framework/plugin/QXW_Resources.h"
#include "framework/plugin/QX_CadDocument.h"
#include "plugins/designimport/plugin/KELVRA_BoxFileFormat.h"
#include "plugins/designimport/plugin/MvdImportSuiteImp.h"
#include "plugins/designimport/plugin/QX_CADFileFormat.h"
#include "plugins/designimport/plugin/QXCAD_CadExpandMenu.h"
#include "plugins/designimport/ui/QX_MoveCADAnnotator.h"
#include "plugins/designimport/ui/QX_MoveCADTool.h"
#include "plugins/designimport/plugin/QX_MvdNotifiers.h"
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

// Whether `format` asks for exactly one text argument ("%s") and nothing
// else but "%%": a translation is outside text and is never handed to a
// printf with arguments it does not expect.
bool IsOneTextFormat(const char* format)
{
    int texts = 0;
    for (const char* c = format; *c; ++c) {
        if (*c != '%')
            continue;
        if (c[1] == '%') {
            ++c;
        } else if (c[1] == 's') {
            ++texts;
            ++c;
        } else {
            return false;
        }
    }
    return texts == 1;
}

// Two sizes count as the same below a tenth of a point.
constexpr double kSameSizeTolerance = 0.1;
// A die closer than this to the page centre is not moved.
constexpr double kCentredTolerance = 0.001;

}  // namespace

template <class T>
void DeleteAndClear(T*& object)
{
    delete object;
    object = nullptr;
}

QX_MvdPlugin::QX_MvdPlugin(SPMessageData* message)
    : QXW_AIPlugin(message), placing(false), importFinished(true), currentFormat(nullptr), importer(this),
      boxFileFormat(nullptr), artNotifier(nullptr), fileOpenedNotifier(nullptr),
      docViewChangedNotifier(nullptr), layerOptionsNotifier(nullptr), moveTool(nullptr),
      moveAnnotator(nullptr), importSuite(nullptr), expandMenu(nullptr)
{
    for (const char* name : kImportSuites)
        RequireSuite(name);
    if (ASErr error = AcquireSuites()) {
        SetStartupError(error);
        return;
    }
    ASErr resourcesError = SetupResources(kQX_MvdResourceBundle);
    if (resourcesError == 0)
        LoadStringTable(kQX_MvdStringTable);
    JQADM_Dialog::SetPluginRef(GetPluginRef());
    JQADM_Dialog::SetMessagePictureID(kQX_MvdMessagePictureID);
    JQADM_Dialog::SetCriticalPictureID(kQX_MvdCriticalPictureID);
    // A plug-in without its resources is deleted again by the entry, so it
    // must leave nothing behind that outlives it: an exported suite would
    // lead a partner's call into freed memory.
    if (resourcesError == 0) {
        importSuite = new MvdImportSuiteImp(this);
        char toolTitle[128];
        AIAddToolData toolData{};
        QX_MoveCADTool::Describe(&toolData, toolTitle, sizeof toolTitle);
        moveTool = new QX_MoveCADTool(this, kQX_MoveToolName, &toolData, kQX_MoveToolOptions);
        AddTool(moveTool);
    }
    SetStartupError(resourcesError);
}

// The host keeps the notifiers, the file format and the suite listed after
// the plug-in is gone; the objects behind them go with the plug-in, and
// their containers (freed at shutdown, or never filled) no longer reach
// them.
QX_MvdPlugin::~QX_MvdPlugin()
{
    DeleteAndClear(moveAnnotator);
    DeleteAndClear(expandMenu);
    DeleteAndClear(moveTool);
    DeleteAndClear(layerOptionsNotifier);
    DeleteAndClear(docViewChangedNotifier);
    DeleteAndClear(fileOpenedNotifier);
    DeleteAndClear(artNotifier);
    DeleteAndClear(boxFileFormat);
    currentFormat = nullptr;
    DeleteAndClear(importSuite);
    // The string tables loaded for the plug-in go with its bundle.
    locReset();
    // The design library keeps freed records in per-kind pools for the life
    // of the process; an unloaded plug-in gives their memory back first.
    elemReleasePools();
    nodeReleasePool();
    layerInfoReleasePool();
    ruleReleasePool();
}

ASErr QX_MvdPlugin::OnApplicationStarted()
{
    // A second notification must not make a second set of objects.
    if (boxFileFormat)
        return 0;
    // The host reads the title as a length byte and its characters; a
    // translation too long for that keeps the title untranslated.
    unsigned char title[256];
    if (!ToPascalString(Translate(kQX_BoxFormatTitle), title))
        ToPascalString(kQX_BoxFormatTitle, title);
    AIFileFormatData format{0, title, kQX_BoxFormatTitleOrder, kQX_BoxFormatExtension};
    boxFileFormat =
        new KELVRA_BoxFileFormat(this, kQX_BoxFormatName, &format, kQX_BoxFormatOptions, &importer);
    AddFileFormat(boxFileFormat);

    artNotifier = new QX_ArtNotifier(this);
    AddNotifier(artNotifier);
    fileOpenedNotifier = new QX_FileOpenedNotifier(this);
    AddNotifier(fileOpenedNotifier);
    docViewChangedNotifier = new QX_DocViewChangedNotifier(this);
    AddNotifier(docViewChangedNotifier);
    layerOptionsNotifier = new QX_LayerOptionsNotifier(this);
    AddNotifier(layerOptionsNotifier);

    QXW_EnsureMenuGroup(GetPluginRef(), kQX_MvdFamilyGroup, nullptr, 1);
    QXW_EnsureMenuGroup(GetPluginRef(), kQX_MvdActionsGroup, kQX_MvdFamilyGroup, 1);
    expandMenu =
        new QXCAD_CadExpandMenu(this, kQX_MvdActionsGroup, kQX_ExpandMenuTitle, kQX_ExpandMenuOptions);
    AddMenu(expandMenu);
    if (sAIMenu && expandMenu->GetHandle())
        sAIMenu->DisableItem(expandMenu->GetHandle());
    moveAnnotator = new QX_MoveCADAnnotator(this, kQX_MoveAnnotatorName);
    AddAnnotation(moveAnnotator);
    return 0;
}

ASErr QX_MvdPlugin::About(SPMessageData*)
{
    char version[64];
    const char* format = Translate("Version %s");
    // The translation is outside text: it is used as a format only when it
    // asks for exactly the one text argument given.
    if (IsOneTextFormat(format))
        snprintf(version, sizeof version, format, kQX_MvdVersion.version);
    else
        snprintf(version, sizeof version, "%s", format);
    JQADM_AboutDialog about(kQX_MvdVersion.product, version, kQX_MvdVersion.buildDate, false);
    return 0;
}

QX_CADFileFormat* QX_MvdPlugin::FindFormatForPath(const char* path)
{
    if (boxFileFormat && path && boxFileFormat->Accepts(path))
        return boxFileFormat;
    return nullptr;
}

ASErr QX_MvdPlugin::PlaceBoxFile(const char* path)
{
    QX_CADFileFormat* format = FindFormatForPath(path);
    placing = true;
    currentFormat = format;
    if (!format)
        return kKelvraNoFileFormatError;
    return importer.ImportIntoDocument(path, format);
}

ASErr QX_MvdPlugin::OpenBoxFile(const char* path)
{
    placing = false;
    if (!sAIActionManager)
        return kSPBadParameterError;
    AIActionParamValueRef parameters = nullptr;
    if (ASErr error = sAIActionManager->AINewActionParamValue(&parameters))
        return error;
    ASErr result = sAIActionManager->AIActionSetInteger(parameters, kQX_OpenColourKey, kQX_OpenColourValue);
    if (!result)
        result = sAIActionManager->AIActionSetString(parameters, kQX_OpenNameKey, path ? path : "");
    if (!result)
        result = sAIActionManager->PlayActionEvent(kQX_OpenDocumentAction, kQX_OpenDialogStatus, parameters);
    sAIActionManager->AIDeleteActionParamValue(parameters);
    return result;
}

ASErr QX_MvdPlugin::RefreshPlacedDesign()
{
    char documentPath[kQX_MvdPathSize];
    if (ASErr error = QXW_GetDocumentPath(documentPath, sizeof documentPath))
        return error;
    AILayerHandle data = nullptr;
    if (ASErr error = handleLists.FindLayerByType(&data, kQX_DataLayerType))
        return error;
    if (!data)
        return 0;
    AIArtHandle art = nullptr;
    if (ASErr error = sAIArt->GetFirstArtOfLayer(data, &art))
        return error;
    const char* stamp = nullptr;
    const char* stored = nullptr;
    if (ASErr error = sAITag->GetTag(art, kQX_LastModifiedKey, "string", &stamp))
        return error;
    if (ASErr error = sAITag->GetTag(art, kQX_SpecKey, "string", &stored))
        return error;
    long storedTime = stamp ? atol(stamp) : 0;
    // The tag's text lasts only until the document changes; the re-place
    // below changes it.
    char storedPath[kQX_MvdPathSize];
    if (!stored || strlen(stored) >= sizeof storedPath)
        return 0;
    memcpy(storedPath, stored, strlen(stored) + 1);
    char shownPath[kQX_MvdPathSize];
    snprintf(shownPath, sizeof shownPath, "%s", storedPath);
    ConvertToHostEncoding(storedPath, shownPath, sizeof shownPath);
    char fileName[kQX_MvdPathSize];
    HandleListPair::GetFileName(storedPath, fileName, sizeof fileName);

    struct stat status {};
    if (stat(storedPath, &status) == 0) {
        if (storedTime >= static_cast<long>(status.st_mtim.tv_sec))
            return 0;
        char shownName[kQX_MvdPathSize];
        HandleListPair::GetFileName(shownPath, shownName, sizeof shownName);
        JQADM_MessageAlert(kQX_DesignModifiedMessage, shownName);
        PlaceBoxFile(storedPath);
        return 0;
    }
    char candidate[kQX_MvdPathSize];
    HandleListPair::GetDirectory(documentPath, candidate, sizeof candidate);
    size_t used = strlen(candidate);
    // A name that does not fit whole would name another file.
    if (used + strlen(fileName) < sizeof candidate) {
        memcpy(candidate + used, fileName, strlen(fileName) + 1);
        if (stat(candidate, &status) == 0) {
            PlaceBoxFile(candidate);
            return 0;
        }
    }
    JQADM_MessageAlert(kQX_DesignNotFoundMessage, shownPath);
    char chosen[kQX_MvdPathSize];
    // An empty file-type list: the six bytes the list starts with, then the
    // empty name that ends it.
    static const char kNoFileTypes[8] = {};
    if (QXW_GetFileDialog(kQX_ChooseBoxFileTitle, kNoFileTypes, nullptr, fileName, chosen, sizeof chosen))
        PlaceBoxFile(chosen);
    return 0;
}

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
