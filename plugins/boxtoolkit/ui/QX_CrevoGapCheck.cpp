// The gap check of the toolkit's plug-in object: the selection is written
// to a temporary box design file, opened and folded once, and the gap arcs
// the fold engine leaves in its result lists become the list's marks.
#include <unistd.h>

#include "designlib/boxfile/boxkey.h"
#include "designlib/toolkit/foldext.h"
#include "plugins/boxtoolkit/ui/CircleAnnotator.h"
#include "plugins/boxtoolkit/plugin/QX_CrevoPlugin.h"

namespace {

// The crease-extension distance of a design that keeps no gap settings.
constexpr float kDefaultCreaseExtension = 8.0f;

}  // namespace

bool QX_CrevoPlugin::RunGapCheck(float closeGaps, float largestGap, GapMarkerList* list)
{
    list->marks.clear();
    char path[kCrevoPathSize] = "";
    bool ran = false;
    if (WriteSelectionToTempBoxFile(path, sizeof path) == 0 && path[0]) {
        FoldSession session;
        foldInit(&session);
        if (foldOpen(&session, BOX_DESIGN_KEY, path)) {
            float close = 0, extend = 0;
            if (foldReadGapSettings(&session, &close, &extend) == 0)
                extend = kDefaultCreaseExtension;
            foldSetGapParameters(&session, 1, closeGaps, largestGap, extend);
            foldCompute(&session);
            for (int32_t n = 2; n <= 4; ++n)
                CollectGapMarkers(n, &session, list);
            ran = true;
        }
        foldCleanup(&session);
    }
    if (circleAnnotator) {
        circleAnnotator->visible = 1;
        InvalidateGapMarkers();
    }
    // WriteSelectionToTempBoxFile removes a file it could not write; one
    // that was written goes here, whatever became of the check.
    if (path[0])
        unlink(path);
    return ran;
}
