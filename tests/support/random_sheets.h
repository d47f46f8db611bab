// Random flat sheets for the fold structure build, checked against GEOS:
// rectangles with one to five creases running from the bottom edge to the
// top, each tilted by up to 2 mm, neighbours as close as 0.3 mm at an end;
// grids of straight creases; windows (closed cut rectangles) inside the
// panels or across a crease, and slits (cuts from an edge or a crease into a
// panel, longer than the closing distance), placed at random clear of every
// other line. Each
// sheet is built through fstructBuild and every face GEOS finds in its
// noded lines (outside the windows) must be exactly one panel of the same
// area; with code 0, every fold that is not open has a panel on each side
// and each panel's triangles tile it (their areas and their union's). Free
// of the test framework: the unit tests and a benchmark program share it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <geos_c.h>

#include "designlib/fold/folddoc.h"
#include "designlib/fold/structbuild.h"
#include "designlib/fold/structlayer.h"
#include "designlib/fold/tri.h"
#include "designlib/planar/chainlayer.h"
#include "piece_builder.h"

namespace randomsheets {

struct Line {
    double x0, y0, x1, y1;
    int type;  // 1 cut, 2 crease
};

struct Sheet {
    double width = 0, height = 0;
    std::vector<Line> lines;
    std::vector<Line> windows;  // as boxes: (x0, y0) lower left, (x1, y1) upper right

    std::string text() const
    {
        std::string s;
        char buf[160];
        for (const Line &l : lines) {
            std::snprintf(buf, sizeof buf, "  %s (%.4f,%.4f)-(%.4f,%.4f)\n", l.type == 1 ? "cut   " : "crease", l.x0,
                          l.y0, l.x1, l.y1);
            s += buf;
        }
        return s;
    }
};

// Vertical creases from bottom to top: ends at the bottom and the top, in
// order across the sheet and at least min apart at both ends, so that they
// never cross.
inline void verticalCreases(std::mt19937 &rng, Sheet *sheet, int count, bool tilted, std::vector<double> *bottom,
                            std::vector<double> *top)
{
    std::uniform_real_distribution<double> unit(0, 1);
    double x = 0;
    double tx = 0;
    for (int i = 0; i < count; i++) {
        // A near neighbour now and then, the rest well apart.
        // A crease piece between two near neighbours would be too short to
        // fold: near neighbours only where no row crosses them.
        bool near = tilted && i > 0 && unit(rng) < 0.35;
        double step = near ? 0.3 + 0.7 * unit(rng) : 10 + 40 * unit(rng);
        double b = (i == 0 ? 10 + 30 * unit(rng) : x + step);
        double t = b;
        if (tilted) {
            if (unit(rng) < 0.7)
                t = b + (unit(rng) * 4 - 2);
            double lowest = i == 0 ? 5 : tx + (near ? 0.3 + 0.7 * unit(rng) : 5);
            t = std::max(t, lowest);
        }
        bottom->push_back(b);
        top->push_back(t);
        x = b;
        tx = t;
    }
    double right = std::max(x, tx) + 10 + 30 * unit(rng);
    sheet->width = right;
    for (int i = 0; i < count; i++)
        sheet->lines.push_back({(*bottom)[i], 0, (*top)[i], sheet->height, 2});
}

inline Sheet randomSheet(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0, 1);
    Sheet sheet;
    sheet.height = 30 + 50 * unit(rng);
    bool grid = unit(rng) < 0.3;
    int count = 1 + static_cast<int>(unit(rng) * 5);
    std::vector<double> bottom, top;
    verticalCreases(rng, &sheet, count, !grid, &bottom, &top);
    std::vector<double> rows;  // horizontal creases of a grid
    if (grid) {
        int n = 1 + static_cast<int>(unit(rng) * 3);
        double y = 0;
        for (int i = 0; i < n; i++) {
            y += (sheet.height - y) * (0.2 + 0.5 * unit(rng));
            if (sheet.height - y < 6)
                break;
            rows.push_back(y);
            sheet.lines.push_back({0, y, sheet.width, y, 2});
        }
    }
    const double W = sheet.width, H = sheet.height;
    sheet.lines.push_back({0, 0, W, 0, 1});
    sheet.lines.push_back({W, 0, W, H, 1});
    sheet.lines.push_back({W, H, 0, H, 1});
    sheet.lines.push_back({0, H, 0, 0, 1});
    // The strips between creases (by their nearest points, which keeps a
    // tilted crease's whole length out of them), each cut across by the rows.
    std::vector<double> lefts = {0}, rights;
    for (int i = 0; i < count; i++) {
        rights.push_back(std::min(bottom[i], top[i]));
        lefts.push_back(std::max(bottom[i], top[i]));
    }
    rights.push_back(W);
    std::vector<double> levels = {0};
    levels.insert(levels.end(), rows.begin(), rows.end());
    levels.push_back(H);
    const double clear = 4;  // from every other line: beyond closing and bridging distances
    auto window = [&sheet](double wx0, double wy0, double wx1, double wy1) {
        sheet.lines.push_back({wx0, wy0, wx1, wy0, 1});
        sheet.lines.push_back({wx1, wy0, wx1, wy1, 1});
        sheet.lines.push_back({wx1, wy1, wx0, wy1, 1});
        sheet.lines.push_back({wx0, wy1, wx0, wy0, 1});
        sheet.windows.push_back({wx0, wy0, wx1, wy1, 1});
    };
    // A window across an upright crease now and then, the two strips beside
    // it then left empty.
    std::vector<char> taken(lefts.size(), 0);
    for (int i = 0; !grid && i < count; i++) {
        if (bottom[i] != top[i] || taken[i] || unit(rng) > 0.3)
            continue;
        double roomLeft = bottom[i] - lefts[i] - clear, roomRight = rights[i + 1] - bottom[i] - clear;
        if (roomLeft < 2 || roomRight < 2 || H - 2 * clear < 3)
            continue;
        double w0 = 1 + (roomLeft - 1) * unit(rng), w1 = 1 + (roomRight - 1) * unit(rng);
        double h = (H - 2 * clear) * (0.2 + 0.6 * unit(rng));
        double wy = clear + (H - 2 * clear - h) * unit(rng);
        window(bottom[i] - w0, wy, bottom[i] + w1, wy + h);
        taken[i] = taken[i + 1] = 1;
    }
    for (size_t i = 0; i < lefts.size(); i++) {
        if (taken[i])
            continue;
        double x0 = lefts[i] + clear, x1 = rights[i] - clear;
        if (x1 - x0 < 3)
            continue;
        for (size_t j = 0; j + 1 < levels.size(); j++) {
            double y0 = levels[j] + clear, y1 = levels[j + 1] - clear;
            if (y1 - y0 < 3)
                continue;
            double r = unit(rng);
            if (r < 0.3) {
                // A window somewhere in the cell.
                double w = (x1 - x0) * (0.2 + 0.6 * unit(rng)), h = (y1 - y0) * (0.2 + 0.6 * unit(rng));
                double wx = x0 + (x1 - x0 - w) * unit(rng), wy = y0 + (y1 - y0 - h) * unit(rng);
                window(wx, wy, wx + w, wy + h);
            } else if (r < 0.45 && (j == 0 || j + 2 == levels.size())) {
                // A slit from the bottom or the top edge into the cell.
                double sx = x0 + (x1 - x0) * unit(rng);
                double len = 2 + (y1 - y0 - 2) * unit(rng);
                if (j == 0)
                    sheet.lines.push_back({sx, 0, sx, len, 1});
                else
                    sheet.lines.push_back({sx, H, sx, H - len, 1});
            } else if (r < 0.6 && !grid && i > 0 && bottom[i - 1] == top[i - 1] &&
                       bottom[i - 1] - lefts[i - 1] >= clear) {
                // A slit from an upright crease into the cell on its right,
                // no other crease near its start (a crease end near a cut is
                // bridged to it).
                double sy = y0 + (y1 - y0) * unit(rng);
                double len = 2 + (x1 - x0 - 2) * unit(rng);
                sheet.lines.push_back({bottom[i - 1], sy, bottom[i - 1] + len, sy, 1});
            }
        }
    }
    return sheet;
}

// The polygon of a panel outline's start points (bridge pairs included,
// which cancel): the winding number of p about it.
inline int winding(const std::vector<Point2> &ring, double px, double py)
{
    int w = 0;
    size_t n = ring.size();
    for (size_t i = 0; i < n; i++) {
        const Point2 &a = ring[i], &b = ring[(i + 1) % n];
        double cross = (b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y);
        if (a.y <= py) {
            if (b.y > py && cross > 0)
                w++;
        } else if (b.y <= py && cross < 0) {
            w--;
        }
    }
    return w;
}

struct Check {
    bool ok = true;
    std::string why;
    int code = -1;
    int panels = 0;
    void fail(const std::string &s)
    {
        if (ok)
            why = s;
        ok = false;
    }
};

// Builds the sheet and checks it against GEOS.
inline Check checkSheet(const Sheet &sheet)
{
    Check check;
    Design *document = foldNewDesign();
    Design *design = piecefix::newDesign();
    int key = 100;
    for (const Line &l : sheet.lines) {
        LayerNode *leaf;
        nodeInsertElement(nullptr,
                          layerfix::line(static_cast<float>(l.x0), static_cast<float>(l.y0), static_cast<float>(l.x1),
                                         static_cast<float>(l.y1), key++, l.type),
                          design->root, &leaf);
    }
    GapSettings gaps = {1.5625f, 3.175f, 8.0f};
    FstructBuildRequest request;
    request.document = document;
    request.design = design;
    request.allItems = true;
    request.strict = 1;
    request.gaps = &gaps;
    FstructBuildResult built = fstructBuild(request);
    check.code = built.code;

    GEOSContextHandle_t g = GEOS_init_r();
    std::vector<GEOSGeometry *> segs;
    for (const Line &l : sheet.lines) {
        GEOSCoordSequence *cs = GEOSCoordSeq_create_r(g, 2, 2);
        GEOSCoordSeq_setXY_r(g, cs, 0, static_cast<float>(l.x0), static_cast<float>(l.y0));
        GEOSCoordSeq_setXY_r(g, cs, 1, static_cast<float>(l.x1), static_cast<float>(l.y1));
        segs.push_back(GEOSGeom_createLineString_r(g, cs));
    }
    GEOSGeometry *all = GEOSGeom_createCollection_r(g, GEOS_MULTILINESTRING, segs.data(), (unsigned)segs.size());
    GEOSGeometry *noded = GEOSUnaryUnion_r(g, all);
    const GEOSGeometry *parts[] = {noded};
    GEOSGeometry *faces = GEOSPolygonize_r(g, parts, 1);
    struct Face {
        double x, y, area;
    };
    std::vector<Face> material;
    for (int i = 0; faces != nullptr && i < GEOSGetNumGeometries_r(g, faces); i++) {
        const GEOSGeometry *f = GEOSGetGeometryN_r(g, faces, i);
        GEOSGeometry *at = GEOSPointOnSurface_r(g, f);
        double x = 0, y = 0, area = 0;
        GEOSGeomGetX_r(g, at, &x);
        GEOSGeomGetY_r(g, at, &y);
        GEOSGeom_destroy_r(g, at);
        GEOSArea_r(g, f, &area);
        bool inWindow = false;
        for (const Line &w : sheet.windows)
            inWindow = inWindow || (x > w.x0 && x < w.x1 && y > w.y0 && y < w.y1);
        if (!inWindow)
            material.push_back({x, y, area});
    }

    std::vector<std::vector<Point2>> rings;
    std::vector<double> areas;
    std::vector<FoldPanel *> panels;
    if (built.code == 0 && built.first != nullptr) {
        for (FoldPanel *p = built.first->panels; p != nullptr; p = p->next) {
            panels.push_back(p);
            std::vector<Point2> ring;
            DesignElement *copy = elemCopyList(p->outline);
            fstructPanelOutline(copy);
            for (const DesignElement *e = copy; e != nullptr; e = e->next)
                ring.push_back(e->line.seg.start);
            elemFreeList(&copy);
            rings.push_back(ring);
            areas.push_back(chainSignedArea(p->outline));
        }
    }
    check.panels = static_cast<int>(panels.size());
    char buf[200];
    if (built.code != 0) {
        std::snprintf(buf, sizeof buf, "code %d", built.code);
        check.fail(buf);
    } else if (panels.size() != material.size()) {
        std::snprintf(buf, sizeof buf, "%zu panels for %zu faces", panels.size(), material.size());
        check.fail(buf);
    }
    for (const Face &f : material) {
        int holders = 0;
        size_t at = 0;
        for (size_t k = 0; k < rings.size(); k++)
            if (winding(rings[k], f.x, f.y) != 0) {
                holders++;
                at = k;
            }
        if (holders != 1) {
            std::snprintf(buf, sizeof buf, "the face of %.4f at (%.4f,%.4f) lies in %d panels", f.area, f.x, f.y,
                          holders);
            check.fail(buf);
        } else if (std::fabs(areas[at] - f.area) > 0.01 + 1e-4 * f.area) {
            std::snprintf(buf, sizeof buf, "the face of %.4f at (%.4f,%.4f) is a panel of %.4f", f.area, f.x, f.y,
                          areas[at]);
            check.fail(buf);
        }
    }
    if (built.code == 0 && built.first != nullptr) {
        for (FoldLine *f = built.first->folds; f != nullptr; f = f->next)
            if (!f->open && (f->panelA == nullptr || f->panelB == nullptr || f->panelA == f->panelB)) {
                std::snprintf(buf, sizeof buf, "fold (%.4f,%.4f)-(%.4f,%.4f) lacks a panel on a side", f->start[0],
                              f->start[1], f->end[0], f->end[1]);
                check.fail(buf);
            }
        for (size_t k = 0; k < rings.size(); k++) {
            const std::vector<Point2> &ring = rings[k];
            int count = 0;
            int32_t *t = fstructTriangulate(ring.data(), static_cast<int>(ring.size()), 0, &count);
            double sum = 0;
            std::vector<GEOSGeometry *> tris;
            for (int i = 0; i < count; i++) {
                const Point2 &a = ring[t[3 * i]], &b = ring[t[3 * i + 1]], &c = ring[t[3 * i + 2]];
                double twice = (double(b.x) - a.x) * (double(c.y) - a.y) - (double(c.x) - a.x) * (double(b.y) - a.y);
                sum += std::fabs(twice) / 2;
                if (std::fabs(twice) < 1e-9)
                    continue;
                GEOSCoordSequence *cs = GEOSCoordSeq_create_r(g, 4, 2);
                GEOSCoordSeq_setXY_r(g, cs, 0, a.x, a.y);
                GEOSCoordSeq_setXY_r(g, cs, 1, b.x, b.y);
                GEOSCoordSeq_setXY_r(g, cs, 2, c.x, c.y);
                GEOSCoordSeq_setXY_r(g, cs, 3, a.x, a.y);
                tris.push_back(GEOSGeom_createPolygon_r(g, GEOSGeom_createLinearRing_r(g, cs), nullptr, 0));
            }
            std::free(t);
            double united = 0;
            if (!tris.empty()) {
                GEOSGeometry *set =
                    GEOSGeom_createCollection_r(g, GEOS_MULTIPOLYGON, tris.data(), (unsigned)tris.size());
                GEOSGeometry *u = GEOSUnaryUnion_r(g, set);
                if (u != nullptr) {
                    GEOSArea_r(g, u, &united);
                    GEOSGeom_destroy_r(g, u);
                }
                GEOSGeom_destroy_r(g, set);
            }
            double a = areas[k], tol = 0.01 + 1e-4 * std::fabs(a);
            if (std::fabs(sum - a) > tol || std::fabs(united - a) > tol) {
                std::snprintf(buf, sizeof buf, "panel of %.4f: triangles sum %.4f, union %.4f", a, sum, united);
                check.fail(buf);
            }
        }
    }
    if (faces != nullptr)
        GEOSGeom_destroy_r(g, faces);
    GEOSGeom_destroy_r(g, noded);
    GEOSGeom_destroy_r(g, all);
    GEOS_finish_r(g);

    elemFreeList(&built.rest);
    elemFreeList(&built.closedGaps);
    elemFreeList(&built.openGaps);
    fstructReleaseModuleLists();
    piecefix::freeDesign(&design);
    foldFreeDesign(&document);
    foldReleasePools();
    return check;
}

}  // namespace randomsheets
