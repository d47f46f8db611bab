// A suite of the stand-in host as a test asks for it: the host's table cast
// to the suite's type, with a failed expectation naming the suite and
// version when the host does not offer it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/host/host.h"

namespace testsupport {

template <class Suite>
const Suite* HostSuite(standin::Host& host, const char* name, int32_t version)
{
    const Suite* suite = static_cast<const Suite*>(host.FindSuite(name, version));
    EXPECT_NE(nullptr, suite) << name << " " << version;
    return suite;
}

}  // namespace testsupport
