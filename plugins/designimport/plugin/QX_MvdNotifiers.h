// The four notifiers of the import plug-in: the selection change that ends
// a host import, the opened document and the view change that together run
// the check of its placed design once the new document has a view, and the
// layer options change after which the structural layers are locked again.
#pragma once

#include <stdint.h>

#include "framework/plugin/QXW_AINotifier.h"

class ImportControl;
class QX_CadLayerOperations;

#define kQX_ArtNotifierName "ZARVO_ARTNOTIFIER"
#define kQX_FileOpenedNotifierName "ZARVO_FILEOPENEDNOTIFIER"
#define kQX_DocViewChangedNotifierName "ZARVO_DOCVIEWCHANGEDNOTIFIER"
#define kQX_LayerOptionsNotifierName "ZARVO_LAYEROPTIONSNOTIFIER"
#define kQX_ArtSelectionChangedNotifier "AI Art Selection Changed Notifier"
#define kQX_DocumentOpenedNotifier "AI File Format Document Opened Notifier"
#define kQX_DocumentViewChangedNotifier "AI Document View Changed Notifier"
#define kQX_LayerOptionsNotifier "AI Layer Options Notifier"
// Said after the layer options notifier locked a structural layer again.
#define kQX_LayersLockedMessage                                                                              \
    "The structural design layers cannot be changed. Use the dedicated tools to move the die or "            \
    "to expand a structural design layer to an host layer."

class QX_ArtNotifier : public QXW_AINotifier {
public:
    QX_ArtNotifier(QXW_AIPlugin* plugin, ImportControl* import);
    // Finishes a host import that waits (QX_MvdPlugin::FinishHostImport).
    ASErr Notify(AINotifierMessage* message) override;

private:
    ImportControl* import;  // not owned
};

class QX_FileOpenedNotifier : public QXW_AINotifier {
public:
    explicit QX_FileOpenedNotifier(QXW_AIPlugin* plugin);
    // Remembers that a document was opened. 0.
    ASErr Notify(AINotifierMessage* message) override;

    int32_t IsFileOpened() const { return fileOpened; }
    void ClearFileOpened() { fileOpened = 0; }

private:
    int32_t fileOpened;
};

class QX_DocViewChangedNotifier : public QXW_AINotifier {
public:
    QX_DocViewChangedNotifier(QXW_AIPlugin* plugin, ImportControl* import);
    // The first view change after a document was opened runs the check of
    // its placed design. 0.
    ASErr Notify(AINotifierMessage* message) override;

private:
    ImportControl* import;  // not owned
};

class QX_LayerOptionsNotifier : public QXW_AINotifier {
public:
    explicit QX_LayerOptionsNotifier(QXW_AIPlugin* plugin);
    ~QX_LayerOptionsNotifier() override;
    // Locks again every structural layer that was made editable and says
    // so when there was one. 0.
    ASErr Notify(AINotifierMessage* message) override;

private:
    QX_CadLayerOperations* cadDocument;
};
