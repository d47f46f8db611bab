// Box design files for the importer's tests, written by the box file writer
// as the toolkit saves them: a die with cuts, creases on five folds, a
// perforation and a window on the standard layers, a bleed outline and an
// annotation layer, code page 1252. Sizes and offsets are parameters, so
// that a test can place the same die again or one of another size.
#pragma once

#include <string.h>

#include <string>
#include <vector>

#include "designlib/boxfile/boxkey.h"
#include "designlib/toolkit/boxwrite.h"

namespace importtest {

struct DieSpec {
    float left = 10;  // mm right of the design origin
    float bottom = 0;
    float width = 100;
    float height = 60;
};

// One crease of the written die, as drawn (design millimetres).
struct DrawnCrease {
    float x1, y1, x2, y2;
};

inline FoldSettings ImportFoldSettings()
{
    FoldSettings s;
    memset(&s, 0, sizeof s);
    s.bcolor = -1.0f;
    s.thick = -1.0f;
    s.extcr = 8.0f;
    s.fixgap = 1.5625f;
    s.nlight = 3.0f;
    s.vangle = 33.0f;
    return s;
}

// The five creases of a die: vertical, evenly spaced.
inline std::vector<DrawnCrease> DieCreases(const DieSpec& die)
{
    std::vector<DrawnCrease> creases;
    for (int i = 1; i <= 5; ++i) {
        float x = die.left + die.width * static_cast<float>(i) / 6.0f;
        creases.push_back({x, die.bottom, x, die.bottom + die.height});
    }
    return creases;
}

// Writes the design; true when the writer wrote the file.
inline bool WriteImportDesign(const std::string& path, const DieSpec& die = DieSpec())
{
    BoxWriter w;
    memset(&w, 0, sizeof w);
    boxOpen(&w, BOX_DESIGN_KEY, path.c_str(), 0, 0);
    boxSetCodePage(&w, 1252);
    std::vector<DrawnCrease> creases = DieCreases(die);
    FoldSettings settings = ImportFoldSettings();
    boxSetFoldData(&w, static_cast<int>(creases.size()), "1", &settings);
    for (size_t i = 0; i < creases.size(); ++i) {
        const DrawnCrease& c = creases[i];
        FoldLineInfo hinge{c.x1,
                           c.y1,
                           (c.x1 + c.x2) / 2,
                           (c.y1 + c.y2) / 2,
                           c.x2,
                           c.y2,
                           1.5707964f * static_cast<float>(i + 1) / 3.0f};
        boxSetFoldLine(&w, static_cast<int>(i + 1), &hinge);
    }

    float l = die.left, b = die.bottom, r = die.left + die.width, t = die.bottom + die.height;
    boxBeginLayer(&w, "", 0);
    boxSetLineStyle(&w, 1, 2);
    boxAddLine(&w, l, b, r, b);
    boxAddLine(&w, r, b, r, t);
    boxAddLine(&w, r, t, l, t);
    boxAddLine(&w, l, t, l, b);
    boxSetLineStyle(&w, 2, 2);
    for (const DrawnCrease& c : creases)
        boxAddLine(&w, c.x1, c.y1, c.x2, c.y2);
    // A perforation across the first panel.
    boxSetLineStyle(&w, 3, 2);
    boxAddLine(&w, l + 2, b + die.height / 2, l + die.width / 6 - 2, b + die.height / 2);
    // A window in the middle panel: a closed cut loop with a curved top.
    float wl = l + die.width * 2.2f / 6, wr = l + die.width * 2.8f / 6;
    float wb = b + die.height * 0.3f, wt = b + die.height * 0.6f;
    boxSetLineStyle(&w, 1, 2);
    boxAddLine(&w, wl, wb, wr, wb);
    boxAddLine(&w, wr, wb, wr, wt);
    boxAddBezier(&w, wr, wt, wl, wt, wr - 1, wt + 4, wl + 1, wt + 4);
    boxAddLine(&w, wl, wt, wl, wb);

    boxBeginLayer(&w, "Bleed Outline", 7);
    boxSetLineStyle(&w, 11, 2);
    boxAddLine(&w, l - 3, b - 3, r + 3, b - 3);
    boxAddLine(&w, r + 3, b - 3, r + 3, t + 3);
    boxAddLine(&w, r + 3, t + 3, l - 3, t + 3);
    boxAddLine(&w, l - 3, t + 3, l - 3, b - 3);

    boxBeginLayer(&w, "Annotation", 5);
    boxSetLineStyle(&w, 20, 2);
    boxAddLine(&w, l, t + 10, r, t + 10);

    int written = boxFinish(&w);
    boxDestroy(&w);
    return written == 1;
}

// A many-up sheet: `across` by `down` copies of a small die (four cuts and
// one crease each, 30 by 20 mm, 5 mm apart) on the standard layers. Five
// lines a copy.
inline bool WriteManyUpDesign(const std::string& path, int across, int down)
{
    BoxWriter w;
    memset(&w, 0, sizeof w);
    boxOpen(&w, BOX_DESIGN_KEY, path.c_str(), 0, 0);
    boxBeginLayer(&w, "", 0);
    for (int row = 0; row < down; ++row) {
        for (int column = 0; column < across; ++column) {
            float l = 35.0f * static_cast<float>(column), b = 25.0f * static_cast<float>(row);
            float r = l + 30, t = b + 20;
            boxSetLineStyle(&w, 1, 2);
            boxAddLine(&w, l, b, r, b);
            boxAddLine(&w, r, b, r, t);
            boxAddLine(&w, r, t, l, t);
            boxAddLine(&w, l, t, l, b);
            boxSetLineStyle(&w, 2, 2);
            boxAddLine(&w, l + 15, b, l + 15, t);
        }
    }
    int written = boxFinish(&w);
    boxDestroy(&w);
    return written == 1;
}

}  // namespace importtest
