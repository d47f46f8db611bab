// The exported fold suite; see CrevoSuiteImp.h.
#include "plugins/boxtoolkit/plugin/CrevoSuiteImp.h"

#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/boxtoolkit/plugin/QX_CrevoPlugin.h"
#include "plugins/boxtoolkit/plugin/QX_ToolkitMenus.h"

namespace {

// Set while the suite object exists; the entries have no other way to the
// plug-in object.
QX_CrevoPlugin* sCrevoPlugin = nullptr;

ASErr FoldBoxFile()
{
    QXW_AIMenu* menu = sCrevoPlugin ? static_cast<QXW_AIMenu*>(sCrevoPlugin->GetFoldMenu()) : nullptr;
    if (!menu)
        return kCrevoNotStartedError;
    return menu->Go(nullptr);
}

ASErr CreateBasicBox()
{
    QXW_AIMenu* menu = sCrevoPlugin ? static_cast<QXW_AIMenu*>(sCrevoPlugin->GetCreateBoxMenu()) : nullptr;
    if (!menu)
        return kCrevoNotStartedError;
    return menu->Go(nullptr);
}

}  // namespace

CrevoSuiteImp::CrevoSuiteImp(QX_CrevoPlugin* plugin) : fTable(nullptr), fSuite(nullptr)
{
    sCrevoPlugin = plugin;
    void* block = nullptr;
    if (!sSPBlocks ||
        sSPBlocks->AllocateBlock(kKelvraFoldSuiteBlockSize, kKelvraFoldSuiteBlock, &block) != 0 || !block)
        return;
    fTable = static_cast<KelvraFoldSuite*>(block);
    fTable->FoldBoxFile = FoldBoxFile;
    fTable->CreateBasicBox = CreateBasicBox;
    if (sSPSuites)
        sSPSuites->AddSuite(plugin->GetPluginRef(), kKelvraFoldSuite, kKelvraFoldSuiteVersion, 1, fTable,
                            &fSuite);
}

CrevoSuiteImp::~CrevoSuiteImp()
{
    sCrevoPlugin = nullptr;
}
