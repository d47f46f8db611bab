// The art distribution manager: its per-command index, the tags, the
// overlap test, the transform and "Distribute Selection"; the maintenance
// commands are in QX_ArtDistributorMaintenance.cpp. See QX_ArtDistributor.h.
#include "plugins/viewer3d/ui/QX_ArtDistributor.h"

#include <limits.h>
#include <string.h>

#include <algorithm>
#include <unordered_map>

#include "carton3d/D3X_Solid.h"
#include "carton3d/QX_LoadedModel.h"
#include "designlib/runtime/sys.h"
#include "framework/dialogs/JQADM_Alerts.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_ArtIterator.h"
#include "framework/plugin/QXW_Resources.h"
#include "framework/plugin/QXW_UnicodeString.h"
#include "framework/plugin/QX_CadDocument.h"
#include "plugins/viewer3d/ui/ViewerContext.h"
#include "plugins/viewer3d/ui/QX_ArtDistributorShared.h"
#include "plugins/viewer3d/core/QX_DistributionTags.h"

namespace {

constexpr char kNoSelectionText[] =
    "No objects are selected in the document window.  Please select the ones that should be distributed.";
constexpr char kNoPanelText[] =
    "The selected objects could not be distributed because there is no corresponding panel selected.  Please "
    "select a panel that overlaps with the selected objects.";
constexpr char kNoOverlapText[] =
    "There is no overlap between the selected objects and the selected panel.  Please select a panel that "
    "overlaps with the selected objects.";
constexpr char kNoCoplanarText[] = "There are no coplanar panels to distribute to.";
constexpr char kNumbersExhaustedText[] =
    "No more tag numbers are free in this document, so nothing was distributed.";
constexpr char kDistributionName[] = "Distribution";
constexpr char kExpandedName[] = "distribution_expanded";
// The stored former name, terminator included.
constexpr size_t kFormerNameSize = 1024;

// Transform options of a copy: objects, fill and stroke gradients and
// patterns, linked masks and children; line widths stay as drawn.
constexpr int32_t kCopyTransformOptions =
    kTransformObjects | kTransformFillGradients | kTransformFillPatterns | kTransformStrokePatterns |
    kTransformLinkedMasks | kTransformChildren | kTransformStrokeGradients;
static_assert(kCopyTransformOptions == 367, "the copy transform options");
// Every art that can carry an opacity mask (the iterator widens it).
constexpr uint32_t kMaskWalk = kQXW_CollectContainers;
// Containers and what they hold, compound paths walked into.
constexpr uint32_t kInsideWalk = kQXW_CollectContainers | kQXW_WalkCompoundParts;

// m, then n: the host's order of composition, in its single precision.
AIRealMatrix Then(const AIRealMatrix& m, const AIRealMatrix& n)
{
    AIRealMatrix r;
    r.a = m.a * n.a + m.b * n.c;
    r.b = m.a * n.b + m.b * n.d;
    r.c = m.c * n.a + m.d * n.c;
    r.d = m.c * n.b + m.d * n.d;
    r.tx = m.tx * n.a + m.ty * n.c + n.tx;
    r.ty = m.tx * n.b + m.ty * n.d + n.ty;
    return r;
}

}  // namespace

// --- Shared helpers ---------------------------------------------------------------

QX_ArtSetHolder::QX_ArtSetHolder() : set(nullptr), error(sAIArtSet ? sAIArtSet->NewArtSet(&set) : 1)
{}

QX_ArtSetHolder::~QX_ArtSetHolder()
{
    if (set && sAIArtSet)
        sAIArtSet->DisposeArtSet(&set);
}

ASErr QX_ArtSetHolder::Arts(std::vector<AIArtHandle>* arts) const
{
    arts->clear();
    size_t count = 0;
    if (ASErr error = sAIArtSet->CountArtSet(set, &count))
        return error;
    arts->reserve(count);
    for (size_t i = 0; i < count; ++i) {
        AIArtHandle art = nullptr;
        if (ASErr error = sAIArtSet->IndexArtSet(set, i, &art))
            return error;
        arts->push_back(art);
    }
    return 0;
}

std::unique_ptr<int32_t[]> QX_GroupTargetIds(const D3_FlapCopyGroup& group, int32_t* count)
{
    int32_t* ids = nullptr;
    *count = 0;
    group.GetTargetIds(ids, *count);
    return std::unique_ptr<int32_t[]>(ids);
}

bool QX_RectsOverlap(const AIRealRect& art, const double panel[4])
{
    return !(panel[0] > art.right || art.bottom > panel[3] || art.left > panel[2] || panel[1] > art.top);
}

// --- The per-command index ---------------------------------------------------------

struct QX_ArtDistributor::NumberIndex {
    // Art by number, in document order; newly tagged art at the end.
    std::unordered_map<int32_t, std::vector<AIArtHandle>> arts;
    std::unordered_map<AIArtHandle, int32_t> numberOf;
};

QX_ArtDistributor::IndexScope::IndexScope(QX_ArtDistributor* owner) : distributor(owner)
{
    ++distributor->indexDepth;
}

QX_ArtDistributor::IndexScope::~IndexScope()
{
    if (--distributor->indexDepth == 0)
        distributor->index.reset();
}

QX_ArtDistributor::NumberIndex* QX_ArtDistributor::Index(ASErr* error)
{
    *error = 0;
    if (index)
        return index.get();
    QX_ArtSetHolder all;
    if ((*error = all.error) != 0)
        return nullptr;
    const AIArtSpec any = {kAIAnyArt, 0, 0};
    std::vector<AIArtHandle> arts;
    if ((*error = sAIArtSet->MatchingArtSet(&any, 1, all.set)) != 0 || (*error = all.Arts(&arts)) != 0)
        return nullptr;
    auto made = std::make_unique<NumberIndex>();
    for (AIArtHandle art : arts) {
        int32_t number = 0;
        if (GetDistributionNumber(art, &number) == 0) {
            made->arts[number].push_back(art);
            made->numberOf[art] = number;
        }
    }
    index = std::move(made);
    return index.get();
}

void QX_ArtDistributor::IndexForget(AIArtHandle art)
{
    if (!index)
        return;
    auto found = index->numberOf.find(art);
    if (found == index->numberOf.end())
        return;
    std::vector<AIArtHandle>& arts = index->arts[found->second];
    arts.erase(std::remove(arts.begin(), arts.end(), art), arts.end());
    index->numberOf.erase(found);
}

void QX_ArtDistributor::IndexAdd(AIArtHandle art, int32_t number)
{
    if (!index)
        return;
    IndexForget(art);
    index->arts[number].push_back(art);
    index->numberOf[art] = number;
}

ASErr QX_ArtDistributor::DisposeTracked(AIArtHandle art)
{
    IndexForget(art);
    return sAIArt->DisposeArt(art);
}

// --- Construction ------------------------------------------------------------------

QX_ArtDistributor::QX_ArtDistributor(ViewerContext* owner)
    : plugin(owner), layerUtility(new HandleListPair), cadDocument(new QX_CadDocument), baseNumber(0),
      indexDepth(0)
{}

QX_ArtDistributor::~QX_ArtDistributor()
{
    delete cadDocument;
    delete layerUtility;
}

D3X_Solid* QX_ArtDistributor::CurrentSolid() const
{
    QX_LoadedModel* model = plugin ? plugin->GetCurrentModel() : nullptr;
    return model ? model->model : nullptr;
}

void QX_ArtDistributor::RedrawView()
{
    if (plugin)
        plugin->RedrawView();
}

// --- Tags ----------------------------------------------------------------------------

bool QX_ArtDistributor::HasDistributionTag(AIArtHandle art)
{
    const char* text = nullptr;
    return sAITag->GetTag(art, kQX3DDistributionNumberKey, "string", &text) == 0;
}

ASErr QX_ArtDistributor::GetDistributionNumber(AIArtHandle art, int32_t* number)
{
    const char* text = nullptr;
    if (ASErr error = sAITag->GetTag(art, kQX3DDistributionNumberKey, "string", &text))
        return error;
    return QX_ParseDistributionNumber(text, number) ? 0 : 1;
}

ASErr QX_ArtDistributor::NextNumber(int32_t* number)
{
    IndexScope scope(this);
    ASErr error = 0;
    NumberIndex* numbers = Index(&error);
    if (!numbers)
        return error;
    int64_t next = 0;
    for (const auto& entry : numbers->arts)
        if (!entry.second.empty())
            next = std::max<int64_t>(next, int64_t(entry.first) + 1);
    if (next > INT32_MAX)
        return kQX3DNumbersExhausted;
    *number = static_cast<int32_t>(next);
    return 0;
}

bool QX_ArtDistributor::FindNextNumber(int32_t* number)
{
    return NextNumber(number) == 0;
}

ASErr QX_ArtDistributor::Copies(int32_t number, std::vector<AIArtHandle>* copies)
{
    copies->clear();
    ASErr error = 0;
    NumberIndex* numbers = Index(&error);
    if (!numbers)
        return error;
    auto found = numbers->arts.find(number);
    if (found == numbers->arts.end())
        return 0;
    // Read again: art deleted with a container, or tagged inside a copy
    // since the walk, is taken as the document now has it.
    for (AIArtHandle art : found->second) {
        int32_t now = 0;
        if (GetDistributionNumber(art, &now) == 0 && now == number)
            copies->push_back(art);
    }
    return 0;
}

bool QX_ArtDistributor::CollectCopies(int32_t number, AIArtSet set)
{
    IndexScope scope(this);
    std::vector<AIArtHandle> copies;
    if (Copies(number, &copies) != 0)
        return false;
    for (AIArtHandle art : copies)
        if (sAIArtSet->AddArtToArtSet(set, art) != 0)
            return false;
    return true;
}

AIArtHandle QX_ArtDistributor::FindDistributedAncestor(AIArtHandle art)
{
    AIArtHandle parent = nullptr;
    for (AIArtHandle at = art; sAIArt->GetArtParent(at, &parent) == 0 && parent; at = parent)
        if (HasDistributionTag(parent))
            return parent;
    return nullptr;
}

ASErr QX_ArtDistributor::CollectDistributedArt(AIArtSet source, AIArtSet target)
{
    size_t count = 0;
    if (ASErr error = sAIArtSet->CountArtSet(source, &count))
        return error;
    for (size_t i = 0; i < count; ++i) {
        AIArtHandle art = nullptr;
        if (ASErr error = sAIArtSet->IndexArtSet(source, i, &art))
            return error;
        if (HasDistributionTag(art)) {
            if (ASErr error = sAIArtSet->AddArtToArtSet(target, art))
                return error;
            continue;
        }
        if (AIArtHandle ancestor = FindDistributedAncestor(art)) {
            if (ASErr error = sAIArtSet->AddArtToArtSet(target, ancestor))
                return error;
            continue;
        }
        QXW_ArtIterator inside(art);
        inside.SetOptions(kInsideWalk);
        AIArtHandle part = nullptr;
        while (inside.Next(&part))
            if (HasDistributionTag(part))
                if (ASErr error = sAIArtSet->AddArtToArtSet(target, part))
                    return error;
    }
    return 0;
}

ASErr QX_ArtDistributor::ReadName(AIArtHandle art, std::string* utf8)
{
    utf8->clear();
    QXW_UnicodeString name("");
    if (!name.Get() || !sAIUnicodeString)
        return 1;
    ASBoolean isDefault = false;
    if (ASErr error = sAIArt->GetArtName(art, name.Get(), &isDefault))
        return error;
    size_t length = 0;
    char probe[1];
    if (ASErr error = sAIUnicodeString->GetUTF8(name.Get(), probe, sizeof probe, &length))
        return error;
    std::vector<char> text(length + 1);
    if (ASErr error = sAIUnicodeString->GetUTF8(name.Get(), text.data(), text.size(), &length))
        return error;
    utf8->assign(text.data());
    return 0;
}

ASErr QX_ArtDistributor::WriteName(AIArtHandle art, const char* utf8)
{
    QXW_UnicodeString name(utf8);
    if (!name.Get())
        return 1;
    return sAIArt->SetArtName(art, name.Get());
}

ASErr QX_ArtDistributor::AddDistributionTags(AIArtHandle art, int32_t number, const int32_t* panels,
                                             int32_t count)
{
    sAITag->SetTag(art, kQX3DDistributionNumberKey, "string", std::to_string(number).c_str());
    sAITag->SetTag(art, kQX3DDistributionPanelsKey, "string", QX_FormatPanelList(panels, count).c_str());
    IndexAdd(art, number);
    std::string name;
    ASErr result = ReadName(art, &name);
    if (result == 0) {
        // The host's platform text; the conversion cuts by whole characters.
        char former[kFormerNameSize] = "";
        const int converted = ConvertToHostEncoding(name.c_str(), former, sizeof former);
        result = sAITag->SetTag(art, kQX3DOriginalNameKey, "string", former);
        // A name the platform text cannot hold whole would come back
        // changed: that is a failure to tell, not a cut to make quietly.
        if (result == 0 && converted != 0 && converted != kSysErrOutputFull)
            result = converted;
    }
    WriteName(art, Translate(kDistributionName));
    return result;
}

ASErr QX_ArtDistributor::RemoveDistributionTags(AIArtHandle art)
{
    IndexForget(art);
    sAITag->RemoveTag(art, kQX3DDistributionNumberKey);
    sAITag->RemoveTag(art, kQX3DDistributionPanelsKey);
    const char* former = nullptr;
    ASErr result = sAITag->GetTag(art, kQX3DOriginalNameKey, "string", &former);
    std::string name;
    if (result == 0) {
        TextEncoding encoding = kTextEncodingMacRoman;
        sysSystemEncoding(&encoding);
        const size_t length = strlen(former);
        // An 8-bit character takes at most 3 bytes of UTF-8.
        std::vector<char> utf8(3 * length + 1);
        int written = 0;
        if (sysConvertText(former, static_cast<int>(length), encoding, utf8.data(),
                           static_cast<int>(utf8.size()), &written, kTextEncodingUTF8) == 0)
            name.assign(utf8.data(), static_cast<size_t>(written));
        else
            name = former;
    }
    WriteName(art, result == 0 ? name.c_str() : Translate(kExpandedName));
    return result;
}

ASErr QX_ArtDistributor::GetPanelList(AIArtHandle art, std::vector<int32_t>* panels)
{
    panels->clear();
    const char* text = nullptr;
    if (ASErr error = sAITag->GetTag(art, kQX3DDistributionPanelsKey, "string", &text))
        return error;
    return QX_ParsePanelList(text, panels);
}

bool QX_ArtDistributor::PanelListMatches(AIArtHandle art, const int32_t* panels, int32_t count)
{
    std::vector<int32_t> list;
    if (GetPanelList(art, &list) != 0 || list.empty())
        return false;
    return std::find(panels, panels + std::max(count, 0), list.back()) != panels + std::max(count, 0);
}

// --- Geometry ----------------------------------------------------------------------

ASErr QX_ArtDistributor::FlatBoundsInArtwork(const D3_Rect2D& flat, double out[4])
{
    double xmin = 0, ymin = 0, xmax = 0, ymax = 0;
    flat.Get(xmin, ymin, xmax, ymax);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    if (ASErr error = cadDocument->CadToArtwork(xmin, ymin, &x1, &y1))
        return error;
    if (ASErr error = cadDocument->CadToArtwork(xmax, ymax, &x2, &y2))
        return error;
    out[0] = std::min(x1, x2);
    out[1] = std::min(y1, y2);
    out[2] = std::max(x1, x2);
    out[3] = std::max(y1, y2);
    return 0;
}

ASErr QX_ArtDistributor::OverlapsPanel(AIArtSet set, int32_t panel, bool* flag)
{
    D3X_Solid* solid = CurrentSolid();
    if (!solid)
        return 0;
    size_t count = 0;
    if (ASErr error = sAIArtSet->CountArtSet(set, &count))
        return error;
    AIRealRect united = {0, 0, 0, 0};
    for (size_t i = 0; i < count; ++i) {
        AIArtHandle art = nullptr;
        if (ASErr error = sAIArtSet->IndexArtSet(set, i, &art))
            return error;
        AIRealRect bounds;
        if (ASErr error = sAIArt->GetArtTransformBounds(art, nullptr, 0, &bounds))
            return error;
        if (i == 0) {
            united = bounds;
            continue;
        }
        united.left = std::min(united.left, bounds.left);
        united.bottom = std::min(united.bottom, bounds.bottom);
        united.right = std::max(united.right, bounds.right);
        united.top = std::max(united.top, bounds.top);
    }
    D3_Flap* flap = solid->FindFlap(panel);
    if (!flap)
        return 1;
    double flat[4];
    if (ASErr error = FlatBoundsInArtwork(flap->Get2DBounds(), flat))
        return error;
    *flag = QX_RectsOverlap(united, flat);
    return 0;
}

void QX_ArtDistributor::PlacementMatrix(const AIRealMatrix& toCad, const AIRealMatrix& toArtwork,
                                        double angle, double dx, double dy, AIRealMatrix* matrix)
{
    sAIRealMath->AIRealMatrixSetIdentity(matrix);
    *matrix = Then(*matrix, toCad);
    sAIRealMath->AIRealMatrixConcatRotate(matrix, angle);
    sAIRealMath->AIRealMatrixConcatTranslate(matrix, dx, dy);
    *matrix = Then(*matrix, toArtwork);
}

ASErr QX_ArtDistributor::TransformWithMasks(AIArtHandle art, const AIRealMatrix& matrix)
{
    std::vector<AIMaskRef> linked;
    QXW_ArtIterator walk(art);
    walk.SetOptions(kMaskWalk);
    AIArtHandle part = nullptr;
    while (walk.Next(&part)) {
        AIMaskRef mask = nullptr;
        if (sAIMask->GetMask(part, &mask) == 0 && mask && !sAIMask->GetLinked(mask) &&
            sAIMask->SetLinked(mask, true) == 0)
            linked.push_back(mask);
    }
    const ASErr result = sAITransformArt->TransformArt(art, &matrix, 1.0f, kCopyTransformOptions);
    for (AIMaskRef mask : linked)
        sAIMask->SetLinked(mask, false);
    return result;
}

// --- Selection ---------------------------------------------------------------------

void QX_ArtDistributor::DeselectObject(AIArtHandle art)
{
    sAIArt->SetArtUserAttr(art, kAIArtSelected, 0);
    QXW_ArtIterator inside(art);
    inside.SetOptions(kQXW_WalkCompoundParts);
    AIArtHandle part = nullptr;
    while (inside.Next(&part))
        sAIArt->SetArtUserAttr(part, kAIArtSelected, 0);
}

ASErr QX_ArtDistributor::SelectionHasDistribution(bool* flag)
{
    *flag = false;
    QX_ArtSetHolder selected;
    if (selected.error)
        return selected.error;
    if (ASErr error = sAIArtSet->SelectedArtSet(selected.set))
        return error;
    size_t count = 0;
    if (ASErr error = sAIArtSet->CountArtSet(selected.set, &count))
        return error;
    for (size_t i = 0; i < count; ++i) {
        AIArtHandle art = nullptr;
        if (ASErr error = sAIArtSet->IndexArtSet(selected.set, i, &art)) {
            *flag = false;
            return error;
        }
        if (HasDistributionTag(art)) {
            *flag = true;
            break;
        }
    }
    return 0;
}

// --- Distribute Selection ------------------------------------------------------------

ASErr QX_ArtDistributor::Distribute()
{
    D3X_Solid* solid = CurrentSolid();
    if (!solid)
        return 0;
    IndexScope scope(this);
    QX_ArtSetHolder selection;
    if (selection.error)
        return selection.error;
    if (ASErr error = layerUtility->GetSelectedObjects(selection.set))
        return error;
    std::vector<AIArtHandle> objects;
    if (ASErr error = selection.Arts(&objects))
        return error;
    const int32_t count = static_cast<int32_t>(std::min<size_t>(objects.size(), INT32_MAX));
    if (count == 0) {
        JQADM_MessageAlert(kNoSelectionText);
        return 1;
    }
    // The run takes `count` numbers from the next one on; a document whose
    // numbers run up to the end of int32 has none left, and a copy tagged
    // with a wrapped-around number would join another distribution.
    // The menu and the palette drop the result: the person is told here.
    int32_t next = 0;
    ASErr numbered = NextNumber(&next);
    if (numbered == 0 && int64_t(next) + count - 1 > INT32_MAX)
        numbered = kQX3DNumbersExhausted;
    if (numbered == kQX3DNumbersExhausted)
        JQADM_MessageAlert(kNumbersExhaustedText);
    if (numbered)
        return numbered;
    baseNumber = next;

    D3_Flap* panel = solid->selectedFlap;
    if (!panel) {
        JQADM_MessageAlert(kNoPanelText);
        return 0;
    }
    bool overlap = false;
    if (ASErr error = OverlapsPanel(selection.set, panel->id, &overlap))
        return error;
    if (!overlap) {
        JQADM_MessageAlert(kNoOverlapText);
        return 1;
    }
    AIRealMatrix toCad, toArtwork;
    cadDocument->GetArtworkToCadMatrix(&toCad);
    cadDocument->GetCadToArtworkMatrix(&toArtwork);
    const std::list<D3_FlapCopyGroup> groups = solid->GroupFlapsByPlacement(panel);
    if (groups.empty()) {
        JQADM_MessageAlert(kNoCoplanarText);
        return 1;
    }

    // The copies of this run: a failure part-way takes them all back. The
    // masters are tagged only once every group has its copies, so keeping
    // the copies made so far would leave a half distribution: tagged copies
    // whose number no master carries, which neither "Update Copies" nor
    // "Undistribute" can reach from the art the user selects, and which the
    // user would have to find and delete by hand. Taken back, the document
    // is as it was before the run and the error goes to the caller.
    std::vector<AIArtHandle> made;
    auto undo = [&](ASErr error) {
        for (AIArtHandle copy : made)
            DisposeTracked(copy);
        return error;
    };
    bool distributed = false;
    for (const D3_FlapCopyGroup& group : groups) {
        int32_t idCount = 0;
        const std::unique_ptr<int32_t[]> ids = QX_GroupTargetIds(group, &idCount);
        // A group without targets serves no panel: it gets no copy, and the
        // other groups still get theirs.
        if (!ids)
            continue;
        AIRealMatrix matrix;
        PlacementMatrix(toCad, toArtwork, group.angle, group.dx, group.dy, &matrix);
        double targets[4];
        if (ASErr error = FlatBoundsInArtwork(group.GetTargetsBounds2D(), targets))
            return undo(error);
        for (int32_t z = count - 1; z >= 0; --z) {
            AIArtHandle object = objects[size_t(z)];
            AILayerHandle layer = nullptr;
            AIArtHandle layerGroup = nullptr;
            AIArtHandle copy = nullptr;
            if (ASErr error = sAIArt->GetLayerOfArt(object, &layer))
                return undo(error);
            if (ASErr error = sAIArt->GetFirstArtOfLayer(layer, &layerGroup))
                return undo(error);
            if (ASErr error = sAIArt->DuplicateArt(object, kPlaceInsideOnTop, layerGroup, &copy))
                return undo(error);
            made.push_back(copy);
            // The copy would take the master's selection along; the run
            // leaves nothing selected.
            DeselectObject(copy);
            if (ASErr error = TransformWithMasks(copy, matrix))
                return undo(error);
            AIRealRect bounds;
            if (ASErr error = sAIArt->GetArtTransformBounds(copy, nullptr, 0, &bounds))
                return undo(error);
            if (!QX_RectsOverlap(bounds, targets)) {
                made.pop_back();
                DisposeTracked(copy);
                continue;
            }
            if (AddDistributionTags(copy, baseNumber + z, ids.get(), idCount) != 0)
                JQADM_MessageAlert(kQX3DTagFailureText);
            distributed = true;
        }
    }
    if (distributed) {
        const int32_t panelNumber = panel->id;
        for (int32_t i = 0; i < count; ++i)
            if (AddDistributionTags(objects[size_t(i)], baseNumber + i, &panelNumber, 1) != 0)
                JQADM_MessageAlert(kQX3DTagFailureText);
    }
    for (AIArtHandle object : objects)
        DeselectObject(object);
    return 0;
}
