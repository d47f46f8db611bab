// Cost of the fold wizard's 2D fold view at 780 x 500 pixels: a refill of
// its segment lists (emptied, then 10^3 or 10^4 segments added: the
// engine's lines with their line types into list 0, a tenth of them as
// markers into lists 1 to 4) and a render of the lists into an off-screen
// context (fit, projection, clear, lines in their line types' colours).
// Prints the best thread time of several runs in milliseconds for each
// size and the ratio of the two; the work is linear in the segments, so
// ten times the segments must take at most 12 times as long.
#include <stdio.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "carton3d/D3_OffscreenContext.h"
#include "plugins/boxtoolkit/QX_FoldViewer.h"
#include "tests/support/thread_timing.h"

namespace {

constexpr int kWidth = 780;
constexpr int kHeight = 500;
constexpr double kMaxRatio = 12.0;
constexpr int kRuns = 9;

struct Line {
    float x1, y1, x2, y2;
    int16_t lineType;
};

// Short lines spread over a sheet of 600 x 400 mm, cut, crease and
// perforation types mixed, from a fixed seed.
std::vector<Line> MakeLines(int count)
{
    std::mt19937 random(20261218);
    std::uniform_real_distribution<float> x(0, 600), y(0, 400), step(-20, 20);
    const int16_t types[] = {1, 2, 3, 8};
    std::vector<Line> lines;
    for (int i = 0; i < count; ++i) {
        const float x1 = x(random), y1 = y(random);
        lines.push_back({x1, y1, x1 + step(random), y1 + step(random), types[i % 4]});
    }
    return lines;
}

void Refill(QX_FoldViewer& view, const std::vector<Line>& lines)
{
    view.ClearLists();
    for (size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        if (i % 10 == 9)
            view.AddLine(1 + int(i / 10 % 4), l.x1, l.y1, l.x2, l.y2);
        else
            view.AddTypedLine(l.x1, l.y1, l.x2, l.y2, l.lineType);
    }
    view.MarkDirty();
}

struct Times {
    double refill, render;
};

Times Measure(int count, D3_OffscreenContext& context)
{
    const std::vector<Line> lines = MakeLines(count);
    QX_FoldViewer view(nullptr, nullptr, nullptr);
    Times times;
    times.refill = benchtime::BestOf(kRuns, [&] { Refill(view, lines); });
    times.render = benchtime::BestOf(kRuns, [&] {
        context.Begin();
        view.SetViewTransform(kWidth, kHeight, QX_FoldViewer::kMargin);
        view.DrawScene(kWidth, kHeight, QX_FoldViewer::kMargin);
        context.End();
    });
    return times;
}

}  // namespace

int main()
{
    D3_OffscreenContext context(kWidth, kHeight);
    if (!context.valid) {
        fprintf(stderr, "no off-screen context\n");
        return 1;
    }
    Measure(1000, context);  // warm-up: the context's first frames
    const Times small = Measure(1000, context);
    const Times large = Measure(10000, context);
    const double smallTotal = small.refill + small.render, largeTotal = large.refill + large.render;
    printf("%-32s %12s %12s %8s\n", "2D fold view 780 x 500", "1e3 seg", "1e4 seg", "ratio");
    printf("%-32s %12.3f %12.3f %8.2f\n", "refill (ms)", small.refill * 1e3, large.refill * 1e3,
           large.refill / small.refill);
    printf("%-32s %12.3f %12.3f %8.2f\n", "render (ms)", small.render * 1e3, large.render * 1e3,
           large.render / small.render);
    printf("%-32s %12.3f %12.3f %8.2f\n", "refill and render (ms)", smallTotal * 1e3, largeTotal * 1e3,
           largeTotal / smallTotal);
    const bool ok = largeTotal / smallTotal <= kMaxRatio;
    printf("refill-and-render ratio at most %.0f: %s\n", kMaxRatio, ok ? "yes" : "NO");
    return ok ? 0 : 1;
}
