// The product factory the framework's entry calls on the host's start-up
// message: the 3D viewer's plug-in object. A construction error stays as
// the object's start-up error, and the entry deletes the object.
#include "framework/plugin/QXW_PluginEntry.h"
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"

QXW_AIPlugin* CreatePluginObject(SPMessageData* message)
{
    return new QX_3DMvdPlugin(message);
}
