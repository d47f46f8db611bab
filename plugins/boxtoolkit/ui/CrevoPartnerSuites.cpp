// The partner suites; see CrevoPartnerSuites.h. They are outside the
// framework's suite table, so they are acquired through the current basic
// suite directly and kept: the table releases only its own rows.
#include "plugins/boxtoolkit/ui/CrevoPartnerSuites.h"

#include "framework/plugin/QXW_AISuiteManager.h"

const KelvraDurUvivozSuite* sKelvraDurUvivozSuite = nullptr;
const Kelvra3DSuite* sKelvra3DSuite = nullptr;

namespace {

template <class Suite>
bool AcquirePartner(const char* name, int32_t version, const Suite** out)
{
    const void* suite = nullptr;
    if (!sSPBasic || !sSPBasic->AcquireSuite || sSPBasic->AcquireSuite(name, version, &suite) != 0)
        suite = nullptr;
    *out = static_cast<const Suite*>(suite);
    return suite != nullptr;
}

}  // namespace

bool AcquireDurUvivozSuite()
{
    return AcquirePartner(kKelvraDurUvivozSuite, kKelvraDurUvivozSuiteVersion2, &sKelvraDurUvivozSuite);
}

bool Acquire3DSuite()
{
    return AcquirePartner(kKelvra3DSuite, kKelvra3DSuiteVersion, &sKelvra3DSuite);
}
