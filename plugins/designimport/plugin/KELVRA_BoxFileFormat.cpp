// The box file format; see KELVRA_BoxFileFormat.h.
#include "plugins/designimport/plugin/KELVRA_BoxFileFormat.h"

#include <string.h>
#include <strings.h>

#include "plugins/designimport/ui/QX_DurUvivozer.h"
#include "plugins/designimport/plugin/QX_MvdPlugin.h"

namespace {

constexpr char kBoxExtension[] = ".box";
constexpr size_t kBoxExtensionLength = sizeof kBoxExtension - 1;

}  // namespace

KELVRA_BoxFileFormat::KELVRA_BoxFileFormat(QXW_AIPlugin* plugin, const char* name,
                                           const AIFileFormatData* data, int32_t options,
                                           QX_DurUvivozer* importer)
    : QX_CADFileFormat(plugin, name, data, options), importer(importer)
{}

ASErr KELVRA_BoxFileFormat::GetParameters(AIFileFormatMessage*)
{
    return 0;
}

ASErr KELVRA_BoxFileFormat::Go(AIFileFormatMessage* message)
{
    if (!TakePath(message))
        return -1;
    auto* plugin = static_cast<QX_MvdPlugin*>(fPlugin);
    plugin->SetCurrentFormat(this);
    plugin->SetPlacing(message->option != kAIFileFormatOpenOption);
    plugin->SetImportFinished(false);
    if (importer->ImportFromHost(fPath, this))
        return 0;
    // Nothing was read, so nothing waits to be finished.
    plugin->SetImportFinished(true);
    return -1;
}

bool KELVRA_BoxFileFormat::Accepts(const char* path)
{
    if (!path)
        return false;
    size_t length = strlen(path);
    if (length <= kBoxExtensionLength)
        return false;
    if (strcasecmp(path + length - kBoxExtensionLength, kBoxExtension) != 0)
        return false;
    return importer->TestDesign(path) != 0;
}

bool KELVRA_BoxFileFormat::ImportFile(const char* path)
{
    return importer->ReadDesign(path) != 0;
}
