// "AI Preference Suite" of the stand-in host (version 1004): integer and
// real preferences kept for the life of the host.
#include <map>
#include <string>
#include <utility>

#include "platform/host/preferences.h"
#include "platform/hostapi/aipreference.h"

namespace standin {
namespace {

struct PreferenceStore {
    std::map<std::pair<std::string, std::string>, int32_t> integers;
    std::map<std::pair<std::string, std::string>, double> reals;
    int writes = 0;
};

ASErr Enter(const char* call, PreferenceStore** store)
{
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure(call))
        return injected;
    *store = &host->Extension<PreferenceStore>();
    return 0;
}

ASErr GetIntegerPreference(const char* prefix, const char* suffix, int32_t* value)
{
    PreferenceStore* store = nullptr;
    if (ASErr error = Enter("GetIntegerPreference", &store))
        return error;
    if (!prefix || !suffix || !value)
        return kSPBadParameterError;
    auto it = store->integers.find({prefix, suffix});
    if (it != store->integers.end())
        *value = it->second;
    return 0;
}

ASErr PutIntegerPreference(const char* prefix, const char* suffix, int32_t value)
{
    PreferenceStore* store = nullptr;
    if (ASErr error = Enter("PutIntegerPreference", &store))
        return error;
    if (!prefix || !suffix)
        return kSPBadParameterError;
    store->integers[{prefix, suffix}] = value;
    ++store->writes;
    return 0;
}

ASErr GetRealPreference(const char* prefix, const char* suffix, double* value)
{
    PreferenceStore* store = nullptr;
    if (ASErr error = Enter("GetRealPreference", &store))
        return error;
    if (!prefix || !suffix || !value)
        return kSPBadParameterError;
    auto it = store->reals.find({prefix, suffix});
    if (it != store->reals.end())
        *value = it->second;
    return 0;
}

ASErr PutRealPreference(const char* prefix, const char* suffix, double value)
{
    PreferenceStore* store = nullptr;
    if (ASErr error = Enter("PutRealPreference", &store))
        return error;
    if (!prefix || !suffix)
        return kSPBadParameterError;
    store->reals[{prefix, suffix}] = value;
    ++store->writes;
    return 0;
}

const AIPreferenceSuite kSuite = {GetIntegerPreference, PutIntegerPreference, GetRealPreference,
                                  PutRealPreference};

}  // namespace

void InstallAIPreferenceSuite(Host& host)
{
    host.AddSuite(kAIPreferenceSuite, 1004, &kSuite);
}

void SetIntegerPreference(Host& host, const std::string& prefix, const std::string& suffix, int32_t value)
{
    host.Extension<PreferenceStore>().integers[{prefix, suffix}] = value;
}

bool FindIntegerPreference(Host& host, const std::string& prefix, const std::string& suffix, int32_t* value)
{
    const auto& integers = host.Extension<PreferenceStore>().integers;
    auto it = integers.find({prefix, suffix});
    if (it == integers.end())
        return false;
    *value = it->second;
    return true;
}

void SetRealPreference(Host& host, const std::string& prefix, const std::string& suffix, double value)
{
    host.Extension<PreferenceStore>().reals[{prefix, suffix}] = value;
}

bool FindRealPreference(Host& host, const std::string& prefix, const std::string& suffix, double* value)
{
    const auto& reals = host.Extension<PreferenceStore>().reals;
    auto it = reals.find({prefix, suffix});
    if (it == reals.end())
        return false;
    *value = it->second;
    return true;
}

int PreferenceWrites(Host& host)
{
    return host.Extension<PreferenceStore>().writes;
}

}  // namespace standin
