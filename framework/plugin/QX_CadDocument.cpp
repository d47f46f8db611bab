// Placement data of a design in the current document; see QX_CadDocument.h.
#include "framework/plugin/QX_CadDocument.h"

#include <locale.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>

#include "designlib/runtime/sys.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_ArtIterator.h"

namespace {

constexpr size_t kValueBytes = 512;

// Texts of numbers are read and written in the C locale, whatever locale
// the host runs the plug-in in.
class CLocale {
public:
    CLocale() : previous_(uselocale(Locale())) {}
    ~CLocale() { uselocale(previous_); }
    CLocale(const CLocale&) = delete;
    CLocale& operator=(const CLocale&) = delete;

private:
    static locale_t Locale()
    {
        static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        return c ? c : LC_GLOBAL_LOCALE;
    }
    locale_t previous_;
};

int32_t ReadInteger(const char* text)
{
    long value = strtol(text, nullptr, 10);
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool KnownAngle(int32_t angle)
{
    return angle == 0 || angle == 90 || angle == 180 || angle == 270;
}

void Unite(double* left, double* bottom, double* right, double* top, const double r[4])
{
    if (r[0] < *left)
        *left = r[0];
    if (r[1] < *bottom)
        *bottom = r[1];
    if (r[2] > *right)
        *right = r[2];
    if (r[3] > *top)
        *top = r[3];
}

bool AllZero(const double r[4])
{
    return r[0] == 0 && r[1] == 0 && r[2] == 0 && r[3] == 0;
}

// Takes a non-empty rectangle into the outputs: unchanged the first time,
// united after that.
void Take(const double r[4], bool* held, double* left, double* bottom, double* right, double* top)
{
    if (AllZero(r))
        return;
    if (!*held) {
        *left = r[0], *bottom = r[1], *right = r[2], *top = r[3];
        *held = true;
    } else {
        Unite(left, bottom, right, top, r);
    }
}

// The text of the art's art-type tag; empty without one.
std::string ArtType(AIArtHandle art)
{
    const char* value = nullptr;
    if (sAITag->GetTag(art, kQX_ArtTypeTag, "string", &value) != 0 || !value)
        return std::string();
    return value;
}

std::string LayerType(AILayerHandle layer, ASErr* error)
{
    char type[256];
    *error = QX_ReadLayerType(layer, type, sizeof type);
    return type;
}

}  // namespace

QX_CadDocument::QX_CadDocument() : fLists(*new HandleListPair)
{}

QX_CadDocument::~QX_CadDocument()
{
    delete &fLists;
}

ASErr QX_CadDocument::ReadKey(AIArtHandle art, const char* key, char* out, size_t size)
{
    out[0] = '\0';
    const char* value = nullptr;
    if (ASErr error = sAITag->GetTag(art, key, "string", &value))
        return error;
    if (value) {
        strncpy(out, value, size - 1);
        out[size - 1] = '\0';
    }
    return 0;
}

ASErr QX_CadDocument::WriteKey(AIArtHandle art, const char* key, const char* value)
{
    return sAITag->SetTag(art, key, "string", value);
}

ASErr QX_CadDocument::DataArt(AIArtHandle* art)
{
    *art = nullptr;
    AILayerHandle layer = nullptr;
    if (ASErr error = fLists.FindLayerByType(&layer, kQX_DataLayerType))
        return error;
    if (!layer)
        return 0;
    return sAIArt->GetFirstArtOfLayer(layer, art);
}

ASErr QX_CadDocument::GetAngle(int32_t* angle)
{
    if (!angle)
        return kSPBadParameterError;
    *angle = 0;
    AIArtHandle art = nullptr;
    if (ASErr error = DataArt(&art))
        return error;
    if (!art)
        return 0;
    char value[kValueBytes];
    if (ASErr error = ReadKey(art, kQX_AngleKey, value, sizeof value))
        return error;
    if (value[0] == '\0')
        return 0;
    int32_t read = ReadInteger(value);
    // Only quarter turns are ever written; anything else is not turned at all.
    *angle = KnownAngle(read) ? read : 0;
    return 0;
}

ASErr QX_CadDocument::SetAngle(int32_t angle)
{
    AIArtHandle art = nullptr;
    if (ASErr error = DataArt(&art))
        return error;
    if (!art)
        return 0;
    char value[16];
    sysIntegerToText(angle, value, 10);
    return WriteKey(art, kQX_AngleKey, value);
}

ASErr QX_CadDocument::GetOrigin(double* x, double* y)
{
    if (!x || !y)
        return kSPBadParameterError;
    *x = *y = 0;
    AIArtHandle art = nullptr;
    if (ASErr error = DataArt(&art))
        return error;
    if (!art)
        return kQX_NoCadError;
    const char* keys[2] = {kQX_OriginXKey, kQX_OriginYKey};
    double* outs[2] = {x, y};
    for (int i = 0; i < 2; ++i) {
        char value[kValueBytes];
        if (ASErr error = ReadKey(art, keys[i], value, sizeof value))
            return error;
        if (value[0] == '\0')
            continue;
        CLocale c;
        *outs[i] = strtod(value, nullptr);
    }
    return 0;
}

ASErr QX_CadDocument::GetUpVector(float* x, float* y, float* z)
{
    if (!x || !y || !z)
        return kSPBadParameterError;
    AIArtHandle art = nullptr;
    if (ASErr error = DataArt(&art))
        return error;
    if (!art)
        return kQX_NoCadError;
    char value[kValueBytes];
    if (ASErr error = ReadKey(art, kQX_UpVectorKey, value, sizeof value))
        return error;
    CLocale c;
    sscanf(value, "%f %f %f", x, y, z);
    return 0;
}

ASErr QX_CadDocument::SetUpVector(float x, float y, float z)
{
    AIArtHandle art = nullptr;
    if (ASErr error = DataArt(&art))
        return error;
    if (!art)
        return kQX_NoCadError;
    char value[kValueBytes];
    {
        CLocale c;
        snprintf(value, sizeof value, "%f %f %f", x, y, z);
    }
    return WriteKey(art, kQX_UpVectorKey, value);
}

ASErr QX_CadDocument::GetFold90(bool* fold90)
{
    if (!fold90)
        return kSPBadParameterError;
    *fold90 = false;
    AIArtHandle art = nullptr;
    if (ASErr error = DataArt(&art))
        return error;
    if (!art)
        return kQX_NoCadError;
    char value[kValueBytes];
    if (ASErr error = ReadKey(art, kQX_Fold90Key, value, sizeof value))
        return error;
    *fold90 = ReadInteger(value) != 0;
    return 0;
}

ASErr QX_CadDocument::SetFold90(bool fold90)
{
    AIArtHandle art = nullptr;
    if (ASErr error = DataArt(&art))
        return error;
    if (!art)
        return kQX_NoCadError;
    return WriteKey(art, kQX_Fold90Key, fold90 ? "1" : "0");
}

static std::string PriorityKey(int32_t panel)
{
    char number[16];
    sysIntegerToText(panel, number, 10);
    return std::string(kQX_PriorityKey) + number;
}

ASErr QX_CadDocument::GetPriority(int32_t panel, int32_t* value)
{
    if (!value)
        return kSPBadParameterError;
    *value = 0;
    AIArtHandle art = nullptr;
    if (ASErr error = DataArt(&art))
        return error;
    if (!art)
        return kQX_NoCadError;
    char text[kValueBytes];
    if (ASErr error = ReadKey(art, PriorityKey(panel).c_str(), text, sizeof text))
        return error;
    *value = ReadInteger(text);
    return 0;
}

ASErr QX_CadDocument::SetPriority(int32_t panel, int32_t value)
{
    AIArtHandle art = nullptr;
    if (ASErr error = DataArt(&art))
        return error;
    if (!art)
        return kQX_NoCadError;
    char text[16];
    sysIntegerToText(value, text, 10);
    return WriteKey(art, PriorityKey(panel).c_str(), text);
}

ASErr QX_CadDocument::GetTaggedArtBounds(AILayerHandle layer, double* left, double* bottom, double* right,
                                         double* top, const char* artType)
{
    if (!left || !bottom || !right || !top || !artType)
        return kSPBadParameterError;
    *left = *bottom = *right = *top = 0;
    if (!layer)
        return 1;
    // Each art is measured as the walk reaches it, while its record is fresh
    // in the caches, rather than walked first and read again afterwards: in
    // a design of many thousand die paths the records of the first pass have
    // left the caches before the second one comes back to them.
    struct Gathering {
        const char* artType;
        bool held;
        ASErr error;
        double r[4];
    } gathering{artType, false, 0, {0, 0, 0, 0}};
    auto measure = [](AIArtHandle art, void* user) {
        Gathering& g = *static_cast<Gathering*>(user);
        if (g.error)
            return false;
        const char* value = nullptr;
        if (sAITag->GetTag(art, kQX_ArtTypeTag, "string", &value) != 0 || !value ||
            strcmp(value, g.artType) != 0)
            return false;
        AIRealRect bounds{0, 0, 0, 0};
        if ((g.error = sAIArt->GetArtTransformBounds(art, nullptr, kVisibleBounds, &bounds)))
            return false;
        double r[4] = {bounds.left, bounds.bottom, bounds.right, bounds.top};
        if (!g.held) {
            std::copy(r, r + 4, g.r);
            g.held = true;
        } else {
            Unite(&g.r[0], &g.r[1], &g.r[2], &g.r[3], r);
        }
        return false;  // nothing to hand out: the walk keeps no list
    };
    QXW_ArtIterator walk(layer);
    walk.SetOptions(kQXW_WalkCompoundParts);
    walk.SetAcceptFilter(measure, &gathering);
    walk.Next(nullptr);
    if (gathering.error)
        return gathering.error;
    *left = gathering.r[0], *bottom = gathering.r[1], *right = gathering.r[2], *top = gathering.r[3];
    return 0;
}

ASErr QX_CadDocument::GetLayerDieBounds(AILayerHandle layer, double* left, double* bottom, double* right,
                                        double* top)
{
    if (!left || !bottom || !right || !top)
        return kSPBadParameterError;
    *left = *bottom = *right = *top = 0;
    ASErr error = 0;
    std::string type = LayerType(layer, &error);
    if (error)
        return error;
    bool held = false;
    if (type == kQX_StructureLayerType || type == kQX_ManufacturingLayerType ||
        type == kQX_WindowsLayerType) {
        double own[4];
        if ((error = GetTaggedArtBounds(layer, &own[0], &own[1], &own[2], &own[3], kQX_DieArtType)))
            return error;
        // A design layer without die art holds no rectangle: its (0, 0) must
        // not stretch the bounds of its sublayers.
        Take(own, &held, left, bottom, right, top);
    }
    AILayerHandle sub = nullptr;
    if ((error = sAILayer->GetLayerFirstChild(layer, &sub)))
        return error;
    for (; sub;) {
        double r[4];
        if ((error = GetLayerDieBounds(sub, &r[0], &r[1], &r[2], &r[3])))
            return error;
        Take(r, &held, left, bottom, right, top);
        if ((error = sAILayer->GetNextLayerSibling(sub, &sub)))
            return error;
    }
    return 0;
}

ASErr QX_CadDocument::GetDieBounds(double* left, double* bottom, double* right, double* top)
{
    if (!left || !bottom || !right || !top)
        return kSPBadParameterError;
    *left = *bottom = *right = *top = 0;
    AILayerHandle layer = nullptr;
    if (ASErr error = sAILayer->GetFirstLayer(&layer))
        return error;
    bool held = false;
    for (; layer;) {
        double r[4];
        if (ASErr error = GetLayerDieBounds(layer, &r[0], &r[1], &r[2], &r[3]))
            return error;
        Take(r, &held, left, bottom, right, top);
        if (ASErr error = sAILayer->GetNextLayer(layer, &layer))
            return error;
    }
    return 0;
}

ASErr QX_CadDocument::GetOriginInArtwork(double* x, double* y)
{
    if (!x || !y)
        return kSPBadParameterError;
    *x = *y = 0;
    double ox = 0, oy = 0;
    int32_t angle = 0;
    GetOrigin(&ox, &oy);  // missing values count as 0
    GetAngle(&angle);
    double left, bottom, right, top;
    if (ASErr error = GetDieBounds(&left, &bottom, &right, &top))
        return error;
    switch (angle) {
    case 90:
        *x = left - oy, *y = bottom + ox;
        break;
    case 180:
        *x = right - ox, *y = bottom - oy;
        break;
    case 270:
        *x = right + oy, *y = top - ox;
        break;
    default:
        *x = left + ox, *y = top + oy;
        break;
    }
    return 0;
}

ASErr QX_CadDocument::CadToArtwork(double u, double v, double* x, double* y, bool vector)
{
    if (!x || !y)
        return kSPBadParameterError;
    int32_t angle = 0;
    GetAngle(&angle);
    if (!vector) {
        u *= 72.0;
        u /= 25.4;
        v *= 72.0;
        v /= 25.4;
    }
    switch (angle) {
    case 90:
        *x = -v, *y = u;
        break;
    case 180:
        *x = -u, *y = -v;
        break;
    case 270:
        *x = v, *y = -u;
        break;
    default:
        *x = u, *y = v;
        break;
    }
    if (vector)
        return 0;
    double x0 = 0, y0 = 0;
    if (ASErr error = GetOriginInArtwork(&x0, &y0))
        return error;
    *x += x0;
    *y += y0;
    return 0;
}

ASErr QX_CadDocument::ArtworkToCad(double x, double y, double* u, double* v)
{
    if (!u || !v)
        return kSPBadParameterError;
    *u = *v = 0;
    double x0 = 0, y0 = 0;
    if (ASErr error = GetOriginInArtwork(&x0, &y0))
        return error;
    int32_t angle = 0;
    GetAngle(&angle);
    double dx = x - x0, dy = y - y0;
    switch (angle) {
    case 90:
        *u = dy, *v = -dx;
        break;
    case 180:
        *u = -dx, *v = -dy;
        break;
    case 270:
        *u = -dy, *v = dx;
        break;
    default:
        *u = dx, *v = dy;
        break;
    }
    *u *= 25.4;
    *u /= 72.0;
    *v *= 25.4;
    *v /= 72.0;
    return 0;
}

// Turns of the four angles as the host's single-precision radians.
static double Radians(int32_t angle)
{
    switch (angle) {
    case 90:
        return 1.5707964f;
    case 180:
        return 3.1415927f;
    case 270:
        return 4.712389f;
    default:
        return 0;
    }
}

ASErr QX_CadDocument::GetCadToArtworkMatrix(AIRealMatrix* matrix)
{
    if (!matrix)
        return kSPBadParameterError;
    int32_t angle = 0;
    double x0 = 0, y0 = 0;
    GetAngle(&angle);
    GetOriginInArtwork(&x0, &y0);
    sAIRealMath->AIRealMatrixSetRotate(matrix, Radians(angle));
    sAIRealMath->AIRealMatrixConcatScale(matrix, 2.8346457f, 2.8346457f);
    sAIRealMath->AIRealMatrixConcatTranslate(matrix, x0, y0);
    return 0;
}

ASErr QX_CadDocument::GetArtworkToCadMatrix(AIRealMatrix* matrix)
{
    if (!matrix)
        return kSPBadParameterError;
    int32_t angle = 0;
    double x0 = 0, y0 = 0;
    GetAngle(&angle);
    GetOriginInArtwork(&x0, &y0);
    sAIRealMath->AIRealMatrixSetTranslate(matrix, -x0, -y0);
    sAIRealMath->AIRealMatrixConcatScale(matrix, 0.35277778f, 0.35277778f);
    sAIRealMath->AIRealMatrixConcatRotate(matrix, Radians((360 - angle) % 360));
    return 0;
}

bool QX_CadDocument::LayerHasCadArt(AILayerHandle layer)
{
    ASErr error = 0;
    std::string type = LayerType(layer, &error);
    if (error)
        return false;
    if (!type.empty() && type != kQX_GuideLayerType) {
        QXW_ArtIterator walk(layer);
        walk.SetOptions(kQXW_WalkCompoundParts);
        AIArtHandle art = nullptr;
        while (walk.Next(&art))
            if (!ArtType(art).empty())
                return true;
    }
    AILayerHandle sub = nullptr;
    if (sAILayer->GetLayerFirstChild(layer, &sub))
        return false;
    for (; sub;) {
        if (LayerHasCadArt(sub))
            return true;
        if (sAILayer->GetNextLayerSibling(sub, &sub))
            return false;
    }
    return false;
}

bool QX_CadDocument::HasCadArt()
{
    AILayerHandle layer = nullptr;
    if (sAILayer->GetFirstLayer(&layer))
        return false;
    for (; layer;) {
        if (LayerHasCadArt(layer))
            return true;
        if (sAILayer->GetNextLayer(layer, &layer))
            return false;
    }
    return false;
}

ASErr QX_CadDocument::CollectLayerArt(AIArtSet set, bool withStructure)
{
    AILayerHandle layer = nullptr;
    if (ASErr error = sAILayer->GetFirstLayer(&layer))
        return error;
    for (; layer;) {
        ASErr error = 0;
        std::string type = LayerType(layer, &error);
        if (error)
            return error;
        // Every typed layer stays off the panels: the design's own layers, and
        // the varnish and 3D guide layers as well.
        if (type.empty()) {
            ASBoolean visible = false;
            if ((error = sAILayer->GetLayerVisible(layer, &visible)))
                return error;
            if (visible) {
                AIArtHandle art = nullptr;
                if ((error = sAIArt->GetFirstArtOfLayer(layer, &art)))
                    return error;
                if ((error = sAIArtSet->AddArtToArtSet(set, art)))
                    return error;
            }
        }
        if ((error = sAILayer->GetNextLayer(layer, &layer)))
            return error;
    }
    if (!withStructure)
        return 0;
    AILayerHandle structure = nullptr;
    if (ASErr error = fLists.FindLayerByType(&structure, kQX_StructureLayerType))
        return error;
    if (!structure)
        return 0;
    AIArtHandle art = nullptr;
    if (ASErr error = sAIArt->GetFirstArtOfLayer(structure, &art))
        return error;
    return sAIArtSet->AddArtToArtSet(set, art);
}
