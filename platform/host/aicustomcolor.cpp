// "AI Custom Color Suite" of the stand-in host (version 1006): the current
// document's named colours. Names are unique within a document.
#include <string.h>

#include "platform/host/document.h"
#include "platform/hostapi/aicustomcolor.h"

namespace standin {
namespace {

ASErr NewCustomColor(const AICustomColor* color, const char* name, AICustomColorHandle* out)
{
    if (out)
        *out = nullptr;
    Document* document = nullptr;
    if (ASErr error = Current("NewCustomColor", &document))
        return error;
    if (!color || !name || !*name || !out || color->kind != kAICustomFourColor)
        return kSPBadParameterError;
    for (const auto& existing : document->customColors)
        if (existing->name == name)
            return kSPBadParameterError;
    document->customColors.push_back(std::make_unique<CustomColor>(CustomColor{name, *color}));
    *out = reinterpret_cast<AICustomColorHandle>(document->customColors.back().get());
    return 0;
}

ASErr GetCustomColorByName(const char* name, AICustomColorHandle* out)
{
    if (out)
        *out = nullptr;
    Document* document = nullptr;
    if (ASErr error = Current("GetCustomColorByName", &document))
        return error;
    if (!name || !out)
        return kSPBadParameterError;
    for (const auto& color : document->customColors) {
        if (color->name == name) {
            *out = reinterpret_cast<AICustomColorHandle>(color.get());
            return 0;
        }
    }
    return kAICustomColorNotFoundError;
}

ASErr GetCustomColor(AICustomColorHandle handle, AICustomColor* out)
{
    Document* document = nullptr;
    if (ASErr error = Current("GetCustomColor", &document))
        return error;
    CustomColor* color = document->CustomColorOf(handle);
    if (!color || !out)
        return kSPBadParameterError;
    *out = color->color;
    return 0;
}

ASErr GetCustomColorName(AICustomColorHandle handle, const char** name)
{
    Document* document = nullptr;
    if (ASErr error = Current("GetCustomColorName", &document))
        return error;
    CustomColor* color = document->CustomColorOf(handle);
    if (!color || !name)
        return kSPBadParameterError;
    *name = color->name.c_str();
    return 0;
}

const AICustomColorSuite kSuite = {NewCustomColor, GetCustomColorByName, GetCustomColor, GetCustomColorName};

}  // namespace

void InstallAICustomColorSuite(Host& host)
{
    host.AddSuite(kAICustomColorSuite, 1006, &kSuite);
}

}  // namespace standin
