// "AI Art Style Suite" of the stand-in host (versions 1004 and 1005): the
// styled art beside an art, and the art's style, kept once per distinct look
// of a document (artstyle.h).
#include <memory>
#include <vector>

#include "platform/host/artstyle.h"
#include "platform/host/document.h"
#include "platform/hostapi/aiartstyle.h"

namespace standin {
namespace {

struct ArtStyles {
    std::vector<std::unique_ptr<ArtStyle>> styles;
};

bool SameColor(const AIColor& a, const AIColor& b)
{
    return a.kind == b.kind && a.pattern == b.pattern && a.custom == b.custom && a.tint == b.tint;
}

ASErr GetStyledArt(AIArtHandle art, AIArtHandle* styled)
{
    return LinkedArt("GetStyledArt", art, styled, &Art::styled);
}

ASErr GetArtStyle(AIArtHandle handle, AIArtStyleHandle* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    Art* art = nullptr;
    if (ASErr error = CurrentArt("GetArtStyle", handle, &art))
        return error;
    ArtStyle look;
    look.document = CurrentDocument(*Host::Current());
    look.strokePaint = art->strokePaint;
    if (look.strokePaint)
        look.stroke = art->stroke;
    auto& styles = Host::Current()->Extension<ArtStyles>().styles;
    for (const auto& style : styles) {
        if (style->document == look.document && style->strokePaint == look.strokePaint &&
            SameColor(style->stroke, look.stroke)) {
            *out = reinterpret_cast<AIArtStyleHandle>(style.get());
            return 0;
        }
    }
    styles.push_back(std::make_unique<ArtStyle>(look));
    *out = reinterpret_cast<AIArtStyleHandle>(styles.back().get());
    return 0;
}

const AIArtStyleSuite kSuite = {GetStyledArt, GetArtStyle};

}  // namespace

const ArtStyle* CurrentArtStyle(AIArtStyleHandle handle)
{
    Host* host = Host::Current();
    if (!host || !handle)
        return nullptr;
    const Document* current = CurrentDocument(*host);
    for (const auto& style : host->Extension<ArtStyles>().styles)
        if (reinterpret_cast<AIArtStyleHandle>(style.get()) == handle)
            return style->document == current ? style.get() : nullptr;
    return nullptr;
}

void InstallAIArtStyleSuite(Host& host)
{
    for (int32_t version : {1004, 1005})
        host.AddSuite(kAIArtStyleSuite, version, &kSuite);
}

}  // namespace standin
