// The toolkit's notifiers; see CrevoNotifiers.h.
#include "plugins/boxtoolkit/plugin/CrevoNotifiers.h"

#include "platform/hostapi/ainotifier.h"
#include "plugins/boxtoolkit/plugin/ToolkitControl.h"

namespace Crevo {

DocumentChangedNotifier::DocumentChangedNotifier(QXW_AIPlugin* plugin, ToolkitControl* toolkit)
    : QXW_AINotifier(plugin, "DocumentChanged", "AI Document Changed Notifier"), crevoPlugin(toolkit)
{}

ASErr DocumentChangedNotifier::Notify(AINotifierMessage*)
{
    if (!crevoPlugin)
        return 1;
    crevoPlugin->OnDocumentChanged();
    return 0;
}

DocumentClosedNotifier::DocumentClosedNotifier(QXW_AIPlugin* plugin, ToolkitControl* toolkit)
    : QXW_AINotifier(plugin, "DocumentClosed", "AI Document Closed Notifier"), crevoPlugin(toolkit)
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

SelectionChangedNotifier::SelectionChangedNotifier(QXW_AIPlugin* plugin, ToolkitControl* toolkit)
    : QXW_AINotifier(plugin, "SelectionChanged", "AI Art Selection Changed Notifier"), crevoPlugin(toolkit)
{}

ASErr SelectionChangedNotifier::Notify(AINotifierMessage*)
{
    if (crevoPlugin)
        crevoPlugin->OnSelectionChanged();
    return 0;
}

}  // namespace Crevo
