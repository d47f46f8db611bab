// The import plug-in's notifiers; see QX_MvdNotifiers.h.
#include "plugins/designimport/plugin/QX_MvdNotifiers.h"

#include "framework/dialogs/JQADM_Alerts.h"
#include "plugins/designimport/host/QX_CadLayerOperations.h"
#include "plugins/designimport/plugin/ImportControl.h"

QX_ArtNotifier::QX_ArtNotifier(QXW_AIPlugin* plugin, ImportControl* import)
    : QXW_AINotifier(plugin, kQX_ArtNotifierName, kQX_ArtSelectionChangedNotifier), import(import)
{}

ASErr QX_ArtNotifier::Notify(AINotifierMessage*)
{
    return import->FinishHostImport();
}

QX_FileOpenedNotifier::QX_FileOpenedNotifier(QXW_AIPlugin* plugin)
    : QXW_AINotifier(plugin, kQX_FileOpenedNotifierName, kQX_DocumentOpenedNotifier), fileOpened(0)
{}

ASErr QX_FileOpenedNotifier::Notify(AINotifierMessage*)
{
    fileOpened = 1;
    return 0;
}

QX_DocViewChangedNotifier::QX_DocViewChangedNotifier(QXW_AIPlugin* plugin, ImportControl* import)
    : QXW_AINotifier(plugin, kQX_DocViewChangedNotifierName, kQX_DocumentViewChangedNotifier), import(import)
{}

ASErr QX_DocViewChangedNotifier::Notify(AINotifierMessage*)
{
    QX_FileOpenedNotifier* opened = import->GetFileOpenedNotifier();
    if (opened && opened->IsFileOpened()) {
        import->RefreshPlacedDesign();
        opened->ClearFileOpened();
    }
    return 0;
}

QX_LayerOptionsNotifier::QX_LayerOptionsNotifier(QXW_AIPlugin* plugin)
    : QXW_AINotifier(plugin, kQX_LayerOptionsNotifierName, kQX_LayerOptionsNotifier),
      cadDocument(new QX_CadLayerOperations)
{}

QX_LayerOptionsNotifier::~QX_LayerOptionsNotifier()
{
    delete cadDocument;
}

ASErr QX_LayerOptionsNotifier::Notify(AINotifierMessage*)
{
    // The flag comes back cleared when a layer had to be locked again.
    bool nothingRelocked = true;
    cadDocument->RelockCadLayers(&nothingRelocked);
    if (!nothingRelocked)
        JQADM_MessageAlert(kQX_LayersLockedMessage);
    return 0;
}
