// D3_Carton: panels, panel groups, priorities, picking, levelling, copies
// and guides of a folded box. Drawing is in D3_CartonOpenGL.cpp.
#include "carton3d/D3_Carton.h"

#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_Guide.h"
#include "carton3d/D3_PanelGroup.h"
#include "carton3d/D3_SharedEdges.h"
#include "carton3d/D3_Triangulation.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

D3_Vector CartonUnit(const D3_Vector& v)
{
    const double length = std::sqrt(D3_Dot(v, v));
    return length != 0 ? (1 / length) * v : v;
}

// Panels that have a plane; the others take no part in grouping or levelling.
bool HasPlane(const D3_CartonFlap* panel)
{
    return panel && panel->HasTriangles();
}

}  // namespace

D3_Carton::D3_Carton() = default;

D3_Carton::~D3_Carton()
{
    ClearGuides();
    ClearPanelGroups();
}

bool D3_Carton::IsValid()
{
    return true;
}

bool D3_Carton::IsCarton() const
{
    return true;
}

bool D3_Carton::CanMakeArtifactFreeCopy() const
{
    return true;
}

int32_t D3_Carton::GetFlapCount() const
{
    return int32_t(surfaces.size());
}

D3_CartonFlap* D3_Carton::GetPanel(int32_t index) const
{
    if (index < 0 || size_t(index) >= surfaces.size())
        return nullptr;
    return dynamic_cast<D3_CartonFlap*>(surfaces[index]);
}

D3_Flap* D3_Carton::GetFlap(int32_t index) const
{
    return GetPanel(index);
}

D3_CartonFlap* D3_Carton::FindPanel(int32_t panelId) const
{
    for (D3_Surface* surface : surfaces) {
        D3_CartonFlap* panel = dynamic_cast<D3_CartonFlap*>(surface);
        if (panel && panel->id == panelId)
            return panel;
    }
    return nullptr;
}

// --- Groups -----------------------------------------------------------------

void D3_Carton::ClearPanelGroups()
{
    for (D3_PanelGroup* group : coplanarGroups)
        delete group;
    for (D3_PanelGroup* group : drawGroups)
        delete group;
    coplanarGroups.clear();
    drawGroups.clear();
    // A panel must not keep pointing at a deleted group: its visibility test
    // goes through it.
    for (D3_Surface* surface : surfaces)
        if (D3_CartonFlap* panel = dynamic_cast<D3_CartonFlap*>(surface))
            panel->drawGroup = nullptr;
}

void D3_Carton::BuildPanelGroups()
{
    ClearPanelGroups();
    D3_Vector centre;
    double radius = 0;
    GetBoundingSphere(centre, radius);
    for (D3_Surface* surface : surfaces) {
        D3_CartonFlap* panel = dynamic_cast<D3_CartonFlap*>(surface);
        if (!HasPlane(panel))
            continue;
        bool placed = false;
        for (D3_PanelGroup* group : coplanarGroups)
            if (group->TryAdd(panel)) {
                placed = true;
                break;
            }
        if (!placed)
            coplanarGroups.push_back(new D3_PanelGroup(panel, false, 8, 0.1 * radius));
        placed = false;
        for (D3_PanelGroup* group : drawGroups)
            if (group->TryAdd(panel)) {
                panel->drawGroup = group;
                placed = true;
                break;
            }
        if (!placed) {
            D3_PanelGroup* group = new D3_PanelGroup(panel, true, 1.5, 0.03 * radius);
            drawGroups.push_back(group);
            panel->drawGroup = group;
        }
    }
}

void D3_Carton::EnsureGroups()
{
    if (drawGroups.empty())
        BuildPanelGroups();
}

void D3_Carton::StoreDrawOrder()
{
    for (D3_PanelGroup* group : drawGroups)
        group->AssignPrioritiesFromOrder();
}

void D3_Carton::SortDrawGroups()
{
    for (D3_PanelGroup* group : drawGroups)
        group->SortByPriority();
}

D3_PanelGroup* D3_Carton::FindPanelGroup(D3_CartonFlap* panel)
{
    EnsureGroups();
    for (D3_PanelGroup* group : drawGroups)
        if (group->Contains(panel))
            return group;
    return nullptr;
}

D3_PanelGroup* D3_Carton::FindCoplanarGroup(D3_CartonFlap* panel)
{
    if (coplanarGroups.empty())
        BuildPanelGroups();
    for (D3_PanelGroup* group : coplanarGroups)
        if (group->Contains(panel))
            return group;
    return nullptr;
}

D3_Rect2D D3_Carton::GetCoplanarBounds2D(D3_Flap* flap)
{
    D3_CartonFlap* panel = D3_CartonFlap::FromFlap(flap);
    if (!panel)
        return flap ? flap->Get2DBounds() : D3_Rect2D();
    D3_PanelGroup* group = FindCoplanarGroup(panel);
    return group ? group->GetBounds2DIn(panel) : panel->Get2DBounds();
}

bool D3_Carton::AreCoplanar(D3_Flap* a, D3_Flap* b)
{
    D3_CartonFlap* first = D3_CartonFlap::FromFlap(a);
    D3_CartonFlap* second = D3_CartonFlap::FromFlap(b);
    if (!first || !second)
        return false;
    D3_PanelGroup* group = FindCoplanarGroup(first);
    return group && group->Contains(second);
}

std::vector<D3_Flap*> D3_Carton::GetCoplanarFlaps(D3_Flap* flap)
{
    std::vector<D3_Flap*> result;
    for (size_t i = 0; i < surfaces.size(); ++i) {
        D3_CartonFlap* panel = GetPanel(int32_t(i));
        if (panel && AreCoplanar(panel, flap))
            result.push_back(panel);
    }
    return result;
}

// --- Priorities -------------------------------------------------------------

int32_t* D3_Carton::GetPanelPriorities()
{
    const size_t count = surfaces.size();
    if (count == 0)
        return nullptr;
    int32_t* values = static_cast<int32_t*>(std::malloc(count * sizeof(int32_t)));
    if (!values)
        return nullptr;
    StoreDrawOrder();
    for (size_t i = 0; i < count; ++i) {
        D3_CartonFlap* panel = FindPanel(int32_t(i + 1));
        values[i] = panel ? panel->priority : 0;
    }
    return values;
}

bool D3_Carton::SetPanelPriorities(const int32_t* values)
{
    EnsureGroups();
    if (values) {
        for (size_t k = 1; k <= surfaces.size(); ++k) {
            if (values[k - 1] == -1)
                continue;
            if (D3_CartonFlap* panel = FindPanel(int32_t(k)))
                panel->SetPriority(values[k - 1]);
        }
    }
    SortDrawGroups();
    return true;
}

int32_t* D3_Carton::GetStoredPanelPriorities()
{
    int32_t* values = GetPanelPriorities();
    for (size_t i = 0; values && i < surfaces.size(); ++i)
        values[i] = values[i] == INT32_MIN ? INT32_MAX : std::abs(values[i]);
    return values;
}

bool D3_Carton::SetStoredPanelPriorities(const int32_t* values)
{
    EnsureGroups();
    for (size_t k = 1; values && k <= surfaces.size(); ++k) {
        int32_t value = values[k - 1];
        D3_CartonFlap* panel = FindPanel(int32_t(k));
        if (value == -1 || !panel)
            continue;
        // Negated here, after the test for none: the stored value 1 of a
        // panel facing against its group becomes the priority -1.
        D3_PanelGroup* group = FindPanelGroup(panel);
        if (value >= 0 && group && group->twoSided && group->FacesAgainst(panel))
            value = -value;
        panel->SetPriority(value);
    }
    SortDrawGroups();
    return true;
}

// --- Geometry ---------------------------------------------------------------

void D3_Carton::SetUpVector(const D3_Vector& vector)
{
    upVector = vector;
    for (D3_Surface* surface : surfaces)
        if (D3_CartonFlap* panel = dynamic_cast<D3_CartonFlap*>(surface))
            panel->ForgetLevelAxes();
}

void D3_Carton::Transform(const D3_Matrix& m, const D3_Vector& offset)
{
    StoreDrawOrder();
    D3X_Solid::Transform(m, offset);
    ClearPanelGroups();
    BuildPanelGroups();
    SortDrawGroups();
}

double D3_Carton::RayIntersectTop(const D3_Vector& origin, const D3_Vector& direction,
                                  D3_CartonFlap*& outPanel, D3_Triangle*& outTriangle)
{
    outPanel = nullptr;
    double best = -1;
    for (D3_PanelGroup* group : drawGroups) {
        D3_CartonFlap* panel = nullptr;
        D3_Triangle* triangle = nullptr;
        const double t = group->RayIntersectTop(origin, direction, panel, triangle);
        if (t > 0 && (!outPanel || t <= best)) {
            best = t;
            outPanel = panel;
            outTriangle = triangle;
        }
    }
    return outPanel ? best : -1;
}

std::vector<D3_FlapHit> D3_Carton::PickFlaps(const D3_Vector& origin, const D3_Vector& direction)
{
    std::vector<D3_FlapHit> result;
    for (D3_PanelGroup* group : drawGroups) {
        std::vector<D3_FlapHit> hits = group->PickFlaps(origin, direction);
        if (hits.empty())
            continue;
        const double first = hits.front().distance;
        auto at = result.begin();
        while (at != result.end() && at->distance <= first)
            ++at;
        result.insert(at, hits.begin(), hits.end());
    }
    return result;
}

// Finds the dominant axis of the box near the current up direction: panel
// normals and shared hinge directions are counted (opposite directions as
// one), directions within 0.99 of up weigh their count squared, and pairs of
// perpendicular directions whose cross product lies within 0.99 of up add
// the product of their counts to it. A single heaviest direction within 5
// degrees becomes the up vector. degrees is written when a candidate was
// found that is not already level.
bool D3_Carton::LevelUpVector(double& degrees)
{
    std::vector<D3_CartonFlap*> panels;
    std::vector<D3_Surface*> indexed;
    for (D3_Surface* surface : surfaces) {
        D3_CartonFlap* panel = dynamic_cast<D3_CartonFlap*>(surface);
        if (HasPlane(panel)) {
            panels.push_back(panel);
            indexed.push_back(panel);
        }
    }
    std::vector<D3_Vector> directions;
    for (D3_CartonFlap* panel : panels)
        directions.push_back(panel->GetNormal());
    const D3_SharedEdgeIndex index(indexed);
    std::vector<int32_t> sharing;
    for (size_t i = 0; i < panels.size(); ++i)
        for (const D3_EdgeEnds& edge : D3_SortedBorderEdges(*panels[i])) {
            index.FindSharing(edge.start, edge.end, int32_t(i), sharing);
            const D3_Vector along = CartonUnit(edge.end - edge.start);
            for (size_t n = 0; n < sharing.size(); ++n)
                directions.push_back(along);
        }

    struct Counted {
        D3_Vector direction;
        int64_t count;
    };
    std::vector<Counted> counted;
    for (const D3_Vector& d : directions) {
        bool merged = false;
        for (Counted& c : counted)
            if (std::fabs(D3_Dot(d, c.direction)) > 0.9999999) {
                ++c.count;
                merged = true;
                break;
            }
        if (!merged)
            counted.push_back(Counted{d, 1});
    }

    const D3_Vector up = upVector;
    std::vector<Counted> candidates;  // count holds the weight here
    std::vector<Counted> rest;
    for (const Counted& c : counted) {
        if (std::fabs(D3_Dot(up, c.direction)) > 0.99)
            candidates.push_back(Counted{c.direction, c.count * c.count});
        else
            rest.push_back(c);
    }
    for (size_t a = 0; a < rest.size(); ++a)
        for (size_t b = a + 1; b < rest.size(); ++b) {
            if (std::fabs(D3_Dot(rest[a].direction, rest[b].direction)) >= 0.05)
                continue;
            const D3_Vector n = CartonUnit(D3_CrossProduct(rest[a].direction, rest[b].direction));
            if (std::fabs(D3_Dot(up, n)) <= 0.99)
                continue;
            const int64_t weight = rest[a].count * rest[b].count;
            bool merged = false;
            for (Counted& w : candidates)
                if (std::fabs(D3_Dot(w.direction, n)) > 0.9999999) {
                    w.count += weight;
                    merged = true;
                    break;
                }
            if (!merged)
                candidates.push_back(Counted{n, weight});
        }

    if (candidates.empty())
        return false;
    size_t bestAt = 0;
    int tied = 0;
    for (size_t i = 0; i < candidates.size(); ++i) {
        if (candidates[i].count > candidates[bestAt].count) {
            bestAt = i;
            tied = 1;
        } else if (candidates[i].count == candidates[bestAt].count) {
            ++tied;
        }
    }
    if (tied > 1)
        return false;
    D3_Vector best = candidates[bestAt].direction;
    if (D3_Dot(best, up) < 0)
        best = -1.0 * best;
    const double cosine = D3_Dot(best, up);
    if (cosine > 0.9999999)
        return false;
    degrees = std::acos(cosine > 1 ? 1 : cosine) * 180 / 3.141592653589793;
    if (degrees > 5.0)
        return false;
    SetUpVector(best);
    return true;
}

// --- Copies -----------------------------------------------------------------

D3_Solid* D3_Carton::Clone(bool takeTextures)
{
    D3_Carton* copy = new D3_Carton;
    copy->CopyAttributesFrom(*this, takeTextures);
    StoreDrawOrder();
    for (size_t i = 0; i < surfaces.size(); ++i)
        if (D3_CartonFlap* panel = dynamic_cast<D3_CartonFlap*>(surfaces[i]))
            panel->Clone(copy, true);
    copy->BuildPanelGroups();
    copy->SortDrawGroups();
    return copy;
}

D3_Solid* D3_Carton::MakeArtifactFreeCopy(bool keepTexCoords, int32_t passes)
{
    EnsureGroups();
    // Every retry moves the points another way; every copy of the same
    // carton tries the same ways in the same order.
    D3_Triangulation::RestartPerturbations();
    for (int32_t pass = 0; pass < passes; ++pass) {
        D3_Carton* copy = new D3_Carton;
        bool ok = true;
        for (D3_PanelGroup* group : drawGroups)
            if (!group->SplitIntoCarton(copy, keepTexCoords, pass > 0)) {
                ok = false;
                break;
            }
        if (!ok) {
            delete copy;
            continue;
        }
        // Panels without triangles belong to no group; they come last so
        // that every panel id stays in the copy.
        for (D3_Surface* surface : surfaces) {
            D3_CartonFlap* panel = dynamic_cast<D3_CartonFlap*>(surface);
            if (panel && !HasPlane(panel))
                panel->Clone(copy, true);
        }
        copy->SetUpVector(upVector);
        copy->SetTexture(texture, false);
        copy->BuildPanelGroups();
        copy->SortDrawGroups();
        return copy;
    }
    return nullptr;
}

// --- Guides -----------------------------------------------------------------

namespace {

// The same plane: the same normal and distance, or both negated.
bool IsSamePlane(const D3_Guide* guide, const D3_Vector& normal, double distance)
{
    const double alignment = D3_Dot(normal, guide->normal);
    return (alignment > 0.99 && std::fabs(distance - guide->distance) < 0.001) ||
           (alignment < -0.99 && std::fabs(distance + guide->distance) < 0.001);
}

}  // namespace

D3_Guide* D3_Carton::FindGuide(const D3_Vector& normal, double distance, bool create)
{
    for (D3_Guide* guide : guides)
        if (IsSamePlane(guide, normal, distance))
            return guide;
    if (!create)
        return nullptr;
    D3_Guide* guide = new D3_Guide(this, normal, distance);
    guides.push_back(guide);
    return guide;
}

void D3_Carton::RemoveGuideAt(const D3_Vector& normal, double distance)
{
    for (auto at = guides.begin(); at != guides.end(); ++at)
        if (IsSamePlane(*at, normal, distance)) {
            D3_Guide* guide = *at;
            guides.erase(at);
            delete guide;
            return;
        }
}

void D3_Carton::RemoveGuide(D3_Guide* guide)
{
    for (auto at = guides.begin(); at != guides.end(); ++at)
        if (*at == guide) {
            guides.erase(at);
            delete guide;
            return;
        }
}

void D3_Carton::AddGuide(D3_Guide* guide)
{
    guides.push_back(guide);
}

void D3_Carton::ClearGuides()
{
    for (D3_Guide* guide : guides)
        delete guide;
    guides.clear();
}
