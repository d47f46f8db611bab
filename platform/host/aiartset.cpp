// "AI Art Set Suite" of the stand-in host (version 1006): art sets made by
// plug-ins, kept by the host until disposed of; the selected and the
// matching art of the current document.
#include <algorithm>
#include <memory>
#include <unordered_set>

#include "platform/host/document.h"
#include "platform/hostapi/aiartset.h"

namespace standin {
namespace {

struct ArtSetRecord {
    std::vector<AIArtHandle> order;
    // What `order` holds, for adding in constant time; a set filled from a
    // walk of the document (each art met once) makes it only when art is
    // first added or removed, so that a set of a whole large document
    // costs one pass.
    std::unordered_set<AIArtHandle> members;
    bool membersMade = true;

    std::unordered_set<AIArtHandle>& Members()
    {
        if (!membersMade) {
            members.insert(order.begin(), order.end());
            membersMade = true;
        }
        return members;
    }
    // Refilled by a walk of the document.
    void Refill()
    {
        order.clear();
        members.clear();
        membersMade = false;
    }
};

struct ArtSets {
    std::vector<std::unique_ptr<ArtSetRecord>> live;
};

ArtSetRecord* SetOf(AIArtSet handle)
{
    Host* host = Host::Current();
    if (!host || !handle)
        return nullptr;
    for (const auto& set : host->Extension<ArtSets>().live)
        if (reinterpret_cast<AIArtSet>(set.get()) == handle)
            return set.get();
    return nullptr;
}

ASErr NewArtSet(AIArtSet* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("NewArtSet"))
        return injected;
    auto& live = host->Extension<ArtSets>().live;
    live.push_back(std::make_unique<ArtSetRecord>());
    *out = reinterpret_cast<AIArtSet>(live.back().get());
    return 0;
}

ASErr DisposeArtSet(AIArtSet* handle)
{
    if (!handle)
        return kSPBadParameterError;
    ArtSetRecord* set = SetOf(*handle);
    if (!set)
        return kSPUnknownHandleError;
    auto& live = Host::Current()->Extension<ArtSets>().live;
    live.erase(std::remove_if(live.begin(), live.end(), [set](const auto& s) { return s.get() == set; }),
               live.end());
    *handle = nullptr;
    return 0;
}

ASErr CountArtSet(AIArtSet handle, size_t* count)
{
    if (!count)
        return kSPBadParameterError;
    *count = 0;
    ArtSetRecord* set = SetOf(handle);
    if (!set)
        return kSPUnknownHandleError;
    if (ASErr injected = Host::Current()->TakeFailure("CountArtSet"))
        return injected;
    *count = set->order.size();
    return 0;
}

ASErr IndexArtSet(AIArtSet handle, size_t index, AIArtHandle* art)
{
    if (!art)
        return kSPBadParameterError;
    *art = nullptr;
    ArtSetRecord* set = SetOf(handle);
    if (!set)
        return kSPUnknownHandleError;
    if (ASErr injected = Host::Current()->TakeFailure("IndexArtSet"))
        return injected;
    if (index >= set->order.size())
        return kSPBadParameterError;
    *art = set->order[index];
    return 0;
}

ASErr AddArtToArtSet(AIArtSet handle, AIArtHandle art)
{
    ArtSetRecord* set = SetOf(handle);
    if (!set)
        return kSPUnknownHandleError;
    Art* record = nullptr;
    if (ASErr error = CurrentArt("AddArtToArtSet", art, &record))
        return error;
    if (set->Members().insert(art).second)
        set->order.push_back(art);
    return 0;
}

// Records of arts made one after another lie one after another (document.h),
// and these walks do almost nothing at each art: they ask for the record
// sixteen places ahead in memory, far enough to arrive in time.
constexpr ptrdiff_t kWalkAhead = 16;

void AddSelected(ArtSetRecord* set, Art* art)
{
    if (art->attributes & kAIArtSelected)
        set->order.push_back(HandleOf(art));
    for (Art* child = art->firstChild; child; child = child->next) {
        ReadAhead(child, kWalkAhead, 1);
        AddSelected(set, child);
    }
}

ASErr RemoveArtFromArtSet(AIArtSet handle, AIArtHandle art)
{
    ArtSetRecord* set = SetOf(handle);
    if (!set)
        return kSPUnknownHandleError;
    if (set->Members().erase(art))
        set->order.erase(std::find(set->order.begin(), set->order.end(), art));
    return 0;
}

ASErr SelectedArtSet(AIArtSet handle)
{
    ArtSetRecord* set = SetOf(handle);
    if (!set)
        return kSPUnknownHandleError;
    Document* document = nullptr;
    if (ASErr error = Current("SelectedArtSet", &document))
        return error;
    set->Refill();
    // Sublayers' groups lie inside their parents' groups, so the top-level
    // groups reach every layer.
    for (Layer* layer : document->TopLayers())
        AddSelected(set, layer->group);
    return 0;
}

bool Fits(const Art* art, const AIArtSpec* specs, int16_t count)
{
    for (int16_t i = 0; i < count; ++i)
        if ((specs[i].type == kAIAnyArt || specs[i].type == art->type) &&
            (art->attributes & specs[i].whichAttr) == (specs[i].attr & specs[i].whichAttr))
            return true;
    return false;
}

void AddMatching(ArtSetRecord* set, Art* art, const AIArtSpec* specs, int16_t count)
{
    const bool layerGroup = art->layer && art->layer->group == art;
    if (!layerGroup && Fits(art, specs, count))
        set->order.push_back(HandleOf(art));
    for (Art* child = art->firstChild; child; child = child->next) {
        ReadAhead(child, kWalkAhead, 1);
        AddMatching(set, child, specs, count);
    }
}

ASErr MatchingArtSet(const AIArtSpec* specs, int16_t count, AIArtSet handle)
{
    if (!specs || count <= 0)
        return kSPBadParameterError;
    ArtSetRecord* set = SetOf(handle);
    if (!set)
        return kSPUnknownHandleError;
    Document* document = nullptr;
    if (ASErr error = Current("MatchingArtSet", &document))
        return error;
    set->Refill();
    set->order.reserve(document->ArtCount());
    for (Layer* layer : document->TopLayers())
        AddMatching(set, layer->group, specs, count);
    return 0;
}

const AIArtSetSuite kSuite = {NewArtSet,      DisposeArtSet,  CountArtSet,         IndexArtSet,
                              AddArtToArtSet, SelectedArtSet, RemoveArtFromArtSet, MatchingArtSet};

}  // namespace

void InstallAIArtSetSuite(Host& host)
{
    host.AddSuite(kAIArtSetSuite, 1006, &kSuite);
}

size_t LiveArtSets(Host& host)
{
    return host.Extension<ArtSets>().live.size();
}

}  // namespace standin
