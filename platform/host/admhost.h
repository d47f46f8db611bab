// The headless dialog manager of the stand-in host: one per host, made on
// first use. The "ADM ..." suites (adm*.cpp) serve it; tests reach it here.
#pragma once

#include <vector>

#include "platform/dialogs/dialogmanager.h"
#include "platform/host/host.h"

namespace standin {

inline DialogManager& Dialogs(Host& host)
{
    return host.Extension<DialogManager>();
}

// The manager of the current host, null outside any host.
inline DialogManager* CurrentDialogs()
{
    Host* host = Host::Current();
    return host ? &Dialogs(*host) : nullptr;
}

// The mouse pointer plug-ins set through "ADM Basic Suite": the last
// plug-in and cursor resource, how many times one was set, and every id in
// the order set (-3 the host's wait cursor, -4 its arrow).
struct PlatformCursor {
    SPPluginRef plugin = nullptr;
    int32_t cursorID = 0;
    int sets = 0;
    std::vector<int32_t> history;
};

inline PlatformCursor& Cursor(Host& host)
{
    return host.Extension<PlatformCursor>();
}

}  // namespace standin
