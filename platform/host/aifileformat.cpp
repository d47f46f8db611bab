// "AI File Format Suite" of the stand-in host (version 1001), and the File >
// Open and File > Place commands that offer a path to the formats plug-ins
// added (commands.h). A format is a record owned by the host; its handle
// is the record's address. The commands reach the format's plug-in with
// the caller "AI File Format", the format's handle, the option and the
// path, as the host does.
#include <strings.h>

#include <memory>

#include "platform/host/commands.h"
#include "platform/host/document.h"
#include "platform/hostapi/aifileformat.h"

namespace standin {
namespace {

struct FormatRegistry {
    std::vector<std::unique_ptr<FileFormatInfo>> formats;
    CommandLog log;
};

FormatRegistry& Registry(Host& host)
{
    return host.Extension<FormatRegistry>();
}

ASErr AddFileFormat(SPPluginRef plugin, const char* name, const AIFileFormatData* data, int32_t options,
                    AIFileFormatHandle* fileFormat, int32_t extendedOptions)
{
    if (fileFormat)
        *fileFormat = nullptr;
    Host* host = Host::Current();
    if (!host || !fileFormat)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("AddFileFormat"))
        return injected;
    if (!host->IsPlugin(plugin) || !name || !data)
        return kSPBadParameterError;
    auto record = std::make_unique<FileFormatInfo>();
    record->plugin = host->PluginName(plugin);
    record->name = name;
    record->macFileType = data->macFileType;
    if (data->title)
        record->title.assign(reinterpret_cast<const char*>(data->title + 1), data->title[0]);
    record->titleOrder = data->titleOrder;
    record->extension = data->extension ? data->extension : "";
    record->options = options;
    record->extendedOptions = extendedOptions;
    record->handle = reinterpret_cast<AIFileFormatHandle>(record.get());
    *fileFormat = record->handle;
    Registry(*host).formats.push_back(std::move(record));
    return 0;
}

const AIFileFormatSuite kSuite = {AddFileFormat};

// The text after the last '.' of the path's last part; empty when none.
std::string ExtensionOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return path.substr(dot + 1);
}

ASErr SendToFormat(Host& host, const FileFormatInfo& format, const char* selector, int32_t option,
                   const std::string& path)
{
    AIFilePath file{path};
    AIFileFormatMessage message{};
    message.fileFormat = format.handle;
    message.option = option;
    message.filePath = &file;
    ASErr result = host.Send(format.plugin, kAIFileFormatCaller, selector, &message.d);
    Registry(host).log.calls.push_back({format.name, selector, option, path, result});
    return result;
}

// The first format of the path's extension whose check answers 0; null when
// none does.
const FileFormatInfo* ChooseFormat(Host& host, const std::string& path, int32_t option)
{
    std::string extension = ExtensionOf(path);
    // Formats added while checking are not offered this file.
    size_t count = Registry(host).formats.size();
    for (size_t i = 0; i < count; ++i) {
        const FileFormatInfo& format = *Registry(host).formats[i];
        if (strcasecmp(format.extension.c_str(), extension.c_str()) != 0)
            continue;
        if (SendToFormat(host, format, "AI Check", option, path) == 0)
            return &format;
    }
    return nullptr;
}

void Announce(Host& host, const char* notification)
{
    Registry(host).log.notifications.push_back(notification);
    host.Broadcast(notification);
}

// A custom colour of `from` named in `to`: the colour of that name there,
// made when missing, so that moved art never keeps a handle of a closed
// document.
AICustomColorHandle CarryColour(AICustomColorHandle handle, const Document& from, Document& to)
{
    const CustomColor* colour = from.CustomColorOf(handle);
    if (!colour)
        return nullptr;
    for (const auto& own : to.customColors)
        if (own->name == colour->name)
            return reinterpret_cast<AICustomColorHandle>(own.get());
    to.customColors.push_back(std::make_unique<CustomColor>(*colour));
    return reinterpret_cast<AICustomColorHandle>(to.customColors.back().get());
}

void CarryPaint(AIColor& colour, const Document& from, Document& to)
{
    if (colour.kind == kAICustomColor)
        colour.custom = CarryColour(colour.custom, from, to);
    colour.pattern = nullptr;
}

// The copy's document-bound references, taken over into `to`; what the
// stand-in does not carry (styles, plug-in art, placed content, symbols,
// patterns) is dropped.
void CarryReferences(Art* copy, const Document& from, Document& to)
{
    CarryPaint(copy->stroke, from, to);
    if (copy->fillCustom)
        copy->fillCustom = CarryColour(copy->fillCustom, from, to);
    copy->fillPattern = nullptr;
    for (TextRun& run : copy->textRuns) {
        CarryPaint(run.fill, from, to);
        CarryPaint(run.stroke, from, to);
    }
    copy->styled = copy->result = copy->edit = copy->content = copy->envelopeContents = nullptr;
    copy->symbol = nullptr;
    for (Art* child = copy->firstChild; child; child = child->next)
        CarryReferences(child, from, to);
}

bool IsLayerGroup(const Art* art)
{
    return art->type == kAIGroupArt && art->layer && art->layer->group == art;
}

// Copies every art below `container` into `group` of `to`, looking through
// the groups of sublayers.
void CopyArt(const Art* container, const Document& from, Document& to, Art* group)
{
    for (const Art* art = container->firstChild; art; art = art->next) {
        if (IsLayerGroup(art)) {
            CopyArt(art, from, to, group);
            continue;
        }
        Art* copy = to.Copy(art, group);
        CarryReferences(copy, from, to);
        to.AppendChild(group, copy);
    }
}

Layer* TargetLayer(Document& document)
{
    Layer* layer = document.currentLayer;
    if (layer && !layer->deleted)
        return layer;
    if (!document.TopLayers().empty())
        return document.TopLayers().front();
    return document.AddLayer("Layer 1");
}

}  // namespace

std::vector<FileFormatInfo> FileFormats(Host& host)
{
    std::vector<FileFormatInfo> formats;
    for (const auto& format : Registry(host).formats)
        formats.push_back(*format);
    return formats;
}

CommandLog& Commands(Host& host)
{
    return Registry(host).log;
}

ASErr OpenFile(Host& host, const std::string& path)
{
    const FileFormatInfo* format = ChooseFormat(host, path, kAIFileFormatOpenOption);
    if (!format)
        return kNoFormatError;
    if (ASErr error = SendToFormat(host, *format, "AI Get Parameters", kAIFileFormatOpenOption, path))
        return error;
    Document* previous = CurrentDocument(host);
    Document& document = NewDocument(host);
    document.AddView(View{});
    ASErr result = SendToFormat(host, *format, "AI Go", kAIFileFormatOpenOption, path);
    if (result) {
        CloseDocument(host, &document);
        if (previous)
            SetCurrentDocument(host, previous);
        return result;
    }
    host.AfterCalls([&host] {
        Announce(host, "AI File Format Document Opened Notifier");
        Announce(host, "AI Document View Changed Notifier");
        Announce(host, "AI Art Selection Changed Notifier");
    });
    return 0;
}

ASErr PlaceFile(Host& host, const std::string& path)
{
    Document* target = CurrentDocument(host);
    if (!target)
        return kNoTargetError;
    const FileFormatInfo* format = ChooseFormat(host, path, kAIFileFormatPlaceOption);
    if (!format)
        return kNoFormatError;
    if (ASErr error = SendToFormat(host, *format, "AI Get Parameters", kAIFileFormatPlaceOption, path))
        return error;
    Document& scratch = NewDocument(host);
    ASErr result = SendToFormat(host, *format, "AI Go", kAIFileFormatPlaceOption, path);
    if (!result) {
        Layer* layer = TargetLayer(*target);
        Art* group = target->NewArt(kAIGroupArt, "placed " + path, 0, layer->group);
        target->Place(group, kPlaceInsideOnTop, layer->group);
        for (const Layer* top : scratch.TopLayers())
            CopyArt(top->group, scratch, *target, group);
    }
    CloseDocument(host, &scratch);
    SetCurrentDocument(host, target);
    if (result)
        return result;
    host.AfterCalls([&host] { Announce(host, "AI Art Selection Changed Notifier"); });
    return 0;
}

void SetLayerOptions(Host& host, Layer* layer, uint32_t flags)
{
    if (layer)
        layer->flags = flags;
    Announce(host, "AI Layer Options Notifier");
}

void InstallAIFileFormatSuite(Host& host)
{
    host.AddSuite(kAIFileFormatSuite, 1001, &kSuite);
}

}  // namespace standin
