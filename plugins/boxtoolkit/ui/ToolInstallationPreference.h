// The host preference "JQPACK"/"ToolInstallation Preference": read and kept
// to its three known values; nothing in the toolkit depends on it.
#pragma once

#include <stdint.h>

#include "platform/hostapi/sptypes.h"

// 1 or 2 when stored; 0 when 0 is stored, nothing is, or it cannot be read.
// Any other stored value is rewritten as 0.
int32_t ReadToolInstallationPreference();
ASErr WriteToolInstallationPreference(int32_t value);
