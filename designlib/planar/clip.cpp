// Clipping by mutual splitting and piece classification: the region copy
// and the list are cut at each other's crossings, the region copy's nearly
// straight Beziers are made lines (so its pieces classify cleanly), and
// every piece of the list is classified and kept or freed.
#include "designlib/planar/clip.h"

#include "designlib/doc/filter.h"
#include "designlib/planar/msplit.h"

// Within this distance a near-crossing still cuts: clipped creases must end
// on the outline, not a hair short of it.
#define CLIP_TOL 0.02f

void loopClipToRegion(DesignElement *regionList, LayerNode *regionTree, uint8_t keepInside, int retype,
                      int lineType, DesignElement **list)
{
    (void)regionTree;
    (void)retype;
    (void)lineType;
    if (list == nullptr || *list == nullptr)
        return;
    DesignElement *region = elemCopyList(regionList);
    LayerNode *rt = nullptr, *lt = nullptr;
    layerBuild(region, 1, &rt);
    layerBuild(*list, 1, &lt);
    loopSplitTreesTol(rt, lt, CLIP_TOL);
    nodeFreeTreeKeep(&rt);
    loopStraightenBeziers(&region);
    layerBuild(region, 1, &rt);
    loopClassifyPieces(rt, 0, *list);
    nodeFreeTree(&rt);
    nodeFreeTreeKeep(&lt);
    int wanted = keepInside ? LOOP_CLASS_INSIDE : LOOP_CLASS_OUTSIDE;
    DesignElement **slot = list;
    while (*slot != nullptr) {
        DesignElement *e = *slot;
        bool keep =
            e->orderKey == wanted || (e->orderKey == LOOP_CLASS_BOUNDARY && ruleIsFoldType(e->lineType));
        if (keep) {
            slot = &e->next;
            continue;
        }
        *slot = e->next;
        e->next = nullptr;
        elemFree(&e);
    }
}
