// The toolkit's own preferences ("Crevo" section, real values in
// millimetres) that several of its dialogs share, and the unit its
// distance fields show from the host's ruler preference.
#pragma once

#include <stdint.h>

#define kCrevoPreferenceSection "Crevo"
// Gaps up to this distance are reported by the check and the fold wizard.
#define kCrevoShowGapsKey "ShowGapsUpTo"
constexpr double kCrevoDefaultShowGaps = 1.5;
// Millimetres per point (25.4 / 72).
constexpr double kCrevoMillimetresPerPoint = 0.35277777777777775;

// The stored value, or `fallback` when it is missing or cannot be read.
double ReadCrevoPreference(const char* key, double fallback);
void WriteCrevoPreference(const char* key, double value);

// The dialog manager's unit for a distance field from the host's integer
// preference "rulerType": inches, picas, centimetres or pixels where the
// ruler shows them, millimetres for any other ruler and when the
// preference cannot be read.
int32_t CrevoRulerFieldUnits();
