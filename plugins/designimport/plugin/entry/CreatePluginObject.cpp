// The product factory the framework's entry calls on the host's start-up
// message: the import plug-in's object. A construction error stays as the
// object's start-up error, and the entry deletes the object.
#include "framework/plugin/QXW_PluginEntry.h"
#include "plugins/designimport/plugin/QX_MvdPlugin.h"

QXW_AIPlugin* CreatePluginObject(SPMessageData* message)
{
    return new QX_MvdPlugin(message);
}
