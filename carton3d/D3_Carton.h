// The 3D model of a folded box: one D3_CartonFlap per panel on a shared
// vertex pool (panel k is surface k - 1, flap id k), an up direction, two
// groupings of the panels by plane and the 3D guides set on it. Draw groups
// (either facing, tight tolerances) decide drawing, picking and the stored
// priorities; coplanar groups (same facing, looser) answer which panels
// share a plane for the art distribution. Both are built on first need and
// rebuilt from scratch when the geometry changes; the panels' priorities
// carry the drawing order across a rebuild.
#pragma once

#include "carton3d/D3X_Solid.h"

#include <cstdint>
#include <list>
#include <vector>

class D3_CartonFlap;
class D3_Guide;
class D3_PanelGroup;

class D3_Carton : public D3X_Solid {
public:
    std::list<D3_PanelGroup*> coplanarGroups;  // owned
    std::list<D3_PanelGroup*> drawGroups;      // owned
    std::list<D3_Guide*> guides;               // owned, in the order added

    D3_Carton();
    ~D3_Carton() override;

    // A carton of clones of the panels (priorities and plane data kept),
    // groups rebuilt and sorted; guides are not copied. The texture is
    // handed over only with takeTextures.
    D3_Solid* Clone(bool takeTextures) override;
    bool IsValid() override;
    // The panels of every draw group re-triangulated over each other so that
    // no two overlap; null when no pass succeeded.
    D3_Solid* MakeArtifactFreeCopy(bool keepTexCoords, int32_t passes) override;
    void Transform(const D3_Matrix& m, const D3_Vector& offset) override;
    void Draw(const D3_RenderOptions& options) override;

    bool IsCarton() const override;
    bool CanMakeArtifactFreeCopy() const override;
    int32_t GetFlapCount() const override;
    D3_Flap* GetFlap(int32_t index) const override;
    D3_Rect2D GetCoplanarBounds2D(D3_Flap* flap) override;
    bool AreCoplanar(D3_Flap* a, D3_Flap* b) override;
    std::vector<D3_Flap*> GetCoplanarFlaps(D3_Flap* flap) override;
    // By group, groups by the distance of their first hit, inside a group by
    // layer.
    std::vector<D3_FlapHit> PickFlaps(const D3_Vector& origin, const D3_Vector& direction) override;

    // Virtual operations added here, in this order.
    // The topmost panel hit over all draw groups (a later group wins a tie);
    // -1 and a null panel (triangle untouched) when none.
    virtual double RayIntersectTop(const D3_Vector& origin, const D3_Vector& direction,
                                   D3_CartonFlap*& outPanel, D3_Triangle*& outTriangle);
    // Also forgets every panel's level axes, which depend on the up vector.
    virtual void SetUpVector(const D3_Vector& vector);

    // Makes the dominant axis of the box near the current up direction the
    // up direction when it lies within 5 degrees; see the .cpp.
    bool LevelUpVector(double& degrees);

    // One entry per panel (panel k at k - 1), from the current draw order;
    // release with free(). Builds nothing: call after the groups exist.
    int32_t* GetPanelPriorities();
    // values[k - 1] for panel k, -1 keeping the panel's own; then every draw
    // group is re-sorted. Always true.
    bool SetPanelPriorities(const int32_t* values);
    // The priorities as the document keeps them: each panel's place in its
    // draw group counted from the tail, without the sign that marks a panel
    // facing against its group (the geometry tells that again): signed, a
    // panel facing against its group one place from the tail would store -1,
    // which reads back as no value. Release with free().
    int32_t* GetStoredPanelPriorities();
    // Values kept by GetStoredPanelPriorities, or by documents saved before
    // (which kept the sign): a value of 0 or more of a panel facing against
    // its group is negated, a negative one is taken as it is, and -1 keeps
    // the panel's own priority, as SetPanelPriorities does.
    bool SetStoredPanelPriorities(const int32_t* values);

    D3_PanelGroup* FindPanelGroup(D3_CartonFlap* panel);
    D3_PanelGroup* FindCoplanarGroup(D3_CartonFlap* panel);
    void BuildPanelGroups();
    void ClearPanelGroups();

    // The first guide on the same plane (a normal within 0.99 in cosine
    // with the distance within 0.001, or the opposite normal with the
    // opposite distance); with create a new one when none matches.
    D3_Guide* FindGuide(const D3_Vector& normal, double distance, bool create);
    void RemoveGuideAt(const D3_Vector& normal, double distance);
    void RemoveGuide(D3_Guide* guide);
    void AddGuide(D3_Guide* guide);
    void ClearGuides();

    // The panel with the id, else null.
    D3_CartonFlap* FindPanel(int32_t panelId) const;
    D3_CartonFlap* GetPanel(int32_t index) const;

private:
    void EnsureGroups();
    void StoreDrawOrder();
    void SortDrawGroups();
};
