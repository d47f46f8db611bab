// Carton panels that lie in one plane, kept in drawing order. Overlapping
// coplanar panels (a glue flap under a side panel, double walls) flicker when
// drawn naively; a group draws them painter's-style from the side the eye is
// on, picks the topmost one, tells which parts of a panel are visible, and
// for export re-triangulates its panels over each other's outlines. The head
// of the list is the frontmost panel seen from the side the group normal
// points to; the order survives rebuilds as the panels' priorities.
//
// The carton keeps two sets: two-sided draw groups (panels facing either
// way) and one-sided coplanar groups. Groups never own their panels.
#pragma once

#include "carton3d/D3X_Solid.h"
#include "carton3d/D3_Rect2D.h"
#include "carton3d/D3_Vector.h"

#include <cstdint>
#include <list>
#include <vector>

class D3_CartonFlap;
class D3_RenderOptions;
class D3_Solid;
class D3_Triangle;

class D3_PanelGroup {
public:
    std::list<D3_CartonFlap*> members;  // drawing order, head first
    bool twoSided;
    double cosTolerance;       // of the largest angle to the group normal
    double distanceTolerance;  // largest extent of all members along the normal
    D3_Vector normalSum;       // sum of area x normal, against-facing negated
    D3_Vector normal;

    D3_PanelGroup(D3_CartonFlap* panel, bool twoSidedGroup, double angleDegrees, double distance);
    D3_PanelGroup(const D3_PanelGroup&) = delete;
    D3_PanelGroup& operator=(const D3_PanelGroup&) = delete;

    // Adds the panel in its place when it lies in the group's plane within
    // the tolerances; false, with nothing changed, otherwise.
    bool TryAdd(D3_CartonFlap* panel);
    bool Contains(const D3_CartonFlap* panel) const;
    // Not the head (atHead) or not the tail.
    bool IsNotAtEnd(const D3_CartonFlap* panel, bool atHead) const;
    bool CanBringForward(D3_CartonFlap* panel) const;
    bool CanSendBackward(D3_CartonFlap* panel) const;
    void BringForward(D3_CartonFlap* panel);
    void SendBackward(D3_CartonFlap* panel);
    // Swaps the panel with its neighbour towards that end; nothing at the end.
    void MoveStep(D3_CartonFlap* panel, bool towardsHead);

    // Member i of n (0 = head) gets n - 1 - i, negated when it faces against
    // the normal.
    void AssignPrioritiesFromOrder();
    // Descending effective priority (negated for against-facing members of a
    // two-sided group); stable.
    void SortByPriority();

    // The member's normal points away from the group normal.
    bool FacesAgainst(D3_CartonFlap* panel) const { return !FacesAlong(panel); }

    // The point lies on the side of the head's plane that the normal points to.
    bool IsViewedFromFront(const D3_Vector& point) const;
    // The topmost member the ray hits (t > 0) as seen from its origin; -1
    // and no panel when none.
    double RayIntersectTop(const D3_Vector& origin, const D3_Vector& direction, D3_CartonFlap*& outPanel,
                           D3_Triangle*& outTriangle) const;
    // Every member hit, topmost layer first as seen from the origin.
    std::vector<D3_FlapHit> PickFlaps(const D3_Vector& origin, const D3_Vector& direction) const;
    bool IsTriangleVisible(D3_CartonFlap* member, const D3_Triangle* triangle, bool backSide) const;
    // The members' border edges in the panel's flat coordinates.
    D3_Rect2D GetBounds2DIn(D3_CartonFlap* panel) const;

    // OpenGL side (with the carton's drawing).
    void Draw(const D3_RenderOptions& options) const;

    // The members as new panels of target, each re-triangulated over the
    // outlines of the others so that no two overlap; false when a
    // triangulation run fails or yields nothing.
    bool SplitIntoCarton(D3_Solid* target, bool keepTexCoords, bool perturb);

private:
    bool FacesAlong(D3_CartonFlap* panel) const;
};
