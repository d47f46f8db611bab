// Hand-drawn dies for the double-line check and its benchmark, built from a
// seed: a grid of boxes, each a group holding its outline (one closed path
// or four side paths) and a curved flap on its top side, some of them with
// double lines drawn over them: an exact copy of a side, a copy shifted
// along its side so that it half overlaps it, a copy of the flap, the part
// of the flap between 0.3 and 0.8, and the flap's part from 0.4 to its end.
// Boxes lie far enough apart that no double line joins two of them.
#pragma once

#include <stdint.h>

#include <random>
#include <string>
#include <vector>

#include "platform/host/documentbuilder.h"

namespace testsupport {

struct SeededDie {
    std::vector<standin::Art*> groups;
    std::vector<standin::Art*> paths;  // in document order
    int segments = 0;                  // segments of all paths
    int doubled = 0;                   // double lines drawn
};

// The control points of the part of a cubic between t0 and t1 (double
// precision de Casteljau).
inline void SeededSubCubic(const AIRealPoint* c, double t0, double t1, AIRealPoint* out)
{
    auto lerp = [](AIRealPoint a, AIRealPoint b, double t) {
        return AIRealPoint{a.h + (b.h - a.h) * t, a.v + (b.v - a.v) * t};
    };
    // Right part from t0, then its left part up to the rescaled t1.
    AIRealPoint a = lerp(c[0], c[1], t0), b = lerp(c[1], c[2], t0), d = lerp(c[2], c[3], t0);
    AIRealPoint e = lerp(a, b, t0), f = lerp(b, d, t0), g = lerp(e, f, t0);
    AIRealPoint right[4] = {g, f, d, c[3]};
    double u = t0 < 1 ? (t1 - t0) / (1 - t0) : 0;
    AIRealPoint p = lerp(right[0], right[1], u), q = lerp(right[1], right[2], u),
                r = lerp(right[2], right[3], u);
    AIRealPoint s = lerp(p, q, u), t = lerp(q, r, u), m = lerp(s, t, u);
    out[0] = right[0];
    out[1] = p;
    out[2] = s;
    out[3] = m;
}

inline standin::Art* SeededCubicPath(standin::DocumentBuilder& b, standin::Art* parent,
                                     const std::string& name, const AIRealPoint* c)
{
    standin::Art* path = b.Path(parent, name);
    path->segments.push_back({c[0], c[0], c[1], false});
    path->segments.push_back({c[3], c[2], c[3], false});
    return path;
}

// `boxes` boxes; each kind of double line is drawn over a box with the
// chance `doubleChance`, and every kind over every `doubleEvery`-th box
// when that is above 0. With `gap` above 0 every outline stops that far
// (points) short of its bottom right corner. Every path is stroked grey
// and selected.
inline SeededDie BuildSeededDie(standin::Document& doc, standin::Art* layerGroup, uint32_t seed, int boxes,
                                double doubleChance, double gap = 0, int doubleEvery = 0)
{
    SeededDie die;
    standin::DocumentBuilder b(doc);
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const int columns = 1 + static_cast<int>(std::sqrt(static_cast<double>(boxes)));
    auto add = [&die](standin::Art* path, int segments) {
        path->strokePaint = true;
        path->stroke.kind = kAIGrayColor;
        path->stroke.tint = 1;
        path->strokeWidth = 1;
        path->attributes |= kAIArtSelected;
        die.paths.push_back(path);
        die.segments += segments;
        return path;
    };
    for (int box = 0; box < boxes; ++box) {
        const double w = 60 + std::floor(unit(random) * 80), h = 40 + std::floor(unit(random) * 60);
        const double x = (box % columns) * 360.0, y = (box / columns) * 240.0;
        standin::Art* group = b.Group(layerGroup, "Box " + std::to_string(box), kAIArtSelected);
        die.groups.push_back(group);
        const AIRealPoint corner[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
        const AIRealPoint short1 = {x + w - gap, y};
        if (unit(random) < 0.5) {
            if (gap > 0)
                add(b.PathThrough(group, "Outline", {corner[1], corner[2], corner[3], corner[0], short1}), 4);
            else
                add(b.PathThrough(group, "Outline", {corner[0], corner[1], corner[2], corner[3]}, true), 4);
        } else {
            for (int side = 0; side < 4; ++side)
                add(b.PathThrough(group, "Side " + std::to_string(side),
                                  {corner[side], side == 0 && gap > 0 ? short1 : corner[(side + 1) % 4]}),
                    1);
        }
        const AIRealPoint flap[4] = {
            corner[3], {x + 0.2 * w, y + h + 40}, {x + 0.8 * w, y + h + 40}, corner[2]};
        add(SeededCubicPath(b, group, "Flap", flap), 1);

        const bool everyKind = doubleEvery > 0 && box % doubleEvery == 0;
        const int side = static_cast<int>(unit(random) * 3);  // never the top side, which the flap meets
        const AIRealPoint from = corner[side], to = corner[(side + 1) % 4];
        if (unit(random) < doubleChance || everyKind) {
            add(b.PathThrough(group, "Copy", {from, to}), 1);
            ++die.doubled;
        }
        if (unit(random) < doubleChance || everyKind) {
            const double shift = 0.3 + 0.4 * unit(random);
            const AIRealPoint d = {(to.h - from.h) * shift, (to.v - from.v) * shift};
            add(b.PathThrough(group, "Shifted", {{from.h + d.h, from.v + d.v}, {to.h + d.h, to.v + d.v}}), 1);
            ++die.doubled;
        }
        if (unit(random) < doubleChance || everyKind) {
            add(SeededCubicPath(b, group, "Flap copy", flap), 1);
            ++die.doubled;
        }
        if (unit(random) < doubleChance || everyKind) {
            AIRealPoint part[4];
            SeededSubCubic(flap, 0.3, 0.8, part);
            add(SeededCubicPath(b, group, "Flap middle", part), 1);
            ++die.doubled;
        }
        if (unit(random) < doubleChance || everyKind) {
            AIRealPoint part[4];
            SeededSubCubic(flap, 0.4, 1.0, part);
            add(SeededCubicPath(b, group, "Flap end", part), 1);
            ++die.doubled;
        }
    }
    return die;
}

}  // namespace testsupport
