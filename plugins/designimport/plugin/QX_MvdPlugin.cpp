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
#include "plugins/designimport/host/HandleListPairImport.h"
#include "framework/plugin/QXW_AIMenu.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_FileDialogs.h"
#include "framework/plugin/QXW_Resources.h"
#include "plugins/designimport/host/QX_CadLayerOperations.h"
#include "plugins/designimport/plugin/ImportControl.h"
#include "plugins/designimport/plugin/KELVRA_BoxFileFormat.h"
#include "plugins/designimport/plugin/MvdImportSuiteImp.h"
#include "plugins/designimport/ui/QX_CADFileFormat.h"
#include "plugins/designimport/plugin/QXCAD_CadExpandMenu.h"
#include "plugins/designimport/ui/DiePlacement.h"
#include "plugins/designimport/ui/ImportState.h"
#include "plugins/designimport/ui/QX_DurUvivozer.h"
#include "plugins/designimport/ui/QX_MoveCADAnnotator.h"
#include "plugins/designimport/ui/QX_MoveCADTool.h"
#include "plugins/designimport/plugin/QX_MvdNotifiers.h"
#include "plugins/shared/HostSuites.h"
#include "plugins/shared/KelvraDurUvivozSuite.h"
#include "plugins/shared/OneTextFormat.h"

template <class T>
void DeleteAndClear(T*& object)
{
    delete object;
    object = nullptr;
}

class QX_MvdPlugin::Control final : public ImportControl {
public:
    explicit Control(QX_MvdPlugin& import) : import(import) {}

    ASErr PlaceBoxFile(const char* path) override { return import.PlaceBoxFile(path); }
    ASErr OpenBoxFile(const char* path) override { return import.OpenBoxFile(path); }
    ASErr RefreshPlacedDesign() override { return import.RefreshPlacedDesign(); }
    ASErr FinishHostImport() override { return import.FinishHostImport(); }
    QX_FileOpenedNotifier* GetFileOpenedNotifier() const override { return import.GetFileOpenedNotifier(); }

private:
    QX_MvdPlugin& import;
};

QX_MvdPlugin::QX_MvdPlugin(SPMessageData* message)
    : QXW_AIPlugin(message), control(std::make_unique<Control>(*this)),
      state(std::make_unique<ImportState>()), handleLists(std::make_unique<HandleListPairImport>()),
      importer(std::make_unique<QX_DurUvivozer>(*state)), boxFileFormat(nullptr), artNotifier(nullptr),
      fileOpenedNotifier(nullptr), docViewChangedNotifier(nullptr), layerOptionsNotifier(nullptr),
      moveTool(nullptr), moveAnnotator(nullptr), importSuite(nullptr), expandMenu(nullptr)
{
    for (const HostSuiteSet& set : kImportSuiteSets)
        for (size_t i = 0; i < set.count; ++i)
            RequireSuite(set.suites[i]);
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
        importSuite = new MvdImportSuiteImp(this, control.get());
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
    state->format = nullptr;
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

bool QX_MvdPlugin::IsPlacing() const
{
    return state->placing;
}

void QX_MvdPlugin::SetPlacing(bool value)
{
    state->placing = value;
}

bool QX_MvdPlugin::IsImportFinished() const
{
    return state->finished;
}

void QX_MvdPlugin::SetImportFinished(bool value)
{
    state->finished = value;
}

QX_CADFileFormat* QX_MvdPlugin::GetCurrentFormat() const
{
    return state->format;
}

void QX_MvdPlugin::SetCurrentFormat(QX_CADFileFormat* format)
{
    state->format = format;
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
    boxFileFormat = new KELVRA_BoxFileFormat(this, kQX_BoxFormatName, &format, kQX_BoxFormatOptions,
                                             importer.get(), state.get());
    AddFileFormat(boxFileFormat);

    artNotifier = new QX_ArtNotifier(this, control.get());
    AddNotifier(artNotifier);
    fileOpenedNotifier = new QX_FileOpenedNotifier(this);
    AddNotifier(fileOpenedNotifier);
    docViewChangedNotifier = new QX_DocViewChangedNotifier(this, control.get());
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
    moveAnnotator = new QX_MoveCADAnnotator(this, kQX_MoveAnnotatorName, moveTool);
    AddAnnotation(moveAnnotator);
    return 0;
}

ASErr QX_MvdPlugin::About(SPMessageData*)
{
    char version[64];
    FormatOneText(version, sizeof version, Translate("Version %s"), kQX_MvdVersion.version);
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
    state->placing = true;
    state->format = format;
    if (!format)
        return kKelvraNoFileFormatError;
    return importer->ImportIntoDocument(path, format);
}

ASErr QX_MvdPlugin::OpenBoxFile(const char* path)
{
    state->placing = false;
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
    if (ASErr error = handleLists->FindLayerByType(&data, kQX_DataLayerType))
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

ASErr QX_MvdPlugin::CentreDesignOnPage()
{
    return QX_CentreDesignOnPage(importer->GetCadDocument());
}

ASErr QX_MvdPlugin::FinishHostImport()
{
    if (state->finished)
        return 0;
    QX_CadLayerOperations* document = importer->GetCadDocument();
    const char* path = state->format ? state->format->GetPath() : "";
    double oldWidth = 0, oldHeight = 0, oldCentreX = 0, oldCentreY = 0;
    int32_t oldAngle = 0;
    ASErr angleResult = 0;
    ASErr error = 0;
    if (state->placing) {
        angleResult =
            QX_ReadPreviousDesign(document, &oldWidth, &oldHeight, &oldCentreX, &oldCentreY, &oldAngle);
        error = importer->RehomeTaggedArt(path);
    }
    if (!error) {
        importer->WritePlacementData(path);
        if (state->placing)
            QX_FitToPreviousDesign(document, oldWidth, oldHeight, oldCentreX, oldCentreY, oldAngle);
        else
            QX_CentreDesignOnPage(document);
    }
    importer->ReleaseTarget();
    importer->GetHandleLists()->EnsureEditableCurrentLayer();
    state->finished = true;
    if (error)
        return error;
    if (sAINotifier)
        sAINotifier->Notify(kKelvraBoxTagsAddedNotifier, nullptr);
    return angleResult;
}
