// The import plug-in's notifiers; see QX_MvdNotifiers.h.
#include "plugins/designimport/plugin/QX_MvdNotifiers.h"

#include "framework/dialogs/JQADM_Alerts.h"
#include "framework/plugin/QX_CadDocument.h"
#include "plugins/designimport/plugin/QX_MvdPlugin.h"

QX_ArtNotifier::QX_ArtNotifier(QX_MvdPlugin* plugin)
    : QXW_AINotifier(plugin, kQX_ArtNotifierName, kQX_ArtSelectionChangedNotifier)
{}

ASErr QX_ArtNotifier::Notify(AINotifierMessage*)
{
    return static_cast<QX_MvdPlugin*>(fPlugin)->FinishHostImport();
}

QX_FileOpenedNotifier::QX_FileOpenedNotifier(QX_MvdPlugin* plugin)
    : QXW_AINotifier(plugin, kQX_FileOpenedNotifierName, kQX_DocumentOpenedNotifier), fileOpened(0)
{}

ASErr QX_FileOpenedNotifier::Notify(AINotifierMessage*)
{
    fileOpened = 1;
    return 0;
}

QX_DocViewChangedNotifier::QX_DocViewChangedNotifier(QX_MvdPlugin* plugin)
    : QXW_AINotifier(plugin, kQX_DocViewChangedNotifierName, kQX_DocumentViewChangedNotifier)
{}

ASErr QX_DocViewChangedNotifier::Notify(AINotifierMessage*)
{
    auto* plugin = static_cast<QX_MvdPlugin*>(fPlugin);
    QX_FileOpenedNotifier* opened = plugin->GetFileOpenedNotifier();
    if (opened && opened->IsFileOpened()) {
        plugin->RefreshPlacedDesign();
        opened->ClearFileOpened();
    }
    return 0;
}

QX_LayerOptionsNotifier::QX_LayerOptionsNotifier(QX_MvdPlugin* plugin)
    : QXW_AINotifier(plugin, kQX_LayerOptionsNotifierName, kQX_LayerOptionsNotifier),
      cadDocument(new QX_CadDocument)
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
