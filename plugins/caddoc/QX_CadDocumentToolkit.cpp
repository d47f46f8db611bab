// The toolkit's document operations on a placed design: custom colours and
// swatches named after line types, the placed design's path, and the
// selection and layer helpers of the check-and-fold palette.
#include "plugins/caddoc/QX_CadDocumentToolkit.h"

#include <string.h>

#include "designlib/runtime/sys.h"
#include "framework/plugin/QXW_AIArt.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_CustomColor.h"
#include "framework/plugin/QXW_PathStyle.h"
#include "framework/plugin/QXW_Resources.h"
#include "framework/plugin/QX_CadDocument.h"

namespace {

constexpr size_t kLineTypeNameSize = 64;

// An art set for one operation, disposed of at the end of the scope.
class ScopedArtSet {
public:
    ScopedArtSet() : fSet(nullptr), fError(sAIArtSet ? sAIArtSet->NewArtSet(&fSet) : 1) {}
    ~ScopedArtSet()
    {
        if (fSet && sAIArtSet)
            sAIArtSet->DisposeArtSet(&fSet);
    }
    ScopedArtSet(const ScopedArtSet&) = delete;
    ScopedArtSet& operator=(const ScopedArtSet&) = delete;

    AIArtSet Get() const { return fSet; }
    ASErr Error() const { return fError; }

private:
    AIArtSet fSet;
    ASErr fError;
};

}  // namespace

ASErr QX_CadDocumentToolkit::GetOrCreateCustomColor(float red, float green, float blue, const char* name,
                                             AICustomColorHandle* color)
{
    *color = nullptr;
    if (!name || !sAIColorConversion)
        return 1;
    const float rgb[3] = {red, green, blue};
    float cmyk[4] = {0, 0, 0, 0};
    ASBoolean inGamut = 0;
    ASErr converted =
        sAIColorConversion->ConvertSampleColor(kAIRGBColorSpace, rgb, kAICMYKColorSpace, cmyk, &inGamut);

    QXW_AICustomColorHandle existing(name);
    if (existing.GetHandle()) {
        *color = existing.GetHandle();
        return converted;
    }
    // Components the conversion did not write would make a wrong colour that
    // stays in the document under the line type's name.
    if (converted)
        return converted;

    QXW_CustomColorSpec colour{};
    colour.kind = kAICustomFourColor;
    memcpy(colour.components, cmyk, sizeof cmyk);
    colour.flag = 1;
    sysUtf8CopyCut(colour.name, sizeof colour.name, name);
    QXW_AICustomColorHandle made(colour);
    if (!made.GetHandle())
        return 1;
    *color = made.GetHandle();

    AISwatchListRef list = nullptr;
    AISwatchRef swatch = nullptr;
    if (!sAISwatchList)
        return 1;
    if (ASErr error = sAISwatchList->GetSwatchList(nullptr, &list))
        return error;
    if (ASErr error = sAISwatchList->InsertNthSwatch(list, -1, &swatch))
        return error;
    AIColor swatchColor{};
    swatchColor.kind = kAICustomColor;
    swatchColor.custom = made.GetHandle();
    swatchColor.tint = 0;
    return sAISwatchList->SetAIColor(swatch, &swatchColor);
}

bool QX_CadDocumentToolkit::CreateLineTypeSwatch(AIArtHandle art, int32_t code)
{
    AIPathStyle style{};
    if (QXW_GetCurrentPathStyle(&style) != 0)
        return false;
    float red = 0, green = 0, blue = 0, width = 1;
    float* dash = nullptr;
    int32_t dashCount = 0;
    GetLineTypeStyle(code, &red, &green, &blue, &dash, &dashCount, &width);
    char name[kLineTypeNameSize];
    GetLineTypeName(code, name, sizeof name);
    AICustomColorHandle color = nullptr;
    if (GetOrCreateCustomColor(red, green, blue, name, &color) != 0 || !color) {
        delete[] dash;
        return false;
    }
    style.fillPaint = false;
    style.strokePaint = true;
    style.stroke = AIColor{};
    style.stroke.kind = kAICustomColor;
    style.stroke.custom = color;
    style.stroke.tint = 0;
    style.strokeWidth = width;
    style.dash = AIDashStyle{};
    style.dash.length = static_cast<int16_t>(dashCount < kAIMaxDashLength ? dashCount : kAIMaxDashLength);
    for (int i = 0; i < style.dash.length; ++i)
        style.dash.array[i] = dash[i];
    delete[] dash;

    bool swatchMade = false;
    AISwatchListRef list = nullptr;
    if (sAISwatchList && sAISwatchList->GetSwatchList(nullptr, &list) == 0) {
        if (FindSwatchByName(list, name)) {
            swatchMade = true;
        } else {
            AISwatchRef swatch = nullptr;
            AIColor swatchColor = style.stroke;
            swatchMade = sAISwatchList->InsertNthSwatch(list, -1, &swatch) == 0 &&
                         sAISwatchList->SetAIColor(swatch, &swatchColor) == 0 &&
                         SetSwatchName(swatch, name) == 0;
        }
    }
    if (art)
        return QXW_SetPathStyle(art, style) == 0;
    return swatchMade;
}

ASErr QX_CadDocumentToolkit::GetDesignPath(char* out, size_t size)
{
    if (!out || size == 0)
        return 1;
    out[0] = '\0';
    AILayerHandle layer = nullptr;
    if (ASErr error = Lists().FindLayerByType(&layer, kQX_DataLayerType))
        return error;
    if (!layer)
        return kQX_NoCadError;
    if (!sAIArt || !sAITag)
        return 1;
    AIArtHandle art = nullptr;
    if (ASErr error = sAIArt->GetFirstArtOfLayer(layer, &art))
        return error;
    const char* value = nullptr;
    if (ASErr error = sAITag->GetTag(art, kQX_SpecKey, "string", &value))
        return error;
    // A cut path would name another file.
    if (!value || strlen(value) >= size)
        return value ? kQXW_BufferTooSmall : 0;
    memcpy(out, value, strlen(value) + 1);
    return 0;
}

ASErr QX_CadDocumentToolkit::DeselectAll(bool withChildren)
{
    ScopedArtSet selection;
    if (selection.Error())
        return selection.Error();
    if (ASErr error = sAIArtSet->SelectedArtSet(selection.Get()))
        return error;
    size_t count = 0;
    if (ASErr error = sAIArtSet->CountArtSet(selection.Get(), &count))
        return error;
    for (size_t i = 0; i < count; ++i) {
        AIArtHandle art = nullptr;
        if (ASErr error = sAIArtSet->IndexArtSet(selection.Get(), i, &art))
            return error;
        QXW_AIArt selected(art);
        selected.SetSelected(false, withChildren);
        if (ASErr error = selected.GetLastError())
            return error;
    }
    return 0;
}

ASErr QX_CadDocumentToolkit::DeleteSelectedUntaggedArt()
{
    ScopedArtSet selection;
    if (selection.Error())
        return selection.Error();
    if (ASErr error = Lists().GetSelectedObjects(selection.Get()))
        return error;
    size_t count = 0;
    if (ASErr error = sAIArtSet->CountArtSet(selection.Get(), &count))
        return error;
    for (size_t i = 0; i < count; ++i) {
        AIArtHandle art = nullptr;
        if (ASErr error = sAIArtSet->IndexArtSet(selection.Get(), i, &art))
            return error;
        char type[64];
        if (ReadKey(art, kQX_ArtTypeTag, type, sizeof type) == 0 && type[0] != '\0')
            continue;
        if (ASErr error = sAIArt->DisposeArt(art))
            return error;
    }
    return 0;
}

ASErr IsTypedNonGuideLayer(AILayerHandle layer, bool* flag)
{
    *flag = false;
    if (!sAIArt || !sAITag)
        return 1;
    AIArtHandle art = nullptr;
    if (ASErr error = sAIArt->GetFirstArtOfLayer(layer, &art))
        return error;
    const char* value = nullptr;
    if (ASErr error = sAITag->GetTag(art, kQPF_LayerTypeTag, "string", &value))
        return error;
    *flag = value && *value && strcmp(value, kQX_GuideLayerType) != 0;
    return 0;
}
