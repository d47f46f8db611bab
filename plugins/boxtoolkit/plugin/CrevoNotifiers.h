// The toolkit's three notifiers: document changed, document closed and art
// selection changed, each handing the event to the plug-in object.
#pragma once

#include "framework/plugin/QXW_AINotifier.h"

class QX_CrevoPlugin;

namespace Crevo {

class DocumentChangedNotifier : public QXW_AINotifier {
public:
    explicit DocumentChangedNotifier(QX_CrevoPlugin* plugin);
    // 1 without a plug-in to tell.
    ASErr Notify(AINotifierMessage* message) override;
    QX_CrevoPlugin* crevoPlugin;
};

class DocumentClosedNotifier : public QXW_AINotifier {
public:
    explicit DocumentClosedNotifier(QX_CrevoPlugin* plugin);
    // 1 without a plug-in to tell.
    ASErr Notify(AINotifierMessage* message) override;
    QX_CrevoPlugin* crevoPlugin;
};

class SelectionChangedNotifier : public QXW_AINotifier {
public:
    explicit SelectionChangedNotifier(QX_CrevoPlugin* plugin);
    ASErr Notify(AINotifierMessage* message) override;
    QX_CrevoPlugin* crevoPlugin;
};

}  // namespace Crevo
