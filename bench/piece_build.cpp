// Per-piece fold build scaling: a seven-panel carton piece (six creases)
// carrying 10^3, 10^4 and 10^5 print elements in print groups of 40-gons
// laid over the piece, many of them across creases. Prints the fastest time per
// build for each size and the 10^5 / 10^4 ratio; target: at most 15 (the
// print is walked, clipped and filed once per group and panel, so the
// build should grow about linearly with the print).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "designlib/fold/folddoc.h"
#include "designlib/fold/piecebuild.h"
#include "tests/support/layer_builders.h"
#include "tests/support/piece_builder.h"

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<float> kWidths = {15, 60, 35, 60, 35, 60, 25};
const float kHeight = 120;
const int kGon = 40;

float pieceWidth()
{
    float w = 0;
    for (float x : kWidths)
        w += x;
    return w;
}

// A sub-layer of parent with the key, layer type and attribute code.
LayerNode *addLayer(LayerNode *parent, const char *name, int key, int layerType, int attrCode)
{
    LayerNode *layer = layerNewNamed(name);
    layer->lowKey = layer->highKey = static_cast<int16_t>(key);
    layer->info->layerType = static_cast<int16_t>(layerType);
    layer->info->attrCode = static_cast<int16_t>(attrCode);
    nodeInsert(layer, parent);
    // Insertion may move a sibling's record, never the new layer's own.
    return layer;
}

// The piece with elementCount print elements in groups of kGon, each group
// a layer of class 1005 (attribute code 11) holding one closed 40-gon.
LayerNode *makePiece(int elementCount)
{
    LayerNode *piece = piecefix::layerOf(piecefix::cartonPiece(kWidths, kHeight));
    addLayer(piece, "PRINT", 29999, 8, 0);
    LayerNode *print = layerFind(nullptr, piece, "PRINT");
    int groups = elementCount / kGon;
    int columns = static_cast<int>(std::ceil(std::sqrt(groups * pieceWidth() / kHeight)));
    int rows = (groups + columns - 1) / columns;
    float dx = pieceWidth() / columns, dy = kHeight / rows;
    float radius = 0.45f * std::fmin(dx, dy);
    for (int g = 0; g < groups; g++) {
        // Every other row shifted by half a cell, so that groups straddle creases.
        float cx = dx * (g % columns + 0.5f + 0.5f * ((g / columns) % 2)), cy = dy * (g / columns + 0.5f);
        char name[16];
        std::snprintf(name, sizeof name, "G%d", g + 1);
        LayerNode *group = addLayer(print, name, g + 100, 1005, 11);
        for (int i = 0; i < kGon; i++) {
            double a0 = 2 * M_PI * i / kGon, a1 = 2 * M_PI * (i + 1) / kGon;
            DesignElement *e =
                layerfix::line(cx + radius * std::cos(a0), cy + radius * std::sin(a0),
                               cx + radius * std::cos(a1), cy + radius * std::sin(a1), i + 1, 14);
            LayerNode *leaf = nullptr;
            nodeInsertElement(nullptr, e, group, &leaf);
        }
    }
    return piece;
}

double secondsPerBuild(int elementCount, int repeats, int *panels, int *filed)
{
    // The fastest of the repeats: the machine is shared, and slower runs
    // measure the neighbours rather than the build.
    double best = 1e30;
    for (int r = 0; r < repeats; r++) {
        Design *document = foldNewDesign();
        document->fold->closeGaps = 1.5625f;
        Design *design = piecefix::newDesign();
        LayerNode *piece = makePiece(elementCount);
        GapSettings gaps = {1.5625f, 3.175f, 8.0f};
        int code = -1;
        DesignElement *results = nullptr;
        auto t0 = Clock::now();
        FoldStructure *s =
            fstructBuildPiece(document, design, piece, 0.5f, 0.1f, &gaps, "", 1, &code, &results);
        best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
        if (s == nullptr) {
            std::fprintf(stderr, "build failed with code %d\n", code);
            std::exit(1);
        }
        *panels = s->panelCount;
        // Print pieces filed in the panels' print layers: a check that the
        // print was really distributed.
        *filed = 0;
        for (FoldPanel *p = s->panels; p != nullptr; p = p->next) {
            DesignElement *list = nullptr;
            nodeCollectElements(p->printLayer, &list);
            for (; list != nullptr; list = list->next)
                (*filed)++;
        }
        elemFreeList(&results);
        foldFreeDesign(&document);
        piecefix::freeDesign(&design);
        foldReleasePools();
        layerfix::releasePools();
    }
    return best;
}

}  // namespace

int main()
{
    const int sizes[] = {1000, 10000, 100000};
    const int repeats[] = {20, 7, 3};
    double times[3];
    for (int i = 0; i < 3; i++) {
        int panels = 0, filed = 0;
        times[i] = secondsPerBuild(sizes[i], repeats[i], &panels, &filed);
        std::printf("%7d print elements: %9.2f ms per build (%d panels, %d print pieces filed)\n", sizes[i],
                    times[i] * 1000, panels, filed);
    }
    double ratio = times[2] / times[1];
    std::printf("10^5 / 10^4 ratio: %.2f (target at most 15) %s\n", ratio, ratio <= 15 ? "ok" : "TOO SLOW");
    return 0;
}
