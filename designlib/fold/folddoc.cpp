// The fold document: see folddoc.h.
#include "designlib/fold/folddoc.h"

#include <cstdlib>
#include <new>

Design *foldNewDesign(void)
{
    Design *design = static_cast<Design *>(std::calloc(1, sizeof(Design)));
    if (design == nullptr)
        return nullptr;
    FoldState *state = new (std::nothrow) FoldState();
    if (state == nullptr) {
        std::free(design);
        return nullptr;
    }
    foldStateInit(state);
    design->fold = state;
    design->root = layerNewNamed(" ");
    design->unitScale = 1;
    return design;
}

void foldFreeDesign(Design **document)
{
    if (document == nullptr || *document == nullptr)
        return;
    Design *design = *document;
    *document = nullptr;
    nodeFreeTree(&design->root);
    if (design->fold != nullptr) {
        // The structures' layers were in the tree just freed.
        fstructReleaseList(design->fold->structures, 0);
        elemFreeList(&design->fold->creaseNames);
        delete design->fold;
    }
    std::free(design);
}
