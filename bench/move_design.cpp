// Time of the move-design tool over placed designs of 1,000 and 10,000 die
// paths, each a straight stretch and a curved one: one redraw of the
// document window while the tool drags the design (the annotator draws the
// outline of every die path, eleven lines each), and one mouse-up that
// moves every path (the design unlocked, selected, moved, deselected and
// locked again). Both do a fixed amount of work per path, so ten times the
// paths should take about ten times as long: the program prints the times
// and the ratios and fails when a ratio passes 12. The tool runs in process
// against the stand-in host.
#include <stdio.h>

#include <algorithm>
#include <string>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/userdriver.h"
#include "platform/host/window.h"
#include "plugins/designimport/ui/QX_MoveCADTool.h"
#include "plugins/designimport/plugin/QX_MvdPlugin.h"
#include "platform/hostapi/aifolders.h"
#include "tests/support/temp_dir.h"
#include "tests/support/thread_timing.h"
#include "bench/plugin_in_process.h"

namespace {

constexpr double kMaxRatio = 12.0;
constexpr int kRuns = 7;
constexpr const char* kToolName = "Move Structural Design";

// A placed design of `paths` die paths in 100 columns, locked as an import
// leaves it, and a window over part of it.
standin::Document& PlacedDesign(standin::Host& host, int paths)
{
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    b.AddLayer("Layer 1");
    standin::Layer* data = b.AddLayer("sheet.box");
    b.Tag(data->group, "QPF_CG_LayerType", "MorvexCAD");
    data->color = {65535, 20224, 65535};
    standin::Layer* main = b.AddLayer("Main Design", standin::kLayerDefaultFlags, data);
    b.Tag(main->group, "QPF_CG_LayerType", "CAD Structure");
    for (int i = 0; i < paths; ++i) {
        double x = (i % 100) * 6.0, y = (i / 100) * 6.0;
        standin::Art* path = b.PathThrough(main->group, "die", {{x, y}, {x + 3, y}, {x + 5, y + 4}});
        path->segments[1].out = {x + 4, y};
        path->segments[2].in = {x + 5, y + 2};
        b.Tag(path, "QPF_CG_MvdType", "die");
    }
    main->flags &= ~standin::kLayerEditable;
    data->flags &= ~standin::kLayerEditable;
    b.AddView(1, {-10, 300}, {150, 180});
    return doc;
}

struct Figure {
    int count;
    standin::Document* document;
    double redraw;  // seconds per drag redraw
    double move;    // seconds per mouse-up
};

}  // namespace

int main()
{
    testsupport::TempDir dir;
    standin::Host host(15);
    // The plug-in reads its (here empty) resources below the plug-ins
    // folder and makes its tool only when it finds that folder.
    host.SetFolder(kAIPluginsFolder, dir.path());
    QXW_AISuiteManager fresh;
    QX_MvdPlugin* plugin = LoadPluginInProcess<QX_MvdPlugin>(host, "MorvexCADImport", "move_design");
    if (!plugin)
        return 2;
    QX_MoveCADTool* tool = plugin->GetMoveTool();
    if (!tool || !tool->GetHandle() || !host.SelectTool(kToolName)) {
        fprintf(stderr, "move_design: the move tool was not made\n");
        return 2;
    }

    // Each size is built once and dragged again in every run, so that no
    // design left over from an earlier run grows the heap under a later one.
    Figure figures[] = {{1000, nullptr, 1e30, 1e30}, {10000, nullptr, 1e30, 1e30}};
    for (Figure& f : figures)
        f.document = &PlacedDesign(host, f.count);
    bool ok = true;
    // The sizes take turns, so that both meet the same load on a shared
    // machine; each keeps its best time.
    for (int run = 0; run < kRuns; ++run) {
        for (Figure& f : figures) {
            standin::SetCurrentDocument(host, f.document);
            ok &= host.ToolMessage(tool->GetHandle(), kAIMouseDownSelector, {100, 100}) == 0;
            ok &= host.ToolMessage(tool->GetHandle(), kAIMouseDragSelector, {110, 95}) == 0;
            double start = benchtime::ThreadSeconds();
            ok &= host.Redraw() == 0;
            f.redraw = std::min(f.redraw, benchtime::ThreadSeconds() - start);
            size_t lines = 0;
            for (const standin::WindowDrawRecord& record : standin::Window(host).records)
                lines += record.kind == standin::WindowDrawRecord::kLine;
            ok &= lines == size_t(f.count) * 11;
            start = benchtime::ThreadSeconds();
            ok &= host.ToolMessage(tool->GetHandle(), kAIMouseUpSelector, {110, 95}) == 0;
            f.move = std::min(f.move, benchtime::ThreadSeconds() - start);
        }
    }
    host.Quit();
    if (!ok) {
        fprintf(stderr, "move_design: a drag or a move failed\n");
        return 2;
    }
    for (const Figure& f : figures)
        printf("%6d die paths: %8.2f ms to redraw while dragging, %8.2f ms to move on release\n", f.count,
               f.redraw * 1e3, f.move * 1e3);
    const double redrawRatio = figures[1].redraw / figures[0].redraw;
    const double moveRatio = figures[1].move / figures[0].move;
    printf("10,000 / 1,000: redraw ratio %.2f, move ratio %.2f (each at most %.0f)\n", redrawRatio, moveRatio,
           kMaxRatio);
    if (redrawRatio > kMaxRatio || moveRatio > kMaxRatio) {
        fprintf(stderr, "move_design: a ratio passed %.0f\n", kMaxRatio);
        return 1;
    }
    return 0;
}
