// Short forms for building documents in tests and benchmarks, so that a
// reader of a test sees the fixture's tree in a few lines.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/host/document.h"

namespace standin {

// Layers by title, art by type and name, each added as the last child of
// its parent.
class DocumentBuilder {
public:
    explicit DocumentBuilder(Document& document) : doc_(document) {}

    Layer* AddLayer(const std::string& title, uint32_t flags = kLayerDefaultFlags, Layer* parent = nullptr)
    {
        return doc_.AddLayer(title, flags, parent);
    }
    // Art in a tree (parent given) or beside it (parent null).
    Art* Add(Art* parent, int16_t type, const std::string& name, int32_t attributes = 0);
    Art* Group(Art* parent, const std::string& name, int32_t attributes = 0)
    {
        return Add(parent, kAIGroupArt, name, attributes);
    }
    Art* Path(Art* parent, const std::string& name, int32_t attributes = 0)
    {
        return Add(parent, kAIPathArt, name, attributes);
    }
    Art* CompoundPath(Art* parent, const std::string& name, int32_t attributes = 0)
    {
        return Add(parent, kAICompoundPathArt, name, attributes);
    }
    // Placed art whose content is `content` (art beside the tree).
    Art* Placed(Art* parent, const std::string& name, Art* content);
    // Fills the path with a new pattern drawn from `patternArt`.
    Pattern* FillWithPattern(Art* path, const std::string& patternName, Art* patternArt);
    // A new custom colour with a swatch of the same name, as a designer's
    // line types ("Cut", "Crease") are kept; the colour a path is stroked
    // with to be of that type.
    AIColor SwatchColour(const std::string& name);
    // A symbol instance of a new symbol defined by `definition`.
    Art* SymbolInstance(Art* parent, const std::string& name, const std::string& symbolName, Art* definition);

    // A string tag on the art (a layer's tags go on its group).
    Art* Tag(Art* art, const std::string& key, const std::string& value)
    {
        art->tags[key] = value;
        return art;
    }
    // A path through the points (corner anchors, handles on the anchors).
    Art* PathThrough(Art* parent, const std::string& name, std::initializer_list<AIRealPoint> points,
                     bool closed = false);
    // Coloured shapes for the draw-art suite: a closed path filled in
    // `fillRgb` (0xRRGGBB), unstroked. The rectangle runs through its four
    // corners; the disc is four quarter arcs (handles at 0.5523 of the
    // radius), a circle to well within a hundredth of its radius.
    Art* FilledRectangle(Art* parent, const std::string& name, AIRealRect rect, uint32_t fillRgb);
    Art* FilledDisc(Art* parent, const std::string& name, AIRealPoint centre, double radius,
                    uint32_t fillRgb);
    // Strokes the path in `strokeRgb`, `width` points wide.
    Art* Stroke(Art* path, uint32_t strokeRgb, float width)
    {
        path->strokePaint = true;
        path->strokeRgb = strokeRgb;
        path->strokeWidth = width;
        return path;
    }
    // Gives the art an opacity mask made of `maskArt` (art beside the tree).
    Art* Mask(Art* art, Art* maskArt, bool linked)
    {
        art->mask = maskArt;
        art->maskLinked = linked;
        return art;
    }
    void PageSize(double width, double height) { doc_.pageSize = {width, height}; }
    void RulerOrigin(double x, double y) { doc_.rulerOrigin = {x, y}; }
    void DictionaryInteger(const std::string& key, int32_t value) { doc_.dictionary[key] = value; }
    void NoDictionary() { doc_.hasDictionary = false; }
    // A view of that zoom whose top-left corner shows `offset`, centred on
    // `centre`.
    View* AddView(double zoom, AIRealPoint offset, AIRealPoint centre)
    {
        return doc_.AddView(View{zoom, offset, centre});
    }

    Document& document() { return doc_; }

private:
    Document& doc_;
};

}  // namespace standin
