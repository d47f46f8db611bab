// Arcs as cubic Bezier curves, for the box toolkit's element walk and the
// import plug-in. The control-point lengths follow a fitted rule rather
// than the textbook 4/3 tan(s/4) r: it matches that within half a percent
// for the sweeps a split leaves (at most about 1.6 radians per piece) and
// keeps the thirds for straight pieces.
#include "designlib/toolkit/curvearc.h"

#include <cmath>

namespace {

const double kPi = 3.14159265358979323846;
// A split takes the integer part of |sweep| plus this, so that a quarter
// circle already goes as two pieces.
const double kSplitBias = 0.6365561131439371;
const float kThird = 0.332974f;

// Direction of travel at p of the segment.
float tangentAt(const Segment *seg, const Point2 *p)
{
    float angle = 0.0f;
    if (seg->radius < 0.0f) {
        float length = 0.0f;
        geomPolar(seg->end.x - seg->start.x, seg->end.y - seg->start.y, &length, &angle);
    } else {
        float length = 0.0f;
        geomPolar(seg->centre.y - p->y, p->x - seg->centre.x, &length, &angle);
        if (seg->sweep < 0.0f)
            angle = static_cast<float>(angle + kPi);
    }
    return geomAngleNorm(angle);
}

}  // namespace

float curveStartTangentAngle(const Segment *seg)
{
    return tangentAt(seg, &seg->start);
}

float curveEndTangentAngle(const Segment *seg)
{
    return tangentAt(seg, &seg->end);
}

void curveArcToBezier(const Segment *piece, Point2 *control1, Point2 *control2)
{
    float chord = geomDistance(piece->start.x, piece->start.y, piece->end.x, piece->end.y);
    if (chord < 0.005f)
        chord = 0.005f;
    double e = 0.0;
    double k = chord * kThird;
    if (piece->radius >= 0.0f) {
        double s = piece->sweep;
        e = 0.000349 * std::pow(std::fabs(s), 4.9);
        if (s < 0.0)
            e = -e;
        k = chord * kThird * std::pow(piece->length / chord, 1.55);
    }
    double alpha = curveStartTangentAngle(piece);
    double beta = curveEndTangentAngle(piece);
    geomPointOnCircle(&piece->start, static_cast<float>(k), static_cast<float>(alpha + e), control1);
    geomPointOnCircle(&piece->end, static_cast<float>(k), static_cast<float>(beta + kPi - e), control2);
}

int curveSplitArcToBeziers(const Segment *arc, CurvePiece *pieces)
{
    // Counted in double before the cast: a sweep read from a damaged file
    // may be far beyond any int, or not a number (which gives one piece).
    double span = std::fabs(static_cast<double>(arc->sweep)) + kSplitBias;
    int count = 1;
    if (span >= 4.0)
        count = 4;
    else if (span >= 1.0)
        count = static_cast<int>(span);
    if (count == 1) {
        pieces[0].start = arc->start;
        pieces[0].end = arc->end;
        curveArcToBezier(arc, &pieces[0].control1, &pieces[0].control2);
        return 1;
    }
    Segment piece = *arc;
    piece.sweep = arc->sweep / count;
    piece.length = std::fabs(arc->radius * piece.sweep);
    Point2 start = arc->start;
    for (int i = 0; i < count; ++i) {
        double angle = std::atan2(start.y - arc->centre.y, start.x - arc->centre.x) + piece.sweep;
        piece.start = start;
        if (i == count - 1) {
            piece.end = arc->end;
        } else {
            piece.end.x = static_cast<float>(arc->centre.x + arc->radius * std::cos(angle));
            piece.end.y = static_cast<float>(arc->centre.y + arc->radius * std::sin(angle));
        }
        pieces[i].start = piece.start;
        pieces[i].end = piece.end;
        curveArcToBezier(&piece, &pieces[i].control1, &pieces[i].control2);
        start = piece.end;
    }
    return count;
}

void curveListArcsToBeziers(DesignElement **list)
{
    DesignElement **slot = list;
    while (*slot != nullptr) {
        DesignElement *arc = *slot;
        if (arc->kind != ELEM_LINE || arc->line.seg.radius <= 0.0f) {
            slot = &arc->next;
            continue;
        }
        CurvePiece pieces[4];
        int count = curveSplitArcToBeziers(&arc->line.seg, pieces);
        DesignElement *after = arc->next;
        for (int i = 0; i < count; ++i) {
            DesignElement *curve = nullptr;
            elemNew(&curve, ELEM_BEZIER);
            if (curve == nullptr)
                break;
            curve->lineType = arc->lineType;
            curve->bezier.penWeight = arc->line.penWeight;
            curve->bezier.p[0] = pieces[i].start;
            curve->bezier.p[1] = pieces[i].control1;
            curve->bezier.p[2] = pieces[i].control2;
            curve->bezier.p[3] = pieces[i].end;
            *slot = curve;
            slot = &curve->next;
        }
        *slot = after;
        elemFree(&arc);
    }
}
