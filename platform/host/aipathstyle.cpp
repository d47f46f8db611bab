// "AI Path Style Suite" of the stand-in host (versions 1009 to 1011): the
// paint of a path and the current path style, which the host keeps for the
// next path the user draws. 1011 reads the current style with three
// arguments, the older versions with two.
#include <algorithm>
#include <cmath>

#include "platform/host/document.h"
#include "platform/host/pathstyle.h"
#include "platform/hostapi/aipathstyle.h"

namespace standin {
namespace {

ASErr GetPathStyle(AIArtHandle handle, AIPathStyle* style)
{
    if (!style)
        return kSPBadParameterError;
    *style = AIPathStyle{};
    Art* art = nullptr;
    if (ASErr error = CurrentArt("GetPathStyle", handle, &art))
        return error;
    if (art->type != kAIPathArt && art->type != kAICompoundPathArt)
        return kSPBadParameterError;
    style->fillPaint = art->fillPaint;
    style->fill.kind = art->fillKind;
    style->fill.pattern = art->fillKind == kAIPatternColor ? HandleOf(art->fillPattern) : nullptr;
    style->fill.custom = art->fillKind == kAICustomColor ? art->fillCustom : nullptr;
    style->fill.tint = art->fillTint;
    style->fillOverprint = art->fillOverprint;
    style->strokePaint = art->strokePaint;
    style->stroke = art->stroke;
    style->strokeOverprint = art->strokeOverprint;
    style->strokeWidth = art->strokeWidth;
    style->dash = art->dash;
    return 0;
}

// A colour the document can show: custom colours must be its own.
bool ValidColor(const Document& document, const AIColor& color)
{
    if (color.kind == kAICustomColor)
        return document.CustomColorOf(color.custom) != nullptr;
    if (color.kind == kAIPatternColor)
        return document.PatternOf(color.pattern) != nullptr;
    return color.kind == kAIGrayColor || color.kind == kAIFourColor;
}

uint32_t PackRgb(double r, double g, double b)
{
    auto byte = [](double v) { return uint32_t(std::lround(std::min(1.0, std::max(0.0, v)) * 255)); };
    return byte(r) << 16 | byte(g) << 8 | byte(b);
}

// Process inks to the screen by the plain complement, as the colour
// conversion suite does.
uint32_t InksRgb(double cyan, double magenta, double yellow, double black)
{
    return PackRgb((1 - cyan) * (1 - black), (1 - magenta) * (1 - black), (1 - yellow) * (1 - black));
}

// The colour the host paints `color` in (0xRRGGBB), or `unchanged` for a
// pattern, which has no one colour.
uint32_t ShownRgb(const Document& document, const AIColor& color, uint32_t unchanged)
{
    switch (color.kind) {
    case kAIGrayColor:
        return PackRgb(1 - color.tint, 1 - color.tint, 1 - color.tint);
    case kAIFourColor:
        return InksRgb(color.four.cyan, color.four.magenta, color.four.yellow, color.four.black);
    case kAICustomColor:
        if (const CustomColor* custom = document.CustomColorOf(color.custom)) {
            // A tint thins every ink of the colour alike.
            const double amount = 1 - std::min(1.0f, std::max(0.0f, color.tint));
            return InksRgb(custom->color.cyan * amount, custom->color.magenta * amount,
                           custom->color.yellow * amount, custom->color.black * amount);
        }
        return unchanged;
    default:
        return unchanged;
    }
}

ASErr SetPathStyle(AIArtHandle handle, const AIPathStyle* style)
{
    Art* art = nullptr;
    if (ASErr error = CurrentArt("SetPathStyle", handle, &art))
        return error;
    Document* document = nullptr;
    Current("SetPathStyle", &document);
    if (!style || (art->type != kAIPathArt && art->type != kAICompoundPathArt))
        return kSPBadParameterError;
    if (style->dash.length < 0 || style->dash.length > kAIMaxDashLength || style->strokeWidth < 0)
        return kSPBadParameterError;
    if ((style->fillPaint && !ValidColor(*document, style->fill)) ||
        (style->strokePaint && !ValidColor(*document, style->stroke)))
        return kSPBadParameterError;
    art->fillPaint = style->fillPaint;
    art->fillKind = style->fill.kind;
    art->fillPattern =
        style->fill.kind == kAIPatternColor ? document->PatternOf(style->fill.pattern) : nullptr;
    art->fillCustom = style->fill.kind == kAICustomColor ? style->fill.custom : nullptr;
    art->fillTint = style->fill.tint;
    art->fillOverprint = style->fillOverprint;
    art->strokePaint = style->strokePaint;
    art->stroke = style->stroke;
    art->strokeOverprint = style->strokeOverprint;
    art->strokeWidth = style->strokeWidth;
    art->dash = style->dash;
    // What the host paints: the draw-art suite and the document window.
    if (style->fillPaint)
        art->fillRgb = ShownRgb(*document, style->fill, art->fillRgb);
    if (style->strokePaint)
        art->strokeRgb = ShownRgb(*document, style->stroke, art->strokeRgb);
    return 0;
}

ASErr CurrentStyle(const char* call, AIPathStyle* style, AIPathStyleMap* map)
{
    Host* host = Host::Current();
    if (!host || !style)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure(call))
        return injected;
    *style = host->Extension<CurrentPathStyle>().style;
    if (map)
        *map = AIPathStyleMap{1, 1, 1, 1, 1, 1};
    return 0;
}

ASErr GetCurrentPathStyle2(AIPathStyle* style, AIPathStyleMap* map)
{
    return CurrentStyle("GetCurrentPathStyle", style, map);
}

ASErr GetCurrentPathStyle3(AIPathStyle* style, AIPathStyleMap* map, AIDictionaryRef* advancedStroke)
{
    if (advancedStroke)
        *advancedStroke = nullptr;
    return CurrentStyle("GetCurrentPathStyle", style, map);
}

const AIPathStyleSuite1010 kSuite1010 = {GetPathStyle, SetPathStyle, GetCurrentPathStyle2};
const AIPathStyleSuite1011 kSuite1011 = {GetPathStyle, SetPathStyle, GetCurrentPathStyle3};

}  // namespace

CurrentPathStyle::CurrentPathStyle()
{
    style.fillPaint = true;
    style.fill.kind = kAIGrayColor;
    style.fill.tint = 0;
    style.strokePaint = true;
    style.stroke.kind = kAIGrayColor;
    style.stroke.tint = 1;
    style.strokeWidth = 1;
}

void InstallAIPathStyleSuite(Host& host)
{
    host.AddSuite(kAIPathStyleSuite, 1009, &kSuite1010);
    host.AddSuite(kAIPathStyleSuite, 1010, &kSuite1010);
    host.AddSuite(kAIPathStyleSuite, 1011, &kSuite1011);
}

}  // namespace standin
