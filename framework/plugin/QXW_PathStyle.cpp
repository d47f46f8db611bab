// The current path style per host generation; see QXW_PathStyle.h.
#include "framework/plugin/QXW_PathStyle.h"

#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_HostVersion.h"

ASErr QXW_GetCurrentPathStyle(AIPathStyle* style)
{
    if (!style || !sAIPathStyle)
        return 1;
    AIPathStyleMap map{};
#if KV_HOST_VERSION >= 15
    AIDictionaryRef advancedStroke = nullptr;
    return static_cast<const AIPathStyleSuite1011*>(sAIPathStyle.ptr)
        ->GetCurrentPathStyle(style, &map, &advancedStroke);
#else
    return static_cast<const AIPathStyleSuite1010*>(sAIPathStyle.ptr)->GetCurrentPathStyle(style, &map);
#endif
}

ASErr QXW_SetPathStyle(AIArtHandle path, const AIPathStyle& style)
{
    if (!sAIPathStyle)
        return 1;
    return sAIPathStyle->SetPathStyle(path, &style);
}
