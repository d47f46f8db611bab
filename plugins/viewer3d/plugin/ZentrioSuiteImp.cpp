// Registration of "Kelvra 3D Suite"; see ZentrioSuiteImp.h.
#include "plugins/viewer3d/plugin/ZentrioSuiteImp.h"

#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/shared/Kelvra3DSuite.h"
#include "plugins/viewer3d/plugin/Kelvra3DSuiteRasterizeArt.h"
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"

QX_3DMvdPlugin* ZentrioSuiteImp::sPlugin = nullptr;

ZentrioSuiteImp::ZentrioSuiteImp(QX_3DMvdPlugin* plugin) : functions(nullptr), suiteRef(nullptr)
{
    sPlugin = plugin;
    void* block = nullptr;
    if (!sSPBlocks || sSPBlocks->AllocateBlock(kKelvra3DSuiteBlockSize, kKelvra3DSuiteBlock, &block) != 0 ||
        !block)
        return;
    functions = static_cast<Kelvra3DSuite*>(block);
    functions->RasterizeArt = Kelvra3DSuiteRasterizeArt;
    // Without its table the suite is not offered: a partner that acquired
    // it would call through a null table.
    if (sSPSuites && plugin)
        sSPSuites->AddSuite(plugin->GetPluginRef(), kKelvra3DSuite, kKelvra3DSuiteVersion,
                            kKelvra3DSuiteVersion, functions, &suiteRef);
}
