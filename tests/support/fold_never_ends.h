// The box design file that once never finished folding: the tray of the
// import fuzzer's seed "writer_tray" written without its "FOLDA.NFOLDS"
// variable (1,391 bytes, in files/). Its closing distance is 0, and a crease
// piece reached a cut line 7.4e-7 mm from its own start: the crease split
// there left a piece of length 0 and a copy of itself, which the split pass
// visited and split again, for ever. Read from the source tree, as the
// replays read their seeds.
#pragma once

#include <cstdlib>
#include <string>

namespace foldfixture {

// The fixture's path, empty when KV_SOURCE_DIR (set by CTest) is not.
inline std::string FoldNeverEndsPath()
{
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (source == nullptr || *source == '\0')
        return std::string();
    return std::string(source) + "/tests/support/files/fold-never-ends.box";
}

}  // namespace foldfixture
