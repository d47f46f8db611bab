// The exported fold suite; see CrevoSuiteImp.h.
#include "plugins/boxtoolkit/plugin/CrevoSuiteImp.h"

#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_AIPlugin.h"
#include "plugins/boxtoolkit/plugin/QX_ToolkitMenus.h"
#include "plugins/boxtoolkit/plugin/ToolkitControl.h"

namespace {

// Set while the suite object exists; the entries have no other way to the
// plug-in object.
ToolkitControl* sCrevoPlugin = nullptr;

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

CrevoSuiteImp::CrevoSuiteImp(QXW_AIPlugin* plugin, ToolkitControl* toolkit) : fTable(nullptr), fSuite(nullptr)
{
    sCrevoPlugin = toolkit;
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
