// The art walk; see QXW_ArtIterator.h. Host errors inside the walk are not
// reported: a failed query counts as an absent art or a no.
#include "framework/plugin/QXW_ArtIterator.h"

#include <algorithm>

#include "framework/plugin/QXW_AIArt.h"
#include "framework/plugin/QXW_AISuiteManager.h"

namespace {

// The attribute bits the masks test.
constexpr int32_t kTestedAttributes = 0x1 | 0x2 | 0x4 | 0x8 | 0x10 | 0x20 | 0x1000;
// Nesting deeper than any document holds is taken for a loop in the host's
// answers; the walk stops there rather than run out of stack.
constexpr size_t kMaxWalkDepth = 2048;
// Levels of the walk looked for along the list alone (see fWalking).
constexpr size_t kListedWalkDepth = 16;

AIArtHandle Parent(AIArtHandle art)
{
    AIArtHandle parent = nullptr;
    if (!sAIArt || sAIArt->GetArtParent(art, &parent) != 0)
        return nullptr;
    return parent;
}

AIArtHandle RawStyledArt(AIArtHandle art)
{
    AIArtHandle styled = nullptr;
    if (!sAIArtStyle || sAIArtStyle->GetStyledArt(art, &styled) != 0)
        return nullptr;
    return styled;
}

bool IsStyledArt(AIArtHandle art)
{
    return sAIArt && sAIArt->IsArtStyledArt(art);
}

AIArtHandle PluginArt(AIArtHandle art, bool edit)
{
    AIArtHandle found = nullptr;
    if (!sAIPluginGroup)
        return nullptr;
    ASErr error = edit ? sAIPluginGroup->GetPluginArtEditArt(art, &found)
                       : sAIPluginGroup->GetPluginArtResultArt(art, &found);
    return error ? nullptr : found;
}

// The art of the pattern the path is filled with, or null.
AIArtHandle FillPatternArt(AIArtHandle path)
{
    if (!sAIPathStyle || !sAIPattern)
        return nullptr;
    AIPathStyle style{};
    if (sAIPathStyle->GetPathStyle(path, &style) != 0)
        return nullptr;
    if (!style.fillPaint || style.fill.kind != kAIPatternColor || !style.fill.pattern)
        return nullptr;
    AIArtHandle art = nullptr;
    if (sAIPattern->GetPatternArt(style.fill.pattern, &art) != 0)
        return nullptr;
    return art;
}

bool IsGuide(AIArtHandle path)
{
    ASBoolean guide = false;
    return sAIPath && sAIPath->GetPathGuide(path, &guide) == 0 && guide;
}

}  // namespace

QXW_ArtIterator::QXW_ArtIterator()
    : fPosition(0), fStart(nullptr), fStartMissing(false), fStarted(false), fLayerMustHave(0),
      fLayerMustNotHave(0), fAttributeMustHave(0), fAttributeMustNotHave(0), fOptions(0), fNextCount(0),
      fCollectedCount(0), fAcceptFilter(nullptr), fAcceptUser(nullptr), fLayerFilter(nullptr)
{}

QXW_ArtIterator::QXW_ArtIterator(AILayerHandle layer) : QXW_ArtIterator()
{
    AIArtHandle group = nullptr;
    if (sAIArt && layer && sAIArt->GetFirstArtOfLayer(layer, &group) == 0)
        fStart = group;
    // Without its group the layer has nothing to walk; walking the whole
    // document instead would hand out other layers' art.
    fStartMissing = fStart == nullptr;
}

QXW_ArtIterator::QXW_ArtIterator(AIArtHandle art) : QXW_ArtIterator()
{
    fStart = art;
    fStartMissing = art == nullptr;
}

ASErr QXW_ArtIterator::SetLayerMasks(uint32_t mustHave, uint32_t mustNotHave)
{
    if (fStarted)
        return 1;
    fLayerMustHave = mustHave;
    fLayerMustNotHave = mustNotHave;
    return 0;
}

ASErr QXW_ArtIterator::SetAttributeMasks(int32_t mustHave, int32_t mustNotHave)
{
    if (fStarted)
        return 1;
    fAttributeMustHave = mustHave;
    fAttributeMustNotHave = mustNotHave;
    return 0;
}

ASErr QXW_ArtIterator::SetOptions(uint32_t options)
{
    if (fStarted)
        return 1;
    fOptions = options == kQXW_CollectContainers ? uint32_t(kQXW_WalkEverything) : options;
    return 0;
}

ASErr QXW_ArtIterator::SetLayerFilter(QXW_LayerFilter filter)
{
    if (fStarted)
        return 1;
    fLayerFilter = filter;
    return 0;
}

ASErr QXW_ArtIterator::SetAcceptFilter(QXW_ArtFilter filter, void* user)
{
    if (fStarted)
        return 1;
    fAcceptFilter = filter;
    fAcceptUser = user;
    return 0;
}

bool QXW_ArtIterator::Next(AIArtHandle* out)
{
    ++fNextCount;
    if (!fStarted)
        Run();
    if (fPosition < fResults.size()) {
        if (out)
            *out = fResults[fPosition++];
        return true;
    }
    if (out)
        *out = nullptr;
    return false;
}

void QXW_ArtIterator::Run()
{
    fStarted = true;
    fResults.clear();
    fPosition = 0;
    if (fStart) {
        Walk(fStart);
    } else if (!fStartMissing) {
        QXW_LayerIterator layers(fLayerMustHave, fLayerMustNotHave);
        layers.SetFilter(fLayerFilter);
        AILayerHandle layer = nullptr;
        while (layers.Next(&layer)) {
            AIArtHandle group = nullptr;
            if (sAIArt && sAIArt->GetFirstArtOfLayer(layer, &group) == 0 && group)
                Walk(group);
        }
    }
    fWalking.clear();
    fDeepWalking.clear();
}

bool QXW_ArtIterator::Accepted(AIArtHandle art)
{
    int32_t attributes = QXW_AIArt(art).GetUserAttr(~0);
    int32_t must = fAttributeMustHave & kTestedAttributes;
    int32_t mustNot = fAttributeMustNotHave & kTestedAttributes;
    if ((attributes & must) != must || (attributes & mustNot) != 0)
        return false;
    return !fAcceptFilter || fAcceptFilter(art, fAcceptUser);
}

void QXW_ArtIterator::Collect(AIArtHandle art)
{
    if (!Accepted(art))
        return;
    fResults.push_back(art);
    ++fCollectedCount;
}

AIArtHandle QXW_ArtIterator::UsableStyledArt(AIArtHandle art)
{
    AIArtHandle styled = RawStyledArt(art);
    if (!styled || styled == art || IsStyledArt(art))
        return nullptr;
    return styled;
}

void QXW_ArtIterator::WalkChildren(AIArtHandle art)
{
    AIArtHandle child = nullptr;
    if (!sAIArt || sAIArt->GetArtFirstChild(art, &child) != 0)
        return;
    while (child) {
        Walk(child);
        AIArtHandle next = nullptr;
        if (sAIArt->GetArtSibling(child, &next) != 0)
            break;
        child = next;
    }
}

void QXW_ArtIterator::Walk(AIArtHandle art)
{
    if (!art || !sAIArt)
        return;
    int16_t type = 0;
    // Art whose type the host cannot tell is taken as absent.
    if (sAIArt->GetArtType(art, &type) != 0)
        return;
    if (fWalking.size() >= kMaxWalkDepth || Walking(art))
        return;
    fWalking.push_back(art);
    bool deep = fWalking.size() > kListedWalkDepth;
    if (deep)
        fDeepWalking.insert(art);
    WalkInside(art, type);
    if (deep)
        fDeepWalking.erase(art);
    fWalking.pop_back();
}

bool QXW_ArtIterator::Walking(AIArtHandle art) const
{
    size_t listed = std::min(fWalking.size(), kListedWalkDepth);
    for (size_t i = 0; i < listed; ++i)
        if (fWalking[i] == art)
            return true;
    return fWalking.size() > kListedWalkDepth && fDeepWalking.count(art) != 0;
}

void QXW_ArtIterator::WalkInside(AIArtHandle art, int16_t type)
{
    int32_t state = QXW_AIArt(art).GetUserAttr(kAIArtLocked | kAIArtHidden);
    bool hidden = (state & kAIArtHidden) != 0;
    bool locked = (state & kAIArtLocked) != 0;
    bool descend = !(Has(kQXW_SkipHiddenContents) && hidden) && !(Has(kQXW_SkipLockedContents) && locked);
    bool collectContainer = Has(kQXW_CollectContainers);

    switch (type) {
    case kAIUnknownArt:
        if (Has(kQXW_WalkUnknownArt) && sAIArt->ArtCanHaveChildren(art))
            WalkChildren(art);
        return;

    case kAIGroupArt: {
        if (Has(kQXW_CollectInnerGroups) && art != fStart && Parent(art)) {
            Collect(art);
            return;
        }
        if (collectContainer)
            Collect(art);
        if (!descend)
            return;
        AIArtHandle styled = Has(kQXW_WalkStyledArt) ? UsableStyledArt(art) : nullptr;
        if (styled)
            Walk(styled);
        else
            WalkChildren(art);
        return;
    }

    case kAIPathArt:
    case kAICompoundPathArt: {
        if (type == kAIPathArt && Has(kQXW_SkipGuides) && IsGuide(art))
            return;
        bool collected = false;
        if (Has(kQXW_WalkStyledArt)) {
            AIArtHandle styled = UsableStyledArt(art);
            if (!styled) {
                Collect(art);
                collected = true;
            } else {
                if (collectContainer) {
                    Collect(art);
                    collected = true;
                }
                if (descend)
                    Walk(styled);
            }
        }
        if (type == kAIPathArt) {
            if (Has(kQXW_WalkPatternArt)) {
                AIArtHandle pattern = FillPatternArt(art);
                if (pattern) {
                    if (collectContainer && !collected)
                        Collect(art);
                    if (descend)
                        Walk(pattern);
                } else if (!collected) {
                    Collect(art);
                }
            } else if (!Has(kQXW_WalkStyledArt)) {
                Collect(art);
            }
            return;
        }
        if (Has(kQXW_WalkCompoundParts)) {
            if (collectContainer && !collected)
                Collect(art);
            if (descend)
                WalkChildren(art);
        } else if (!collected) {
            Collect(art);
        }
        return;
    }

    case kAIPlacedArt: {
        if (!Has(kQXW_WalkPlacedContent)) {
            Collect(art);
            return;
        }
        AIArtHandle content = nullptr;
        if (!sAIPlaced || sAIPlaced->GetPlacedContentArt(art, &content) != 0)
            content = nullptr;
        if (collectContainer)
            Collect(art);
        if (content && descend)
            Walk(content);
        return;
    }

    case kAIPluginArt: {
        bool styledArt = Has(kQXW_WalkStyledArt) && IsStyledArt(art);
        if (Has(kQXW_WalkPluginResult) || styledArt) {
            AIArtHandle inside = nullptr;
            if (Has(kQXW_WalkStyledArt)) {
                AIArtHandle styled = RawStyledArt(art);
                inside = styled && styled != art ? styled : PluginArt(art, false);
            } else {
                inside = PluginArt(art, Has(kQXW_WalkPluginEdit));
            }
            if (inside) {
                if (collectContainer)
                    Collect(art);
                if (descend)
                    Walk(inside);
            }
        } else {
            Collect(art);
        }
        if (Has(kQXW_WalkEnvelopeContents) && sAIEnvelope && sAIEnvelope->IsEnvelope(art) &&
            sAIEnvelope->HasEnvelopeContents(art)) {
            AIArtHandle contents = nullptr;
            if (sAIEnvelope->GetEnvelopeContents(art, &contents) == 0 && contents)
                Walk(contents);
        }
        return;
    }

    case kAITextFrameArt:
    case kAIOtherArt14: {
        uint32_t option = type == kAITextFrameArt ? kQXW_WalkTextStyledArt : kQXW_WalkStyledArt;
        AIArtHandle styled = Has(option) ? UsableStyledArt(art) : nullptr;
        if (!styled) {
            Collect(art);
            return;
        }
        if (collectContainer)
            Collect(art);
        if (descend)
            Walk(styled);
        return;
    }

    case kAISymbolArt: {
        if (!Has(kQXW_WalkSymbolDefinition)) {
            Collect(art);
            return;
        }
        AISymbolHandle symbol = nullptr;
        AIArtHandle definition = nullptr;
        if (sAISymbol && sAISymbol->GetSymbolOfInstance(art, &symbol) == 0 && symbol &&
            sAISymbol->GetSymbolDefinitionArt(symbol, &definition) != 0)
            definition = nullptr;
        if (collectContainer)
            Collect(art);
        if (definition && descend)
            Walk(definition);
        return;
    }

    default:
        Collect(art);
        return;
    }
}
