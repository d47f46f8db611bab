// A tray die line as a box design file: bottom (0, 0)-(100, 60) times a
// scale, walls 20 times it, whose four free wall edges zig-zag 0.5 mm deep
// in `pieces` lines each, with fold settings naming the four creases (the
// bottom is the base). Scaling the tray by 4 with 4 times the pieces keeps
// the tooth pitch and gives 4 times the lines.
//
// The lines are numbered one of three ways: as the reader numbers lines that
// carry no item number (100 more for each, wrapping in 16 bits every ~655
// elements), in drawing order (an item number before each line, rising), or
// scrambled (the same numbers shuffled by a fixed seed).
//
// ToothedTrayFile gives the same tray with teeth on every side of every
// wall, facing either way, in the same numberings.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/box_file_builder.h"

namespace testsupport {

enum class TrayNumbering { AsRead, DrawingOrder, Scrambled };

struct TraySegment {
    float x0, y0, x1, y1;
};

// The fold settings of a tray whose group "TRAY" holds its four creases as
// items 1 to 4: each folds a quarter turn, the bottom is the base.
inline void AddTrayFoldSettings(BoxFileBuilder& b)
{
    b.BeginVarGroup("FOLDA.");
    b.VarNumber("NFOLDS", 4);
    for (int k = 1; k <= 4; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "(TRAY,%4.2f)", double(k));
        b.VarNumber("A" + std::to_string(k), float(3.141592653589793 / 2));
        b.VarString("I" + std::to_string(k) + "$", name);
    }
    b.VarString("BASEF$", "1 2 3 4");
    b.EndVarGroup();
}

// Item numbers for the drawing-order and scrambled files: even numbers from
// 2 up, one per line, within the 16 bits of the record, shuffled by the seed
// for the scrambled one.
inline std::vector<int> TrayItemKeys(int count, TrayNumbering numbering, unsigned seed)
{
    std::vector<int> keys;
    for (int i = 0; i < count; ++i)
        keys.push_back(2 + 2 * i);
    if (numbering == TrayNumbering::Scrambled)
        std::shuffle(keys.begin(), keys.end(), std::mt19937(seed));
    return keys;
}

// The tray's four creases (the walls' hinges), numbered as the file asks.
inline void AddTrayHinges(BoxFileBuilder& b, const double (&hinges)[4][4], TrayNumbering numbering,
                          const std::vector<int>& keys, size_t& next, std::vector<TraySegment>* segments)
{
    for (int k = 0; k < 4; ++k) {
        b.ItemNumber(numbering == TrayNumbering::AsRead ? 100 * (k + 1) : keys[next++]);
        b.LineType(2);
        b.Move(float(hinges[k][0]), float(hinges[k][1]));
        b.Line(float(hinges[k][2]), float(hinges[k][3]));
        if (segments)
            segments->push_back(
                {float(hinges[k][0]), float(hinges[k][1]), float(hinges[k][2]), float(hinges[k][3])});
    }
}

// The file's bytes; lines gets the count of line elements, segments (when
// given) each line's ends.
inline std::string SerratedTrayFile(int pieces, int& lines, double scale = 1,
                                    TrayNumbering numbering = TrayNumbering::AsRead,
                                    std::vector<TraySegment>* segments = nullptr)
{
    const double L = 100 * scale, W = 60 * scale, H = 20 * scale;
    const double hinges[4][4] = {{0, 0, L, 0}, {L, 0, L, W}, {L, W, 0, W}, {0, W, 0, 0}};
    // The outline, corner by corner; the free edges zig-zag towards their hinge.
    struct Run {
        double x0, y0, x1, y1, inX, inY;
        bool serrated;
    };
    const Run runs[] = {
        {0, -H, L, -H, 0, 1, true},        {L, -H, L, 0, 0, 0, false},    {L, 0, L + H, 0, 0, 0, false},
        {L + H, 0, L + H, W, -1, 0, true}, {L + H, W, L, W, 0, 0, false}, {L, W, L, W + H, 0, 0, false},
        {L, W + H, 0, W + H, 0, -1, true}, {0, W + H, 0, W, 0, 0, false}, {0, W, -H, W, 0, 0, false},
        {-H, W, -H, 0, 1, 0, true},        {-H, 0, 0, 0, 0, 0, false},    {0, 0, 0, -H, 0, 0, false},
    };
    int outlineLines = 0;
    for (const Run& run : runs)
        outlineLines += run.serrated ? pieces : 1;
    std::vector<int> keys = TrayItemKeys(4 + outlineLines, numbering, 71);
    size_t next = 0;

    BoxFileBuilder b;
    b.ItemNumber(100);
    b.BeginGroup("TRAY");
    lines = 0;
    AddTrayHinges(b, hinges, numbering, keys, next, segments);
    lines += 4;
    b.LineType(1);
    float x = float(runs[0].x0), y = float(runs[0].y0);
    b.Move(x, y);
    for (const Run& run : runs) {
        const int n = run.serrated ? pieces : 1;
        for (int i = 1; i <= n; ++i) {
            const double t = double(i) / n, depth = (i % 2 && i < n) ? 0.5 : 0;
            const float nx = float(run.x0 + t * (run.x1 - run.x0) + depth * run.inX);
            const float ny = float(run.y0 + t * (run.y1 - run.y0) + depth * run.inY);
            if (numbering != TrayNumbering::AsRead)
                b.ItemNumber(keys[next++]);
            b.Line(nx, ny);
            if (segments)
                segments->push_back({x, y, nx, ny});
            x = nx;
            y = ny;
            ++lines;
        }
    }
    b.EndGroup();
    AddTrayFoldSettings(b);
    return b.Finish();
}

// The tray of SerratedTrayFile with teeth on every side of every wall: the
// free edge and both side edges of each wall zig-zag 0.5 mm to either side
// of the line (a tooth into the wall, a tooth out of it), so that the teeth
// face all four ways on each side of the bottom. The edges keep 1 mm plain
// at each corner so that no tooth meets another edge's. `pieces` is the
// count of lines along the 100 mm edge; the other edges take theirs in
// proportion to length (about 4.8 times `pieces` lines in all). Scaling by
// 4 with 4 times the pieces keeps the pitch and gives 4 times the lines.
inline std::string ToothedTrayFile(int pieces, int& lines, double scale = 1,
                                   TrayNumbering numbering = TrayNumbering::AsRead,
                                   std::vector<TraySegment>* segments = nullptr)
{
    const double L = 100 * scale, W = 60 * scale, H = 20 * scale, depth = 0.5, plain = 1;
    const double hinges[4][4] = {{0, 0, L, 0}, {L, 0, L, W}, {L, W, 0, W}, {0, W, 0, 0}};
    // The outline corner by corner, with the way into the wall from each edge.
    struct Run {
        double x0, y0, x1, y1, inX, inY;
    };
    const Run runs[] = {
        {0, -H, L, -H, 0, 1},     {L, -H, L, 0, -1, 0},      {L, 0, L + H, 0, 0, 1},
        {L + H, 0, L + H, W, -1, 0}, {L + H, W, L, W, 0, -1}, {L, W, L, W + H, -1, 0},
        {L, W + H, 0, W + H, 0, -1}, {0, W + H, 0, W, 1, 0},  {0, W, -H, W, 0, -1},
        {-H, W, -H, 0, 1, 0},     {-H, 0, 0, 0, 0, 1},       {0, 0, 0, -H, 1, 0},
    };
    std::vector<int> counts;
    int outlineLines = 0;
    for (const Run& run : runs) {
        const double length = std::hypot(run.x1 - run.x0, run.y1 - run.y0);
        counts.push_back(std::max(4, int(std::lround(pieces * length / L))));
        outlineLines += counts.back();
    }
    std::vector<int> keys = TrayItemKeys(4 + outlineLines, numbering, 83);
    size_t next = 0;

    BoxFileBuilder b;
    b.ItemNumber(100);
    b.BeginGroup("TRAY");
    lines = 0;
    AddTrayHinges(b, hinges, numbering, keys, next, segments);
    lines += 4;
    b.LineType(1);
    float x = float(runs[0].x0), y = float(runs[0].y0);
    b.Move(x, y);
    for (size_t r = 0; r < std::size(runs); ++r) {
        const Run& run = runs[r];
        const int n = counts[r];
        const double length = std::hypot(run.x1 - run.x0, run.y1 - run.y0);
        for (int i = 1; i <= n; ++i) {
            const double t = double(i) / n;
            double d = 0;
            if (t * length >= plain && (1 - t) * length >= plain)
                d = i % 4 == 1 ? depth : i % 4 == 3 ? -depth : 0;
            const float nx = float(run.x0 + t * (run.x1 - run.x0) + d * run.inX);
            const float ny = float(run.y0 + t * (run.y1 - run.y0) + d * run.inY);
            if (numbering != TrayNumbering::AsRead)
                b.ItemNumber(keys[next++]);
            b.Line(nx, ny);
            if (segments)
                segments->push_back({x, y, nx, ny});
            x = nx;
            y = ny;
            ++lines;
        }
    }
    b.EndGroup();
    AddTrayFoldSettings(b);
    return b.Finish();
}

}  // namespace testsupport
