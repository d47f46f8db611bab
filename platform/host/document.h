// The stand-in host's documents: layers with their flags and sublayers, the
// art tree of each layer, and the art the host keeps beside the tree (styled
// art, plug-in result and edit art, placed content, pattern and symbol art,
// envelope contents). The art, layer and neighbouring suites serve the
// current document from here; tests build documents with DocumentBuilder.
//
// Records are plain structs owned by their document; handles given to
// plug-ins are the records' addresses, and every suite checks a handle
// against its document before it uses it, so a stale or foreign handle is an
// error, never a stray read.
//
// Later work adds to these records (dictionaries and tags, selection sets,
// geometry) rather than beside them.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/host/host.h"
#include "platform/host/segmentlist.h"
#include "platform/hostapi/aiart.h"
#include "platform/hostapi/aidocument.h"
#include "platform/hostapi/aicustomcolor.h"
#include "platform/hostapi/ailayer.h"
#include "platform/hostapi/aigeometry.h"
#include "platform/hostapi/aipathstyle.h"
#include "platform/hostapi/handles.h"

namespace standin {

// Layer flags, one bit each as the layer suite answers them. Has-art and
// has-selected-art are not stored: the layer suite reads them off the tree.
enum : uint32_t {
    kLayerVisible = 0x1,
    kLayerPreview = 0x2,
    kLayerEditable = 0x4,
    kLayerPrinted = 0x8,
    kLayerSelected = 0x20,
    kLayerTemplate = 0x100,
    kLayerDimPlacedImages = 0x200,
    // What a new layer has in the host.
    kLayerDefaultFlags = kLayerVisible | kLayerPreview | kLayerEditable | kLayerPrinted,
};

struct Art;
struct Pattern;
struct Symbol;

// Character features of one run of a point text; unassigned values are the
// host's defaults.
struct TextRun {
    int32_t start = 0;
    int32_t length = 0;
    double fontSize = 12;
    bool fillAssigned = false;
    AIColor fill{};
    bool strokeAssigned = false;
    AIColor stroke{};
    bool fillOverprintAssigned = false;
    bool fillOverprint = false;
};

// The stand-in's type metrics, in units of the font size: every character
// advances the pen by kTextAdvance, and a visible one covers the box from
// the pen on the baseline kTextInkWidth wide and kTextInkHeight high.
constexpr double kTextAdvance = 0.6;
constexpr double kTextInkWidth = 0.5;
constexpr double kTextInkHeight = 0.7;
// Whether a character draws nothing (and so has no outline).
bool IsBlankCharacter(char16_t c);

struct Layer {
    std::string title;  // UTF-8
    uint32_t flags = kLayerDefaultFlags;
    Layer* parent = nullptr;  // null for a top-level layer
    std::vector<Layer*> sublayers;
    Art* group = nullptr;  // the layer's own group; a sublayer's is a child of its parent's
    int setterCalls = 0;   // flag setter calls of the layer suite (tests)
    bool deleted = false;  // deleted through the layer suite: its handle is dead
    AILayerColor color{0x4F4F, 0x8080, 0xFFFF};  // the host's first layer colour, light blue
};

// A window onto the document: artwork point `offset` is the view's top-left
// corner, view coordinates grow right and down, `zoom` view units per point.
// The centre is kept as the host keeps it, apart from the mapping. The
// window is `width` by `height` view units (pixels).
struct View {
    double zoom = 1;
    AIRealPoint offset{0, 0};
    AIRealPoint centre{0, 0};
    int32_t width = 320;
    int32_t height = 240;
};

// The record is laid out by what a walk over many arts reads. The first
// cache line holds what every handle check and every step of a walk reads
// (type, disposed, attributes, links, styled art, mask); the tags, which
// walks filter by, and the paint, which a walk reads for each path to find
// pattern fills, follow; then the anchors, kept inside the record for short
// paths (segmentlist.h), so that moving a path reads one run of memory. What
// only some suites or tests read comes last. Keep new fields out of the first
// part unless a walk needs them: walks read ahead the first lines of the
// record they reach next (ReadAhead).
struct alignas(64) Art {
    int16_t type = kAIUnknownArt;
    bool disposed = false;  // its handle is dead
    // Yes/no answers of the suites.
    bool isStyledArt = false;      // art suite: this art shows another's style
    bool guide = false;            // path suite
    bool closed = false;           // path suite
    bool maskLinked = false;       // the opacity mask moves with this art
    bool canHaveChildren = false;  // art suite, for art of unknown type
    int32_t attributes = 0;        // user attribute bits (kAIArtSelected, ...)

    // Tree links; all null for art outside every layer until it is linked.
    Art* parent = nullptr;
    Art* firstChild = nullptr;
    Art* next = nullptr;
    Layer* layer = nullptr;  // the layer whose tree holds it

    // Art the host keeps beside the tree, handed out by the suites; null when
    // there is none.
    Art* styled = nullptr;  // art style suite
    Art* mask = nullptr;    // the opacity mask

    std::map<std::string, std::string> tags;  // tag suite, type "string"

    // Paint (path style suite).
    bool fillPaint = false;
    bool fillOverprint = false;
    bool strokePaint = false;  // a new path is unstroked
    bool strokeOverprint = false;
    int32_t fillKind = 0;  // kAIGrayColor, kAIFourColor, kAIPatternColor
    Pattern* fillPattern = nullptr;
    AICustomColorHandle fillCustom = nullptr;  // for a custom colour fill
    float fillTint = 0;
    float strokeWidth = 1;
    AIColor stroke{};
    AIDashStyle dash{};

    // Geometry of a path (compound paths and groups take their parts').
    SegmentList segments;

    Art* lastChild = nullptr;
    Art* previous = nullptr;

    bool envelope = false;  // envelope suite: made by the envelope feature
    bool envelopeHasContents = false;

    Art* result = nullptr;            // plug-in art: what the plug-in made
    Art* edit = nullptr;              // plug-in art: what the user edits
    Art* content = nullptr;           // placed art: the file's art
    Art* envelopeContents = nullptr;  // envelope: the art it bends
    Symbol* symbol = nullptr;         // symbol instance: its symbol

    std::string name;  // the builder's label, for tests and messages

    // A point text (kAITextFrameArt): its UTF-16 characters, runs covering
    // them in order, and the matrix from text space (the anchor at the
    // origin, the baseline along x) to the artwork.
    std::u16string text;
    std::vector<TextRun> textRuns;
    AIRealMatrix textMatrix{1, 0, 0, 1, 0, 0};

    // The colours the draw-art suite paints a painted fill and stroke in,
    // 0xRRGGBB (artpainter.h); the builder's coloured shapes set them.
    uint32_t fillRgb = 0x000000;
    uint32_t strokeRgb = 0x000000;
};

// Cache lines at the start of an art record: the links and tags, the
// paint, then the first anchors.
constexpr size_t kArtWalkedLines = 6;

// A walk asks for the first `lines` cache lines of a record it will reach
// soon (`ahead` records after `art` in memory) while it is still busy with
// the current one: in a large document every record is otherwise a wait for
// main memory, and that wait, not the work, decided how a walk scaled. The
// address is worked out as a number: the record may lie past the chunk's
// end, where a prefetch does no harm. Always inlined: GCC takes a function
// that only prefetches for one without effects and drops the call.
__attribute__((always_inline)) inline void ReadAhead(const Art* art, ptrdiff_t ahead, size_t lines)
{
    if (!art)
        return;
    const uintptr_t start = reinterpret_cast<uintptr_t>(art) + uintptr_t(ahead) * sizeof(Art);
    for (size_t line = 0; line < lines; ++line)
        __builtin_prefetch(reinterpret_cast<const void*>(start + 64 * line));
}

// A named colour of the document (custom colour suite).
struct CustomColor {
    std::string name;
    AICustomColor color{};
};

// One swatch of the document's swatch list.
struct Swatch {
    std::string name;  // UTF-8
    AIColor color{};
};

struct Pattern {
    std::string name;
    Art* art = nullptr;
};

struct Symbol {
    std::string name;
    Art* definition = nullptr;
};

// Records of one kind, made in chunks so that records made one after
// another lie together in memory (a walk over a large document reads them in
// order), and so that a handle can be checked in constant time without
// touching the record: chunks are aligned to their own size, so a pointer's
// chunk is the pointer with its low bits cleared, and the pointer must then
// fall on a record slot that is in use.
//
// Records can be kept apart by a key: each key fills chunks of its own, so
// the records of one key lie together whatever was made in between. A
// document keys art by its top-level layer, groups apart from the rest
// (document.cpp); without a key records go to the shared chunks.
template <class T>
class RecordPool {
public:
    RecordPool() = default;
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;
    ~RecordPool()
    {
        for (T* chunk : chunks_) {
            std::destroy_n(chunk, used_.at(reinterpret_cast<uintptr_t>(chunk)));
            free(chunk);
        }
    }

    T* New(const void* key = nullptr)
    {
        Filling& filling = filling_[key];
        if (!filling.records || *filling.used == kChunk) {
            void* memory = aligned_alloc(kChunkBytes, kChunkBytes);
            if (!memory)
                throw std::bad_alloc();
            T* chunk = static_cast<T*>(memory);
            try {
                chunks_.push_back(chunk);
            } catch (...) {
                free(memory);
                throw;
            }
            size_t& used = used_[reinterpret_cast<uintptr_t>(chunk)];
            used = 0;
            filling = {chunk, &used};
        }
        // Room first, so that the record is never made without its place in
        // the order; grown by doubling, as push_back would, since growing by
        // one would copy the whole order at every new record.
        if (order_.size() == order_.capacity())
            order_.reserve(std::max<size_t>(64, 2 * order_.capacity()));
        // Slots are made as they are handed out: a chunk's unused tail is
        // never written, so a key with a few records costs little memory.
        T* record = new (filling.records + *filling.used) T();
        ++*filling.used;
        order_.push_back(record);
        return record;
    }
    bool Holds(const void* pointer) const
    {
        uintptr_t address = reinterpret_cast<uintptr_t>(pointer);
        auto it = used_.find(address & ~(uintptr_t(kChunkBytes) - 1));
        if (it == used_.end())
            return false;
        uintptr_t offset = address - it->first;
        return offset % sizeof(T) == 0 && offset / sizeof(T) < it->second;
    }
    size_t size() const { return order_.size(); }
    // The records in the order they were made.
    T& operator[](size_t index) const { return *order_[index]; }

private:
    static constexpr size_t kChunk = 1024;
    static constexpr size_t PowerOfTwoAtLeast(size_t bytes)
    {
        size_t power = 1;
        while (power < bytes)
            power <<= 1;
        return power;
    }
    static constexpr size_t kChunkBytes = PowerOfTwoAtLeast(kChunk * sizeof(T));

    struct Filling {
        T* records = nullptr;  // the chunk being filled
        size_t* used = nullptr;
    };
    std::vector<T*> chunks_;
    std::unordered_map<uintptr_t, size_t> used_;        // chunk start -> slots in use
    std::unordered_map<const void*, Filling> filling_;  // key -> its chunk being filled
    std::vector<T*> order_;
};

class Document {
public:
    Document() = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // A new layer with its empty group: top-level after the last one, or the
    // last sublayer of `parent`, whose group then holds the new group.
    Layer* AddLayer(const std::string& title, uint32_t flags = kLayerDefaultFlags, Layer* parent = nullptr);
    // A new top-level layer at that place of the front-to-back order.
    Layer* InsertTopLayer(const std::string& title, size_t index, uint32_t flags = kLayerDefaultFlags);
    // A new sublayer of `parent`, the first (top) or the last of its
    // sublayers, its group placed alike in the parent's group.
    Layer* InsertSublayer(Layer* parent, bool onTop, const std::string& title = "",
                          uint32_t flags = kLayerDefaultFlags);
    // Takes a top-level layer out with all it holds; its handles die.
    void DeleteTopLayer(Layer* layer);
    // The same for a layer at any level.
    void DeleteLayer(Layer* layer);
    // New art outside every tree. `near` is art it is to be linked into or
    // beside, when known: the art of one top-level layer is kept together in
    // memory, so that walking a layer reads one run of records however the
    // document was built (layers drawn on in turn).
    Art* NewArt(int16_t type, const std::string& name, int32_t attributes = 0, const Art* near = nullptr);
    // Links `child` (outside every tree) as the last child of `parent`.
    void AppendChild(Art* parent, Art* child);
    // Links art outside every tree by a paint order (kPlaceAbove ...) relative
    // to `prep`; the first child of a container is on top. False, and nothing
    // linked, when `prep` cannot take it (no container, no parent).
    bool Place(Art* art, int16_t paintOrder, Art* prep);
    // Takes the art out of its tree (it keeps its children).
    void Unlink(Art* art);
    // A copy of the art and all it holds, outside every tree, kept in memory
    // with the art of `near`'s top-level layer (null: the art's own).
    Art* Copy(const Art* art, const Art* near = nullptr);
    Pattern* NewPattern(const std::string& name, Art* art);
    Symbol* NewSymbol(const std::string& name, Art* definition);

    const std::vector<Layer*>& TopLayers() const { return topLayers_; }
    // The top-level layer after `layer`, or null.
    Layer* NextTopLayer(const Layer* layer) const;

    // The record behind a handle, or null when the handle is not this
    // document's.
    Art* ArtOf(AIArtHandle handle) const;
    Layer* LayerOf(AILayerHandle handle) const;
    Pattern* PatternOf(AIPatternHandle handle) const;
    Symbol* SymbolOf(AISymbolHandle handle) const;

    // The first art or layer of that name, or null (tests).
    Art* FindArt(const std::string& name) const;
    Layer* FindLayer(const std::string& title) const;
    size_t ArtCount() const { return arts_.size(); }

    // Whether the layer's tree holds art, and art with the selected bit.
    static bool HasArt(const Layer* layer);
    static bool HasSelectedArt(const Layer* layer);

    // The view record behind a handle, or null.
    View* ViewOf(AIDocumentViewHandle handle) const;
    // Adds a view (the first one is view 0).
    View* AddView(const View& view);
    const std::vector<std::unique_ptr<View>>& Views() const { return views_; }

    // The file the document was opened from or saved to; empty when never.
    std::string filePath;

    // The layer made current last through the layer suite; null (or a
    // deleted layer) means the first top-level layer.
    Layer* currentLayer = nullptr;

    // Page and rulers.
    AIRealPoint pageSize{612, 792};
    AIRealPoint rulerOrigin{0, 0};
    int16_t rulerUnits = kPointsUnits;

    // Custom colours and the swatch list, in the order they were made.
    std::vector<std::unique_ptr<CustomColor>> customColors;
    std::vector<std::unique_ptr<Swatch>> swatches;
    CustomColor* CustomColorOf(AICustomColorHandle handle) const;
    Swatch* SwatchOf(const void* handle) const;

    // The document's dictionary (integer entries only); a document may have
    // none. References handed out and not yet released are counted.
    bool hasDictionary = true;
    std::map<std::string, int32_t> dictionary;
    int dictionaryReferences = 0;

private:
    Art* MakeArt(int16_t type, const std::string& name, int32_t attributes, const Layer* layer);

    RecordPool<Art> arts_;
    RecordPool<Layer> layers_;
    RecordPool<Pattern> patterns_;
    RecordPool<Symbol> symbols_;
    std::vector<Layer*> topLayers_;
    std::vector<std::unique_ptr<View>> views_;
};

inline AIArtHandle HandleOf(Art* art)
{
    return reinterpret_cast<AIArtHandle>(art);
}
inline AILayerHandle HandleOf(Layer* layer)
{
    return reinterpret_cast<AILayerHandle>(layer);
}
inline AIPatternHandle HandleOf(Pattern* pattern)
{
    return reinterpret_cast<AIPatternHandle>(pattern);
}
inline AISymbolHandle HandleOf(Symbol* symbol)
{
    return reinterpret_cast<AISymbolHandle>(symbol);
}
inline AIDocumentViewHandle HandleOf(View* view)
{
    return reinterpret_cast<AIDocumentViewHandle>(view);
}
inline AIDocumentHandle HandleOf(Document* document)
{
    return reinterpret_cast<AIDocumentHandle>(document);
}

// Whether the layer or a layer above it is locked or hidden: its art can
// then be neither selected nor transformed.
bool LayerLockedOrHidden(const Layer* layer);
// The bounds of the art's anchors through the matrix (null: none), groups
// and compound paths by their parts; false when there is no anchor.
bool ArtBounds(const Art* art, const AIRealMatrix* matrix, AIRealRect* bounds);

// The open documents of a host. A new document becomes the current one;
// closing the current one leaves none current. A closed document keeps its
// address until the host goes, so that no later document gets its handle.
Document& NewDocument(Host& host);
Document* CurrentDocument(Host& host);
void SetCurrentDocument(Host& host, Document* document);
void CloseDocument(Host& host, Document* document);

// For suite implementations: the current document's record behind a handle.
// 0; kAINoDocumentError without a current document (or host);
// kSPUnknownHandleError for a handle that is not the document's; the error
// armed for `call` with Host::FailCall. The record is null unless 0.
ASErr CurrentArt(const char* call, AIArtHandle handle, Art** art);
ASErr CurrentLayer(const char* call, AILayerHandle handle, Layer** layer);
ASErr CurrentPattern(const char* call, AIPatternHandle handle, Pattern** pattern);
ASErr CurrentSymbol(const char* call, AISymbolHandle handle, Symbol** symbol);
// The art one of the art's links or neighbours names (`member`, such as
// &Art::parent or &Art::styled): null when there is none, and on error.
ASErr LinkedArt(const char* call, AIArtHandle handle, AIArtHandle* out, Art* Art::*member);
// The same for calls that need only the document.
ASErr Current(const char* call, Document** document);
// Art sets made and not yet disposed of (aiartset.cpp; tests catch leaks).
size_t LiveArtSets(Host& host);
// Text ranges, features, run iterators and paints not yet released
// (aitextframe.cpp).
size_t LiveTextObjects(Host& host);
// The open document behind a handle, or null.
Document* DocumentOf(Host& host, AIDocumentHandle handle);

// The host's notifications of a person's document switches and closings,
// each carrying the document's handle as its data: "AI Document Changed
// Notifier" with the document now current (null when none is), "AI
// Document Closed Notifier" with the one that closed, sent once it is no
// longer open. Closing is followed by the change to what is then current.
void SwitchToDocument(Host& host, Document* document);
void CloseDocumentAndAnnounce(Host& host, Document* document);

}  // namespace standin
