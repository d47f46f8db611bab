// "SP Suites Suite": the host's global suite list, to which a plug-in adds
// the suites it offers the others.
#pragma once

#include <stdint.h>

#include "platform/hostapi/sptypes.h"

#define kSPSuitesSuite "SP Suites Suite"

typedef struct SPSuite* SPSuiteRef;

struct SPSuitesSuite {
    // Adds `procs` under the name and API version for the plug-in. A name and
    // version already served is refused.
    ASErr (*AddSuite)(SPPluginRef plugin, const char* name, int32_t apiVersion, int32_t internalVersion,
                      const void* procs, SPSuiteRef* suite);
};
