// The viewer's deferred work: the document-changed timer, which runs the
// rotate-and-resave check, the purge of closed documents and the refresh
// once per burst of changes, and the update-texture timer.
#pragma once

#include "framework/plugin/QXW_AITimer.h"

class QX_3DMvdPlugin;

#define kQX3DDocChangedTimerName "QX_3DDocChangedTimer"
#define kQX3DUpdateTextureTimerName "QXUpdateTextureTimer"

// Switches the host timer on or off; nothing without a handle.
void QX_3DSetTimerActive(QXW_AITimer* timer, bool on);

class QX_3DDocChangedTimer : public QXW_AITimer {
public:
    explicit QX_3DDocChangedTimer(QX_3DMvdPlugin* plugin);
    ASErr GoTimer(AITimerMessage* message, const char* selector) override;
    // On: runs at the next tick unless already pending. Off: stops the host
    // timer and leaves pending as it is (GoTimer clears it when done).
    void SetActive(bool on);

private:
    bool pending;
};

class QX_UpdateTextureTimer : public QXW_AITimer {
public:
    explicit QX_UpdateTextureTimer(QX_3DMvdPlugin* plugin);
    ASErr GoTimer(AITimerMessage* message, const char* selector) override;

private:
    QX_3DMvdPlugin* viewer;
};
