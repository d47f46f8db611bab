// The box toolkit's dialogs against their stored reference pictures
// (tests/plugins/boxtoolkit/reference): a dialog written as the person sees
// it and compared with the reference of that name.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/dialogs/dialogdriver.h"
#include "support/image_compare.h"

namespace toolkittest {

// The reference picture of that name: under KV_SOURCE_DIR when the build
// gives it, else beside this header.
inline std::string ReferencePath(const std::string& name)
{
    const char* source = getenv("KV_SOURCE_DIR");
    std::string root;
    if (source && *source) {
        root = std::string(source) + "/tests/plugins/boxtoolkit/";
    } else {
        const std::string here = __FILE__;
        root = here.substr(0, here.find_last_of('/') + 1);
    }
    return root + "reference/" + name + ".png";
}

// Writes the dialog to `actual` and compares it with the reference `name`.
inline void ExpectDialogSnapshot(standin::DialogDriver& driver, const std::string& actual,
                                 const std::string& name)
{
    std::string error;
    ASSERT_TRUE(driver.Snapshot(actual, &error)) << error;
    const testsupport::ImageCheck check = testsupport::CompareWithReference(actual, ReferencePath(name));
    EXPECT_TRUE(check.ok) << name << ": " << check.message;
}

}  // namespace toolkittest
