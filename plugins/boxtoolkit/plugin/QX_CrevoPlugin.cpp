// The box toolkit's plug-in object; see QX_CrevoPlugin.h.
#include "plugins/boxtoolkit/plugin/QX_CrevoPlugin.h"

#include <stdio.h>

#include "designlib/core/elem.h"
#include "designlib/doc/contour.h"
#include "designlib/doc/filter.h"
#include "designlib/doc/layer.h"
#include "designlib/doc/rule.h"
#include "designlib/fold/contourwalk.h"
#include "designlib/fold/foldrec.h"
#include "designlib/fold/loop.h"
#include "designlib/fold/structlayer.h"
#include "designlib/runtime/loc.h"
#include "framework/dialogs/JQADM_AboutDialog.h"
#include "framework/dialogs/JQADM_Dialog.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AIHandler.h"
#include "framework/plugin/QXW_AIMenu.h"
#include "framework/plugin/QXW_Resources.h"
#include "framework/plugin/QX_CadDocument.h"
#include "plugins/boxtoolkit/plugin/CrevoNotifiers.h"
#include "plugins/boxtoolkit/ui/CircleAnnotator.h"
#include "plugins/boxtoolkit/plugin/CrevoSuiteImp.h"
#include "plugins/boxtoolkit/ui/DoubleLinesAnnotator.h"
#include "plugins/boxtoolkit/ui/Extend_Tool.h"
#include "plugins/boxtoolkit/ui/QX_CheckAndFoldDialog.h"
#include "plugins/boxtoolkit/plugin/QX_ToolkitMenus.h"
#include "plugins/boxtoolkit/ui/SegmentHiglighter.h"
#include "plugins/boxtoolkit/ui/ToolInstallationPreference.h"

namespace {

// The design library keeps freed records in per-kind pools for the life of
// the process; the plug-in, which folds designs in its wizards, gives their
// memory back before it is unloaded.
void ReleaseLibraryPools()
{
    fstructReleaseModuleLists();
    loopReleasePools();
    traceReleasePool();
    foldReleasePools();
    contourReleasePool();
    filterReleasePool();
    ruleReleasePool();
    nodeReleasePool();
    layerInfoReleasePool();
    elemReleasePools();
}

// Every host suite the toolkit's code calls, in the order it asks for them.
const char* const kToolkitSuites[] = {
    "AI Art Suite",
    "AI Art Style Suite",
    "AI Art Style Parser Suite",
    "AI Menu Suite",
    "AI Layer Suite",
    "AI Path Suite",
    "AI Path Style Suite",
    "AI Runtime Suite",
    "AI User Suite",
    "SP Basic Suite",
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
    "ADM Image Suite",
    "ADM Item Suite",
    "ADM Notifier Suite",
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
    "AI Raster Suite",
    "AI Rasterize Suite",
    "SP Blocks Suite",
    "AI Dictionary Suite",
    "AI Pattern Suite",
    "AI Placed Suite",
    "AI Plugin Group Suite",
    "AI Hit Test Suite",
    "AI Hard Soft Suite",
    "AI Plugin Suite",
    "AI Action Manager Suite",
    "AI Timer Suite",
    "AI Mask Suite",
    "AI Entry Suite",
    "AI Gradient Suite",
    "AI Draw Art Suite",
    "AI URL Suite",
    "AI Symbol Suite",
    "AIATE Paint Suite",
    "AI Text Frame Suite",
    "AI Undo Suite",
    "ATE ApplicationPaint Suite",
    "ATE ArrayApplicationPaintRef Suite",
    "ATE CharFeatures Suite",
    "ATE CharInspector Suite",
    "AI Legacy Text Conversion Suite",
    "ATE TextFrame Suite",
    "ATE TextRange Suite",
    "ATE Story Suite",
    "ATE TextRunsIterator Suite",
    "SP Suites Suite",
};
static_assert(sizeof kToolkitSuites / sizeof kToolkitSuites[0] == 70, "the toolkit asks for seventy suites");

template <class T>
void DeleteAndClear(T*& object)
{
    delete object;
    object = nullptr;
}

}  // namespace

QX_CrevoPlugin::QX_CrevoPlugin(SPMessageData* message)
    : QXW_AIPlugin(message), actionsGroupItem(nullptr), createBoxMenu(nullptr), foldMenu(nullptr),
      checkAndFoldMenu(nullptr), foldSuite(nullptr), circleAnnotator(nullptr), doubleLinesAnnotator(nullptr),
      segmentHighlighter(nullptr), extendTool(nullptr), documentChangedNotifier(nullptr),
      documentClosedNotifier(nullptr), selectionChangedNotifier(nullptr), checkAndFoldPalette(nullptr),
      handleLists(nullptr), cadDocument(nullptr)
{
    lastSavePath[0] = '\0';
    for (const char* name : kToolkitSuites)
        RequireSuite(name);
    if (ASErr error = AcquireSuites()) {
        SetStartupError(error);
        return;
    }
    if (SetupResources(kCrevoResourceBundle) == 0)
        LoadStringTable(kCrevoStringTable);
    JQADM_Dialog::SetPluginRef(GetPluginRef());
    JQADM_Dialog::SetMessagePictureID(kCrevoMessagePictureID);
    JQADM_Dialog::SetCriticalPictureID(kCrevoCriticalPictureID);
    foldSuite = new CrevoSuiteImp(this);
    SetStartupError(0);
    CreateTools();
}

// Everything the plug-in made is gone by now (shutdown); a plug-in object
// deleted without a shutdown made nothing but the suite and the tool.
QX_CrevoPlugin::~QX_CrevoPlugin()
{
    DeleteAndClear(extendTool);
    DeleteAndClear(foldSuite);
    // The palette outlives the shutdown, which leaves it to the host; it
    // goes with the plug-in object.
    DeleteAndClear(checkAndFoldPalette);
    ReleaseLibraryPools();
}

void QX_CrevoPlugin::CreateTools()
{
    // Read to keep the stored value to the known ones; nothing depends on it.
    ReadToolInstallationPreference();
    // Its own group and set in the toolbox.
    AIAddToolData data;
    data.title = kCrevoToolTitle;
    data.tooltip = TranslateForHost(kCrevoToolTitle);
    data.helpID = 0;
    data.iconResourceID = kCrevoToolIconID;
    data.sameGroupAs = kAIToolNewGroup;
    data.sameToolsetAs = kAIToolNewGroup;
    extendTool = new Extend_Tool(this, kCrevoToolName, &data, 1);
    AddTool(extendTool);
}

void QX_CrevoPlugin::CreateMenus()
{
    QXW_EnsureMenuGroup(GetPluginRef(), kCrevoFamilyGroup, nullptr, 0);
    QXW_EnsureMenuGroupItem(GetPluginRef(), kCrevoActionsGroup, kCrevoFamilyGroup, &actionsGroupItem, 1);
    foldMenu = new QX_FoldMvdMenu(this);
    AddMenu(foldMenu);
    createBoxMenu = new QX_CreateBoxMenu(this);
    AddMenu(createBoxMenu);
    checkAndFoldMenu = new QX_CheckAndFoldMenu(this);
    AddMenu(checkAndFoldMenu);
}

ASErr QX_CrevoPlugin::OnApplicationStarted()
{
    // A second notification must not make a second set of objects.
    if (foldMenu)
        return 0;
    StartupHook();
    CreateMenus();
    AddHelpMenu(kCrevoHelpGroup, kCrevoHelpItem, nullptr);
    handleLists = new HandleListPair;
    cadDocument = new QX_CadDocument;
    lastSavePath[0] = '\0';
    documentChangedNotifier = new Crevo::DocumentChangedNotifier(this);
    documentClosedNotifier = new Crevo::DocumentClosedNotifier(this);
    selectionChangedNotifier = new Crevo::SelectionChangedNotifier(this);
    AddNotifier(documentChangedNotifier);
    AddNotifier(documentClosedNotifier);
    AddNotifier(selectionChangedNotifier);
    segmentHighlighter = new SegmentHiglighter(this, kCrevoHighlighterName);
    AddAnnotation(segmentHighlighter);
    if (extendTool)
        extendTool->SetHighlighter(segmentHighlighter);
    circleAnnotator = new CircleAnnotator(this, kCrevoCircleAnnotatorName);
    AddAnnotation(circleAnnotator);
    doubleLinesAnnotator = new DoubleLinesAnnotator(this, kCrevoDoubleLinesAnnotatorName);
    AddAnnotation(doubleLinesAnnotator);
    checkAndFoldPalette = new QX_CheckAndFoldDialog(this);
    return 0;
}

ASErr QX_CrevoPlugin::OnApplicationShutdown()
{
    DeleteAndClear(createBoxMenu);
    DeleteAndClear(foldMenu);
    DeleteAndClear(circleAnnotator);
    // The highlighter before the tool, which holds it but never touches it
    // on the way out.
    DeleteAndClear(segmentHighlighter);
    DeleteAndClear(extendTool);
    DeleteAndClear(checkAndFoldMenu);
    DeleteAndClear(documentChangedNotifier);
    DeleteAndClear(documentClosedNotifier);
    DeleteAndClear(selectionChangedNotifier);
    if (handleLists) {
        handleLists->fFirst.clear();
        handleLists->fSecond.clear();
    }
    DeleteAndClear(handleLists);
    DeleteAndClear(cadDocument);
    DeleteAndClear(doubleLinesAnnotator);
    // The help item the framework added for the toolkit is the toolkit's to
    // delete; it is the only menu object left in the container.
    if (QXW_AIMenuHandler* menus = GetMenuHandler())
        for (int32_t i = 0; i < menus->Count(); ++i)
            delete menus->Slot(i);
    // The fold suite stays listed by the host; its entries refuse from here.
    DeleteAndClear(foldSuite);
    // Translated texts loaded the string tables; they go with the bundle.
    locReset();
    return 0;
}

ASErr QX_CrevoPlugin::About(SPMessageData*)
{
    char version[64];
    snprintf(version, sizeof version, Translate("Version %s"), kCrevoVersion);
    JQADM_AboutDialog about(kCrevoProductName, version, kCrevoBuildDate, true);
    return 0;
}

void QX_CrevoPlugin::OnDocumentChanged()
{
    if (checkAndFoldPalette)
        checkAndFoldPalette->OnDocumentChanged();
}

void QX_CrevoPlugin::OnDocumentClosed(AIDocumentHandle closed)
{
    if (checkAndFoldPalette)
        checkAndFoldPalette->OnDocumentClosed(closed);
}

void QX_CrevoPlugin::OnSelectionChanged()
{
    if (checkAndFoldPalette)
        checkAndFoldPalette->OnSelectionChanged();
}
