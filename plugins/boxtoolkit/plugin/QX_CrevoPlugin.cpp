// The box toolkit's plug-in object; see QX_CrevoPlugin.h.
#include "plugins/boxtoolkit/plugin/QX_CrevoPlugin.h"

#include <stdio.h>

#include "designlib/runtime/loc.h"
#include "framework/dialogs/JQADM_AboutDialog.h"
#include "framework/dialogs/JQADM_Dialog.h"
#include "framework/dialogs/QXW_AIHelpMenu.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AIHandler.h"
#include "framework/plugin/QXW_AIMenu.h"
#include "framework/plugin/QXW_Resources.h"
#include "plugins/boxtoolkit/ui/QX_CadExport.h"
#include "plugins/shared/HostSuites.h"
#include "plugins/shared/LibraryPools.h"
#include "plugins/shared/OneTextFormat.h"
#include "plugins/boxtoolkit/plugin/CrevoNotifiers.h"
#include "plugins/boxtoolkit/ui/CircleAnnotator.h"
#include "plugins/boxtoolkit/plugin/CrevoSuiteImp.h"
#include "plugins/boxtoolkit/ui/DoubleLinesAnnotator.h"
#include "plugins/boxtoolkit/ui/Extend_Tool.h"
#include "plugins/boxtoolkit/ui/QX_CheckAndFoldDialog.h"
#include "plugins/boxtoolkit/ui/QX_CrevoExport.h"
#include "plugins/boxtoolkit/ui/QX_CrevoFoldSelection.h"
#include "plugins/boxtoolkit/ui/QX_CrevoGapCheck.h"
#include "plugins/boxtoolkit/ui/QX_CrevoSave.h"
#include "plugins/boxtoolkit/plugin/QX_ToolkitMenus.h"
#include "plugins/boxtoolkit/plugin/ToolkitControl.h"
#include "plugins/boxtoolkit/ui/SegmentHiglighter.h"
#include "plugins/boxtoolkit/ui/ToolInstallationPreference.h"

namespace {

template <class T>
void DeleteAndClear(T*& object)
{
    delete object;
    object = nullptr;
}

}  // namespace

class QX_CrevoPlugin::Control final : public ToolkitControl {
public:
    explicit Control(QX_CrevoPlugin& toolkit) : toolkit(toolkit) {}

    CircleAnnotator* GetCircleAnnotator() const override { return toolkit.GetCircleAnnotator(); }
    DoubleLinesAnnotator* GetDoubleLinesAnnotator() const override
    {
        return toolkit.GetDoubleLinesAnnotator();
    }
    HandleListPair* GetHandleLists() const override { return toolkit.GetHandleLists(); }
    QX_CadExport* GetCadDocument() const override { return toolkit.GetCadDocument(); }
    QX_CheckAndFoldDialog* GetCheckAndFoldPalette() const override
    {
        return toolkit.GetCheckAndFoldPalette();
    }
    QX_CrevoFoldSelection& GetFolding() override { return toolkit.GetFolding(); }
    QX_CrevoGapCheck& GetGapCheck() override { return toolkit.GetGapCheck(); }
    QX_CrevoSave& GetSaver() override { return toolkit.GetSaver(); }
    QX_CreateBoxMenu* GetCreateBoxMenu() const override { return toolkit.GetCreateBoxMenu(); }
    QX_FoldMvdMenu* GetFoldMenu() const override { return toolkit.GetFoldMenu(); }
    void OnDocumentChanged() override { toolkit.OnDocumentChanged(); }
    void OnDocumentClosed(AIDocumentHandle closed) override { toolkit.OnDocumentClosed(closed); }
    void OnSelectionChanged() override { toolkit.OnSelectionChanged(); }

private:
    QX_CrevoPlugin& toolkit;
};

QX_CrevoPlugin::QX_CrevoPlugin(SPMessageData* message)
    : QXW_AIPlugin(message), control(std::make_unique<Control>(*this)), actionsGroupItem(nullptr),
      createBoxMenu(nullptr), foldMenu(nullptr), checkAndFoldMenu(nullptr), foldSuite(nullptr),
      circleAnnotator(nullptr), doubleLinesAnnotator(nullptr), segmentHighlighter(nullptr),
      extendTool(nullptr), documentChangedNotifier(nullptr), documentClosedNotifier(nullptr),
      selectionChangedNotifier(nullptr), checkAndFoldPalette(nullptr), handleLists(nullptr),
      cadDocument(nullptr), artExport(new QX_CrevoExport(*control)),
      saver(new QX_CrevoSave(*control, *artExport)),
      folding(new QX_CrevoFoldSelection(this, *control, *saver)),
      gapCheck(new QX_CrevoGapCheck(*control, *saver))
{
    for (const HostSuiteSet& set : kToolkitSuiteSets)
        for (size_t i = 0; i < set.count; ++i)
            RequireSuite(set.suites[i]);
    if (ASErr error = AcquireSuites()) {
        SetStartupError(error);
        return;
    }
    if (SetupResources(kCrevoResourceBundle) == 0)
        LoadStringTable(kCrevoStringTable);
    JQADM_Dialog::SetPluginRef(GetPluginRef());
    JQADM_Dialog::SetMessagePictureID(kCrevoMessagePictureID);
    JQADM_Dialog::SetCriticalPictureID(kCrevoCriticalPictureID);
    foldSuite = new CrevoSuiteImp(this, control.get());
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
    DeleteAndClear(gapCheck);
    DeleteAndClear(folding);
    DeleteAndClear(saver);
    DeleteAndClear(artExport);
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
    foldMenu = new QX_FoldMvdMenu(this, control.get());
    AddMenu(foldMenu);
    createBoxMenu = new QX_CreateBoxMenu(this, control.get());
    AddMenu(createBoxMenu);
    checkAndFoldMenu = new QX_CheckAndFoldMenu(this, control.get());
    AddMenu(checkAndFoldMenu);
}

ASErr QX_CrevoPlugin::OnApplicationStarted()
{
    // A second notification must not make a second set of objects.
    if (foldMenu)
        return 0;
    StartupHook();
    CreateMenus();
    QXW_AIHelpMenu::AddHelpMenu(this, kCrevoHelpGroup, kCrevoHelpItem, nullptr);
    handleLists = new HandleListPair;
    cadDocument = new QX_CadExport;
    saver->ForgetLastSavePath();
    documentChangedNotifier = new Crevo::DocumentChangedNotifier(this, control.get());
    documentClosedNotifier = new Crevo::DocumentClosedNotifier(this, control.get());
    selectionChangedNotifier = new Crevo::SelectionChangedNotifier(this, control.get());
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
    checkAndFoldPalette = new QX_CheckAndFoldDialog(control.get());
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
    FormatOneText(version, sizeof version, Translate("Version %s"), kCrevoVersion);
    JQADM_AboutDialog about(kCrevoProductName, version, kCrevoBuildDate, true);
    return 0;
}

ToolkitContext* QX_CrevoPlugin::GetContext() const
{
    return control.get();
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
