// The partner suites; see QX_3DPartnerSuites.h. They are outside the
// framework's suite table, so they go through the current basic suite.
#include "plugins/viewer3d/ui/QX_3DPartnerSuites.h"

#include "framework/plugin/QXW_AISuiteManager.h"

const KelvraDurUvivozSuite* sQX3DDurUvivozSuite = nullptr;
const KelvraFoldSuite* sQX3DFoldSuite = nullptr;

namespace {

bool AcquireByName(const char* name, int32_t version, const void** suite)
{
    *suite = nullptr;
    return sSPBasic && sSPBasic->AcquireSuite && sSPBasic->AcquireSuite(name, version, suite) == 0 && *suite;
}

}  // namespace

bool AcquireDurUvivozSuite()
{
    const void* suite = nullptr;
    if (!AcquireByName(kKelvraDurUvivozSuite, kKelvraDurUvivozSuiteVersion2, &suite))
        return false;
    sQX3DDurUvivozSuite = static_cast<const KelvraDurUvivozSuite*>(suite);
    return true;
}

bool AcquireFoldSuite()
{
    const void* suite = nullptr;
    if (!AcquireByName(kKelvraFoldSuite, kKelvraFoldSuiteVersion, &suite))
        return false;
    sQX3DFoldSuite = static_cast<const KelvraFoldSuite*>(suite);
    return true;
}
