// The stand-in host's document model and the list of open documents; see
// document.h.
#include "platform/host/document.h"

#include <algorithm>
#include <stdexcept>

namespace standin {

// A parent from another document throws before anything is made, so a failed call leaves no
// half-built layer behind.
Layer* Document::AddLayer(const std::string& title, uint32_t flags, Layer* parent)
{
    if (parent && !layers_.Holds(parent))
        throw std::invalid_argument("not a layer of this document");
    Layer* made = layers_.New();
    made->title = title;
    made->flags = flags;
    // The parent must be set before MakeArt runs: StorageKey climbs it to find the top-level layer
    // whose chunks the group goes into.
    made->parent = parent;
    made->group = MakeArt(kAIGroupArt, title, 0, made);
    made->group->layer = made;
    if (parent) {
        parent->sublayers.push_back(made);
        AppendChild(parent->group, made->group);
        // AppendChild has just marked the group with the parent's layer, so it is pointed back at
        // its own. SetLayer recognises a sublayer's group by this link.
        made->group->layer = made;
    } else {
        topLayers_.push_back(made);
    }
    return made;
}

// AddLayer appends the layer, so it is taken off the end and put in again at the index. An index
// past the end means last: with three layers and index 7, min(7, 3) gives 3.
Layer* Document::InsertTopLayer(const std::string& title, size_t index, uint32_t flags)
{
    Layer* made = AddLayer(title, flags);
    topLayers_.pop_back();
    topLayers_.insert(topLayers_.begin() + std::min(index, topLayers_.size()), made);
    return made;
}

// Sets the flag that makes ArtOf refuse the handles of this art, its masks and all its
// descendants. The records stay in the pool, so old pointers to them can still be read.
static void MarkArtDead(Art* art)
{
    art->disposed = true;
    if (art->mask)
        MarkArtDead(art->mask);
    for (Art* child = art->firstChild; child; child = child->next)
        MarkArtDead(child);
}

// LayerOf answers null for each layer marked here. The art is marked separately by MarkArtDead,
// which reaches sublayers' art through their groups.
static void MarkLayerDead(Layer* layer)
{
    layer->deleted = true;
    for (Layer* sublayer : layer->sublayers)
        MarkLayerDead(sublayer);
}

Layer* Document::InsertSublayer(Layer* parent, bool onTop, const std::string& title, uint32_t flags)
{
    Layer* made = AddLayer(title, flags, parent);
    if (onTop && parent->sublayers.size() > 1) {
        parent->sublayers.pop_back();
        parent->sublayers.insert(parent->sublayers.begin(), made);
        // Place refuses art that still has a parent, so the group has to leave the bottom position
        // first.
        Unlink(made->group);
        Place(made->group, kPlaceInsideOnTop, parent->group);
        // Place marked the group with the parent's layer, as AppendChild does, so its own layer is
        // restored again.
        made->group->layer = made;
    }
    return made;
}

// A sublayer is recorded twice, in its parent's list and as a group in its parent's art tree, and
// has to leave both. It keeps its parent pointer, so deleting it a second time throws, because the
// list no longer holds it.
void Document::DeleteLayer(Layer* layer)
{
    if (!layer->parent) {
        DeleteTopLayer(layer);
        return;
    }
    std::vector<Layer*>& level = layer->parent->sublayers;
    auto it = std::find(level.begin(), level.end(), layer);
    if (it == level.end())
        throw std::invalid_argument("not a sublayer of its parent");
    level.erase(it);
    Unlink(layer->group);
    MarkArtDead(layer->group);
    MarkLayerDead(layer);
}

// A top-level group has no parent art, so there is nothing to unlink; leaving the list is enough.
void Document::DeleteTopLayer(Layer* layer)
{
    auto it = std::find(topLayers_.begin(), topLayers_.end(), layer);
    if (it == topLayers_.end())
        throw std::invalid_argument("not a top-level layer of this document");
    topLayers_.erase(it);
    MarkArtDead(layer->group);
    MarkLayerDead(layer);
}

// Where new art of a layer is kept: with the other art of its top-level
// layer, groups and compound paths apart from the rest. A walk that takes
// groups whole then reads a compact run of groups, and one that goes into
// them, group after group, reads their contents as one run too. The keys
// are two addresses of the top-level layer's record.
static const void* StorageKey(const Layer* layer, int16_t type)
{
    while (layer && layer->parent)
        layer = layer->parent;
    // Without a layer the key is null, which selects the pool's shared chunks.
    if (!layer)
        return nullptr;
    if (type == kAIGroupArt || type == kAICompoundPathArt)
        return layer;
    return &layer->group;
}

// The layer only chooses where the record is stored. The art's own layer link stays null until the
// caller sets it or links the art into a tree.
Art* Document::MakeArt(int16_t type, const std::string& name, int32_t attributes, const Layer* layer)
{
    Art* made = arts_.New(StorageKey(layer, type));
    made->type = type;
    made->name = name;
    made->attributes = attributes;
    return made;
}

Art* Document::NewArt(int16_t type, const std::string& name, int32_t attributes, const Art* near)
{
    // The nearby art is only a storage hint: null, art of another document or art without a layer
    // sends the record to the shared chunks and is no error.
    return MakeArt(type, name, attributes, near && arts_.Holds(near) ? near->layer : nullptr);
}

// Marks the subtree as part of the layer.
static void SetLayer(Art* art, Layer* layer)
{
    // The art passed in is marked whatever it is; only groups found below it are tested for
    // belonging to a sublayer. That is why callers that link a sublayer's group set its layer
    // again afterwards.
    art->layer = layer;
    for (Art* child = art->firstChild; child; child = child->next)
        // A sublayer's group keeps its own layer.
        if (!(child->type == kAIGroupArt && child->layer && child->layer->group == child))
            SetLayer(child, layer);
}

// All checks come before the first pointer is written, so a throw leaves both trees as they were.
// The parent's type is not checked, which lets Copy rebuild children under art of any type.
void Document::AppendChild(Art* parent, Art* child)
{
    if (!arts_.Holds(parent) || !arts_.Holds(child))
        throw std::invalid_argument("not art of this document");
    if (child->parent || child->previous || child->next)
        throw std::invalid_argument("art is linked already");
    // Climbs from the parent to the root. If group A holds B, appending A to B meets A on the way
    // up and throws, where linking would close a loop that no walk could leave.
    for (Art* up = parent; up; up = up->parent)
        if (up == child)
            throw std::invalid_argument("art cannot hold itself");
    child->parent = parent;
    child->previous = parent->lastChild;
    if (parent->lastChild)
        parent->lastChild->next = child;
    else
        parent->firstChild = child;
    parent->lastChild = child;
    SetLayer(child, parent->layer);
}

static bool IsContainer(const Art* art)
{
    return art->type == kAIGroupArt || art->type == kAICompoundPathArt;
}

// Answers false where AppendChild would throw, and decides that before any link changes. Art that
// already has a parent must go through Unlink first.
bool Document::Place(Art* art, int16_t paintOrder, Art* prep)
{
    if (!arts_.Holds(art) || !arts_.Holds(prep) || art->parent)
        return false;
    Art* parent = nullptr;
    Art* before = nullptr;  // the sibling the art goes in front of, null: last
    switch (paintOrder) {
    case kPlaceInsideOnTop:
        // In an empty container the first child is null, which then means last; for a single child
        // both are the same place.
        parent = prep, before = prep->firstChild;
        break;
    case kPlaceInsideOnBottom:
        parent = prep, before = nullptr;
        break;
    case kPlaceAbove:
        parent = prep->parent, before = prep;
        break;
    case kPlaceBelow:
        parent = prep->parent, before = prep->next;
        break;
    default:
        return false;
    }
    // Above and below take the parent of the reference art, so a top-level layer's group or
    // unlinked art ends here with a null parent.
    if (!parent || !IsContainer(parent))
        return false;
    for (Art* up = parent; up; up = up->parent)
        if (up == art)
            return false;
    art->parent = parent;
    art->next = before;
    // For children A and B and a place above B, the previous sibling becomes A; then A's next and
    // B's previous are both set to the new art. With nothing to go before, the old last child is
    // the previous one.
    art->previous = before ? before->previous : parent->lastChild;
    if (art->previous)
        art->previous->next = art;
    else
        parent->firstChild = art;
    if (before)
        before->previous = art;
    else
        parent->lastChild = art;
    SetLayer(art, parent->layer);
    return true;
}

// Closes the gap between the siblings, or moves the parent's first or last link when the art stood
// at an end. The layer mark is kept, so it may name the former layer until the art is linked
// again. Art without a parent is left alone.
void Document::Unlink(Art* art)
{
    if (!art->parent)
        return;
    if (art->previous)
        art->previous->next = art->next;
    else
        art->parent->firstChild = art->next;
    if (art->next)
        art->next->previous = art->previous;
    else
        art->parent->lastChild = art->previous;
    art->parent = art->previous = art->next = nullptr;
}

Art* Document::Copy(const Art* art, const Art* near)
{
    // Fixed once at the root and handed down, so that masks and children are all stored by the
    // same layer.
    if (!near)
        near = art;
    Art* copy = arts_.New(StorageKey(arts_.Holds(near) ? near->layer : nullptr, art->type));
    *copy = *art;
    // The record assignment also copied the original's tree links. Left in place, they would make
    // AppendChild refuse the copy and tie it to the original's children.
    copy->parent = copy->firstChild = copy->lastChild = copy->previous = copy->next = nullptr;
    // Children appended below inherit this null, so the whole copy belongs to no layer until it is
    // linked into a tree.
    copy->layer = nullptr;
    // The mask and the children are copied in depth; other links, such as styled or content, still
    // point to the same art as the original's.
    if (art->mask)
        copy->mask = Copy(art->mask, near);
    for (const Art* child = art->firstChild; child; child = child->next)
        AppendChild(copy, Copy(child, near));
    return copy;
}

// The handle is only compared with the addresses of the colours, never read through, so a stale
// one gives null.
CustomColor* Document::CustomColorOf(AICustomColorHandle handle) const
{
    for (const auto& color : customColors)
        if (reinterpret_cast<AICustomColorHandle>(color.get()) == handle)
            return color.get();
    return nullptr;
}

Swatch* Document::SwatchOf(const void* handle) const
{
    for (const auto& swatch : swatches)
        if (swatch.get() == handle)
            return swatch.get();
    return nullptr;
}

Pattern* Document::NewPattern(const std::string& name, Art* art)
{
    Pattern* made = patterns_.New();
    made->name = name;
    made->art = art;
    return made;
}

Symbol* Document::NewSymbol(const std::string& name, Art* definition)
{
    Symbol* made = symbols_.New();
    made->name = name;
    made->definition = definition;
    return made;
}

Layer* Document::NextTopLayer(const Layer* layer) const
{
    auto it = std::find(topLayers_.begin(), topLayers_.end(), layer);
    // The order of the two tests matters: the iterator is advanced only when the layer was found.
    // A sublayer, an unknown layer and the last layer all give null.
    if (it == topLayers_.end() || ++it == topLayers_.end())
        return nullptr;
    return *it;
}

// The pool check works on the address alone and must come first; only then may the disposed flag
// be read.
Art* Document::ArtOf(AIArtHandle handle) const
{
    if (!arts_.Holds(handle))
        return nullptr;
    Art* art = reinterpret_cast<Art*>(handle);
    // Plug-ins go through lists of arts that a walk made, in the order their
    // records lie: every handle check asks for the next record's first
    // lines, so that the next call finds them in the caches.
    ReadAhead(art, 1, 3);
    return art->disposed ? nullptr : art;
}

Layer* Document::LayerOf(AILayerHandle handle) const
{
    return layers_.Holds(handle) && !reinterpret_cast<Layer*>(handle)->deleted
               ? reinterpret_cast<Layer*>(handle)
               : nullptr;
}

Pattern* Document::PatternOf(AIPatternHandle handle) const
{
    // Patterns and symbols have no dead flag, so their handles stay good as long as the document
    // exists.
    return patterns_.Holds(handle) ? reinterpret_cast<Pattern*>(handle) : nullptr;
}

Symbol* Document::SymbolOf(AISymbolHandle handle) const
{
    return symbols_.Holds(handle) ? reinterpret_cast<Symbol*>(handle) : nullptr;
}

// Searches in the order of making and includes disposed art. Layer groups carry their layer's
// title as name, so they can match too.
Art* Document::FindArt(const std::string& name) const
{
    for (size_t i = 0; i < arts_.size(); ++i)
        if (arts_[i].name == name)
            return &arts_[i];
    return nullptr;
}

Layer* Document::FindLayer(const std::string& title) const
{
    for (size_t i = 0; i < layers_.size(); ++i)
        if (layers_[i].title == title)
            return &layers_[i];
    return nullptr;
}

View* Document::ViewOf(AIDocumentViewHandle handle) const
{
    for (const auto& view : views_)
        if (HandleOf(view.get()) == handle)
            return view.get();
    return nullptr;
}

View* Document::AddView(const View& view)
{
    // Each view is allocated on its own, so its address, which is its handle, stays the same when
    // the list grows.
    views_.push_back(std::make_unique<View>(view));
    return views_.back().get();
}

// One missing bit anywhere up the chain is enough: a sublayer with flags 0xF under a parent with
// 0xB, where the editable bit 0x4 is off, counts as locked. A null layer gives false.
bool LayerLockedOrHidden(const Layer* layer)
{
    for (; layer; layer = layer->parent)
        if (!(layer->flags & kLayerEditable) || !(layer->flags & kLayerVisible))
            return true;
    return false;
}

static void Extend(AIRealRect* bounds, bool* any, const AIRealPoint& point)
{
    // The first point replaces the zero rectangle; otherwise the origin would be counted into
    // every result.
    if (!*any) {
        *bounds = {point.h, point.v, point.h, point.v};
        *any = true;
        return;
    }
    bounds->left = std::min(bounds->left, point.h);
    bounds->right = std::max(bounds->right, point.h);
    bounds->bottom = std::min(bounds->bottom, point.v);
    bounds->top = std::max(bounds->top, point.v);
}

bool IsBlankCharacter(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == 0x00A0 || c == 0x3000;
}

// A text's extent: from the anchor to the end of the last advance, from the
// baseline to the ink height of its largest run.
static void GatherText(const Art* art, const AIRealMatrix* m, AIRealRect* bounds, bool* any)
{
    if (art->text.empty())
        return;
    double width = 0, height = 0;
    for (const TextRun& run : art->textRuns) {
        // Ten characters at size 12 advance 10 * 0.6 * 12 = 72 units, and the ink height is 0.7 *
        // 12 = 8.4.
        width += run.length * kTextAdvance * run.fontSize;
        height = std::max(height, kTextInkHeight * run.fontSize);
    }
    const AIRealMatrix& t = art->textMatrix;
    // Under a rotation or skew any of the corners can be the outermost, so all four are mapped.
    // The text matrix comes first, then the caller's.
    for (AIRealPoint corner :
         {AIRealPoint{0, 0}, AIRealPoint{width, 0}, AIRealPoint{0, height}, AIRealPoint{width, height}}) {
        AIRealPoint p{t.a * corner.h + t.c * corner.v + t.tx, t.b * corner.h + t.d * corner.v + t.ty};
        if (m)
            p = {m->a * p.h + m->c * p.v + m->tx, m->b * p.h + m->d * p.v + m->ty};
        Extend(bounds, any, p);
    }
}

static void Gather(const Art* art, const AIRealMatrix* m, AIRealRect* bounds, bool* any)
{
    if (art->type == kAITextFrameArt)
        GatherText(art, m, bounds, any);
    // Only the anchor points count, so a curve that bulges beyond its anchors reaches outside
    // these bounds.
    for (const PathSegment& segment : art->segments) {
        AIRealPoint p = segment.p;
        if (m)
            p = {m->a * p.h + m->c * p.v + m->tx, m->b * p.h + m->d * p.v + m->ty};
        Extend(bounds, any, p);
    }
    for (const Art* child = art->firstChild; child; child = child->next)
        Gather(child, m, bounds, any);
}

bool ArtBounds(const Art* art, const AIRealMatrix* matrix, AIRealRect* bounds)
{
    *bounds = {0, 0, 0, 0};
    bool any = false;
    Gather(art, matrix, bounds, &any);
    // False leaves the zero rectangle, which tells art without anchors or text from art that lies
    // at the origin.
    return any;
}

// A sublayer's group is a child of this group, so a layer with just an empty sublayer answers
// true.
bool Document::HasArt(const Layer* layer)
{
    return layer && layer->group && layer->group->firstChild;
}

// Tests the descendants and not the art passed in, so a selected bit on the layer's own group
// alone does not count.
static bool AnySelected(const Art* art)
{
    for (const Art* child = art->firstChild; child; child = child->next)
        if ((child->attributes & kAIArtSelected) || AnySelected(child))
            return true;
    return false;
}

bool Document::HasSelectedArt(const Layer* layer)
{
    return layer && layer->group && AnySelected(layer->group);
}

// --- Open documents ----------------------------------------------------------

namespace {

// Kept once per host through its extension store. The current document is null or one of the open
// ones.
struct Documents {
    std::vector<std::unique_ptr<Document>> open;
    Document* current = nullptr;
    // Closed documents stay allocated until the host goes: a handle is the
    // record's address, and a new document at a freed address would make a
    // plug-in's stale handle name it.
    std::vector<std::unique_ptr<Document>> closed;
};

}  // namespace

Document& NewDocument(Host& host)
{
    Documents& documents = host.Extension<Documents>();
    documents.open.push_back(std::make_unique<Document>());
    documents.current = documents.open.back().get();
    return *documents.current;
}

Document* CurrentDocument(Host& host)
{
    return host.Extension<Documents>().current;
}

void SetCurrentDocument(Host& host, Document* document)
{
    Documents& documents = host.Extension<Documents>();
    // Only an open document can become current; null or a closed one leaves the current document
    // as it is.
    for (const auto& open : documents.open)
        if (open.get() == document)
            documents.current = document;
}

void CloseDocument(Host& host, Document* document)
{
    Documents& documents = host.Extension<Documents>();
    if (documents.current == document)
        documents.current = nullptr;
    for (auto it = documents.open.begin(); it != documents.open.end(); ++it) {
        if (it->get() == document) {
            // Ownership moves to the closed list before the emptied entry is erased. The erase
            // invalidates the iterator, so the function returns at once.
            documents.closed.push_back(std::move(*it));
            documents.open.erase(it);
            return;
        }
    }
}

ASErr Current(const char* call, Document** document)
{
    *document = nullptr;
    Host* host = Host::Current();
    if (!host)
        return kAINoDocumentError;
    // An error armed for this call wins over a missing document, so a test gets it in either case.
    if (ASErr injected = host->TakeFailure(call))
        return injected;
    *document = CurrentDocument(*host);
    return *document ? 0 : kAINoDocumentError;
}

Document* DocumentOf(Host& host, AIDocumentHandle handle)
{
    for (const auto& open : host.Extension<Documents>().open)
        if (HandleOf(open.get()) == handle)
            return open.get();
    return nullptr;
}

// Shared by the typed lookups below, which differ only in the member function they pass. A null
// output pointer is refused before the host is asked for anything, and otherwise the output is
// null whenever the result is not 0.
template <class Record, class Handle>
static ASErr CurrentRecord(const char* call, Handle handle, Record** record,
                           Record* (Document::*lookup)(Handle) const)
{
    if (!record)
        return kSPBadParameterError;
    *record = nullptr;
    Document* document = nullptr;
    if (ASErr error = Current(call, &document))
        return error;
    *record = (document->*lookup)(handle);
    return *record ? 0 : kSPUnknownHandleError;
}

ASErr CurrentArt(const char* call, AIArtHandle handle, Art** art)
{
    return CurrentRecord(call, handle, art, &Document::ArtOf);
}

// A link that is null is a valid answer: the result is 0 with a null handle.
ASErr LinkedArt(const char* call, AIArtHandle handle, AIArtHandle* out, Art* Art::*member)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    Art* art = nullptr;
    if (ASErr error = CurrentArt(call, handle, &art))
        return error;
    *out = HandleOf(art->*member);
    return 0;
}

ASErr CurrentLayer(const char* call, AILayerHandle handle, Layer** layer)
{
    return CurrentRecord(call, handle, layer, &Document::LayerOf);
}

ASErr CurrentPattern(const char* call, AIPatternHandle handle, Pattern** pattern)
{
    return CurrentRecord(call, handle, pattern, &Document::PatternOf);
}

ASErr CurrentSymbol(const char* call, AISymbolHandle handle, Symbol** symbol)
{
    return CurrentRecord(call, handle, symbol, &Document::SymbolOf);
}

void SwitchToDocument(Host& host, Document* document)
{
    SetCurrentDocument(host, document);
    // Read back instead of taken from the argument: when that document is not open the current one
    // stays, and the notification has to carry the one really current.
    Document* current = CurrentDocument(host);
    host.Broadcast("AI Document Changed Notifier", current ? HandleOf(current) : nullptr);
}

void CloseDocumentAndAnnounce(Host& host, Document* document)
{
    CloseDocument(host, document);
    // The pointer is still valid here, because closing moves the document to the closed list and
    // does not free it.
    host.Broadcast("AI Document Closed Notifier", HandleOf(document));
    // Closing a document that was not current leaves the current one in place; the change is
    // announced all the same, with that document's handle.
    Document* current = CurrentDocument(host);
    host.Broadcast("AI Document Changed Notifier", current ? HandleOf(current) : nullptr);
}

}  // namespace standin
