// "AI Preference Suite" of the stand-in host (version 1004): values of six
// kinds under a section and a key, kept for the life of the host and
// carried to a later host through a preferences file.
//
// The file is text, one value a line after the head line "kv-preferences 1":
// kind letter, section and key as hexadecimal bytes ("-" for empty), then
// the value (decimal integer, 0 or 1, a real, "h v", or hexadecimal bytes).
// Hexadecimal keeps any byte of a name or text off the line structure.
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/preferences.h"
#include "platform/hostapi/aipreference.h"
#include "platform/system/safesave.h"

namespace standin {
namespace {

using Key = std::pair<std::string, std::string>;

struct PreferenceStore {
    std::map<Key, PreferenceValue> values;
    int writes = 0;
};

constexpr const char kFileHead[] = "kv-preferences 1";
// A preferences file larger than this is not ours.
constexpr std::streamoff kMaxFileBytes = 16 << 20;

Key KeyOf(const char* prefix, const char* suffix)
{
    return {prefix ? prefix : "", suffix};
}

ASErr Enter(const char* call, const char* suffix, PreferenceStore** store)
{
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure(call))
        return injected;
    if (!suffix)
        return kSPBadParameterError;
    *store = &host->Extension<PreferenceStore>();
    return 0;
}

// The stored value of that kind: 0 with *found null when nothing is stored.
ASErr Lookup(const char* call, const char* prefix, const char* suffix, PreferenceValue::Kind kind,
             const PreferenceValue** found)
{
    *found = nullptr;
    PreferenceStore* store = nullptr;
    if (ASErr error = Enter(call, suffix, &store))
        return error;
    auto it = store->values.find(KeyOf(prefix, suffix));
    if (it == store->values.end())
        return 0;
    if (it->second.kind != kind)
        return kAIPreferenceKindError;
    *found = &it->second;
    return 0;
}

ASErr Store(const char* call, const char* prefix, const char* suffix, const PreferenceValue& value)
{
    PreferenceStore* store = nullptr;
    if (ASErr error = Enter(call, suffix, &store))
        return error;
    store->values[KeyOf(prefix, suffix)] = value;
    ++store->writes;
    return 0;
}

ASErr GetIntegerPreference(const char* prefix, const char* suffix, int32_t* value)
{
    const PreferenceValue* found = nullptr;
    if (!value)
        return kSPBadParameterError;
    ASErr error = Lookup("GetIntegerPreference", prefix, suffix, PreferenceValue::kInteger, &found);
    if (found)
        *value = found->integer;
    return error;
}

ASErr PutIntegerPreference(const char* prefix, const char* suffix, int32_t value)
{
    PreferenceValue stored;
    stored.kind = PreferenceValue::kInteger;
    stored.integer = value;
    return Store("PutIntegerPreference", prefix, suffix, stored);
}

ASErr GetBooleanPreference(const char* prefix, const char* suffix, ASBoolean* value)
{
    const PreferenceValue* found = nullptr;
    if (!value)
        return kSPBadParameterError;
    ASErr error = Lookup("GetBooleanPreference", prefix, suffix, PreferenceValue::kBoolean, &found);
    if (found)
        *value = found->integer != 0;
    return error;
}

ASErr PutBooleanPreference(const char* prefix, const char* suffix, ASBoolean value)
{
    PreferenceValue stored;
    stored.kind = PreferenceValue::kBoolean;
    stored.integer = value ? 1 : 0;
    return Store("PutBooleanPreference", prefix, suffix, stored);
}

ASErr GetRealPreference(const char* prefix, const char* suffix, double* value)
{
    const PreferenceValue* found = nullptr;
    if (!value)
        return kSPBadParameterError;
    ASErr error = Lookup("GetRealPreference", prefix, suffix, PreferenceValue::kReal, &found);
    if (found)
        *value = found->real;
    return error;
}

ASErr PutRealPreference(const char* prefix, const char* suffix, double value)
{
    PreferenceValue stored;
    stored.kind = PreferenceValue::kReal;
    stored.real = value;
    return Store("PutRealPreference", prefix, suffix, stored);
}

ASErr GetStringPreference(const char* prefix, const char* suffix, char* value, size_t size)
{
    const PreferenceValue* found = nullptr;
    if (!value || size == 0)
        return kSPBadParameterError;
    ASErr error = Lookup("GetStringPreference", prefix, suffix, PreferenceValue::kString, &found);
    if (found) {
        size_t length = std::min(found->bytes.size(), size - 1);
        // Never end inside a UTF-8 sequence.
        if (length < found->bytes.size())
            while (length > 0 && (static_cast<unsigned char>(found->bytes[length]) & 0xC0) == 0x80)
                --length;
        memcpy(value, found->bytes.data(), length);
        value[length] = '\0';
    }
    return error;
}

ASErr PutStringPreference(const char* prefix, const char* suffix, const char* value)
{
    if (!value)
        return kSPBadParameterError;
    PreferenceValue stored;
    stored.kind = PreferenceValue::kString;
    stored.bytes = value;
    return Store("PutStringPreference", prefix, suffix, stored);
}

ASErr GetPointPreference(const char* prefix, const char* suffix, AIPoint* value)
{
    const PreferenceValue* found = nullptr;
    if (!value)
        return kSPBadParameterError;
    ASErr error = Lookup("GetPointPreference", prefix, suffix, PreferenceValue::kPoint, &found);
    if (found) {
        value->h = found->h;
        value->v = found->v;
    }
    return error;
}

ASErr PutPointPreference(const char* prefix, const char* suffix, const AIPoint* value)
{
    if (!value)
        return kSPBadParameterError;
    PreferenceValue stored;
    stored.kind = PreferenceValue::kPoint;
    stored.h = value->h;
    stored.v = value->v;
    return Store("PutPointPreference", prefix, suffix, stored);
}

ASErr GetBlockPreference(const char* prefix, const char* suffix, void* block, size_t* size)
{
    const PreferenceValue* found = nullptr;
    if (!size || (!block && *size > 0))
        return kSPBadParameterError;
    ASErr error = Lookup("GetBlockPreference", prefix, suffix, PreferenceValue::kBlock, &found);
    if (!found)
        return error;
    if (found->bytes.size() > *size) {
        *size = found->bytes.size();
        return kAIPreferenceSizeError;
    }
    memcpy(block, found->bytes.data(), found->bytes.size());
    *size = found->bytes.size();
    return 0;
}

ASErr PutBlockPreference(const char* prefix, const char* suffix, const void* block, size_t size)
{
    if (!block && size > 0)
        return kSPBadParameterError;
    PreferenceValue stored;
    stored.kind = PreferenceValue::kBlock;
    stored.bytes.assign(static_cast<const char*>(block), size);
    return Store("PutBlockPreference", prefix, suffix, stored);
}

const AIPreferenceSuite kSuite = {
    GetIntegerPreference, PutIntegerPreference, GetBooleanPreference, PutBooleanPreference,
    GetRealPreference,    PutRealPreference,    GetStringPreference,  PutStringPreference,
    GetPointPreference,   PutPointPreference,   GetBlockPreference,   PutBlockPreference,
};

// --- The preferences file -----------------------------------------------------

const char kKindLetters[] = "IBRSPK";  // in the order of PreferenceValue::Kind

std::string ToHex(const std::string& bytes)
{
    if (bytes.empty())
        return "-";
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

bool FromHex(const std::string& text, std::string* bytes)
{
    bytes->clear();
    if (text == "-")
        return true;
    if (text.empty() || text.size() % 2 != 0)
        return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        int high = HexDigit(text[i]), low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        *bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

bool ParseInt32(const std::string& text, int32_t* value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long parsed = strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < INT32_MIN || parsed > INT32_MAX)
        return false;
    *value = static_cast<int32_t>(parsed);
    return true;
}

std::string ValueText(const PreferenceValue& value)
{
    char buffer[64];
    switch (value.kind) {
    case PreferenceValue::kInteger:
    case PreferenceValue::kBoolean:
        return std::to_string(value.integer);
    case PreferenceValue::kReal:
        snprintf(buffer, sizeof buffer, "%.17g", value.real);
        return buffer;
    case PreferenceValue::kPoint:
        return std::to_string(value.h) + " " + std::to_string(value.v);
    case PreferenceValue::kString:
    case PreferenceValue::kBlock:
        return ToHex(value.bytes);
    }
    return "";
}

// One line of the file into its key and value; false when malformed.
bool ParseLine(const std::string& line, Key* key, PreferenceValue* value)
{
    std::istringstream in(line);
    std::string kind, section, name;
    if (!(in >> kind >> section >> name) || kind.size() != 1)
        return false;
    const char* letter = strchr(kKindLetters, kind[0]);
    if (!letter || kind[0] == '\0')
        return false;
    value->kind = static_cast<PreferenceValue::Kind>(letter - kKindLetters);
    if (!FromHex(section, &key->first) || !FromHex(name, &key->second))
        return false;
    std::vector<std::string> fields;
    for (std::string field; in >> field;)
        fields.push_back(field);
    switch (value->kind) {
    case PreferenceValue::kInteger:
        return fields.size() == 1 && ParseInt32(fields[0], &value->integer);
    case PreferenceValue::kBoolean:
        return fields.size() == 1 && (fields[0] == "0" || fields[0] == "1") &&
               ParseInt32(fields[0], &value->integer);
    case PreferenceValue::kReal: {
        if (fields.size() != 1)
            return false;
        char* end = nullptr;
        value->real = strtod(fields[0].c_str(), &end);
        return *end == '\0' && end != fields[0].c_str();
    }
    case PreferenceValue::kPoint:
        return fields.size() == 2 && ParseInt32(fields[0], &value->h) && ParseInt32(fields[1], &value->v);
    case PreferenceValue::kString:
    case PreferenceValue::kBlock:
        return fields.size() == 1 && FromHex(fields[0], &value->bytes);
    }
    return false;
}

}  // namespace

void InstallAIPreferenceSuite(Host& host)
{
    host.AddSuite(kAIPreferenceSuite, 1004, &kSuite);
}

void SetIntegerPreference(Host& host, const std::string& prefix, const std::string& suffix, int32_t value)
{
    PreferenceValue stored;
    stored.integer = value;
    SetPreference(host, prefix, suffix, stored);
}

bool FindIntegerPreference(Host& host, const std::string& prefix, const std::string& suffix, int32_t* value)
{
    PreferenceValue found;
    if (!FindPreference(host, prefix, suffix, &found) || found.kind != PreferenceValue::kInteger)
        return false;
    *value = found.integer;
    return true;
}

void SetRealPreference(Host& host, const std::string& prefix, const std::string& suffix, double value)
{
    PreferenceValue stored;
    stored.kind = PreferenceValue::kReal;
    stored.real = value;
    SetPreference(host, prefix, suffix, stored);
}

bool FindRealPreference(Host& host, const std::string& prefix, const std::string& suffix, double* value)
{
    PreferenceValue found;
    if (!FindPreference(host, prefix, suffix, &found) || found.kind != PreferenceValue::kReal)
        return false;
    *value = found.real;
    return true;
}

void SetPreference(Host& host, const std::string& prefix, const std::string& suffix,
                   const PreferenceValue& value)
{
    host.Extension<PreferenceStore>().values[{prefix, suffix}] = value;
}

bool FindPreference(Host& host, const std::string& prefix, const std::string& suffix, PreferenceValue* value)
{
    const auto& values = host.Extension<PreferenceStore>().values;
    auto it = values.find({prefix, suffix});
    if (it == values.end())
        return false;
    *value = it->second;
    return true;
}

int PreferenceWrites(Host& host)
{
    return host.Extension<PreferenceStore>().writes;
}

bool SavePreferences(Host& host, const std::string& path, std::string* error)
{
    std::string text = std::string(kFileHead) + "\n";
    for (const auto& entry : host.Extension<PreferenceStore>().values)
        text += std::string(1, kKindLetters[entry.second.kind]) + " " + ToHex(entry.first.first) + " " +
                ToHex(entry.first.second) + " " + ValueText(entry.second) + "\n";

    SafeSaveResult saved = safeSaveFile(path.c_str(), text.data(), text.size());
    if (saved != kSafeSaveDone) {
        *error = "cannot write " + path + ": " + safeSaveReasonText(saved);
        return false;
    }
    return true;
}

bool LoadPreferences(Host& host, const std::string& path, std::string* error)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        *error = "cannot open " + path;
        return false;
    }
    std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxFileBytes) {
        *error = path + " is not a preferences file (size)";
        return false;
    }
    in.seekg(0);
    std::map<Key, PreferenceValue> values;
    std::string line;
    if (!std::getline(in, line) || line != kFileHead) {
        *error = path + " is not a preferences file (head)";
        return false;
    }
    for (int number = 2; std::getline(in, line); ++number) {
        Key key;
        PreferenceValue value;
        if (!ParseLine(line, &key, &value)) {
            *error = path + ": line " + std::to_string(number) + " is malformed";
            return false;
        }
        values[key] = value;
    }
    host.Extension<PreferenceStore>().values = std::move(values);
    return true;
}

}  // namespace standin
