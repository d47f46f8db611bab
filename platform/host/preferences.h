// The stand-in host's preference store, as the preference suite serves it:
// integers and reals under a section and a key. Tests seed and read it here.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/host/host.h"

namespace standin {

void SetIntegerPreference(Host& host, const std::string& prefix, const std::string& suffix, int32_t value);
// False when nothing is stored under the key.
bool FindIntegerPreference(Host& host, const std::string& prefix, const std::string& suffix, int32_t* value);
void SetRealPreference(Host& host, const std::string& prefix, const std::string& suffix, double value);
// False when nothing is stored under the key.
bool FindRealPreference(Host& host, const std::string& prefix, const std::string& suffix, double* value);
// How many times the preference suite wrote any value.
int PreferenceWrites(Host& host);

}  // namespace standin
