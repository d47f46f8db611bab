// Point-to-segment distance as the plug-ins pick lines: the perpendicular
// distance when the foot lies on the segment (ends included), 1e6 beyond
// either end, and the distance to the point for a segment of zero length.
#include "plugins/shared/DistanceToSegment.h"

#include <gtest/gtest.h>

TEST(DistanceToSegment, TableOfCases)
{
    const struct {
        AIRealPoint p, a, b;
        double expected;
        const char* what;
    } cases[] = {
        {{5, 3}, {0, 0}, {10, 0}, 3, "foot inside"},
        {{5, -3}, {10, 0}, {0, 0}, 3, "reversed segment, other side"},
        {{0, 4}, {0, 0}, {10, 0}, 4, "foot on the start"},
        {{10, 4}, {0, 0}, {10, 0}, 4, "foot on the end"},
        {{-0.001, 4}, {0, 0}, {10, 0}, 1e6, "just before the start"},
        {{10.001, 0}, {0, 0}, {10, 0}, 1e6, "beyond the end, on the line"},
        {{3, 4}, {0, 0}, {6, 8}, 0, "on a sloped segment"},
        {{7, 1}, {0, 0}, {6, 8}, 5, "beside a sloped segment"},
        {{4, 5}, {1, 1}, {1, 1}, 5, "zero length"},
        {{1, 1}, {1, 1}, {1, 1}, 0, "zero length at the point"},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(c.expected, DistanceToSegment(c.p, c.a, c.b), 1e-12) << c.what;
}
