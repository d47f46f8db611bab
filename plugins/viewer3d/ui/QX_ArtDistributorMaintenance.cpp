// The art distribution manager's maintenance: "Update Copies",
// "Undistribute" and "Expand", the refusal of ambiguous selections, and
// bringing a master the user must see into reach (selecting it, unlocking
// and showing what hides it). See QX_ArtDistributor.h.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "carton3d/D3X_Solid.h"
#include "framework/dialogs/JQADM_Alerts.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_ArtIterator.h"
#include "framework/plugin/QXW_UnicodeString.h"
#include "framework/plugin/QX_CadDocument.h"
#include "plugins/viewer3d/ui/QX_ArtDistributor.h"
#include "plugins/viewer3d/ui/QX_ArtDistributorShared.h"

namespace {

constexpr char kSameDistributionText[] =
    "The selection contains copies of the same distribution.  Please select only one copy of a distribution.";
constexpr char kConflictText[] = "There are two objects with the same distribution tags.  Please expand the "
                                 "object that does not belong to a "
                                 "distribution.";
constexpr char kNoPanelNumberText[] = "Could not find the panel with nr %d";
constexpr char kMasterOffPanelText[] =
    "There is no overlap between the selected distributed object and the corresponding panel.";
constexpr char kNoLayerText[] = "SelectArt: Cannot get layer of art.";
constexpr char kLockedLayerQuestion[] =
    "A distributed object is on the locked layer with name \"%s\".  Do you wish to unlock this layer now?";
constexpr char kHiddenLayerQuestion[] = "A distributed object is on the invisible layer with name \"%s\".  "
                                        "Do you wish to make this layer visible "
                                        "now?";
constexpr char kHiddenQuestion[] = "A distributed object is hidden.  Do you want to make the object visible?";
constexpr char kLockedHiddenQuestion[] =
    "A distributed object is locked and hidden.  Do you want to unlock the object and make it visible?";
constexpr char kLockedQuestion[] = "A distributed object is locked.  Do you want to unlock the object?";
constexpr char kShowFailedText[] = "Failed to make the object visible.";
constexpr char kUnlockShowFailedText[] = "Failed to unlock and make the object visible.";
constexpr char kUnlockFailedText[] = "Failed to unlock the object.";
// Layer titles in the questions: at most this many characters.
constexpr size_t kTitleCharacters = 100;
// Every selectable part of an object: containers and compound parts,
// plug-in art's edit art.
constexpr uint32_t kSelectableWalk =
    kQXW_WalkCompoundParts | kQXW_WalkPluginResult | kQXW_CollectContainers | kQXW_WalkPluginEdit;
static_assert(kSelectableWalk == 9234, "the selection walk");

// The text cut after that many UTF-8 characters.
std::string CutCharacters(const std::string& text, size_t characters)
{
    size_t seen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        if (seen++ == characters)
            return text.substr(0, i);
    }
    return text;
}

std::string LayerTitle(AILayerHandle layer)
{
    QXW_UnicodeString title("");
    if (!title.Get() || sAILayer->GetLayerTitle(layer, title.Get()) != 0)
        return std::string();
    size_t length = 0;
    char probe[1];
    if (sAIUnicodeString->GetUTF8(title.Get(), probe, sizeof probe, &length) != 0)
        return std::string();
    std::string text(length + 1, '\0');
    if (sAIUnicodeString->GetUTF8(title.Get(), &text[0], text.size(), &length) != 0)
        return std::string();
    text.resize(length);
    return CutCharacters(text, kTitleCharacters);
}

}  // namespace

ASErr QX_ArtDistributor::SelectedDistributedArt(std::vector<AIArtHandle>* distributed)
{
    distributed->clear();
    QX_ArtSetHolder objects, found;
    if (objects.error || found.error)
        return objects.error ? objects.error : found.error;
    if (ASErr error = layerUtility->GetSelectedObjects(objects.set))
        return error;
    if (ASErr error = CollectDistributedArt(objects.set, found.set))
        return error;
    return found.Arts(distributed);
}

// --- Update Copies -------------------------------------------------------------------

ASErr QX_ArtDistributor::UpdateCopies()
{
    D3X_Solid* solid = CurrentSolid();
    if (!solid)
        return 0;
    IndexScope scope(this);
    std::vector<AIArtHandle> masters;
    if (ASErr error = SelectedDistributedArt(&masters))
        return error;
    std::unordered_set<int32_t> numbers;
    for (AIArtHandle master : masters) {
        int32_t number = 0;
        if (GetDistributionNumber(master, &number) == 0 && !numbers.insert(number).second) {
            JQADM_MessageAlert(kSameDistributionText);
            return 1;
        }
    }
    for (AIArtHandle master : masters) {
        bool found = false;
        if (ASErr error = FindConflictingCopies(master, &found))
            return error;
        if (found) {
            JQADM_MessageAlert(kConflictText);
            return 0;
        }
    }
    AIRealMatrix toCad, toArtwork;
    cadDocument->GetArtworkToCadMatrix(&toCad);
    cadDocument->GetCadToArtworkMatrix(&toArtwork);
    for (auto master = masters.rbegin(); master != masters.rend(); ++master) {
        bool stop = false;
        ASErr result = UpdateMaster(*master, toCad, toArtwork, &stop);
        if (result || stop)
            return result;
    }
    return 0;
}

ASErr QX_ArtDistributor::UpdateMaster(AIArtHandle master, const AIRealMatrix& toCad,
                                      const AIRealMatrix& toArtwork, bool* stop)
{
    D3X_Solid* solid = CurrentSolid();
    std::vector<int32_t> list;
    if (ASErr error = GetPanelList(master, &list)) {
        *stop = true;
        return error;
    }
    const int32_t panelNumber = list.empty() ? 0 : list.front();
    D3_Flap* panel = solid->FindFlap(panelNumber);
    if (!panel) {
        JQADM_MessageAlert(kNoPanelNumberText, panelNumber);
        *stop = true;
        return 1;
    }
    AIRealRect bounds;
    if (ASErr error = sAIArt->GetArtTransformBounds(master, nullptr, 0, &bounds)) {
        *stop = true;
        return error;
    }
    double flat[4];
    if (ASErr error = FlatBoundsInArtwork(panel->Get2DBounds(), flat)) {
        *stop = true;
        return error;
    }
    if (!QX_RectsOverlap(bounds, flat)) {
        // The user is shown where the master is and which panel it belongs
        // to; nothing is rebuilt from a master that left its panel.
        DeselectAll();
        SelectArt(master);
        solid->selectedFlap = panel;
        RedrawView();
        JQADM_MessageAlert(kMasterOffPanelText);
        *stop = true;
        return 0;
    }
    int32_t number = 0;
    if (ASErr error = GetDistributionNumber(master, &number)) {
        *stop = true;
        return error;
    }
    std::vector<AIArtHandle> old;
    if (Copies(number, &old) != 0) {
        *stop = true;
        return 0;
    }
    old.erase(std::remove(old.begin(), old.end(), master), old.end());
    if (old.empty()) {
        RemoveDistributionTags(master);
        return 0;
    }

    // New copies first, the old ones go only once every group has its new
    // one: a failure part-way leaves the distribution as it was.
    std::vector<AIArtHandle> made;
    auto undo = [&](ASErr error) {
        for (AIArtHandle copy : made)
            DisposeTracked(copy);
        *stop = true;
        return error;
    };
    for (const D3_FlapCopyGroup& group : solid->GroupFlapsByPlacement(panel)) {
        int32_t idCount = 0;
        const std::unique_ptr<int32_t[]> ids = QX_GroupTargetIds(group, &idCount);
        // A group without targets serves no panel and gets no copy; the
        // groups after it are still rebuilt. Stopping the update here would
        // skip the disposal of the old copies below, leaving the new copies
        // made so far beside the old ones: those panels served twice.
        if (!ids)
            continue;
        auto served = std::find_if(old.begin(), old.end(), [&](AIArtHandle copy) {
            return PanelListMatches(copy, ids.get(), idCount);
        });
        if (served == old.end())
            continue;  // its copy was deleted: the group gets none
        AIArtHandle previous = *served;
        AIRealMatrix matrix;
        PlacementMatrix(toCad, toArtwork, group.angle, group.dx, group.dy, &matrix);
        AILayerHandle layer = nullptr;
        if (ASErr error = sAIArt->GetLayerOfArt(previous, &layer))
            return undo(error);
        bool editable = false, visible = false;
        if (ASErr error = IsLayerEditable(layer, &editable))
            return undo(error);
        if (!editable) {
            sAILayer->SetLayerEditable(layer, true);
            UnlockParentLayers(layer);
        }
        if (ASErr error = IsLayerVisible(layer, &visible))
            return undo(error);
        if (!visible) {
            sAILayer->SetLayerVisible(layer, true);
            ShowParentLayers(layer);
        }
        AIArtHandle copy = nullptr;
        // Below the old copy: the new one takes its place in the stacking.
        if (ASErr error = sAIArt->DuplicateArt(master, kPlaceBelow, previous, &copy))
            return undo(error);
        made.push_back(copy);
        DeselectObject(copy);
        if (ASErr error = TransformWithMasks(copy, matrix))
            return undo(error);
        if (AddDistributionTags(copy, number, ids.get(), idCount) != 0)
            JQADM_MessageAlert(kQX3DTagFailureText);
    }
    for (AIArtHandle copy : old)
        if (ASErr error = DisposeTracked(copy)) {
            *stop = true;
            return error;
        }
    DeselectObject(master);
    return 0;
}

// --- Undistribute and Expand ---------------------------------------------------------

ASErr QX_ArtDistributor::Undistribute()
{
    IndexScope scope(this);
    std::vector<AIArtHandle> selected;
    if (ASErr error = SelectedDistributedArt(&selected))
        return error;
    const std::unordered_set<AIArtHandle> keep(selected.begin(), selected.end());
    for (AIArtHandle art : selected) {
        bool found = false;
        if (ASErr error = FindConflictingCopies(art, &found))
            return error;
        if (found) {
            JQADM_MessageAlert(kConflictText);
            return 0;
        }
        int32_t number = 0;
        if (GetDistributionNumber(art, &number) != 0)
            continue;  // made plain earlier in this loop
        std::vector<AIArtHandle> members;
        if (Copies(number, &members) != 0)
            continue;
        for (AIArtHandle member : members) {
            if (keep.count(member))
                RemoveDistributionTags(member);
            else
                DisposeTracked(member);
        }
    }
    return 0;
}

ASErr QX_ArtDistributor::Expand()
{
    std::vector<AIArtHandle> selected;
    if (ASErr error = SelectedDistributedArt(&selected))
        return error;
    for (AIArtHandle art : selected)
        if (HasDistributionTag(art))
            RemoveDistributionTags(art);
    return 0;
}

ASErr QX_ArtDistributor::FindConflictingCopies(AIArtHandle art, bool* found)
{
    *found = false;
    IndexScope scope(this);
    int32_t number = 0;
    if (GetDistributionNumber(art, &number) != 0)
        return 0;
    std::vector<AIArtHandle> members;
    if (Copies(number, &members) != 0)
        return 0;
    for (size_t i = 0; i + 1 < members.size(); ++i) {
        std::vector<int32_t> claimed;
        GetPanelList(members[i], &claimed);  // unreadable: claims nothing
        for (size_t j = i + 1; j < members.size(); ++j) {
            if (!PanelListMatches(members[j], claimed.data(), static_cast<int32_t>(claimed.size())))
                continue;
            if (ASErr error = DeselectAll())
                return error;
            sAIArt->SetArtUserAttr(members[i], kAIArtSelected, kAIArtSelected);
            sAIArt->SetArtUserAttr(members[j], kAIArtSelected, kAIArtSelected);
            *found = true;
            return 0;
        }
    }
    return 0;
}

bool QX_ArtDistributor::ArtSetContains(AIArtSet set, AIArtHandle art)
{
    size_t count = 0;
    if (sAIArtSet->CountArtSet(set, &count) != 0)
        return false;
    for (size_t i = 0; i < count; ++i) {
        AIArtHandle member = nullptr;
        if (sAIArtSet->IndexArtSet(set, i, &member) == 0 && member == art)
            return true;
    }
    return false;
}

// --- Selecting a master --------------------------------------------------------------

ASErr QX_ArtDistributor::DeselectAll()
{
    QX_ArtSetHolder selected;
    if (selected.error)
        return selected.error;
    if (ASErr error = sAIArtSet->SelectedArtSet(selected.set))
        return error;
    std::vector<AIArtHandle> arts;
    if (ASErr error = selected.Arts(&arts))
        return error;
    for (AIArtHandle art : arts)
        if (ASErr error = sAIArt->SetArtUserAttr(art, kAIArtSelected, 0))
            return error;
    return 0;
}

bool QX_ArtDistributor::TrySelect(AIArtHandle art)
{
    if (sAIArt->SetArtUserAttr(art, kAIArtSelected, kAIArtSelected) != 0)
        return false;
    // The host answers success but keeps locked or hidden art unselected.
    int32_t attributes = 0;
    return sAIArt->GetArtUserAttr(art, kAIArtSelected, &attributes) == 0 && (attributes & kAIArtSelected);
}

ASErr QX_ArtDistributor::SelectArt(AIArtHandle art)
{
    if (!TrySelect(art)) {
        AILayerHandle layer = nullptr;
        ASErr error = sAIArt->GetLayerOfArt(art, &layer);
        if (error || !layer) {
            JQADM_MessageAlert(kNoLayerText);
            return error;
        }
        bool selected = false;
        bool editable = true, visible = true;
        if ((error = IsLayerEditable(layer, &editable)) != 0)
            return error;
        if (!editable) {
            if (JQADM_QuestionAlert(kLockedLayerQuestion, LayerTitle(layer).c_str()) != 1)
                return 1;
            sAILayer->SetLayerEditable(layer, true);
            UnlockParentLayers(layer);
            selected = TrySelect(art);
        }
        if ((error = IsLayerVisible(layer, &visible)) != 0)
            return error;
        if (!visible) {
            if (JQADM_QuestionAlert(kHiddenLayerQuestion, LayerTitle(layer).c_str()) != 1)
                return 1;
            sAILayer->SetLayerVisible(layer, true);
            ShowParentLayers(layer);
            if (TrySelect(art))
                selected = true;
        }
        if (!selected) {
            if ((error = MakeArtAccessible(art)) != 0)
                return error;
            return sAIArt->SetArtUserAttr(art, kAIArtSelected, kAIArtSelected);
        }
    }
    QXW_ArtIterator parts(art);
    parts.SetOptions(kSelectableWalk);
    AIArtHandle part = nullptr;
    while (parts.Next(&part)) {
        if (TrySelect(part))
            continue;
        if (ASErr error = MakeArtAccessible(art))
            return error;
        if (ASErr error = sAIArt->SetArtUserAttr(part, kAIArtSelected, kAIArtSelected))
            return error;
    }
    return 0;
}

ASErr QX_ArtDistributor::MakeArtAccessible(AIArtHandle art)
{
    int32_t state = 0;
    if (ASErr error = sAIArt->GetArtUserAttr(art, kAIArtLocked | kAIArtHidden, &state))
        return error;
    const bool locked = (state & kAIArtLocked) != 0, hidden = (state & kAIArtHidden) != 0;
    if (!locked && !hidden)
        return 0;
    const int32_t mask = (locked ? kAIArtLocked : 0) | (hidden ? kAIArtHidden : 0);
    int32_t answer = 0;
    if (locked && hidden)
        answer = JQADM_QuestionAlert(kLockedHiddenQuestion);
    else if (hidden)
        answer = JQADM_QuestionAlert(kHiddenQuestion);
    else
        answer = JQADM_QuestionAlert(kLockedQuestion);
    if (answer != 1)
        return 0;
    ASErr error = sAIArt->SetArtUserAttr(art, mask, 0);
    if (error) {
        if (locked && hidden)
            JQADM_MessageAlert(kUnlockShowFailedText);
        else if (hidden)
            JQADM_MessageAlert(kShowFailedText);
        else
            JQADM_MessageAlert(kUnlockFailedText);
    }
    return error;
}

// --- Layers ---------------------------------------------------------------------------

ASErr QX_ArtDistributor::ParentLayer(AILayerHandle layer, AILayerHandle* parent)
{
    *parent = nullptr;
    AIArtHandle group = nullptr, above = nullptr;
    if (ASErr error = sAIArt->GetFirstArtOfLayer(layer, &group))
        return error;
    if (ASErr error = sAIArt->GetArtParent(group, &above))
        return error;
    if (!above)
        return 0;  // a top-level layer
    return sAIArt->GetLayerOfArt(above, parent);
}

// Whether the layer and every layer above it answer yes to `get`.
ASErr QX_ArtDistributor::EveryLayerUp(AILayerHandle layer, ASErr (*get)(AILayerHandle, ASBoolean*),
                                      bool* flag)
{
    *flag = true;
    for (AILayerHandle at = layer; at;) {
        ASBoolean answer = false;
        if (ASErr error = get(at, &answer))
            return error;
        if (!answer) {
            *flag = false;
            return 0;
        }
        if (ASErr error = ParentLayer(at, &at))
            return error;
    }
    return 0;
}

// Sets `set` to yes on every layer above the layer (not on the layer).
ASErr QX_ArtDistributor::SetEveryParentLayer(AILayerHandle layer, ASErr (*set)(AILayerHandle, ASBoolean))
{
    for (AILayerHandle at = layer;;) {
        AILayerHandle parent = nullptr;
        if (ASErr error = ParentLayer(at, &parent))
            return error;
        if (!parent)
            return 0;
        if (ASErr error = set(parent, true))
            return error;
        at = parent;
    }
}

ASErr QX_ArtDistributor::IsLayerEditable(AILayerHandle layer, bool* flag)
{
    return EveryLayerUp(layer, sAILayer->GetLayerEditable, flag);
}

ASErr QX_ArtDistributor::IsLayerVisible(AILayerHandle layer, bool* flag)
{
    return EveryLayerUp(layer, sAILayer->GetLayerVisible, flag);
}

ASErr QX_ArtDistributor::UnlockParentLayers(AILayerHandle layer)
{
    return SetEveryParentLayer(layer, sAILayer->SetLayerEditable);
}

ASErr QX_ArtDistributor::ShowParentLayers(AILayerHandle layer)
{
    return SetEveryParentLayer(layer, sAILayer->SetLayerVisible);
}
