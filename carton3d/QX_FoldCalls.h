// The fold-interface calls the carton builder makes, as one table of
// function pointers. The model holder uses the fold engine's own table;
// tests and benchmarks hand in tables that serve canned panel geometry, so
// that every path of the builder (open and check failures, odd geometry,
// missing base panels) can be driven without a design file.
#pragma once

#include "designlib/fold/foldiface.h"

struct QX_FoldCalls {
    int (*init)(FoldSession* s);
    int (*open)(FoldSession* s, const char* key, const char* path);
    int (*compute)(FoldSession* s);
    int (*panelCount)(FoldSession* s);
    int (*basePanel)(FoldSession* s);
    int (*fromPanel)(FoldSession* s, int n);
    void (*setAllAngles)(FoldSession* s, float degrees);
    int (*getPanelGeometry)(FoldSession* s, int n, int placed, PanelGeometry* out);
    void (*freePanelGeometry)(FoldSession* s, PanelGeometry* geometry);
    void (*cleanup)(FoldSession* s);
};

// The fold engine's functions (designlib/fold).
const QX_FoldCalls& QX_FoldEngineCalls();
