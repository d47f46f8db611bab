// The import plug-in's layer and path helpers: keeping an editable current
// layer after the design layers were locked, whether an imported path
// closes, counting layers and proposing a free "Layer %d" title, numbers as
// the placement keys store them, and texts as length-prefixed strings. Only
// the import plug-in compiles this file.
#include "plugins/designimport/host/HandleListPairImport.h"

#include <locale.h>
#include <stdio.h>
#include <string.h>

#include <cmath>

#include "designlib/runtime/loc.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_Resources.h"
#include "framework/plugin/QXW_UnicodeString.h"

namespace {

constexpr const char* kLayerNameFormat = "Layer %d";

// How close the ends of a path must be for it to count as closed, in points.
constexpr double kClosedTolerance = 0.0001;

// Numbers in the C locale, whatever locale the host runs the plug-in in.
class CNumericLocale {
public:
    CNumericLocale() : previous_(uselocale(Locale())) {}
    ~CNumericLocale() { uselocale(previous_); }
    CNumericLocale(const CNumericLocale&) = delete;
    CNumericLocale& operator=(const CNumericLocale&) = delete;

private:
    static locale_t Locale()
    {
        static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        return c ? c : LC_GLOBAL_LOCALE;
    }
    locale_t previous_;
};

// Whether any layer bears the title; the look-up's error when the host
// cannot say.
ASErr TitleTaken(const char* title, bool* taken)
{
    *taken = false;
    QXW_UnicodeString text(title);
    if (!text.Get())
        return 1;
    AILayerHandle layer = nullptr;
    if (ASErr error = sAILayer->GetLayerByTitle(&layer, text.Get()))
        return error;
    *taken = layer != nullptr;
    return 0;
}

}  // namespace

ASErr HandleListPairImport::EnsureEditableCurrentLayer()
{
    AILayerHandle current = nullptr;
    if (ASErr error = sAILayer->GetCurrentLayer(&current))
        return error;
    if (current) {
        ASBoolean editable = false;
        if (ASErr error = sAILayer->GetLayerEditable(current, &editable))
            return error;
        if (editable)
            return 0;
    }
    AILayerHandle layer = nullptr;
    if (ASErr error = sAILayer->GetFirstLayer(&layer))
        return error;
    while (layer) {
        ASBoolean editable = false;
        if (ASErr error = sAILayer->GetLayerEditable(layer, &editable))
            return error;
        if (editable)
            return sAILayer->SetCurrentLayer(layer);
        if (ASErr error = sAILayer->GetNextLayer(layer, &layer))
            return error;
    }
    return 0;
}

bool HandleListPairImport::IsPathClosed(AIArtHandle path)
{
    int16_t count = 0;
    if (!path || sAIPath->GetPathSegmentCount(path, &count) != 0 || count <= 2)
        return false;
    AIPathSegment first{}, last{};
    if (sAIPath->GetPathSegments(path, 0, 1, &first) != 0 ||
        sAIPath->GetPathSegments(path, static_cast<int16_t>(count - 1), 1, &last) != 0)
        return false;
    return std::fabs(static_cast<double>(first.p.h) - last.p.h) <= kClosedTolerance &&
           std::fabs(static_cast<double>(first.p.v) - last.p.v) <= kClosedTolerance;
}

int32_t HandleListPairImport::CountSublayers(AILayerHandle layer)
{
    int32_t count = 0;
    AILayerHandle sub = nullptr;
    if (!layer || sAILayer->GetLayerFirstChild(layer, &sub) != 0)
        return 0;
    while (sub) {
        count += 1 + CountSublayers(sub);
        if (sAILayer->GetNextLayerSibling(sub, &sub) != 0)
            break;
    }
    return count;
}

int32_t HandleListPairImport::CountLayers()
{
    int32_t count = 0;
    AILayerHandle layer = nullptr;
    if (sAILayer->GetFirstLayer(&layer) != 0)
        return 0;
    while (layer) {
        count += 1 + CountSublayers(layer);
        if (sAILayer->GetNextLayer(layer, &layer) != 0)
            break;
    }
    return count;
}

ASErr HandleListPairImport::NewLayerName(char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return kSPBadParameterError;
    buffer[0] = '\0';
    // The translation is the format only when it reads the same argument;
    // a catalogue entry never decides what printf reads.
    const char* translated = Translate(kLayerNameFormat);
    const char* format =
        translated && locSameArguments(translated, kLayerNameFormat) ? translated : kLayerNameFormat;
    // Each taken title is a layer, so among layers + 1 distinct titles one
    // is free; only a buffer that cuts them all alike runs out.
    int32_t layers = CountLayers();
    for (int32_t n = layers + 1; n <= 2 * layers + 1; ++n) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        snprintf(buffer, size, format, static_cast<int>(n));
#pragma GCC diagnostic pop
        bool taken = false;
        if (ASErr error = TitleTaken(buffer, &taken)) {
            buffer[0] = '\0';
            return error;
        }
        if (!taken)
            return 0;
    }
    buffer[0] = '\0';
    return 1;
}

void HandleListPairImport::FormatReal(double value, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return;
    CNumericLocale c;
    snprintf(buffer, size, "%f", value);
}

unsigned char* ToPascalString(const char* text, unsigned char* buffer)
{
    if (!text || !buffer)
        return nullptr;
    size_t length = strlen(text);
    if (length >= 256)
        return nullptr;
    buffer[0] = static_cast<unsigned char>(length);
    memcpy(buffer + 1, text, length);
    return buffer;
}
