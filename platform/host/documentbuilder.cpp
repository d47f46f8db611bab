// Building documents in a few lines; see documentbuilder.h.
#include "platform/host/documentbuilder.h"

#include <memory>

#include "platform/hostapi/aipathstyle.h"

namespace standin {

// With a null parent the append is skipped and the art stays beside the tree, ready to be handed
// to Placed, FillWithPattern, SymbolInstance or Mask.
Art* DocumentBuilder::Add(Art* parent, int16_t type, const std::string& name, int32_t attributes)
{
    Art* art = doc_.NewArt(type, name, attributes, parent);
    if (parent)
        doc_.AppendChild(parent, art);
    return art;
}

Art* DocumentBuilder::PathThrough(Art* parent, const std::string& name,
                                  std::initializer_list<AIRealPoint> points, bool closed)
{
    Art* path = Add(parent, kAIPathArt, name);
    // Anchor and both handles share the point, so the sides come out straight. An empty list adds
    // no segments.
    for (const AIRealPoint& point : points)
        path->segments.push_back({point, point, point, true});
    path->closed = closed;
    return path;
}

Art* DocumentBuilder::FilledRectangle(Art* parent, const std::string& name, AIRealRect rect, uint32_t fillRgb)
{
    // A rectangle with left 0, top 10, right 20, bottom 0 runs (0,10), (20,10), (20,0), (0,0). The
    // closed flag supplies the fourth side, so the first corner is not repeated.
    Art* path = PathThrough(
        parent, name,
        {{rect.left, rect.top}, {rect.right, rect.top}, {rect.right, rect.bottom}, {rect.left, rect.bottom}},
        true);
    path->fillPaint = true;
    path->fillRgb = fillRgb;
    return path;
}

Art* DocumentBuilder::FilledDisc(Art* parent, const std::string& name, AIRealPoint centre, double radius,
                                 uint32_t fillRgb)
{
    // The handle length that makes a cubic quarter arc meet the circle at
    // its middle.
    const double k = 0.5522847498 * radius;
    const double x = centre.h, y = centre.v, r = radius;
    Art* path = Add(parent, kAIPathArt, name);
    // Counter-clockwise from the right: each anchor's handles lie along the
    // tangent, `in` before the anchor and `out` after it.
    path->segments.push_back({{x + r, y}, {x + r, y - k}, {x + r, y + k}, false});
    // With centre (0,0) and radius 100, k is about 55.23: this anchor sits at (0,100), its handles
    // at (55.23,100) and (-55.23,100).
    path->segments.push_back({{x, y + r}, {x + k, y + r}, {x - k, y + r}, false});
    path->segments.push_back({{x - r, y}, {x - r, y + k}, {x - r, y - k}, false});
    path->segments.push_back({{x, y - r}, {x - k, y - r}, {x + k, y - r}, false});
    // Four anchors give three arcs; closing the path adds the fourth, from the last anchor back to
    // the first.
    path->closed = true;
    path->fillPaint = true;
    path->fillRgb = fillRgb;
    return path;
}

Art* DocumentBuilder::Placed(Art* parent, const std::string& name, Art* content)
{
    Art* placed = Add(parent, kAIPlacedArt, name);
    placed->content = content;
    return placed;
}

Pattern* DocumentBuilder::FillWithPattern(Art* path, const std::string& patternName, Art* patternArt)
{
    Pattern* pattern = doc_.NewPattern(patternName, patternArt);
    path->fillPaint = true;
    // A fillRgb set earlier stays on the path; the kind is what marks the fill as a pattern.
    path->fillKind = kAIPatternColor;
    path->fillPattern = pattern;
    return pattern;
}

AIColor DocumentBuilder::SwatchColour(const std::string& name)
{
    auto colour = std::make_unique<CustomColor>();
    colour->name = name;
    AIColor color{};
    color.kind = kAICustomColor;
    // The handle is the address of the CustomColor itself. Moving the unique_ptr into the document
    // leaves the object where it is, so the handle holds for as long as the document keeps the
    // colour.
    color.custom = reinterpret_cast<AICustomColorHandle>(colour.get());
    doc_.customColors.push_back(std::move(colour));
    auto swatch = std::make_unique<Swatch>();
    swatch->name = name;
    swatch->color = color;
    doc_.swatches.push_back(std::move(swatch));
    return color;
}

Art* DocumentBuilder::SymbolInstance(Art* parent, const std::string& name, const std::string& symbolName,
                                     Art* definition)
{
    Art* instance = Add(parent, kAISymbolArt, name);
    instance->symbol = doc_.NewSymbol(symbolName, definition);
    return instance;
}

}  // namespace standin
