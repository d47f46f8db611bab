// Time of the art walk (QXW_ArtIterator with option 1024, which reaches
// every art inside the start) over stand-in documents of 10,000 and 100,000
// arts, made of groups of ten paths on one layer. The walk does a fixed
// number of host queries per art, so ten times the art should take about ten
// times as long; but 100,000 arts and the list of what was collected no
// longer fit the caches that 10,000 fit. So the same run times a memory
// floor: the same art records visited in the same order straight through
// their links, each handle pushed onto a list, with no host query. The
// program prints both ratios and fails when the walk's passes 1.3 times the
// floor's.
#include "tests/support/thread_timing.h"
#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "framework/plugin/QXW_ArtIterator.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/host/documentbuilder.h"

namespace {

volatile size_t g_sink;

constexpr double kFloorFactor = 1.3;
constexpr int kRuns = 9;

// One document of about `arts` arts: groups holding ten paths each.
standin::Document& BuildDocument(standin::Host& host, int arts)
{
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    standin::Art* layer = b.AddLayer("Layer 1")->group;
    for (int group = 0; group < arts / 11; ++group) {
        standin::Art* g = b.Group(layer, "G");
        for (int path = 0; path < 10; ++path)
            b.Path(g, "P");
    }
    return doc;
}

// Best of several floors: every art below each top layer's group, depth
// first, children in order, as the walk reaches them.
double TimeFloor(const standin::Document& doc)
{
    double best = 1e30;
    std::vector<const standin::Art*> stack;
    for (int run = 0; run < kRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        std::vector<const standin::Art*> collected;
        for (const standin::Layer* layer : doc.TopLayers()) {
            stack.assign(1, layer->group);
            while (!stack.empty()) {
                const standin::Art* art = stack.back();
                stack.pop_back();
                if (!art)
                    continue;
                collected.push_back(art);
                if (art->next && art != layer->group)
                    stack.push_back(art->next);
                if (art->firstChild)
                    stack.push_back(art->firstChild);
            }
        }
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        g_sink = collected.size();
    }
    return best;
}

// Best of several walks, in seconds, and the number of arts collected.
double TimeWalk(size_t* collected)
{
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        auto start = std::chrono::steady_clock::now();
        QXW_ArtIterator iterator;
        iterator.SetOptions(1024);
        size_t count = 0;
        AIArtHandle art = nullptr;
        while (iterator.Next(&art))
            ++count;
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
        *collected = count;
    }
    return best;
}

}  // namespace

int main()
{
    benchtime::SettleHeap();
    standin::Host host;
    QXW_AISuiteManager& suites = QXW_AISuiteManager::Instance();
    suites.SetBasicSuite(static_cast<const SPBasicSuite*>(host.FindSuite(kSPBasicSuite, 4)));
    for (const char* name :
         {kAIArtSuite, kAILayerSuite, kAIArtStyleSuite, kAIPathSuite, kAIPathStyleSuite, kAIPatternSuite,
          kAIPlacedSuite, kAIPluginGroupSuite, kAISymbolSuite, kAIEnvelopeSuite})
        suites.Require(name, -1);
    if (suites.AcquireAll() != 0) {
        fprintf(stderr, "art_walk: the stand-in host refused a suite\n");
        return 2;
    }

    const int sizes[2] = {10000, 100000};
    double seconds[2];
    double floors[2];
    for (int i = 0; i < 2; ++i) {
        const standin::Document& doc = BuildDocument(host, sizes[i]);
        size_t collected = 0;
        seconds[i] = TimeWalk(&collected);
        floors[i] = TimeFloor(doc);
        printf("%7d arts: %9.3f ms (%zu collected, %.1f ns per art); memory floor %8.3f ms\n", sizes[i],
               seconds[i] * 1e3, collected, seconds[i] * 1e9 / static_cast<double>(collected),
               floors[i] * 1e3);
    }
    double ratio = seconds[1] / seconds[0];
    double floorRatio = floors[1] / floors[0];
    bool met = ratio <= kFloorFactor * floorRatio;
    printf("ratio 100,000 / 10,000: %.2f; memory floor's %.2f (at most %.1f x, %.2f): %s\n", ratio,
           floorRatio, kFloorFactor, kFloorFactor * floorRatio, met ? "met" : "MISSED");
    suites.ReleaseAll();
    return met ? 0 : 1;
}
