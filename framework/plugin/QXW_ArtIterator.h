// Every art object below a start art, a layer or the whole document that
// passes attribute filters, collected in one walk on the first Next and then
// handed out in collection order. The walk options decide into which kinds
// of containers the walk descends.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <unordered_set>
#include <vector>

#include "framework/plugin/QXW_LayerIterator.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

// Walk options (combinations allowed).
enum : uint32_t {
    kQXW_WalkCompoundParts = 0x2,       // walk into compound paths instead of collecting them
    kQXW_CollectInnerGroups = 0x4,      // groups with a parent (but the start) are collected whole
    kQXW_WalkPluginResult = 0x10,       // walk into plug-in art's result art
    kQXW_SkipGuides = 0x20,             // leave out paths that are guides
    kQXW_WalkStyledArt = 0x40,          // walk styled art in place of the art it shows
    kQXW_WalkPlacedContent = 0x80,      // walk into placed art's content
    kQXW_WalkSymbolDefinition = 0x100,  // walk into a symbol instance's definition
    kQXW_WalkPatternArt = 0x200,        // walk into the pattern a path is filled with
    kQXW_CollectContainers = 0x400,     // a container walked into is also collected, first
    kQXW_SkipHiddenContents = 0x800,    // do not walk into hidden containers
    kQXW_SkipLockedContents = 0x1000,   // do not walk into locked containers
    kQXW_WalkPluginEdit = 0x2000,       // with 0x10: the edit art instead of the result art
    kQXW_WalkUnknownArt = 0x4000,       // art of unknown type the host says has children
    kQXW_WalkTextStyledArt = 0x8000,    // text frames: walk their styled art
    kQXW_WalkEnvelopeContents = 0x10000,
    // Set alone, 0x400 stands for everything: it is stored as this.
    kQXW_WalkEverything = 0x47DB,
};

// Asked for each art that passes the attribute masks, with the user value.
typedef bool (*QXW_ArtFilter)(AIArtHandle art, void* user);

class QXW_ArtIterator {
public:
    // Walks the top-level layers of the current document.
    QXW_ArtIterator();
    // Walks the layer's own group.
    explicit QXW_ArtIterator(AILayerHandle layer);
    // Walks the art.
    explicit QXW_ArtIterator(AIArtHandle art);
    virtual ~QXW_ArtIterator() {}
    QXW_ArtIterator(const QXW_ArtIterator&) = delete;
    QXW_ArtIterator& operator=(const QXW_ArtIterator&) = delete;

    // Each setter answers 0, or 1 without effect once the walk has run.
    // Layer masks and filter apply only to a walk of the document.
    ASErr SetLayerMasks(uint32_t mustHave, uint32_t mustNotHave);
    ASErr SetAttributeMasks(int32_t mustHave, int32_t mustNotHave);
    ASErr SetOptions(uint32_t options);
    ASErr SetLayerFilter(QXW_LayerFilter filter);
    ASErr SetAcceptFilter(QXW_ArtFilter filter, void* user);

    // The next collected art; false (and null) after the last. The first call
    // runs the walk.
    bool Next(AIArtHandle* out);

    uint32_t GetOptions() const { return fOptions; }
    int32_t GetNextCount() const { return fNextCount; }
    int32_t GetCollectedCount() const { return fCollectedCount; }

private:
    void Run();
    void Walk(AIArtHandle art);
    void WalkInside(AIArtHandle art, int16_t type);
    void WalkChildren(AIArtHandle art);
    void Collect(AIArtHandle art);
    bool Accepted(AIArtHandle art);
    // The styled art when it is usable: it exists, is not the art itself, and
    // the art is not itself styled art.
    AIArtHandle UsableStyledArt(AIArtHandle art);
    bool Has(uint32_t option) const { return (fOptions & option) != 0; }

    std::vector<AIArtHandle> fResults;
    size_t fPosition;
    AIArtHandle fStart;
    bool fStartMissing;  // a layer whose group the host would not give
    bool fStarted;
    uint32_t fLayerMustHave;
    uint32_t fLayerMustNotHave;
    int32_t fAttributeMustHave;
    int32_t fAttributeMustNotHave;
    uint32_t fOptions;
    int32_t fNextCount;
    int32_t fCollectedCount;
    QXW_ArtFilter fAcceptFilter;
    void* fAcceptUser;
    QXW_LayerFilter fLayerFilter;
    // Whether the art is one of those being walked.
    bool Walking(AIArtHandle art) const;

    // The arts being walked, innermost last: host art that leads back into
    // itself (a pattern whose art uses the pattern) is not walked again.
    // Documents nest a few levels deep, where a look along the list costs
    // less than a hashed set that allocates at every art; the levels past
    // the first few are also kept in a set, so that a deep chain is not
    // searched from end to end at every step.
    std::vector<AIArtHandle> fWalking;
    std::unordered_set<AIArtHandle> fDeepWalking;
};
