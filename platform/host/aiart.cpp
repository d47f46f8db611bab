// "AI Art Suite" of the stand-in host (versions 1013 to 1015): types,
// attributes, tree links, bounds, names and editing of the current
// document's art. An art's name is its record's name (the builder's label):
// empty, it reads as the default name of its type.
#include "platform/host/document.h"
#include "platform/host/undo.h"
#include "platform/hostapi/aiart.h"

namespace standin {
namespace {

ASErr GetArtType(AIArtHandle handle, int16_t* type)
{
    if (!type)
        return kSPBadParameterError;
    Art* art = nullptr;
    ASErr error = CurrentArt("GetArtType", handle, &art);
    *type = art ? art->type : int16_t(kAIUnknownArt);
    return error;
}

ASErr GetArtUserAttr(AIArtHandle handle, int32_t mask, int32_t* attributes)
{
    if (!attributes)
        return kSPBadParameterError;
    Art* art = nullptr;
    ASErr error = CurrentArt("GetArtUserAttr", handle, &art);
    *attributes = art ? art->attributes & mask : 0;
    return error;
}

ASErr GetArtParent(AIArtHandle art, AIArtHandle* parent)
{
    return LinkedArt("GetArtParent", art, parent, &Art::parent);
}

ASErr GetArtFirstChild(AIArtHandle art, AIArtHandle* child)
{
    return LinkedArt("GetArtFirstChild", art, child, &Art::firstChild);
}

// Walks go from sibling to sibling doing some work at each art: the step
// asks for the record after the sibling and for the sibling's first tag.
ASErr GetArtSibling(AIArtHandle art, AIArtHandle* sibling)
{
    ASErr error = LinkedArt("GetArtSibling", art, sibling, &Art::next);
    if (error || !*sibling)
        return error;
    const Art* next = reinterpret_cast<const Art*>(*sibling);
    if (!next->tags.empty())
        __builtin_prefetch(&*next->tags.begin());
    ReadAhead(next->next, 0, kArtWalkedLines);
    return 0;
}

ASErr GetFirstArtOfLayer(AILayerHandle handle, AIArtHandle* art)
{
    if (!art)
        return kSPBadParameterError;
    *art = nullptr;
    Layer* layer = nullptr;
    if (ASErr error = CurrentLayer("GetFirstArtOfLayer", handle, &layer))
        return error;
    *art = HandleOf(layer->group);
    return 0;
}

ASBoolean IsArtStyledArt(AIArtHandle handle)
{
    Art* art = nullptr;
    return CurrentArt("IsArtStyledArt", handle, &art) == 0 && art->isStyledArt;
}

ASBoolean ArtCanHaveChildren(AIArtHandle handle)
{
    Art* art = nullptr;
    return CurrentArt("ArtCanHaveChildren", handle, &art) == 0 && art->canHaveChildren;
}

ASErr GetArtTransformBounds(AIArtHandle handle, const AIRealMatrix* matrix, int32_t, AIRealRect* bounds)
{
    if (!bounds)
        return kSPBadParameterError;
    *bounds = {0, 0, 0, 0};
    Art* art = nullptr;
    if (ASErr error = CurrentArt("GetArtTransformBounds", handle, &art))
        return error;
    ArtBounds(art, matrix, bounds);
    return 0;
}

ASErr IsArtLayerGroup(AIArtHandle handle, ASBoolean* answer)
{
    if (!answer)
        return kSPBadParameterError;
    *answer = false;
    Art* art = nullptr;
    if (ASErr error = CurrentArt("IsArtLayerGroup", handle, &art))
        return error;
    *answer = art->layer && art->layer->group == art;
    return 0;
}

ASErr NewArt(int16_t type, int16_t paintOrder, AIArtHandle prepHandle, AIArtHandle* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    if (type != kAIGroupArt && type != kAIPathArt)
        return kSPBadParameterError;
    Art* prep = nullptr;
    if (ASErr error = CurrentArt("NewArt", prepHandle, &prep))
        return error;
    Document* document = CurrentDocument(*Host::Current());
    Art* made = document->NewArt(type, "", 0, prep);
    if (!document->Place(made, paintOrder, prep)) {
        made->disposed = true;
        return kSPBadParameterError;
    }
    *out = HandleOf(made);
    return 0;
}

void MarkDisposed(Art* art)
{
    art->disposed = true;
    if (art->mask)
        MarkDisposed(art->mask);
    for (Art* child = art->firstChild; child; child = child->next)
        MarkDisposed(child);
}

ASErr DisposeArt(AIArtHandle handle)
{
    Art* art = nullptr;
    if (ASErr error = CurrentArt("DisposeArt", handle, &art))
        return error;
    // A layer's own group goes only with its layer.
    if (art->layer && art->layer->group == art)
        return kSPBadParameterError;
    CurrentDocument(*Host::Current())->Unlink(art);
    MarkDisposed(art);
    return 0;
}

ASErr DuplicateArt(AIArtHandle handle, int16_t paintOrder, AIArtHandle prepHandle, AIArtHandle* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    Art* art = nullptr;
    Art* prep = nullptr;
    if (ASErr error = CurrentArt("DuplicateArt", handle, &art))
        return error;
    if (ASErr error = CurrentArt("DuplicateArt", prepHandle, &prep))
        return error;
    if (art->layer && art->layer->group == art)
        return kSPBadParameterError;
    Document* document = CurrentDocument(*Host::Current());
    Art* copy = document->Copy(art, prep);
    if (!document->Place(copy, paintOrder, prep)) {
        MarkDisposed(copy);
        return kSPBadParameterError;
    }
    *out = HandleOf(copy);
    return 0;
}

ASErr SetArtUserAttr(AIArtHandle handle, int32_t mask, int32_t attributes)
{
    Art* art = nullptr;
    if (ASErr error = CurrentArt("SetArtUserAttr", handle, &art))
        return error;
    KeepForUndo(art);
    int32_t bits = (art->attributes & ~mask) | (attributes & mask);
    if ((bits & (kAIArtLocked | kAIArtHidden)) || LayerLockedOrHidden(art->layer))
        bits &= ~kAIArtSelected;
    art->attributes = bits;
    return 0;
}

ASErr GetLayerOfArt(AIArtHandle handle, AILayerHandle* layer)
{
    if (!layer)
        return kSPBadParameterError;
    *layer = nullptr;
    Art* art = nullptr;
    if (ASErr error = CurrentArt("GetLayerOfArt", handle, &art))
        return error;
    *layer = HandleOf(art->layer);
    return 0;
}

ASErr ReorderArt(AIArtHandle handle, int16_t paintOrder, AIArtHandle prepHandle)
{
    Art* art = nullptr;
    Art* prep = nullptr;
    if (ASErr error = CurrentArt("ReorderArt", handle, &art))
        return error;
    if (ASErr error = CurrentArt("ReorderArt", prepHandle, &prep))
        return error;
    if ((art->layer && art->layer->group == art) || !art->parent || art == prep)
        return kSPBadParameterError;
    Document* document = CurrentDocument(*Host::Current());
    Art* parent = art->parent;
    Art* next = art->next;
    document->Unlink(art);
    if (document->Place(art, paintOrder, prep))
        return 0;
    // Back where it was.
    if (next)
        document->Place(art, kPlaceAbove, next);
    else
        document->Place(art, kPlaceInsideOnBottom, parent);
    return kSPBadParameterError;
}

// The name the host shows for art nobody named.
const char* DefaultName(int16_t type)
{
    switch (type) {
    case kAIGroupArt:
        return "<Group>";
    case kAIPathArt:
        return "<Path>";
    case kAICompoundPathArt:
        return "<Compound Path>";
    case kAIPlacedArt:
        return "<Placed>";
    case kAIPluginArt:
        return "<Plugin Art>";
    case kAITextFrameArt:
        return "<Text>";
    case kAISymbolArt:
        return "<Symbol>";
    default:
        return "<Art>";
    }
}

ASErr GetArtName(AIArtHandle handle, AIUnicodeStringRef name, ASBoolean* isDefaultName)
{
    Art* art = nullptr;
    if (ASErr error = CurrentArt("GetArtName", handle, &art))
        return error;
    const bool unnamed = art->name.empty();
    if (!WriteUnicodeString(*Host::Current(), name, unnamed ? DefaultName(art->type) : art->name))
        return kSPBadParameterError;
    if (isDefaultName)
        *isDefaultName = unnamed;
    return 0;
}

ASErr SetArtName(AIArtHandle handle, AIUnicodeStringRef name)
{
    Art* art = nullptr;
    if (ASErr error = CurrentArt("SetArtName", handle, &art))
        return error;
    std::string text;
    if (!ReadUnicodeString(*Host::Current(), name, &text))
        return kSPBadParameterError;
    art->name = text;
    return 0;
}

const AIArtSuite kSuite = {GetArtType,
                           GetArtUserAttr,
                           GetArtParent,
                           GetArtFirstChild,
                           GetArtSibling,
                           GetFirstArtOfLayer,
                           IsArtStyledArt,
                           ArtCanHaveChildren,
                           GetArtTransformBounds,
                           IsArtLayerGroup,
                           NewArt,
                           DisposeArt,
                           DuplicateArt,
                           SetArtUserAttr,
                           GetLayerOfArt,
                           ReorderArt,
                           GetArtName,
                           SetArtName};

}  // namespace

void InstallAIArtSuite(Host& host)
{
    for (int32_t version : {1013, 1014, 1015})
        host.AddSuite(kAIArtSuite, version, &kSuite);
}

}  // namespace standin
