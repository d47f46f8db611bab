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

// A fixture's path, empty when KV_SOURCE_DIR (set by CTest) is not.
inline std::string FoldFixturePath(const char* name)
{
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (source == nullptr || *source == '\0')
        return std::string();
    return std::string(source) + "/tests/support/files/" + name;
}

inline std::string FoldNeverEndsPath()
{
    return FoldFixturePath("fold-never-ends.box");
}

// Two files of the design-build and object-import fuzzers' corpora that
// reach the fold with a damaged group table. fold-never-ends-2.box (1,140
// bytes): a rule expanded into 11,562 short arcs piled in a 12 mm square,
// which cross each other everywhere, so the loop finder's split after gap
// closing made 1.5 million pieces for the tracing and nesting to follow.
// fold-slow.box (2,234 bytes): 4,101 arcs of radius 70 to 130 round one
// spot, each box overlapping every other: overlap splitting compared all
// 16.8 million pairs, three times, each through the angles of both arcs.
// Both now reach a work bound of the build and are refused.
inline std::string FoldNeverEnds2Path()
{
    return FoldFixturePath("fold-never-ends-2.box");
}
inline std::string FoldSlowPath()
{
    return FoldFixturePath("fold-slow.box");
}

}  // namespace foldfixture
