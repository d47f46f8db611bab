// Reading the stored 3D guides; see QX_GuideTags.h.
#include "plugins/viewer3d/QX_GuideTags.h"

#include <locale.h>
#include <stdio.h>
#include <string.h>

#include <cmath>

#include "framework/plugin/QXW_AISuiteManager.h"

namespace {

// The tags were written with "%f" in the C locale; a host running in a
// locale with a decimal comma must still read "0.500000" as one half. The
// C locale object is made once and kept for the life of the process.
locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return c;
}

// sscanf in the C locale; -1 when the locale cannot be had.
template <class... Outputs>
int ScanInCLocale(const char* text, const char* format, Outputs*... outputs)
{
    locale_t c = CLocale();
    if (c == static_cast<locale_t>(0))
        return -1;
    locale_t previous = uselocale(c);
    const int converted = sscanf(text, format, outputs...);
    uselocale(previous);
    return converted;
}

const char* StringTag(AIArtHandle art, const char* name)
{
    const char* value = nullptr;
    if (!art || !sAITag || sAITag->GetTag(art, name, "string", &value) != 0)
        return nullptr;
    return value;
}

}  // namespace

bool QX_IsGuideGroup(AIArtHandle art)
{
    const char* value = StringTag(art, kQX_GuideGroupTag);
    return value && strcmp(value, kQX_GuideGroupValue) == 0;
}

bool QX_ParseGuideNormal(const char* text, D3_Vector* normal)
{
    if (!text || !normal)
        return false;
    float x = 0, y = 0, z = 0;
    if (ScanInCLocale(text, "%f, %f, %f", &x, &y, &z) != 3)
        return false;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || (x == 0 && y == 0 && z == 0))
        return false;
    *normal = D3_Vector(x, y, z);
    return true;
}

bool QX_ParseGuideDistance(const char* text, double* distance)
{
    if (!text || !distance)
        return false;
    float value = 0;
    if (ScanInCLocale(text, "%f", &value) != 1)
        return false;
    if (!std::isfinite(value))
        return false;
    *distance = value;
    return true;
}

bool QX_ReadGuidePlane(AIArtHandle group, D3_Vector* normal, double* distance)
{
    D3_Vector n;
    double d = 0;
    if (!QX_ParseGuideNormal(StringTag(group, kQX_GuideNormalTag), &n) ||
        !QX_ParseGuideDistance(StringTag(group, kQX_GuideDistanceTag), &d))
        return false;
    if (normal)
        *normal = n;
    if (distance)
        *distance = d;
    return true;
}
