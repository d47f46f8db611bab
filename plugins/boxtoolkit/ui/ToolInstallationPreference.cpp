// The tool-installation preference; see ToolInstallationPreference.h.
#include "plugins/boxtoolkit/ui/ToolInstallationPreference.h"

#include "framework/plugin/QXW_AISuiteManager.h"

namespace {

const char kSection[] = "JQPACK";
const char kKey[] = "ToolInstallation Preference";

}  // namespace

int32_t ReadToolInstallationPreference()
{
    int32_t value = 0;
    if (!sAIPreference || sAIPreference->GetIntegerPreference(kSection, kKey, &value) != 0)
        return 0;
    if (value == 0 || value == 1 || value == 2)
        return value;
    WriteToolInstallationPreference(0);
    return 0;
}

ASErr WriteToolInstallationPreference(int32_t value)
{
    if (!sAIPreference)
        return 1;
    return sAIPreference->PutIntegerPreference(kSection, kKey, value);
}
