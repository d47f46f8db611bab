// D3_PanelGroup: membership and order of coplanar carton panels, picking
// and visibility through the order, and the export's re-triangulation of
// overlapping members (D3_PanelTriangulation). Drawing is with the OpenGL
// code of the carton (D3_CartonOpenGL.cpp).
#include "carton3d/D3_PanelGroup.h"

#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_PanelTriangulation.h"
#include "carton3d/D3_Solid.h"

#include <cmath>
#include <iterator>

namespace {

D3_Vector UnitOrSame(const D3_Vector& v)
{
    const double length = std::sqrt(D3_Dot(v, v));
    return length != 0 ? (1 / length) * v : v;
}

double MiddleAlong(const D3_CartonFlap* panel, const D3_Vector& direction)
{
    double low = 0, high = 0;
    panel->GetExtent(direction, low, high);
    return (low + high) / 2;
}

}  // namespace

D3_PanelGroup::D3_PanelGroup(D3_CartonFlap* panel, bool twoSidedGroup, double angleDegrees, double distance)
    : twoSided(twoSidedGroup), cosTolerance(std::cos(angleDegrees * 3.141592653589793 / 180)),
      distanceTolerance(distance)
{
    members.push_back(panel);
    normalSum = panel->GetArea() * panel->GetNormal();
    normal = UnitOrSame(normalSum);
}

bool D3_PanelGroup::FacesAlong(D3_CartonFlap* panel) const
{
    return D3_Dot(panel->GetNormal(), normal) > 0;
}

bool D3_PanelGroup::TryAdd(D3_CartonFlap* panel)
{
    const D3_Vector panelNormal = panel->GetNormal();
    const double alignment = D3_Dot(normal, panelNormal);
    if (cosTolerance > (twoSided ? std::fabs(alignment) : alignment))
        return false;
    const double panelArea = panel->GetArea();
    const double signedArea = alignment < 0 ? -panelArea : panelArea;
    const D3_Vector sum = normalSum + signedArea * panelNormal;
    const D3_Vector newNormal = UnitOrSame(sum);

    double low = 0, high = 0;
    panel->GetExtent(newNormal, low, high);
    const double panelMiddle = (low + high) / 2;
    double groupLow = low, groupHigh = high;
    for (D3_CartonFlap* member : members) {
        double memberLow = 0, memberHigh = 0;
        member->GetExtent(newNormal, memberLow, memberHigh);
        if (memberLow < groupLow)
            groupLow = memberLow;
        if (memberHigh > groupHigh)
            groupHigh = memberHigh;
        if (groupHigh - groupLow > distanceTolerance)
            return false;
    }

    normalSum = sum;
    normal = newNormal;
    // The panel is placed by its own height. The middle of the whole widened
    // group would put a panel above every member below the head whenever the
    // group already spans some height.
    if (alignment > 0) {
        auto at = members.begin();
        for (; at != members.end(); ++at) {
            D3_CartonFlap* member = *at;
            const double memberMiddle = MiddleAlong(member, normal);
            if (D3_Dot(normal, member->GetNormal()) < 0 || panelMiddle - memberMiddle > 0.001 ||
                (std::fabs(panelMiddle - memberMiddle) < 0.001 && panelArea > member->GetArea()))
                break;
        }
        members.insert(at, panel);
    } else {
        auto at = members.end();
        bool found = false;
        while (at != members.begin()) {
            --at;
            D3_CartonFlap* member = *at;
            if (D3_Dot(normal, member->GetNormal()) > 0 ||
                panelMiddle - MiddleAlong(member, normal) < 0.001) {
                found = true;
                break;
            }
        }
        if (found)
            members.insert(std::next(at), panel);
        else
            members.push_front(panel);
    }

    if (twoSided && D3_Dot(members.front()->GetNormal(), normalSum) < 0) {
        normalSum = -1.0 * normalSum;
        normal = -1.0 * normal;
        members.reverse();
    }
    return true;
}

bool D3_PanelGroup::Contains(const D3_CartonFlap* panel) const
{
    for (const D3_CartonFlap* member : members)
        if (member == panel)
            return true;
    return false;
}

bool D3_PanelGroup::IsNotAtEnd(const D3_CartonFlap* panel, bool atHead) const
{
    if (members.empty())
        return false;
    return (atHead ? members.front() : members.back()) != panel;
}

bool D3_PanelGroup::CanBringForward(D3_CartonFlap* panel) const
{
    return IsNotAtEnd(panel, D3_Dot(panel->GetNormal(), normal) > 0);
}

bool D3_PanelGroup::CanSendBackward(D3_CartonFlap* panel) const
{
    return IsNotAtEnd(panel, D3_Dot(panel->GetNormal(), normal) < 0);
}

void D3_PanelGroup::BringForward(D3_CartonFlap* panel)
{
    MoveStep(panel, D3_Dot(panel->GetNormal(), normal) > 0);
}

void D3_PanelGroup::SendBackward(D3_CartonFlap* panel)
{
    MoveStep(panel, D3_Dot(panel->GetNormal(), normal) < 0);
}

void D3_PanelGroup::MoveStep(D3_CartonFlap* panel, bool towardsHead)
{
    for (auto at = members.begin(); at != members.end(); ++at) {
        if (*at != panel)
            continue;
        if (towardsHead) {
            if (at != members.begin())
                std::iter_swap(at, std::prev(at));
        } else if (std::next(at) != members.end()) {
            std::iter_swap(at, std::next(at));
        }
        return;
    }
}

void D3_PanelGroup::AssignPrioritiesFromOrder()
{
    const int32_t count = int32_t(members.size());
    int32_t position = 0;
    for (D3_CartonFlap* member : members) {
        const int32_t rank = count - 1 - position;
        member->SetPriority(FacesAlong(member) ? rank : -rank);
        ++position;
    }
}

void D3_PanelGroup::SortByPriority()
{
    std::vector<D3_CartonFlap*> order(members.begin(), members.end());
    auto effective = [this](D3_CartonFlap* panel) {
        return twoSided && !FacesAlong(panel) ? -panel->priority : panel->priority;
    };
    // Neighbours swap only when the first is strictly lower, so equal
    // priorities keep the order they had.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 0; i + 1 < order.size(); ++i)
            if (effective(order[i]) < effective(order[i + 1])) {
                std::swap(order[i], order[i + 1]);
                swapped = true;
            }
    }
    members.assign(order.begin(), order.end());
}

bool D3_PanelGroup::IsViewedFromFront(const D3_Vector& point) const
{
    if (members.empty())
        return true;
    D3_CartonFlap* head = members.front();
    const D3_Vector headNormal = head->GetNormal();
    return (D3_Dot(headNormal, normal) < 0) != (D3_Dot(headNormal, point) > head->GetPlaneOffset());
}

double D3_PanelGroup::RayIntersectTop(const D3_Vector& origin, const D3_Vector& direction,
                                      D3_CartonFlap*& outPanel, D3_Triangle*& outTriangle) const
{
    outPanel = nullptr;
    auto tryMember = [&](D3_CartonFlap* member) {
        D3_Triangle* triangle = nullptr;
        const double t = member->RayCast(origin, direction, triangle);
        if (t > 0) {
            outPanel = member;
            outTriangle = triangle;
            return t;
        }
        return -1.0;
    };
    if (IsViewedFromFront(origin)) {
        for (auto at = members.begin(); at != members.end(); ++at) {
            const double t = tryMember(*at);
            if (t > 0)
                return t;
        }
    } else {
        for (auto at = members.rbegin(); at != members.rend(); ++at) {
            const double t = tryMember(*at);
            if (t > 0)
                return t;
        }
    }
    return -1;
}

std::vector<D3_FlapHit> D3_PanelGroup::PickFlaps(const D3_Vector& origin, const D3_Vector& direction) const
{
    std::vector<D3_FlapHit> hits;
    const bool front = IsViewedFromFront(origin);
    for (D3_CartonFlap* member : members) {
        D3_Triangle* triangle = nullptr;
        const double t = member->RayCast(origin, direction, triangle);
        if (t <= 0)
            continue;
        const D3_FlapHit hit{static_cast<D3_Flap*>(member), t};
        if (front)
            hits.push_back(hit);
        else
            hits.insert(hits.begin(), hit);
    }
    return hits;
}

bool D3_PanelGroup::IsTriangleVisible(D3_CartonFlap* member, const D3_Triangle* triangle, bool backSide) const
{
    if (!triangle || !triangle->IsSet())
        return false;
    const D3_Vector centroid =
        (1.0 / 3) * (triangle->a->position + triangle->b->position + triangle->c->position);
    const D3_Vector memberNormal = member->GetNormal();
    const D3_Vector direction = backSide ? memberNormal : -1.0 * memberNormal;
    D3_CartonFlap* hitPanel = nullptr;
    D3_Triangle* hitTriangle = nullptr;
    const double t = RayIntersectTop(centroid - 100.0 * direction, direction, hitPanel, hitTriangle);
    return t >= 0 && hitPanel == member;
}

D3_Rect2D D3_PanelGroup::GetBounds2DIn(D3_CartonFlap* panel) const
{
    D3_Rect2D bounds;
    for (D3_CartonFlap* member : members) {
        for (int32_t i = 0, n = member->GetBorderEdgeCount(); i < n; ++i) {
            D3_Vertex *first = nullptr, *second = nullptr;
            if (!member->GetBorderEdge(i, first, second))
                continue;
            double u1 = 0, v1 = 0, u2 = 0, v2 = 0;
            panel->PlaneToFlat(first->position, u1, v1);
            panel->PlaneToFlat(second->position, u2, v2);
            bounds.Union(D3_Rect2D(u1, v1, u2, v2));
        }
    }
    return bounds;
}

bool D3_PanelGroup::SplitIntoCarton(D3_Solid* target, bool, bool perturb)
{
    AssignPrioritiesFromOrder();
    // Corners are always re-created in the target: without that the copy's
    // triangles would point at the triangulation's temporary records (or the
    // source's vertices), which die before the copy does. The texture
    // coordinates come along in either case.
    if (members.size() == 1) {
        new D3_CartonFlap(*members.front(), target, true);
        return true;
    }
    D3_PanelTriangulation triangulation(normal);
    int32_t position = 0;
    for (D3_CartonFlap* member : members) {
        for (int32_t i = 0, n = member->GetBorderEdgeCount(); i < n; ++i) {
            D3_Vertex *first = nullptr, *second = nullptr;
            if (member->GetBorderEdge(i, first, second) && first != second)
                triangulation.AddEdge(first, second, position, perturb);
        }
        ++position;
    }
    position = 0;
    for (D3_CartonFlap* member : members) {
        D3_Vector origin, xAxis, yAxis;
        member->GetPlaneFrame(origin, xAxis, yAxis);
        triangulation.SetTextureProjection(origin, xAxis, yAxis);
        // Uncovered, covered only by later members, only by earlier ones,
        // by both: together the four tile the member.
        if (triangulation.TriangulatePanel(position, false, false, false) < 0 ||
            triangulation.TriangulatePanel(position, false, true, true) < 0 ||
            triangulation.TriangulatePanel(position, true, false, true) < 0)
            return false;
        const int32_t count = triangulation.TriangulatePanel(position, true, true, true);
        if (count <= 0)
            return false;
        D3_CartonFlap* copy = new D3_CartonFlap(target, member->id, count);
        copy->SetPriority(member->priority);
        for (int32_t i = 0; i < count; ++i) {
            const D3_Triangle* piece = triangulation.GetTriangle(i);
            if (!piece)
                return false;
            D3_Vertex* corners[3];
            const D3_Vertex* source[3] = {piece->a, piece->b, piece->c};
            for (int k = 0; k < 3; ++k) {
                const D3_Vertex& s = *source[k];
                corners[k] = target->vertices.FindOrAdd(true, s.position.x, s.position.y, s.position.z, s.u,
                                                        s.v, s.normal.x, s.normal.y, s.normal.z, 0);
            }
            copy->SetTriangle(i, corners[0], corners[1], corners[2]);
        }
        ++position;
    }
    return true;
}
