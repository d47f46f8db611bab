// The registering constructor of the file format base; see
// QXW_AIFileFormat.h.
#include "framework/plugin/QXW_AIFileFormat.h"

#include "framework/plugin/QXW_AIPlugin.h"
#include "framework/plugin/QXW_AISuiteManager.h"

QXW_AIFileFormat::QXW_AIFileFormat(QXW_AIPlugin* plugin, const char* name, const AIFileFormatData* data,
                                   int32_t options)
    : fHandle(nullptr), fPlugin(plugin)
{
    if (!plugin)
        return;
    plugin->RequireSuite(kAIFileFormatSuite);
    if (!sAIFileFormat)
        return;  // the suite could not be acquired: never ask through null
    AIFileFormatHandle handle = nullptr;
    if (sAIFileFormat->AddFileFormat(plugin->GetPluginRef(), name, data, options, &handle, 0) == 0)
        fHandle = handle;
}
