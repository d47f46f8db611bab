// The viewer's notifiers; see QX_3DMvdNotifiers.h.
#include "plugins/viewer3d/plugin/QX_3DMvdNotifiers.h"

#include "plugins/shared/KelvraDurUvivozSuite.h"
#include "plugins/viewer3d/ui/QX_3DGuideDlg.h"
#include "plugins/viewer3d/ui/QX_3DGuideTool.h"
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"
#include "plugins/viewer3d/plugin/QX_3DMvdTimers.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"

QX_3DDocNotifier::QX_3DDocNotifier(QX_3DMvdPlugin* plugin)
    : QXW_AINotifier(plugin, kQX3DDocNotifierName, kAIDocumentChangedNotifier), timer(nullptr)
{}

QX_3DDocNotifier::~QX_3DDocNotifier() = default;

ASErr QX_3DDocNotifier::Notify(AINotifierMessage*)
{
    auto* viewer = static_cast<QX_3DMvdPlugin*>(fPlugin);
    if (!timer) {
        // Left running as the host made it: the first change is refreshed at
        // the next tick.
        timer = new QX_3DDocChangedTimer(viewer);
        viewer->AddTimer(timer);
        viewer->KeepDocChangedTimer(timer);
    }
    timer->SetActive(true);
    return 0;
}

QX_MvdTagsAddedNotifer::QX_MvdTagsAddedNotifer(QX_3DMvdPlugin* plugin)
    : QXW_AINotifier(plugin, kQX3DTagsAddedNotifierName, kKelvraBoxTagsAddedNotifier)
{}

ASErr QX_MvdTagsAddedNotifer::Notify(AINotifierMessage*)
{
    return static_cast<QX_3DMvdPlugin*>(fPlugin)->RefreshDocument(true, false);
}

QX_3DSelectionNotifier::QX_3DSelectionNotifier(QX_3DMvdPlugin* plugin)
    : QXW_AINotifier(plugin, kQX3DSelectionNotifierName, kAIArtSelectionChangedNotifier)
{}

ASErr QX_3DSelectionNotifier::Notify(AINotifierMessage*)
{
    auto* viewer = static_cast<QX_3DMvdPlugin*>(fPlugin);
    if (QX_3DGuideTool* tool = viewer->GetGuideTool())
        if (QX_3DGuideDlg* guidePalette = tool->GetPalette(); guidePalette && guidePalette->IsVisible())
            guidePalette->UpdateFromSelection();
    if (QX_ActionDlg* palette = viewer->GetPalette())
        palette->UpdateDistributionState();
    return viewer->RefreshDocument(false, true);
}

QX_3DLayerDeletionNotifier::QX_3DLayerDeletionNotifier(QX_3DMvdPlugin* plugin)
    : QXW_AINotifier(plugin, kQX3DLayerDeletionNotifierName, kAILayerDeletionNotifier)
{}

ASErr QX_3DLayerDeletionNotifier::Notify(AINotifierMessage*)
{
    return static_cast<QX_3DMvdPlugin*>(fPlugin)->RefreshDocument(false, false);
}
