// The toolkit's notifiers; see CrevoNotifiers.h.
#include "plugins/boxtoolkit/plugin/CrevoNotifiers.h"

#include "platform/hostapi/ainotifier.h"
#include "plugins/boxtoolkit/plugin/QX_CrevoPlugin.h"

namespace Crevo {

DocumentChangedNotifier::DocumentChangedNotifier(QX_CrevoPlugin* plugin)
    : QXW_AINotifier(plugin, "DocumentChanged", "AI Document Changed Notifier"), crevoPlugin(plugin)
{}

ASErr DocumentChangedNotifier::Notify(AINotifierMessage*)
{
    if (!crevoPlugin)
        return 1;
    crevoPlugin->OnDocumentChanged();
    return 0;
}

DocumentClosedNotifier::DocumentClosedNotifier(QX_CrevoPlugin* plugin)
    : QXW_AINotifier(plugin, "DocumentClosed", "AI Document Closed Notifier"), crevoPlugin(plugin)
{}

// The host names the document that closed in the notification's data.
ASErr DocumentClosedNotifier::Notify(AINotifierMessage* message)
{
    if (!crevoPlugin)
        return 1;
    crevoPlugin->OnDocumentClosed(
        message ? static_cast<AIDocumentHandle>(const_cast<void*>(message->notifyData)) : nullptr);
    return 0;
}

SelectionChangedNotifier::SelectionChangedNotifier(QX_CrevoPlugin* plugin)
    : QXW_AINotifier(plugin, "SelectionChanged", "AI Art Selection Changed Notifier"), crevoPlugin(plugin)
{}

ASErr SelectionChangedNotifier::Notify(AINotifierMessage*)
{
    if (crevoPlugin)
        crevoPlugin->OnSelectionChanged();
    return 0;
}

}  // namespace Crevo
