// The viewer's deferred work: the document-changed timer, which runs the
// rotate-and-resave check, the purge of closed documents and the refresh
// once per burst of changes, and the update-texture timer.
#pragma once

#include "framework/plugin/QXW_AITimer.h"

class ViewerControl;

#define kQX3DDocChangedTimerName "QX_3DDocChangedTimer"
#define kQX3DUpdateTextureTimerName "QXUpdateTextureTimer"

// Switches the host timer on or off; nothing without a handle.
void QX_3DSetTimerActive(QXW_AITimer* timer, bool on);

class QX_3DDocChangedTimer : public QXW_AITimer {
public:
    QX_3DDocChangedTimer(QXW_AIPlugin* plugin, ViewerControl* viewer);
    ASErr GoTimer(AITimerMessage* message, const char* selector) override;
    // On: runs at the next tick unless already pending. Off: stops the host
    // timer and leaves pending as it is (GoTimer clears it when done).
    void SetActive(bool on);

private:
    bool pending;
    ViewerControl* viewer;  // not owned
};

class QX_UpdateTextureTimer : public QXW_AITimer {
public:
    QX_UpdateTextureTimer(QXW_AIPlugin* plugin, ViewerControl* viewer);
    ASErr GoTimer(AITimerMessage* message, const char* selector) override;

private:
    ViewerControl* viewer;  // not owned
};
