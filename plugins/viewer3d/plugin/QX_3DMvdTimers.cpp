// The viewer's deferred work; see QX_3DMvdTimers.h.
#include "plugins/viewer3d/plugin/QX_3DMvdTimers.h"

#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"
#include "plugins/viewer3d/ui/QX_ActionDlg.h"

namespace {
constexpr int32_t kDocChangedPeriod = 1;
constexpr int32_t kUpdateTexturePeriod = 0;
}  // namespace

void QX_3DSetTimerActive(QXW_AITimer* timer, bool on)
{
    if (timer->GetHandle() && sAITimer)
        sAITimer->SetTimerActive(timer->GetHandle(), on);
}

QX_3DDocChangedTimer::QX_3DDocChangedTimer(QX_3DMvdPlugin* plugin)
    : QXW_AITimer(plugin, kQX3DDocChangedTimerName, kDocChangedPeriod), pending(false)
{}

void QX_3DDocChangedTimer::SetActive(bool on)
{
    if (!on) {
        QX_3DSetTimerActive(this, false);
        return;
    }
    if (pending)
        return;
    pending = true;
    QX_3DSetTimerActive(this, true);
}

ASErr QX_3DDocChangedTimer::GoTimer(AITimerMessage*, const char*)
{
    auto* viewer = static_cast<QX_3DMvdPlugin*>(fPlugin);
    SetActive(false);
    viewer->CheckRotateAndResave();
    viewer->PurgeClosedDocuments();
    viewer->RefreshDocument(false, false);
    pending = false;
    return 0;
}

QX_UpdateTextureTimer::QX_UpdateTextureTimer(QX_3DMvdPlugin* plugin)
    : QXW_AITimer(plugin, kQX3DUpdateTextureTimerName, kUpdateTexturePeriod), viewer(plugin)
{
    QX_3DSetTimerActive(this, false);
}

ASErr QX_UpdateTextureTimer::GoTimer(AITimerMessage*, const char*)
{
    QX_3DSetTimerActive(this, false);
    if (QX_ActionDlg* palette = viewer->GetPalette())
        palette->UpdateTextures();
    return 0;
}
