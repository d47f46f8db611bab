// The model of a bag read from a bag-model file: smooth surfaces carrying
// the mesh with its corner normals, and the bag flaps (rectangles of the
// flat layout) on which artwork is placed. Surfaces glued in layers share a
// glue group; of each group only the topmost layer of each side is shown.
#pragma once

#include "carton3d/D3X_Solid.h"

#include <cstdint>
#include <vector>

class D3_BagFlap;

class D3_Bag : public D3X_Solid {
public:
    std::vector<D3_BagFlap*> flaps;  // owned, in the order added

    D3_Bag();
    ~D3_Bag() override;

    // Surfaces first, then the flaps, whose 3D outlines come from the new
    // bag's surfaces.
    D3_Solid* Clone(bool takeTextures) override;
    D3_Solid* MakeArtifactFreeCopy(bool keepTexCoords, int32_t passes) override;

    bool IsCarton() const override;
    bool CanMakeArtifactFreeCopy() const override;
    int32_t GetFlapCount() const override;
    // Null outside 0 .. count - 1.
    D3_Flap* GetFlap(int32_t index) const override;
    // The flat bounds of every flap on the same face, placed into flap's flat
    // coordinates.
    D3_Rect2D GetCoplanarBounds2D(D3_Flap* flap) override;
    // Two bag flaps with the same face number.
    bool AreCoplanar(D3_Flap* a, D3_Flap* b) override;
    std::vector<D3_Flap*> GetCoplanarFlaps(D3_Flap* flap) override;
    // Every flap whose rectangle holds the flat point of a hit, hits nearest
    // first (at most 256); one entry per flap and hit.
    std::vector<D3_FlapHit> PickFlaps(const D3_Vector& origin, const D3_Vector& direction) override;

    // Takes ownership.
    void AddFlap(D3_BagFlap* flap);
    // Per glue group, shows the first surface of the greatest positive
    // priority and the first of the negative priority closest to zero and
    // hides the others; a group without priorities, or no group (negative
    // number), shows all. Backs are never shown.
    void UpdateGlueVisibility();
};
