// Reading the stored 3D guides; see QX_GuideGroupReader.h.
#include "plugins/viewer3d/ui/QX_GuideGroupReader.h"

#include <locale.h>
#include <stdio.h>
#include <string.h>

#include <cmath>

#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"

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

QX_GuideGroupReader::QX_GuideGroupReader(HandleListPair* layerLists)
    : lists(layerLists), layer(nullptr), next(nullptr), started(false)
{}

ASErr QX_GuideGroupReader::Start()
{
    layer = nullptr;
    next = nullptr;
    started = true;
    if (!lists || !sAIArt)
        return 0;
    if (ASErr error = lists->FindLayerByType(&layer, kQX_GuideLayerType)) {
        layer = nullptr;
        return error;
    }
    if (!layer)
        return 0;
    AIArtHandle layerArt = nullptr;
    if (sAIArt->GetFirstArtOfLayer(layer, &layerArt) != 0 || !layerArt ||
        sAIArt->GetArtFirstChild(layerArt, &next) != 0)
        next = nullptr;
    return 0;
}

bool QX_GuideGroupReader::Next(AIArtHandle* group, D3_Vector* normal, double* distance)
{
    if (!started)
        Start();
    while (next) {
        AIArtHandle art = next;
        if (sAIArt->GetArtSibling(art, &next) != 0)
            next = nullptr;
        if (!IsGuideGroup(art))
            continue;
        if (normal && !ReadPlane(art, normal, distance))
            continue;
        if (group)
            *group = art;
        return true;
    }
    return false;
}

bool QX_GuideGroupReader::IsGuideGroup(AIArtHandle art)
{
    const char* value = StringTag(art, kQX_GuideGroupTag);
    return value && strcmp(value, kQX_GuideGroupValue) == 0;
}

bool QX_GuideGroupReader::ParseNormal(const char* text, D3_Vector* normal)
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

bool QX_GuideGroupReader::ParseDistance(const char* text, double* distance)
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

bool QX_GuideGroupReader::ReadPlane(AIArtHandle group, D3_Vector* normal, double* distance)
{
    D3_Vector n;
    double d = 0;
    if (!ParseNormal(StringTag(group, kQX_GuideNormalTag), &n) ||
        !ParseDistance(StringTag(group, kQX_GuideDistanceTag), &d))
        return false;
    // Finite floats, so the length is finite and, the normal not being
    // zero, positive (a denormal squared may still vanish: refused).
    const double length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (!(length > 0) || !std::isfinite(length))
        return false;
    if (normal)
        *normal = D3_Vector(n.x / length, n.y / length, n.z / length);
    if (distance)
        *distance = d / length;
    return true;
}
