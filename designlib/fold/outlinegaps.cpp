// Closing and showing the gaps of a structure layer's outline.
#include "designlib/fold/outlinegaps.h"

#include "designlib/doc/elemcurve.h"
#include "designlib/loops/gapclose.h"
#include "designlib/planar/split.h"
#include "designlib/fold/structlayer.h"

DesignElement *fstructFindGaps(DesignElement **keep, LayerNode *layer, float shortest, float distance)
{
    return fstructFindGapsKept(keep, layer, shortest, distance, nullptr);
}

DesignElement *fstructFindGapsKept(DesignElement **keep, LayerNode *layer, float shortest, float distance,
                                   LoopGapSplit *split)
{
    if (layer == nullptr)
        return nullptr;
    DesignElement *joins = nullptr;
    if (split != nullptr && split->kept) {
        joins = loopGapLinesOfKept(split, distance + 0.005f);
    } else {
        LayerNode *cuts = loopLayerCutTree(nullptr, layer, nullptr, 1);
        if (cuts == nullptr) {
            if (split != nullptr)
                split->kept = true;
            return nullptr;
        }
        joins = loopFindGapLinesKept(&cuts, distance + 0.005f, split);
        nodeFreeTree(&cuts);
    }
    if (joins == nullptr)
        return nullptr;
    elemSetStyle(joins, 2, 1);
    LayerNode *joinLayer = nullptr;
    layerBuild(joins, 0, &joinLayer);
    splitOverlaps(joinLayer, joinLayer, 0.005f);
    DesignElement *first = nullptr;
    nodeCollectElements(joinLayer, &first);
    DesignElement *markers = elemCopyList(first);
    if (keep != nullptr) {
        elemConcat(elemCopyList(first), keep);
        int16_t key = static_cast<int16_t>(layerLastKey(layer) + 1);
        layerAdd(joinLayer, "JOINLINES", key, layer);
    } else {
        nodeFreeTree(&joinLayer);
    }
    float radius = fstructMarkerRadius(layer);
    DesignElement **link = &markers;
    while (*link != nullptr) {
        DesignElement *m = *link;
        if (m->kind != ELEM_LINE || elemLength(m) < shortest) {
            *link = m->next;
            elemFree(&m);
            continue;
        }
        elemMakeMarkerCircle(m, radius);
        m->lineType = keep != nullptr ? 2 : 3;
        link = &m->next;
    }
    return markers;
}
