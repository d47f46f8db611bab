// Time limits of tests that check a refusal comes promptly (a bound, not a
// run to the end): the limit is what the optimised tree must meet, scaled in
// the sanitizer tree, whose code runs several times slower and whose tests
// share the processor with the rest of the suite.
#pragma once

namespace testsupport {

#if defined(__SANITIZE_ADDRESS__)
constexpr double kTimeLimitScale = 8;
#else
constexpr double kTimeLimitScale = 1;
#endif

// `seconds` as a limit for this tree.
constexpr double TimeLimit(double seconds)
{
    return seconds * kTimeLimitScale;
}

}  // namespace testsupport
