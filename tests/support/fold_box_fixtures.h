// Box design files of the fold wizard's tests: the basic box of 100 x 50 x
// 30 laid out with the worked-example net (lid on top of the front, base
// below it, sides left and right, back below the base), written once by the
// basic box generator itself and once, line for line, through the test box
// file builder, which can leave a gap in the outline, write creases as
// reversed rules, draw them at the root and add the gap settings "FOLDA.FIXGAP" and "FOLDA.EXTCR"
// or a fold count. Header only: the basic box
// model lives in the toolkit's geometry library, which only the executables
// that use these files link.
#pragma once

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "plugins/boxtoolkit/geometry/QX_BasicBox.h"
#include "support/box_file_builder.h"
#include "support/temp_dir.h"

namespace foldboxes {

// The worked example, laid out: 160 x 160 mm of panel lines from (0, 0),
// the base panel's centre at (80, 65), glue flaps reaching to x = -3.
inline QX_BasicBox BasicBoxExample()
{
    QX_BasicBox box(100, 50, 30);
    const int attach[5][2] = {{0, 0}, {0, 2}, {0, 1}, {0, 3}, {4, 2}};
    for (const auto& step : attach)
        if (!box.AttachPanel(step[0], step[1]))
            throw std::logic_error("the worked-example net no longer attaches");
    box.Layout();
    return box;
}

// The file as the generator writes it.
inline void WriteBasicBox(const std::string& path)
{
    QX_BasicBox box = BasicBoxExample();
    if (!box.WriteBoxFile(path.c_str()))
        throw std::runtime_error("cannot write " + path);
}

struct BasicBoxFileOptions {
    // The first cut line of the panel outline ends this much short of its
    // end point (millimetres); 0 leaves the outline closed.
    double gap = 0;
    // Written into the variable group "FOLDA." when set (millimetres).
    std::optional<double> closeGaps;      // "FIXGAP"
    std::optional<double> extendCreases;  // "EXTCR"
    // "NFOLDS" alone: the design says it was folded, without a fold table.
    std::optional<int> foldCount;
    // Creases written as reversed rules (line type 8), counted in layout
    // order from 0.
    std::vector<int> reversedCreases = {};
    // The lines drawn straight at the design's root instead of in "BOX".
    bool atRoot = false;
};

// The first cut line of the outline, which a gapped file shortens.
inline const BoxLayoutLine& BasicBoxGapLine(const QX_BasicBox& box)
{
    for (const BoxLayoutLine& line : box.lines)
        if (!line.crease)
            return line;
    throw std::logic_error("the basic box has no cut line");
}

// The same lines through the test builder: one group "BOX", creases of
// line type 2, cut lines and glue flaps of line type 1. The fold interface
// reports both files' lines at the layout's coordinates.
inline std::string BasicBoxBytes(const BasicBoxFileOptions& options)
{
    const QX_BasicBox box = BasicBoxExample();
    const BoxLayoutLine* gapLine = options.gap > 0 ? &BasicBoxGapLine(box) : nullptr;
    testsupport::BoxFileBuilder b;
    if (!options.atRoot) {
        b.ItemNumber(100);
        b.BeginGroup("BOX");
    }
    int key = 100;
    int crease = 0;
    auto write = [&](const BoxLayoutLine& line) {
        double x2 = line.x2, y2 = line.y2;
        if (&line == gapLine) {
            const double length = std::hypot(line.x2 - line.x1, line.y2 - line.y1);
            x2 -= (line.x2 - line.x1) / length * options.gap;
            y2 -= (line.y2 - line.y1) / length * options.gap;
        }
        b.ItemNumber(key += 100);
        int type = 1;
        if (line.crease) {
            const bool reversed = std::find(options.reversedCreases.begin(), options.reversedCreases.end(),
                                            crease++) != options.reversedCreases.end();
            type = reversed ? 8 : 2;
        }
        b.LineType(type);
        // A box design file holds x negated (the box writer stores it so);
        // the fold interface negates it back.
        b.Move(static_cast<float>(-line.x1), static_cast<float>(line.y1));
        b.Line(static_cast<float>(-x2), static_cast<float>(y2));
    };
    for (const BoxLayoutLine& line : box.lines)
        write(line);
    for (const BoxLayoutLine& line : box.flaps)
        write(line);
    if (!options.atRoot)
        b.EndGroup();
    if (options.closeGaps || options.extendCreases || options.foldCount) {
        b.BeginVarGroup("FOLDA.");
        if (options.extendCreases)
            b.VarNumber("EXTCR", static_cast<float>(*options.extendCreases));
        if (options.closeGaps)
            b.VarNumber("FIXGAP", static_cast<float>(*options.closeGaps));
        if (options.foldCount)
            b.VarNumber("NFOLDS", static_cast<float>(*options.foldCount));
        b.EndVarGroup();
    }
    return b.Finish();
}

inline void WriteBasicBox(const std::string& path, const BasicBoxFileOptions& options)
{
    testsupport::WriteFile(path, BasicBoxBytes(options));
}

}  // namespace foldboxes
