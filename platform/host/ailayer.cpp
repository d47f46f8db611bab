// "AI Layer Suite" of the stand-in host (version 1011): the current
// document's layers and sublayers, their titles, flags and colours, the
// current layer and the look-up by title; layers inserted (top-level, or as
// the first or last sublayer of a layer) and deleted.
#include <algorithm>

#include "platform/host/document.h"
#include "platform/hostapi/aiart.h"
#include "platform/hostapi/ailayer.h"

namespace standin {
namespace {

ASErr GetFirstLayer(AILayerHandle* first)
{
    if (!first)
        return kSPBadParameterError;
    *first = nullptr;
    Document* document = nullptr;
    if (ASErr error = Current("GetFirstLayer", &document))
        return error;
    if (!document->TopLayers().empty())
        *first = HandleOf(document->TopLayers().front());
    return 0;
}

ASErr GetNextLayer(AILayerHandle previous, AILayerHandle* next)
{
    if (!next)
        return kSPBadParameterError;
    *next = nullptr;
    Layer* layer = nullptr;
    if (ASErr error = CurrentLayer("GetNextLayer", previous, &layer))
        return error;
    Document* document = CurrentDocument(*Host::Current());
    *next = HandleOf(document->NextTopLayer(layer));
    return 0;
}

ASErr GetLayerTitle(AILayerHandle handle, AIUnicodeStringRef title)
{
    Layer* layer = nullptr;
    if (ASErr error = CurrentLayer("GetLayerTitle", handle, &layer))
        return error;
    return WriteUnicodeString(*Host::Current(), title, layer->title) ? 0 : kSPUnknownHandleError;
}

ASErr SetLayerTitle(AILayerHandle handle, AIUnicodeStringRef title)
{
    Layer* layer = nullptr;
    if (ASErr error = CurrentLayer("SetLayerTitle", handle, &layer))
        return error;
    std::string text;
    if (!ReadUnicodeString(*Host::Current(), title, &text))
        return kSPUnknownHandleError;
    layer->title = text;
    return 0;
}

// A yes/no of the layer: false on error.
template <class Read>
ASErr Answer(const char* call, AILayerHandle handle, ASBoolean* answer, Read read)
{
    if (!answer)
        return kSPBadParameterError;
    *answer = false;
    Layer* layer = nullptr;
    if (ASErr error = CurrentLayer(call, handle, &layer))
        return error;
    *answer = read(layer);
    return 0;
}

#define LAYER_FLAG(Function, bit)                                                                            \
    ASErr Function(AILayerHandle layer, ASBoolean* answer)                                                   \
    {                                                                                                        \
        return Answer(#Function, layer, answer, [](const Layer* l) { return (l->flags & (bit)) != 0; });     \
    }
LAYER_FLAG(GetLayerVisible, kLayerVisible)
LAYER_FLAG(GetLayerPreview, kLayerPreview)
LAYER_FLAG(GetLayerEditable, kLayerEditable)
LAYER_FLAG(GetLayerPrinted, kLayerPrinted)
LAYER_FLAG(GetLayerDimPlacedImages, kLayerDimPlacedImages)
LAYER_FLAG(GetLayerSelected, kLayerSelected)
LAYER_FLAG(GetLayerIsTemplate, kLayerTemplate)
#undef LAYER_FLAG

ASErr LayerHasArt(AILayerHandle layer, ASBoolean* answer)
{
    return Answer("LayerHasArt", layer, answer, Document::HasArt);
}

ASErr LayerHasSelectedArt(AILayerHandle layer, ASBoolean* answer)
{
    return Answer("LayerHasSelectedArt", layer, answer, Document::HasSelectedArt);
}

ASErr GetLayerFirstChild(AILayerHandle handle, AILayerHandle* child)
{
    if (!child)
        return kSPBadParameterError;
    *child = nullptr;
    Layer* layer = nullptr;
    if (ASErr error = CurrentLayer("GetLayerFirstChild", handle, &layer))
        return error;
    if (!layer->sublayers.empty())
        *child = HandleOf(layer->sublayers.front());
    return 0;
}

ASErr GetNextLayerSibling(AILayerHandle handle, AILayerHandle* sibling)
{
    if (!sibling)
        return kSPBadParameterError;
    *sibling = nullptr;
    Layer* layer = nullptr;
    if (ASErr error = CurrentLayer("GetNextLayerSibling", handle, &layer))
        return error;
    if (!layer->parent) {
        *sibling = HandleOf(CurrentDocument(*Host::Current())->NextTopLayer(layer));
        return 0;
    }
    const std::vector<Layer*>& level = layer->parent->sublayers;
    for (size_t i = 0; i + 1 < level.size(); ++i)
        if (level[i] == layer)
            *sibling = HandleOf(level[i + 1]);
    return 0;
}

ASErr SetFlag(const char* call, AILayerHandle handle, uint32_t bit, ASBoolean on)
{
    Layer* layer = nullptr;
    if (ASErr error = CurrentLayer(call, handle, &layer))
        return error;
    ++layer->setterCalls;
    layer->flags = on ? layer->flags | bit : layer->flags & ~bit;
    return 0;
}

ASErr SetLayerEditable(AILayerHandle layer, ASBoolean editable)
{
    return SetFlag("SetLayerEditable", layer, kLayerEditable, editable);
}

ASErr SetLayerVisible(AILayerHandle layer, ASBoolean visible)
{
    return SetFlag("SetLayerVisible", layer, kLayerVisible, visible);
}

ASErr InsertLayer(AILayerHandle prepHandle, int16_t paintOrder, AILayerHandle* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    Document* document = nullptr;
    if (ASErr error = Current("InsertLayer", &document))
        return error;
    size_t index = 0;
    if (prepHandle) {
        Layer* prep = nullptr;
        if (ASErr error = CurrentLayer("InsertLayer", prepHandle, &prep))
            return error;
        if (paintOrder == kPlaceInsideOnTop || paintOrder == kPlaceInsideOnBottom) {
            *out = HandleOf(document->InsertSublayer(prep, paintOrder == kPlaceInsideOnTop));
            return 0;
        }
        const std::vector<Layer*>& top = document->TopLayers();
        auto it = std::find(top.begin(), top.end(), prep);
        if (it == top.end() || (paintOrder != kPlaceAbove && paintOrder != kPlaceBelow))
            return kSPBadParameterError;
        index = static_cast<size_t>(it - top.begin()) + (paintOrder == kPlaceBelow ? 1 : 0);
    } else if (paintOrder == kPlaceBelowAll) {
        index = document->TopLayers().size();
    }
    *out = HandleOf(document->InsertTopLayer("", index));
    return 0;
}

ASErr DeleteLayer(AILayerHandle handle)
{
    Layer* layer = nullptr;
    if (ASErr error = CurrentLayer("DeleteLayer", handle, &layer))
        return error;
    CurrentDocument(*Host::Current())->DeleteLayer(layer);
    return 0;
}

ASErr GetLayerColor(AILayerHandle handle, AILayerColor* color)
{
    if (!color)
        return kSPBadParameterError;
    Layer* layer = nullptr;
    if (ASErr error = CurrentLayer("GetLayerColor", handle, &layer))
        return error;
    *color = layer->color;
    return 0;
}

ASErr SetLayerColor(AILayerHandle handle, const AILayerColor* color)
{
    if (!color)
        return kSPBadParameterError;
    Layer* layer = nullptr;
    if (ASErr error = CurrentLayer("SetLayerColor", handle, &layer))
        return error;
    layer->color = *color;
    return 0;
}

ASErr GetCurrentLayer(AILayerHandle* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    Document* document = nullptr;
    if (ASErr error = Current("GetCurrentLayer", &document))
        return error;
    Layer* current = document->currentLayer;
    if (current && !current->deleted)
        *out = HandleOf(current);
    else if (!document->TopLayers().empty())
        *out = HandleOf(document->TopLayers().front());
    return 0;
}

ASErr SetCurrentLayer(AILayerHandle handle)
{
    Layer* layer = nullptr;
    if (ASErr error = CurrentLayer("SetCurrentLayer", handle, &layer))
        return error;
    CurrentDocument(*Host::Current())->currentLayer = layer;
    return 0;
}

// Depth first in layer order: a layer, then its sublayers, then the next.
Layer* TitledLayer(const std::vector<Layer*>& level, const std::string& title)
{
    for (Layer* layer : level) {
        if (layer->deleted)
            continue;
        if (layer->title == title)
            return layer;
        if (Layer* below = TitledLayer(layer->sublayers, title))
            return below;
    }
    return nullptr;
}

ASErr GetLayerByTitle(AILayerHandle* out, AIUnicodeStringRef title)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    Document* document = nullptr;
    if (ASErr error = Current("GetLayerByTitle", &document))
        return error;
    std::string text;
    if (!ReadUnicodeString(*Host::Current(), title, &text))
        return kSPUnknownHandleError;
    *out = HandleOf(TitledLayer(document->TopLayers(), text));
    return 0;
}

ASErr SetLayerDimPlacedImages(AILayerHandle layer, ASBoolean dim)
{
    return SetFlag("SetLayerDimPlacedImages", layer, kLayerDimPlacedImages, dim);
}

void DeselectArt(Art* art)
{
    for (; art; art = art->next) {
        art->attributes &= ~kAIArtSelected;
        DeselectArt(art->firstChild);
    }
}

ASErr DeselectArtOnLayer(AILayerHandle handle)
{
    Layer* layer = nullptr;
    if (ASErr error = CurrentLayer("DeselectArtOnLayer", handle, &layer))
        return error;
    // A sublayer's group is a child of its parent's, so the walk below the
    // layer's group reaches the sublayers' art too.
    if (layer->group) {
        layer->group->attributes &= ~kAIArtSelected;
        DeselectArt(layer->group->firstChild);
    }
    return 0;
}

const AILayerSuite kSuite = {
    GetFirstLayer,           GetNextLayer,       GetLayerTitle,
    SetLayerTitle,           GetLayerVisible,    GetLayerPreview,
    GetLayerEditable,        GetLayerPrinted,    GetLayerDimPlacedImages,
    GetLayerSelected,        LayerHasArt,        LayerHasSelectedArt,
    GetLayerIsTemplate,      GetLayerFirstChild, GetNextLayerSibling,
    SetLayerEditable,        SetLayerVisible,    GetLayerColor,
    SetLayerColor,           InsertLayer,        DeleteLayer,
    GetCurrentLayer,         SetCurrentLayer,    GetLayerByTitle,
    SetLayerDimPlacedImages, DeselectArtOnLayer,
};

}  // namespace

void InstallAILayerSuite(Host& host)
{
    host.AddSuite(kAILayerSuite, 1011, &kSuite);
}

}  // namespace standin
