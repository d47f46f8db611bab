// The cursor snap per host generation; see QXW_CursorSnap.h.
#include "framework/plugin/QXW_CursorSnap.h"

#include <string.h>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_HostVersion.h"
#include "platform/hostapi/aicursorsnap.h"

namespace {

// The suite is a row of the plug-in's suite table without a reference of
// its own in code.
const void* CursorSnapSuite()
{
    size_t count = 0;
    QXW_SuiteRow* rows = QXW_SuiteTable(&count);
    for (size_t i = 0; i < count; ++i)
        if (strcmp(rows[i].name, kAICursorSnapSuite) == 0)
            return rows[i].reference ? *rows[i].reference : nullptr;
    return nullptr;
}

#if KV_HOST_VERSION >= 15
using SnapSuite = AICursorSnapSuite;
#else
using SnapSuite = AICursorSnapSuiteByValue;
#endif

}  // namespace

bool QXW_UseSmartTargets(AIDocumentViewHandle view)
{
    const SnapSuite* suite = static_cast<const SnapSuite*>(CursorSnapSuite());
    return suite && suite->UseSmartTargets(view);
}

ASErr QXW_SnapPoint(AIDocumentViewHandle view, const AIRealPoint& location, const AIEvent* event,
                    const char* control, AIRealPoint* result)
{
    const SnapSuite* suite = static_cast<const SnapSuite*>(CursorSnapSuite());
    if (!suite || !result)
        return 1;
#if KV_HOST_VERSION >= 15
    return suite->SnapPoint(view, &location, event, control, result);
#else
    return suite->SnapPoint(view, location, event, control, result);
#endif
}
