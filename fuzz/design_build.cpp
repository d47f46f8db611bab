// Fuzz target: the bytes as a box design file, opened in DSGN_OPEN_FOLD and built
// into a Design, fold settings read, then every line of the Design handed
// through a copying query to the special-rule expansion (mode 101), and the
// same bytes opened in DSGN_OPEN_QUICK (rule table built at open).
#include <cstdint>

#include "designlib/boxfile/dsgnopen.h"
#include "designlib/doc/ruleexp.h"
#include "fuzz/input_file.h"
#include "designlib/core/xform.h"

static void expandAll(Design* design)
{
    if (design == nullptr || design->root == nullptr)
        return;
    LayerScope scope;
    scopeInit(design, design->root, &scope);
    ElementQuery* q = nullptr;
    queryOpen(&scope, nullptr, 0.005f, nullptr, 0, xformIdentity(), true, &q);
    if (q == nullptr)
        return;
    q->markerMode = 0;
    DesignElement* e = nullptr;
    for (int step = 0; step < 200000 && (q = queryNext(&q, &e)) != nullptr; ++step) {
        int changed = 0;
        ruleExpandElement(design, q, RULE_MODE_EXPAND, 0, &e, &changed, 0, nullptr);
        elemFreeList(&e);
    }
    queryClose(&q);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInputFile input(data, size, ".box");
    if (!input.ok())
        return 0;
    static DesignReader reader;
    dsgnInitReader(&reader);
    Design* design = nullptr;
    int opened = dsgnOpen(&reader, BOX_DESIGN_KEY, input.path(), DSGN_OPEN_FOLD);
    if (opened == 1) {
        dsgnBuildDesign(&reader);
        FoldSettings settings;
        char base[64];
        dsgnReadFoldSettings(&reader, base, sizeof base, &settings);
    }
    // In DSGN_OPEN_FOLD the Design (built, or imported from an object file) is ours.
    if (opened == 1 || opened == 2) {
        design = reader.design;
        reader.design = nullptr;
    }
    dsgnClose(&reader);
    expandAll(design);
    dsgnFreeDesign(&design);

    dsgnInitReader(&reader);
    dsgnOpen(&reader, BOX_DESIGN_KEY, input.path(), DSGN_OPEN_QUICK);
    dsgnClose(&reader);
    return 0;
}
