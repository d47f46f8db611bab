// Cost of the fold wizard's 2D fold view at 780 x 500 pixels: a refill of
// its segment lists (emptied, then 10^3 or 10^4 segments added: the
// engine's lines with their line types into list 0, a tenth of them as
// markers into lists 1 to 4) and a render of the lists into an off-screen
// context (fit, projection, clear, lines in their line types' colours).
// Then a frame of the 3D fold view at the same size: the carton of a cube
// net (6 panels) and of a strip of 60 panels folded into a ring, outlines
// on, two hinges selected, rendered off screen. Prints the best time
// of several runs in milliseconds for each size (thread time for the
// refill, wall time for what the renderer draws) and the ratios; the work is
// linear in the segments and the panels, so ten times as many must take at
// most 12 times as long. The heap is left as the process has it: the frames
// pay for the renderer's allocations as the wizard does.
#include <stdio.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <cstdint>
#include <random>
#include <vector>

#include "carton3d/D3_Carton.h"
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/QX_FoldCalls.h"
#include "carton3d/QX_LoadedModel.h"
#include "designlib/boxfile/boxkey.h"
#include "designlib/toolkit/foldext.h"
#include "plugins/boxtoolkit/ui/QX_3DFoldViewer.h"
#include "plugins/boxtoolkit/ui/QX_FoldViewer.h"
#include "tests/support/box_file_builder.h"
#include "tests/support/carton_designs.h"
#include "tests/support/temp_dir.h"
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

// Best wall time of the runs, in seconds: the software renderer draws in
// threads of its own, whose work a thread clock of the caller misses.
double WallBestOf(int runs, const std::function<void()>& run)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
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
    times.render = WallBestOf(kRuns, [&] {
        context.Begin();
        view.SetViewTransform(kWidth, kHeight, QX_FoldViewer::kMargin);
        view.DrawScene(kWidth, kHeight, QX_FoldViewer::kMargin);
        context.End();
    });
    return times;
}

// Best frame time of the 3D fold view on the design folded to the engine
// angle; -1 when the design does not fold into the expected panels.
double FrameTime(const std::string& bytes, int panels, float angle, D3_OffscreenContext& context)
{
    testsupport::TempDir folder;
    const std::string path = folder.file("design.box");
    testsupport::WriteFile(path, bytes);
    FoldSession session;
    foldInit(&session);
    double best = -1;
    if (foldOpen(&session, BOX_DESIGN_KEY, path.c_str()) == 1 && foldCompute(&session) == 0 &&
        foldPanelCount(&session) == panels) {
        foldFromPanel(&session, 1);
        foldSetAllAngles(&session, angle);
        D3_Carton carton;
        if (QX_AddFoldedPanels(&carton, &session, QX_FoldEngineCalls(), panels, 1)) {
            QX_3DFoldViewer view(nullptr, &session, nullptr);
            view.camera.SetSize(kWidth, kHeight);
            view.options.outlines = true;
            view.SetSolid(&carton);
            view.camera.SetAngles(45, 25);
            view.selection = {1, 2};
            auto frame = [&] {
                context.Begin();
                view.DrawScene();
                context.End();
            };
            frame();
            best = WallBestOf(kRuns, frame);
            view.SetSolid(nullptr);
        }
    }
    foldCleanup(&session);
    return best;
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
    bool ok = largeTotal / smallTotal <= kMaxRatio;
    printf("refill-and-render ratio at most %.0f: %s\n", kMaxRatio, ok ? "yes" : "NO");

    // 90 degrees fold the cube; 174 (6 degrees from flat) bend the strip's
    // 60 panels into a ring.
    const double cube = FrameTime(cartons::cubeNetDesign().bytes, 6, 90, context);
    const double ring = FrameTime(cartons::stripDesignBytes(60), 60, 174, context);
    if (cube <= 0 || ring <= 0) {
        fprintf(stderr, "the designs did not fold\n");
        return 1;
    }
    printf("%-32s %12s %12s %8s\n", "3D fold view 780 x 500", "6 panels", "60 panels", "ratio");
    printf("%-32s %12.3f %12.3f %8.2f\n", "frame (ms)", cube * 1e3, ring * 1e3, ring / cube);
    const bool framesOk = ring / cube <= kMaxRatio;
    printf("frame ratio at most %.0f: %s\n", kMaxRatio, framesOk ? "yes" : "NO");
    ok = ok && framesOk;
    return ok ? 0 : 1;
}
