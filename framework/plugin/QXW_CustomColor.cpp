// Custom colour wrappers and swatch names over the custom colour, swatch
// list and Unicode string suites; see QXW_CustomColor.h.
#include "framework/plugin/QXW_CustomColor.h"

#include <string.h>

#include <string>

#include "designlib/runtime/sys.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_UnicodeString.h"

QXW_AICustomColorHandle::QXW_AICustomColorHandle(QXW_CustomColorSpec& colour) : fHandle(nullptr), fError(1)
{
    colour.handle = nullptr;
    if (!sAICustomColor)
        return;
    AICustomColor color{colour.kind,          colour.components[0], colour.components[1],
                        colour.components[2], colour.components[3], colour.flag};
    // The name must end inside its field, whatever the caller left there.
    char name[sizeof colour.name];
    memcpy(name, colour.name, sizeof name);
    name[sizeof name - 1] = '\0';
    fError = sAICustomColor->NewCustomColor(&color, name, &fHandle);
    if (fError)
        fHandle = nullptr;
    colour.handle = fHandle;
}

QXW_AICustomColorHandle::QXW_AICustomColorHandle(const char* name) : fHandle(nullptr), fError(1)
{
    if (!sAICustomColor || !name)
        return;
    fError = sAICustomColor->GetCustomColorByName(name, &fHandle);
    if (fError)
        fHandle = nullptr;
}

ASErr GetSwatchName(AISwatchRef swatch, char* text, size_t size)
{
    if (!text || size == 0)
        return 1;
    text[0] = '\0';
    if (!sAISwatchList || !sAIUnicodeString)
        return 1;
    QXW_UnicodeString name("");
    if (!name.Get())
        return 1;
    if (ASErr error = sAISwatchList->GetSwatchName(swatch, name.Get()))
        return error;
    size_t length = 0;
    if (ASErr error = sAIUnicodeString->GetUTF8(name.Get(), nullptr, 0, &length))
        return error;
    std::string utf8(length + 1, '\0');
    if (ASErr error = sAIUnicodeString->GetUTF8(name.Get(), &utf8[0], utf8.size(), &length))
        return error;
    sysUtf8CopyCut(text, size, utf8.c_str());
    return 0;
}

ASErr SetSwatchName(AISwatchRef swatch, const char* text)
{
    if (!sAISwatchList || !text)
        return 1;
    QXW_UnicodeString name(text);
    if (!name.Get())
        return 1;
    return sAISwatchList->SetSwatchName(swatch, name.Get());
}

AISwatchRef FindSwatchByName(AISwatchListRef list, const char* text)
{
    if (!sAISwatchList || !text)
        return nullptr;
    QXW_UnicodeString name(text);
    if (!name.Get())
        return nullptr;
    return sAISwatchList->GetSwatchByName(list, name.Get());
}
