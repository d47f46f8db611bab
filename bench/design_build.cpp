// Opening and building a Design, and special-rule expansion: builder files
// of 10^4 and 10^5 lines (100 per group) are opened in DSGN_OPEN_FOLD and built;
// layers of 10^3 and 10^4 wave lines are expanded through a copying query.
// Prints times and the large / small ratios (linear work gives about 10;
// the target is at most 15).
#include <chrono>
#include <cstdio>
#include <string>

#include "designlib/boxfile/dsgnopen.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/ruleexp.h"
#include "tests/support/box_file_builder.h"
#include "tests/support/temp_dir.h"
#include "designlib/core/xform.h"

using testsupport::BoxFileBuilder;

namespace {

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Lines(int count)
{
    BoxFileBuilder b;
    for (int g = 0; g < count / 100; ++g) {
        b.GroupType(3);
        b.BeginGroup("G" + std::to_string(g));
        b.LineType(1);
        float y = static_cast<float>(g) * 5.0f;
        b.Move(0, y);
        for (int i = 0; i < 100; ++i)
            b.Line(static_cast<float>(i + 1) * 3.0f, y + ((i & 1) ? 1.0f : 0.0f));
        b.EndGroup();
    }
    b.VarString("UNI$", "M");
    return b.Finish();
}

// Best of seven runs of open + build (the small file takes about 2 ms:
// single runs are noisy).
double OpenAndBuild(const std::string& path)
{
    double best = 1e30;
    for (int run = 0; run < 7; ++run) {
        double t0 = Now();
        DesignReader reader;
        dsgnInitReader(&reader);
        if (dsgnOpen(&reader, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_FOLD) != 1) {
            std::fprintf(stderr, "open failed\n");
            return -1;
        }
        dsgnBuildDesign(&reader);
        Design* design = reader.design;
        dsgnClose(&reader);
        best = std::min(best, Now() - t0);
        dsgnFreeDesign(&design);  // not timed: the caller's business
    }
    return best;
}

// Wave lines in rows of ten joined end to end (runs of ten lines), expanded
// through one query. Returns seconds; pieces counts the output.
double ExpandWaves(int count, long* pieces)
{
    Design design{};
    dvarSetNumber(&design, "TYPES.NTYPE", 1);
    dvarSetNumber(&design, "TYPES.TP1.TCODE", 50);
    dvarSetNumber(&design, "TYPES.TP1.GENTP", 1);
    dvarSetNumber(&design, "TYPES.TP1.WAVE", 8);
    dvarSetNumber(&design, "TYPES.TP1.WIDTH", 2);
    DesignElement *list = nullptr, *tail = nullptr;
    for (int i = 0; i < count; ++i) {
        DesignElement* e = nullptr;
        elemNew(&e, ELEM_LINE);
        e->lineType = 50;
        float x = static_cast<float>(i % 10) * 40.0f, y = static_cast<float>(i / 10) * 10.0f;
        e->line.seg.radius = -1;
        e->line.seg.start = {x, y};
        e->line.seg.end = {x + 40.0f, y};
        e->line.seg.length = 40.0f;
        elemAppendTail(e, &list, &tail);
    }
    LayerNode* tree = nullptr;
    layerBuild(list, 1, &tree);
    design.root = layerNewNamed("L");
    layerAdd(tree, "W", 100, design.root);
    double best = 1e30;
    for (int run = 0; run < 3; ++run) {
        double t0 = Now();
        LayerScope scope;
        scopeInit(&design, design.root, &scope);
        ElementQuery* q = nullptr;
        queryOpen(&scope, nullptr, 0.005f, nullptr, 0, xformIdentity(), true, &q);
        q->markerMode = 0;
        DesignElement* e = nullptr;
        *pieces = 0;
        while ((q = queryNext(&q, &e)) != nullptr) {
            int changed = 0;
            ruleExpandElement(&design, q, RULE_MODE_EXPAND, 0, &e, &changed, 0, nullptr);
            for (DesignElement* p = e; p; p = p->next)
                ++*pieces;
            elemFreeList(&e);
        }
        best = std::min(best, Now() - t0);
    }
    nodeFreeTree(&design.root);
    dvarFreeTree(design.vars);
    ruleFreeList(&design.ruleTypes);
    return best;
}

}  // namespace

int main()
{
    testsupport::TempDir dir;
    double build[2];
    int sizes[2] = {10000, 100000};
    for (int i = 0; i < 2; ++i) {
        std::string path = dir.file("lines" + std::to_string(sizes[i]) + ".box");
        testsupport::WriteFile(path, Lines(sizes[i]));
        build[i] = OpenAndBuild(path);
        std::printf("open+build %6d lines: %8.2f ms (%.0f lines/s)\n", sizes[i], build[i] * 1e3,
                    sizes[i] / build[i]);
    }
    double expand[2];
    int waves[2] = {1000, 10000};
    for (int i = 0; i < 2; ++i) {
        long pieces = 0;
        expand[i] = ExpandWaves(waves[i], &pieces);
        std::printf("expand     %6d waves: %8.2f ms, %ld pieces\n", waves[i], expand[i] * 1e3, pieces);
    }
    double r1 = build[1] / build[0], r2 = expand[1] / expand[0];
    std::printf("ratio open+build 10^5/10^4: %.1f (target <= 15)\n", r1);
    std::printf("ratio expand 10^4/10^3:     %.1f (target <= 15)\n", r2);
    return r1 <= 15 && r2 <= 15 ? 0 : 1;
}
