// D3_Bag: flaps, picking and glue-group visibility of a bag model.
#include "carton3d/D3_Bag.h"

#include "carton3d/D3_BagFlap.h"
#include "carton3d/D3_RayHitList.h"

#include <cmath>
#include <map>

D3_Bag::D3_Bag() = default;

D3_Bag::~D3_Bag()
{
    for (D3_BagFlap* flap : flaps)
        delete flap;
    flaps.clear();
}

D3_Solid* D3_Bag::Clone(bool takeTextures)
{
    D3_Bag* copy = new D3_Bag;
    copy->CopyAttributesFrom(*this, takeTextures);
    // Index loop: a clone registers with the copy, never with this list.
    for (size_t i = 0; i < surfaces.size(); ++i)
        surfaces[i]->Clone(copy, true);
    for (D3_BagFlap* flap : flaps)
        copy->AddFlap(new D3_BagFlap(*flap, copy));
    return copy;
}

D3_Solid* D3_Bag::MakeArtifactFreeCopy(bool, int32_t)
{
    return nullptr;
}

bool D3_Bag::IsCarton() const
{
    return false;
}

bool D3_Bag::CanMakeArtifactFreeCopy() const
{
    return false;
}

int32_t D3_Bag::GetFlapCount() const
{
    return int32_t(flaps.size());
}

D3_Flap* D3_Bag::GetFlap(int32_t index) const
{
    if (index < 0 || size_t(index) >= flaps.size())
        return nullptr;
    return flaps[size_t(index)];
}

void D3_Bag::AddFlap(D3_BagFlap* flap)
{
    if (flap)
        flaps.push_back(flap);
}

bool D3_Bag::AreCoplanar(D3_Flap* a, D3_Flap* b)
{
    const D3_BagFlap* first = dynamic_cast<const D3_BagFlap*>(a);
    const D3_BagFlap* second = dynamic_cast<const D3_BagFlap*>(b);
    return first && second && first->GetFace() == second->GetFace();
}

std::vector<D3_Flap*> D3_Bag::GetCoplanarFlaps(D3_Flap* flap)
{
    std::vector<D3_Flap*> result;
    for (D3_BagFlap* candidate : flaps)
        if (AreCoplanar(candidate, flap))
            result.push_back(candidate);
    return result;
}

D3_Rect2D D3_Bag::GetCoplanarBounds2D(D3_Flap* flap)
{
    D3_Rect2D bounds;
    for (D3_Flap* coplanar : GetCoplanarFlaps(flap)) {
        const D3_FlapCopyGroup placement(coplanar, flap);
        const double c = std::cos(placement.angle), s = std::sin(placement.angle);
        const int32_t count = coplanar->Get2DEdgeCount();
        for (int32_t i = 0; i < count; ++i) {
            double x1, y1, x2, y2;
            coplanar->Get2DEdge(i, x1, y1, x2, y2);
            bounds.Union(D3_Rect2D(x1 * c - y1 * s + placement.dx, x1 * s + y1 * c + placement.dy,
                                   x2 * c - y2 * s + placement.dx, x2 * s + y2 * c + placement.dy));
        }
    }
    return bounds;
}

std::vector<D3_FlapHit> D3_Bag::PickFlaps(const D3_Vector& origin, const D3_Vector& direction)
{
    std::vector<D3_FlapHit> result;
    D3_RayHitList hits(origin, direction);
    hits.CollectSolidHits(*this);
    for (int32_t i = 0; i < hits.hitCount; ++i) {
        D3_Surface* surface = nullptr;
        D3_Triangle* triangle = nullptr;
        double distance = 0;
        if (!hits.GetHit(i, surface, triangle, distance) || !triangle)
            continue;
        const D3_Vector point = origin + distance * direction;
        double u = 0, v = 0;
        if (triangle->GetTexCoordAt(point, u, v) != 0)
            continue;
        for (D3_BagFlap* flap : flaps)
            if (flap->Contains2D(u, v))
                result.push_back(D3_FlapHit{flap, distance});
    }
    return result;
}

void D3_Bag::UpdateGlueVisibility()
{
    std::map<int32_t, std::vector<D3_Surface*>> groups;
    for (D3_Surface* surface : surfaces)
        groups[surface->glueGroup].push_back(surface);
    for (auto& entry : groups) {
        std::vector<D3_Surface*>& members = entry.second;
        D3_Surface* top = nullptr;     // greatest positive priority
        D3_Surface* bottom = nullptr;  // negative priority closest to zero
        for (D3_Surface* surface : members) {
            if (surface->priority > 0 && (!top || surface->priority > top->priority))
                top = surface;
            if (surface->priority < 0 && (!bottom || surface->priority > bottom->priority))
                bottom = surface;
        }
        const bool showAll = entry.first < 0 || (!top && !bottom);
        for (D3_Surface* surface : members) {
            surface->frontVisible = showAll || surface == top || surface == bottom;
            surface->backVisible = false;
        }
    }
}
