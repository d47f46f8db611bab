// "AI Art Style Parser Suite" of the stand-in host (versions 1004 to 1006):
// parsers read the styles of the art style suite (artstyle.h). Each parser
// is checked against the live ones before use; those never disposed of are
// counted for tests.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/host/artstyle.h"
#include "platform/hostapi/aiartstyleparser.h"

namespace standin {
namespace {

struct Parser {
    bool parsed = false;
    ArtStyle style;  // a copy: the parse outlives nothing it reads
};

struct Parsers {
    std::vector<std::unique_ptr<Parser>> live;
};

Parser* LiveParser(const char* call, AIStyleParser handle, ASErr* error)
{
    Host* host = Host::Current();
    *error = kSPBadParameterError;
    if (!host)
        return nullptr;
    if ((*error = host->TakeFailure(call)) != 0)
        return nullptr;
    for (const auto& parser : host->Extension<Parsers>().live)
        if (reinterpret_cast<AIStyleParser>(parser.get()) == handle)
            return parser.get();
    *error = kSPUnknownHandleError;
    return nullptr;
}

ASErr NewParser(AIStyleParser* out)
{
    Host* host = Host::Current();
    if (!out || !host)
        return kSPBadParameterError;
    *out = nullptr;
    if (ASErr injected = host->TakeFailure("NewParser"))
        return injected;
    auto& live = host->Extension<Parsers>().live;
    live.push_back(std::make_unique<Parser>());
    *out = reinterpret_cast<AIStyleParser>(live.back().get());
    return 0;
}

ASErr DisposeParser(AIStyleParser handle)
{
    ASErr error = 0;
    Parser* parser = LiveParser("DisposeParser", handle, &error);
    if (!parser)
        return error;
    auto& live = Host::Current()->Extension<Parsers>().live;
    live.erase(std::find_if(live.begin(), live.end(), [parser](const auto& p) { return p.get() == parser; }));
    return 0;
}

ASErr ParseStyle(AIStyleParser handle, AIArtStyleHandle styleHandle)
{
    ASErr error = 0;
    Parser* parser = LiveParser("ParseStyle", handle, &error);
    if (!parser)
        return error;
    const ArtStyle* style = CurrentArtStyle(styleHandle);
    if (!style)
        return kSPUnknownHandleError;
    parser->style = *style;
    parser->parsed = true;
    return 0;
}

ASErr GetStroke(AIStyleParser handle, ASBoolean* stroked, AIColor* color)
{
    ASErr error = 0;
    Parser* parser = LiveParser("GetStroke", handle, &error);
    if (!parser)
        return error;
    if (!stroked || !color || !parser->parsed)
        return kSPBadParameterError;
    *stroked = parser->style.strokePaint;
    if (*stroked)
        *color = parser->style.stroke;
    return 0;
}

const AIArtStyleParserSuite kSuite = {NewParser, DisposeParser, ParseStyle, GetStroke};

}  // namespace

size_t LiveStyleParsers(Host& host)
{
    return host.Extension<Parsers>().live.size();
}

void InstallAIArtStyleParserSuite(Host& host)
{
    for (int32_t version : {1004, 1005, 1006})
        host.AddSuite(kAIArtStyleParserSuite, version, &kSuite);
}

}  // namespace standin
