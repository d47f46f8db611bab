// The check-and-fold palette's answer to a selection change with 1,000 and
// 10,000 selected cut paths, half of them two by two in selected groups:
// the selection taken, each object classified (cut or crease only, all
// cut, all crease), the stroke rows made again, the message and the
// buttons set. Ten times the paths should take about ten times as long:
// the program prints both times in milliseconds and their ratio, and fails
// when the ratio passes 12. The toolkit runs in process against the
// stand-in host; quote figures from the release tree.
#include <stdio.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/dialogs/dialogmanager.h"
#include "platform/host/admhost.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/userdriver.h"
#include "plugins/boxtoolkit/ui/QX_CheckAndFoldDialog.h"
#include "plugins/boxtoolkit/plugin/QX_CrevoPlugin.h"
#include "tests/support/thread_timing.h"
#include "bench/toolkit_in_process.h"

namespace {

constexpr double kMaxRatio = 12.0;

// A new current document with `paths` selected cut lines on a grid, every
// second pair of them in a selected group of their own.
void NewSelection(standin::Host& host, int paths)
{
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    standin::Layer* layer = b.AddLayer("Die");
    AIColor cut = b.SwatchColour("Cut");
    standin::Art* group = nullptr;
    for (int i = 0; i < paths; ++i) {
        const double x = (i % 100) * 20.0, y = (i / 100) * 20.0;
        standin::Art* parent = layer->group;
        if (i % 4 >= 2) {
            if (i % 4 == 2)
                group = b.Group(layer->group, "group", kAIArtSelected);
            parent = group;
        }
        standin::Art* path = b.PathThrough(parent, "cut", {{x, y}, {x + 10, y}});
        path->attributes = kAIArtSelected;
        path->strokePaint = true;
        path->stroke = cut;
    }
}

// The palette's "Cut" row is the chosen one and "Check" is enabled.
bool CutChosenAndCheckOn(standin::Host& host)
{
    for (standin::AdmDialog* dialog : standin::Dialogs(host).Dialogs()) {
        if (dialog->TitleUtf8() != kCheckAndFoldTitle)
            continue;
        bool cut = false, check = false;
        for (const auto& item : dialog->items) {
            if (item->type == kADMListBoxType && item->list && !cut)
                cut = !item->list->entries.empty() && item->list->entries[0]->selected;
            if (item->type == kADMTextPushButtonType && item->TextUtf8() == "Check")
                check = item->enabled;
        }
        return cut && check;
    }
    return false;
}

}  // namespace

int main()
{
    benchtime::SettleHeap();
    ToolkitInProcess toolkit;
    if (!toolkit.Load("palette_selection"))
        return 2;
    standin::Host& host = toolkit.host;
    QX_CrevoPlugin* plugin = toolkit.plugin;
    QX_CheckAndFoldDialog* palette = plugin->GetCheckAndFoldPalette();
    if (!palette) {
        fprintf(stderr, "palette_selection: the toolkit made no palette\n");
        return 2;
    }
    auto inMessage = [&](std::function<void()> body) { toolkit.InMessage(std::move(body)); };

    bool ok = true;
    const int sizes[2] = {1000, 10000};
    double milliseconds[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        NewSelection(host, sizes[k]);
        inMessage([&] { palette->OnDocumentChanged(); });
        milliseconds[k] =
            1000 * benchtime::BestOf(5, [&] { inMessage([&] { palette->OnSelectionChanged(); }); });
        printf("%6d selected cut paths: %.3f ms\n", sizes[k], milliseconds[k]);
        // A change answered wrongly would be timed for nothing: all cut,
        // so "Cut" is chosen and Check is on.
        if (!CutChosenAndCheckOn(host)) {
            fprintf(stderr, "palette_selection: the palette did not find the selection all cut\n");
            ok = false;
        }
    }
    const double ratio = milliseconds[1] / milliseconds[0];
    printf("10,000 / 1,000 paths = %.1f\n", ratio);
    if (ratio > kMaxRatio) {
        fprintf(
            stderr,
            "palette_selection: the selection change grows faster than the selection (ratio above %.0f)\n",
            kMaxRatio);
        ok = false;
    }
    host.Quit();
    return ok ? 0 : 1;
}
