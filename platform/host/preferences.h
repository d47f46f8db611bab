// The stand-in host's preference store, as the preference suite serves it:
// values of six kinds under a section and a key (an empty section is the
// host's own). Tests seed and read it here, and carry it from one host to
// the next through a file, as the host keeps its preferences between runs.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/host/host.h"

namespace standin {

struct PreferenceValue {
    enum Kind {
        kInteger,
        kBoolean,
        kReal,
        kString,
        kPoint,
        kBlock
    } kind = kInteger;
    int32_t integer = 0;  // also the boolean (0 or 1)
    double real = 0;
    std::string bytes;  // string text or block bytes
    int32_t h = 0, v = 0;
};

void SetIntegerPreference(Host& host, const std::string& prefix, const std::string& suffix, int32_t value);
// False when nothing is stored under the key.
bool FindIntegerPreference(Host& host, const std::string& prefix, const std::string& suffix, int32_t* value);
void SetRealPreference(Host& host, const std::string& prefix, const std::string& suffix, double value);
// False when nothing of the kind is stored under the key.
bool FindRealPreference(Host& host, const std::string& prefix, const std::string& suffix, double* value);
void SetPreference(Host& host, const std::string& prefix, const std::string& suffix,
                   const PreferenceValue& value);
// False when nothing is stored under the key.
bool FindPreference(Host& host, const std::string& prefix, const std::string& suffix, PreferenceValue* value);
// How many times the preference suite wrote any value.
int PreferenceWrites(Host& host);

// Writes every preference to the file through the platform's safe save
// (mode, owner and links kept; a locked file is refused). False with a
// message and the save's reason when it cannot be written; the file is then
// as it was.
bool SavePreferences(Host& host, const std::string& path, std::string* error);
// Replaces the host's preferences with those of a file SavePreferences
// wrote. False with a message when the file cannot be read or a line is
// malformed; the preferences are then as they were.
bool LoadPreferences(Host& host, const std::string& path, std::string* error);

}  // namespace standin
