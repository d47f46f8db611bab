// The partner suite; see QX_3DPartnerSuites.h. It is outside the
// framework's suite table, so it goes through the current basic suite.
#include "plugins/viewer3d/QX_3DPartnerSuites.h"

#include "framework/plugin/QXW_AISuiteManager.h"

const KelvraDurUvivozSuite* sQX3DDurUvivozSuite = nullptr;

bool AcquireDurUvivozSuite()
{
    const void* suite = nullptr;
    if (!sSPBasic || !sSPBasic->AcquireSuite ||
        sSPBasic->AcquireSuite(kKelvraDurUvivozSuite, kKelvraDurUvivozSuiteVersion2, &suite) != 0 || !suite)
        return false;
    sQX3DDurUvivozSuite = static_cast<const KelvraDurUvivozSuite*>(suite);
    return true;
}
