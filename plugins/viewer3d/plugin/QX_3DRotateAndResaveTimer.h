// The timer that turns a document saved while turned for the preview back
// to its own orientation and saves it again through the host's save
// action. It runs one tick after the user agreed, outside the notifier that
// noticed the save.
#pragma once

#include "framework/plugin/QXW_AITimer.h"

#define kQX3DRotateAndResaveTimerName "QX3DRotateAndResaveTimer"
constexpr int32_t kQX3DRotateAndResavePeriod = 10;

#define kQX3DSaveAction "host_saveDocument"
#define kQX3DButtonModeAlert                                                                                 \
    "Please exit the Button Mode of the Actions Palette, it is a limitation of the application."
#define kQX3DActionAbortedLine "Cannot continue, action aborted!"
#define kQX3DNoActionManagerAlert                                                                            \
    "Cannot save the file because the Action Manager plugin is not available.  Please resave your file "     \
    "manually."

class QX_3DRotateAndResaveTimer : public QXW_AITimer {
public:
    explicit QX_3DRotateAndResaveTimer(QXW_AIPlugin* plugin);
    // A host error, 1 after a save action that threw, else 0.
    ASErr GoTimer(AITimerMessage* message, const char* selector) override;
};
