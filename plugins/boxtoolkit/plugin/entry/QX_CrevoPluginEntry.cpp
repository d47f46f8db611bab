// The product factory of the box toolkit: what the framework's entry calls
// to make the plug-in object. Kept apart from the toolkit's other sources
// so that in-process tests can link those with a factory of their own.
#include "framework/plugin/QXW_PluginEntry.h"
#include "plugins/boxtoolkit/plugin/QX_CrevoPlugin.h"

QXW_AIPlugin* CreatePluginObject(SPMessageData* message)
{
    return new QX_CrevoPlugin(message);
}
