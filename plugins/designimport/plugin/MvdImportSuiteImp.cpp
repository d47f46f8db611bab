// The exported box import suite; see MvdImportSuiteImp.h.
#include "plugins/designimport/plugin/MvdImportSuiteImp.h"

#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/designimport/plugin/QX_MvdPlugin.h"

namespace {

// Set while the suite object exists; the entries have no other way to the
// plug-in object.
QX_MvdPlugin* sMvdPlugin = nullptr;

ASErr PlaceBoxFile(const char* path)
{
    if (!sMvdPlugin || !path)
        return kKelvraNoFileFormatError;
    return sMvdPlugin->PlaceBoxFile(path);
}

ASErr OpenBoxFile(const char* path)
{
    if (!sMvdPlugin || !path)
        return kKelvraNoFileFormatError;
    return sMvdPlugin->OpenBoxFile(path);
}

}  // namespace

MvdImportSuiteImp::MvdImportSuiteImp(QX_MvdPlugin* plugin)
    : table(nullptr), suiteVersion1(nullptr), suiteVersion2(nullptr)
{
    sMvdPlugin = plugin;
    void* block = nullptr;
    if (sSPBlocks &&
        sSPBlocks->AllocateBlock(kKelvraDurUvivozSuiteBlockSize, kKelvraDurUvivozSuiteBlock, &block) == 0 &&
        block) {
        table = static_cast<KelvraDurUvivozSuite*>(block);
        table->PlaceBoxFile = PlaceBoxFile;
        table->OpenBoxFile = OpenBoxFile;
    }
    if (!sSPSuites)
        return;
    sSPSuites->AddSuite(plugin->GetPluginRef(), kKelvraDurUvivozSuite, kKelvraDurUvivozSuiteVersion1,
                        kKelvraDurUvivozSuiteVersion1, block, &suiteVersion1);
    sSPSuites->AddSuite(plugin->GetPluginRef(), kKelvraDurUvivozSuite, kKelvraDurUvivozSuiteVersion2,
                        kKelvraDurUvivozSuiteVersion2, block, &suiteVersion2);
}

MvdImportSuiteImp::~MvdImportSuiteImp()
{
    sMvdPlugin = nullptr;
}
