// "AI Swatch List Suite" of the stand-in host (version 1005): the swatch list
// of an open document. The list handle is its document; swatch handles are
// checked against the list before use.
#include "platform/host/document.h"
#include "platform/hostapi/aiswatchlist.h"

namespace standin {
namespace {

ASErr ListOf(const char* call, AISwatchListRef list, Document** document)
{
    *document = nullptr;
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure(call))
        return injected;
    *document = DocumentOf(*host, reinterpret_cast<AIDocumentHandle>(list));
    return *document ? 0 : kSPBadParameterError;
}

ASErr GetSwatchList(AIDocumentHandle handle, AISwatchListRef* list)
{
    if (list)
        *list = nullptr;
    Host* host = Host::Current();
    if (!host || !list)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("GetSwatchList"))
        return injected;
    Document* document = handle ? DocumentOf(*host, handle) : CurrentDocument(*host);
    if (!document)
        return handle ? kSPBadParameterError : kAINoDocumentError;
    *list = reinterpret_cast<AISwatchListRef>(HandleOf(document));
    return 0;
}

ASErr CountSwatches(AISwatchListRef list, int32_t* count)
{
    Document* document = nullptr;
    if (ASErr error = ListOf("CountSwatches", list, &document))
        return error;
    if (!count)
        return kSPBadParameterError;
    *count = static_cast<int32_t>(document->swatches.size());
    return 0;
}

AISwatchRef GetNthSwatch(AISwatchListRef list, int32_t index)
{
    Document* document = nullptr;
    if (ListOf("GetNthSwatch", list, &document) || index < 0 ||
        static_cast<size_t>(index) >= document->swatches.size())
        return nullptr;
    return reinterpret_cast<AISwatchRef>(document->swatches[index].get());
}

ASErr InsertNthSwatch(AISwatchListRef list, int32_t index, AISwatchRef* swatch)
{
    if (swatch)
        *swatch = nullptr;
    Document* document = nullptr;
    if (ASErr error = ListOf("InsertNthSwatch", list, &document))
        return error;
    if (!swatch || index < -1 || index > static_cast<int32_t>(document->swatches.size()))
        return kSPBadParameterError;
    auto made = std::make_unique<Swatch>();
    made->color.kind = kAIGrayColor;
    made->color.tint = 1;
    Swatch* record = made.get();
    auto at = index == -1 ? document->swatches.end() : document->swatches.begin() + index;
    document->swatches.insert(at, std::move(made));
    *swatch = reinterpret_cast<AISwatchRef>(record);
    return 0;
}

// The swatch of the current document behind the handle.
ASErr SwatchOf(const char* call, AISwatchRef handle, Swatch** swatch)
{
    *swatch = nullptr;
    Document* document = nullptr;
    if (ASErr error = Current(call, &document))
        return error;
    *swatch = document->SwatchOf(handle);
    return *swatch ? 0 : kSPBadParameterError;
}

ASErr GetAIColor(AISwatchRef handle, AIColor* color)
{
    Swatch* swatch = nullptr;
    if (ASErr error = SwatchOf("GetAIColor", handle, &swatch))
        return error;
    if (!color)
        return kSPBadParameterError;
    *color = swatch->color;
    return 0;
}

ASErr SetAIColor(AISwatchRef handle, const AIColor* color)
{
    Swatch* swatch = nullptr;
    if (ASErr error = SwatchOf("SetAIColor", handle, &swatch))
        return error;
    Document* document = CurrentDocument(*Host::Current());
    if (!color || (color->kind == kAICustomColor && !document->CustomColorOf(color->custom)))
        return kSPBadParameterError;
    swatch->color = *color;
    // A custom colour's swatch shows the colour's own name, as the host's
    // swatches of named colours do.
    if (color->kind == kAICustomColor)
        swatch->name = document->CustomColorOf(color->custom)->name;
    return 0;
}

ASErr GetSwatchName(AISwatchRef handle, AIUnicodeStringRef name)
{
    Swatch* swatch = nullptr;
    if (ASErr error = SwatchOf("GetSwatchName", handle, &swatch))
        return error;
    return WriteUnicodeString(*Host::Current(), name, swatch->name) ? 0 : kSPBadParameterError;
}

ASErr SetSwatchName(AISwatchRef handle, AIUnicodeStringRef name)
{
    Swatch* swatch = nullptr;
    if (ASErr error = SwatchOf("SetSwatchName", handle, &swatch))
        return error;
    std::string utf8;
    if (!ReadUnicodeString(*Host::Current(), name, &utf8))
        return kSPBadParameterError;
    swatch->name = utf8;
    return 0;
}

AISwatchRef GetSwatchByName(AISwatchListRef list, AIUnicodeStringRef name)
{
    Document* document = nullptr;
    std::string utf8;
    if (ListOf("GetSwatchByName", list, &document) || !ReadUnicodeString(*Host::Current(), name, &utf8))
        return nullptr;
    for (const auto& swatch : document->swatches)
        if (swatch->name == utf8)
            return reinterpret_cast<AISwatchRef>(swatch.get());
    return nullptr;
}

const AISwatchListSuite kSuite = {GetSwatchList, CountSwatches, GetNthSwatch,  InsertNthSwatch, GetAIColor,
                                  SetAIColor,    GetSwatchName, SetSwatchName, GetSwatchByName};

}  // namespace

void InstallAISwatchListSuite(Host& host)
{
    host.AddSuite(kAISwatchListSuite, 1005, &kSuite);
}

}  // namespace standin
