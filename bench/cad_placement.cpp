// Times of the placement data and of turning a document, each at two sizes
// ten times apart: the die bounds over 5,000 and 50,000 die paths, the
// whole objects of a selection of 1,000 and 10,000 paths in groups of ten,
// and a quarter turn of 10,000 and 100,000 arts. Each does a fixed amount
// of host work per art, so ten times the art should take about ten times as
// long; the program prints the times and their ratios and fails when a
// ratio passes its bar, 12.
//
// The die bounds and the turn read (and the turn writes) every art record
// of the document, and the larger documents no longer fit the caches that
// the smaller fit. So the same run times a memory floor for each: the same
// records visited in the same order straight through their links, the same
// parts of each read (and the anchors written back) with no host call and
// no work. Their bar is the larger of 12 and 1.3 times the floor's ratio.
//
// It also prints the cost of mapping one design point to artwork with
// CadToArtwork against making the matrix for it, as a plug-in that maps
// many points would choose between them.
#include "framework/dialogs/QX_CadDocumentRotation.h"
#include "tests/support/thread_timing.h"
#include <stdio.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/host/documentbuilder.h"

namespace {

constexpr double kMaxRatio = 12.0;
constexpr double kFloorFactor = 1.3;
constexpr int kRuns = 7;

volatile double g_floorSink;

double Best(const std::function<void()>& run)
{
    return benchtime::BestOf(kRuns, run);
}

// A placed design whose structure layer holds `dies` die paths.
standin::Document& DesignDocument(standin::Host& host, int dies)
{
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    standin::Layer* data = b.AddLayer("Data");
    b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
    b.Tag(data->group, "QPF_CG_MvdAngle", "90");
    b.Tag(data->group, "QPF_CG_MvdOriginX", "10");
    b.Tag(data->group, "QPF_CG_MvdOriginY", "-20");
    standin::Layer* structure = b.AddLayer("Structure", standin::kLayerDefaultFlags, data);
    b.Tag(structure->group, kQPF_LayerTypeTag, "CAD Structure");
    for (int i = 0; i < dies; ++i) {
        double x = i % 100, y = i / 100;
        b.Tag(b.PathThrough(structure->group, "D", {{x, y}, {x + 5, y + 3}}), "QPF_CG_MvdType", "die");
    }
    return doc;
}

// Selected groups of ten selected paths.
void SelectionDocument(standin::Host& host, int paths)
{
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    standin::Art* layer = b.AddLayer("L")->group;
    for (int g = 0; g < paths / 10; ++g) {
        standin::Art* group = b.Group(layer, "G", kAIArtSelected);
        for (int p = 0; p < 10; ++p)
            b.Path(group, "P", kAIArtSelected);
    }
}

// About `arts` arts: groups of ten paths of four anchors, on two layers.
standin::Document& ArtDocument(standin::Host& host, int arts)
{
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    b.PageSize(600, 800);
    standin::Art* layers[2] = {b.AddLayer("A")->group, b.AddLayer("B", 0)->group};
    for (int g = 0; g < arts / 11; ++g) {
        standin::Art* group = b.Group(layers[g % 2], "G");
        for (int p = 0; p < 10; ++p)
            b.PathThrough(group, "P", {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    }
    return doc;
}

// Every art below each top layer's group, depth first, children in order,
// as the walks reach them; `touch` reads or writes what the timed call
// reads or writes of the art. Best of several, in seconds.
template <class Touch>
double TimeFloor(const standin::Document& doc, Touch touch)
{
    std::vector<standin::Art*> stack;
    return Best([&] {
        double sum = 0;
        for (const standin::Layer* layer : doc.TopLayers()) {
            stack.assign(1, layer->group);
            while (!stack.empty()) {
                standin::Art* art = stack.back();
                stack.pop_back();
                sum += touch(art);
                if (art->next && art != layer->group)
                    stack.push_back(art->next);
                if (art->firstChild)
                    stack.push_back(art->firstChild);
            }
        }
        g_floorSink = sum;
    });
}

// What the die bounds read of an art: its type, its art-type tag and the
// points of its anchors.
double DieBoundsTouch(standin::Art* art)
{
    double sum = art->type + art->attributes;
    if (!art->tags.empty())
        sum += art->tags.begin()->second.size();
    for (const standin::PathSegment& segment : art->segments)
        sum += segment.p.h + segment.p.v;
    return sum;
}

// What a turn reads and writes of an art: its type, paint and mask are read,
// every anchor with its handles is written back as it was.
double TurnTouch(standin::Art* art)
{
    double sum = art->type + art->attributes + art->fillPaint + art->fillKind + (art->mask != nullptr);
    for (standin::PathSegment& segment : art->segments)
        for (AIRealPoint* point : {&segment.p, &segment.in, &segment.out}) {
            volatile double* h = &point->h;
            volatile double* v = &point->v;
            *h = *h;
            *v = *v;
        }
    return sum;
}

bool Report(const char* what, const int sizes[2], const double seconds[2], const char* unit)
{
    double ratio = seconds[1] / seconds[0];
    for (int i = 0; i < 2; ++i)
        printf("%-22s %7d %s: %9.3f ms (%.1f ns each)\n", what, sizes[i], unit, seconds[i] * 1e3,
               seconds[i] * 1e9 / sizes[i]);
    printf("%-22s ratio %.2f (at most %.0f)\n", what, ratio, kMaxRatio);
    return ratio <= kMaxRatio;
}

// As Report, with the memory floor's times beside and the bar they set.
bool ReportWithFloor(const char* what, const int sizes[2], const double seconds[2], const double floors[2],
                     const char* unit)
{
    double ratio = seconds[1] / seconds[0];
    double floorRatio = floors[1] / floors[0];
    double bar = std::max(kMaxRatio, kFloorFactor * floorRatio);
    for (int i = 0; i < 2; ++i)
        printf("%-22s %7d %s: %9.3f ms (%.1f ns each); memory floor %8.3f ms (%.1f ns each)\n", what,
               sizes[i], unit, seconds[i] * 1e3, seconds[i] * 1e9 / sizes[i], floors[i] * 1e3,
               floors[i] * 1e9 / sizes[i]);
    printf("%-22s ratio %.2f; memory floor's %.2f (at most the larger of %.0f and %.1f x, %.2f): %s\n", what,
           ratio, floorRatio, kMaxRatio, kFloorFactor, bar, ratio <= bar ? "met" : "MISSED");
    return ratio <= bar;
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
          kAIPlacedSuite, kAIPluginGroupSuite, kAISymbolSuite, kAIEnvelopeSuite, kAITagSuite, kAIArtSetSuite,
          kAIRealMathSuite, kAIDocumentSuite, kAIMaskSuite, kAITransformArtSuite})
        suites.Require(name, -1);
    if (suites.AcquireAll() != 0) {
        fprintf(stderr, "cad_placement: the stand-in host refused a suite\n");
        return 2;
    }
    bool ok = true;
    QX_CadDocument cad;

    {
        const int sizes[2] = {5000, 50000};
        double seconds[2], floors[2];
        for (int i = 0; i < 2; ++i) {
            standin::Document& doc = DesignDocument(host, sizes[i]);
            seconds[i] = Best([&] {
                double l, b, r, t;
                if (cad.GetDieBounds(&l, &b, &r, &t) != 0)
                    fprintf(stderr, "die bounds failed\n");
            });
            floors[i] = TimeFloor(doc, DieBoundsTouch);
        }
        ok = ReportWithFloor("GetDieBounds", sizes, seconds, floors, "die paths") && ok;
    }
    {
        const int sizes[2] = {1000, 10000};
        double seconds[2];
        for (int i = 0; i < 2; ++i) {
            SelectionDocument(host, sizes[i]);
            seconds[i] = Best([&] {
                AIArtSet set = nullptr;
                sAIArtSet->NewArtSet(&set);
                if (cad.Lists().GetSelectedObjects(set) != 0)
                    fprintf(stderr, "selection failed\n");
                sAIArtSet->DisposeArtSet(&set);
            });
        }
        ok = Report("CollectWholeObjects", sizes, seconds, "paths") && ok;
    }
    {
        const int sizes[2] = {10000, 100000};
        double seconds[2], floors[2];
        for (int i = 0; i < 2; ++i) {
            standin::Document& doc = ArtDocument(host, sizes[i]);
            seconds[i] = Best([&] {
                if (QX_CadDocumentRotation::RotateAllArt(90) != 0)
                    fprintf(stderr, "rotation failed\n");
            });
            floors[i] = TimeFloor(doc, TurnTouch);
        }
        ok = ReportWithFloor("RotateAllArt", sizes, seconds, floors, "arts") && ok;
    }
    {
        DesignDocument(host, 200);
        const int points = 2000;
        double perPoint = Best([&] {
            double x, y;
            for (int i = 0; i < points; ++i)
                cad.CadToArtwork(i * 0.1, i * 0.2, &x, &y);
        });
        double perMatrix = Best([&] {
            for (int i = 0; i < points; ++i) {
                AIRealMatrix m;
                cad.GetCadToArtworkMatrix(&m);
                AIRealPoint in{i * 0.1, i * 0.2}, out;
                sAIRealMath->AIRealMatrixXformPoint(&m, &in, &out);
            }
        });
        printf("CadToArtwork           %9.1f us per point (design of 200 die paths)\n",
               perPoint * 1e6 / points);
        printf("matrix per point       %9.1f us per point (ratio %.2f)\n", perMatrix * 1e6 / points,
               perMatrix / perPoint);
    }
    suites.ReleaseAll();
    if (!ok)
        fprintf(stderr, "cad_placement: a ratio passed its bar\n");
    return ok ? 0 : 1;
}
