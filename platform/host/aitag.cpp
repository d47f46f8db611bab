// "AI Tag Suite" of the stand-in host (version 1002): string tags kept on
// the current document's art.
#include <string.h>

#include "platform/host/document.h"
#include "platform/hostapi/aitag.h"

namespace standin {
namespace {

bool IsString(const char* type)
{
    return type && strcmp(type, "string") == 0;
}

ASErr SetTag(AIArtHandle handle, const char* name, const char* type, const void* value)
{
    if (!name || !value || !IsString(type))
        return kSPBadParameterError;
    Art* art = nullptr;
    if (ASErr error = CurrentArt("SetTag", handle, &art))
        return error;
    art->tags[name] = static_cast<const char*>(value);
    return 0;
}

ASErr GetTag(AIArtHandle handle, const char* name, const char* type, void* value)
{
    if (!name || !value)
        return kSPBadParameterError;
    Art* art = nullptr;
    if (ASErr error = CurrentArt("GetTag", handle, &art))
        return error;
    if (!IsString(type))
        return kAIBadTagError;
    auto it = art->tags.find(name);
    if (it == art->tags.end())
        return kAIBadTagError;
    *static_cast<const char**>(value) = it->second.c_str();
    return 0;
}

ASErr RemoveTag(AIArtHandle handle, const char* name)
{
    if (!name)
        return kSPBadParameterError;
    Art* art = nullptr;
    if (ASErr error = CurrentArt("RemoveTag", handle, &art))
        return error;
    return art->tags.erase(name) ? 0 : kAIBadTagError;
}

const AITagSuite kSuite = {SetTag, GetTag, RemoveTag};

}  // namespace

void InstallAITagSuite(Host& host)
{
    host.AddSuite(kAITagSuite, 1002, &kSuite);
}

}  // namespace standin
