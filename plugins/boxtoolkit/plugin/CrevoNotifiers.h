// The toolkit's three notifiers: document changed, document closed and art
// selection changed, each handing the event to the plug-in object
// through its ToolkitControl.
#pragma once

#include "framework/plugin/QXW_AINotifier.h"

class ToolkitControl;

namespace Crevo {

class DocumentChangedNotifier : public QXW_AINotifier {
public:
    DocumentChangedNotifier(QXW_AIPlugin* plugin, ToolkitControl* toolkit);
    // 1 without a plug-in to tell.
    ASErr Notify(AINotifierMessage* message) override;
    ToolkitControl* crevoPlugin;  // not owned
};

class DocumentClosedNotifier : public QXW_AINotifier {
public:
    DocumentClosedNotifier(QXW_AIPlugin* plugin, ToolkitControl* toolkit);
    // 1 without a plug-in to tell.
    ASErr Notify(AINotifierMessage* message) override;
    ToolkitControl* crevoPlugin;  // not owned
};

class SelectionChangedNotifier : public QXW_AINotifier {
public:
    SelectionChangedNotifier(QXW_AIPlugin* plugin, ToolkitControl* toolkit);
    ASErr Notify(AINotifierMessage* message) override;
    ToolkitControl* crevoPlugin;  // not owned
};

}  // namespace Crevo
