// Bag flaps: their placement, their flat rectangle and their 3D outline.
#include "carton3d/D3_BagFlap.h"

#include "carton3d/D3_Bag.h"
#include "carton3d/D3_Triangle.h"

#include <algorithm>
#include <cmath>

D3_BagFlap::D3_BagFlap(D3_Bag* ownerBag, int32_t flapId, const char* flapName, double left, double bottom,
                       double right, double top, int32_t faceNumber, double anchorx, double anchory,
                       double directionx, double directiony)
    : D3_Flap(flapId), bag(ownerBag), name(flapName ? flapName : ""), face(faceNumber), xmin(left),
      ymin(bottom), xmax(right), ymax(top), anchorX(anchorx), anchorY(anchory), directionX(directionx),
      directionY(directiony)
{
    Derive3DEdges();
}

D3_BagFlap::D3_BagFlap(const D3_BagFlap& source, D3_Bag* newBag)
    : D3_Flap(source.id), bag(newBag), name(source.name), face(source.face), xmin(source.xmin),
      ymin(source.ymin), xmax(source.xmax), ymax(source.ymax), anchorX(source.anchorX),
      anchorY(source.anchorY), directionX(source.directionX), directionY(source.directionY)
{
    // The outline must follow the new bag's surfaces: a copy without it
    // would lose every flap outline in exported models.
    Derive3DEdges();
}

D3_BagFlap::~D3_BagFlap() = default;

void D3_BagFlap::Derive3DEdges()
{
    edges3D.clear();
    if (!bag)
        return;
    for (D3_Surface* surface : bag->surfaces) {
        for (int32_t t = 0; t < surface->triangleCount; ++t) {
            const D3_Triangle* triangle = surface->GetTriangle(t);
            if (!triangle || !triangle->IsSet())
                continue;
            // A triangle whose flat image has no area holds no piece of an
            // edge that could be mapped back to 3D.
            const double area = (triangle->b->u - triangle->a->u) * (triangle->c->v - triangle->a->v) -
                                (triangle->c->u - triangle->a->u) * (triangle->b->v - triangle->a->v);
            if (!(std::fabs(area) > 0))
                continue;
            // Most triangles lie away from the rectangle: a flat extent that
            // does not meet an edge's (bounds included) cannot clip it.
            const double umin = std::min({triangle->a->u, triangle->b->u, triangle->c->u});
            const double umax = std::max({triangle->a->u, triangle->b->u, triangle->c->u});
            const double vmin = std::min({triangle->a->v, triangle->b->v, triangle->c->v});
            const double vmax = std::max({triangle->a->v, triangle->b->v, triangle->c->v});
            for (int32_t i = 0; i < 4; ++i) {
                double x1, y1, x2, y2;
                Get2DEdge(i, x1, y1, x2, y2);
                if (std::max(x1, x2) < umin || std::min(x1, x2) > umax || std::max(y1, y2) < vmin ||
                    std::min(y1, y2) > vmax)
                    continue;
                const double length = std::hypot(x2 - x1, y2 - y1);
                if (!(length > 0))
                    continue;
                D3_FlatSegment segment{x1, y1, (x2 - x1) / length, (y2 - y1) / length, 0, length};
                triangle->ClipFlatSegment(segment);
                if (segment.dx == 0 && segment.dy == 0)
                    continue;
                Edge3D edge;
                triangle->GetPositionAtTexCoord(segment.x0 + segment.t0 * segment.dx,
                                                segment.y0 + segment.t0 * segment.dy, edge.start);
                triangle->GetPositionAtTexCoord(segment.x0 + segment.t1 * segment.dx,
                                                segment.y0 + segment.t1 * segment.dy, edge.end);
                edges3D.push_back(edge);
            }
        }
    }
}

void D3_BagFlap::GetPlacementRelativeTo(const D3_Flap* other, double& angle, double& dx, double& dy) const
{
    const D3_BagFlap* target = dynamic_cast<const D3_BagFlap*>(other);
    if (!target) {
        angle = dx = dy = 0;
        return;
    }
    angle = std::atan2(target->directionY, target->directionX) - std::atan2(directionY, directionX);
    const double c = std::cos(angle), s = std::sin(angle);
    dx = -c * anchorX + s * anchorY + target->anchorX;
    dy = -s * anchorX - c * anchorY + target->anchorY;
}

int32_t D3_BagFlap::Get3DEdgeCount() const
{
    return int32_t(edges3D.size());
}

void D3_BagFlap::Get3DEdge(int32_t i, D3_Vector& start, D3_Vector& end) const
{
    if (i < 0 || size_t(i) >= edges3D.size()) {
        start = end = D3_Vector();
        return;
    }
    start = edges3D[size_t(i)].start;
    end = edges3D[size_t(i)].end;
}

int32_t D3_BagFlap::Get2DEdgeCount() const
{
    return 4;
}

void D3_BagFlap::Get2DEdge(int32_t i, double& x1, double& y1, double& x2, double& y2) const
{
    switch (i) {
    case 0:
        x1 = xmin, y1 = ymin, x2 = xmax, y2 = ymin;
        break;
    case 1:
        x1 = xmax, y1 = ymin, x2 = xmax, y2 = ymax;
        break;
    case 2:
        x1 = xmax, y1 = ymax, x2 = xmin, y2 = ymax;
        break;
    case 3:
        x1 = xmin, y1 = ymax, x2 = xmin, y2 = ymin;
        break;
    default:
        x1 = y1 = x2 = y2 = 0;
        break;
    }
}

D3X_Solid* D3_BagFlap::GetSolid() const
{
    return bag;
}

bool D3_BagFlap::Contains2D(double x, double y) const
{
    return xmin <= x && x <= xmax && ymin <= y && y <= ymax;
}
