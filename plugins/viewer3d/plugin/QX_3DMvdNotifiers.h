// The viewer's notifiers: document changes (deferred to a timer so that a
// burst of changes makes one refresh), placed designs announced by the
// design import plug-in (a forced refresh), selection changes (a quiet
// refresh) and layer deletions.
#pragma once

#include "framework/plugin/QXW_AINotifier.h"

class QX_3DMvdPlugin;
class QX_3DDocChangedTimer;

// The host notifications the viewer listens to.
#define kAIDocumentChangedNotifier "AI Document Changed Notifier"
#define kAIArtSelectionChangedNotifier "AI Art Selection Changed Notifier"
#define kAILayerDeletionNotifier "AI Layer Deletion Notifier"

#define kQX3DDocNotifierName "QX3D_DOCNOTIFIER"
#define kQX3DTagsAddedNotifierName "QX_MVDTAGSADDEDNOTIFIER"
#define kQX3DSelectionNotifierName "QX3D_AIArtSelectionChangedNotifier"
#define kQX3DLayerDeletionNotifierName "QX3D_AILayerDeletionNotifier"

class QX_3DDocNotifier : public QXW_AINotifier {
public:
    explicit QX_3DDocNotifier(QX_3DMvdPlugin* plugin);
    ~QX_3DDocNotifier() override;
    ASErr Notify(AINotifierMessage* message) override;

private:
    // Made at the first notification; it outlives the notifier (a deleted
    // notifier must not take a timer the host may still fire).
    QX_3DDocChangedTimer* timer;
};

class QX_MvdTagsAddedNotifer : public QXW_AINotifier {
public:
    explicit QX_MvdTagsAddedNotifer(QX_3DMvdPlugin* plugin);
    ASErr Notify(AINotifierMessage* message) override;
};

class QX_3DSelectionNotifier : public QXW_AINotifier {
public:
    explicit QX_3DSelectionNotifier(QX_3DMvdPlugin* plugin);
    ASErr Notify(AINotifierMessage* message) override;
};

class QX_3DLayerDeletionNotifier : public QXW_AINotifier {
public:
    explicit QX_3DLayerDeletionNotifier(QX_3DMvdPlugin* plugin);
    ASErr Notify(AINotifierMessage* message) override;
};
