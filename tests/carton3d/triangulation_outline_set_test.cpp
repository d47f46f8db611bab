// The outline test set (tests/carton3d/outlines): outlines as designers and
// clipped die lines give them, every ring of one outline on contour 0 under
// the base (odd-even) rule, each run as drawn, mirrored, with its rings
// reversed and turned 90 degrees. Every run covers exactly the odd-even
// region that GEOS gives (noded rings, polygonised, faces inside an odd
// number of rings), with clockwise triangles of positive area only (GEOS's
// robust orientation test), and the triangle count it reports.
#include "carton3d/D3_Triangulation.h"

#include "support/outline_set.h"
#include "triangulation_oracle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using tri_oracle::Loop;
using tri_oracle::Triangle2D;

std::string OutlineFolder()
{
    const char* source = std::getenv("KV_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/carton3d/outlines";
}

// The real-looking outlines: thousands of points, holes touching, shared
// vertices and collinear runs.
std::string RealOutlineFolder()
{
    return OutlineFolder() + "/real";
}

enum class Variant {
    kDrawn,
    kMirrored,
    kReversed,
    kTurned
};

const char* VariantName(Variant variant)
{
    switch (variant) {
    case Variant::kDrawn:
        return "as drawn";
    case Variant::kMirrored:
        return "mirrored";
    case Variant::kReversed:
        return "rings reversed";
    case Variant::kTurned:
        return "turned 90 degrees";
    }
    return "";
}

// Mirroring and turning by 90 degrees are exact in floating point, so every
// variant keeps the outline's touches and coincidences.
std::vector<Loop> Varied(const std::vector<Loop>& rings, Variant variant)
{
    std::vector<Loop> varied = rings;
    for (Loop& ring : varied) {
        if (variant == Variant::kReversed)
            std::reverse(ring.begin(), ring.end());
        for (tri_oracle::Point& p : ring) {
            if (variant == Variant::kMirrored)
                p = {-p[0], p[1]};
            else if (variant == Variant::kTurned)
                p = {-p[1], p[0]};
        }
    }
    return varied;
}

// The larger side of the outline's bounding box, and its largest coordinate.
struct Box {
    double extent, largest;
};

Box BoxOf(const std::vector<Loop>& rings)
{
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (const Loop& ring : rings)
        for (const tri_oracle::Point& p : ring) {
            x0 = std::min(x0, p[0]);
            y0 = std::min(y0, p[1]);
            x1 = std::max(x1, p[0]);
            y1 = std::max(y1, p[1]);
        }
    return {std::max(x1 - x0, y1 - y0),
            std::max({std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1)})};
}

// GEOS's orientation of every triangle: clockwise (-1) for all, never
// collinear (a zero-area triangle) nor counter-clockwise.
::testing::AssertionResult AllClockwiseWithArea(const std::vector<Triangle2D>& triangles)
{
    int zeroArea = 0, counterClockwise = 0;
    for (const Triangle2D& t : triangles) {
        const int orientation =
            GEOSOrientationIndex_r(tri_oracle::Geos(), t.a[0], t.a[1], t.b[0], t.b[1], t.c[0], t.c[1]);
        zeroArea += orientation == 0;
        counterClockwise += orientation == 1;
    }
    if (zeroArea || counterClockwise)
        return ::testing::AssertionFailure() << zeroArea << " zero-area and " << counterClockwise
                                             << " counter-clockwise triangles of " << triangles.size();
    return ::testing::AssertionSuccess();
}

void ExpectEveryOutlineCovered(const std::string& folder, size_t least)
{
    const std::vector<std::string> names = testsupport::outlines::Names(folder);
    ASSERT_GE(names.size(), least) << "no outline set in " << folder;
    for (const std::string& name : names) {
        const std::vector<Loop> drawn = testsupport::outlines::Read(folder + "/" + name);
        ASSERT_FALSE(drawn.empty()) << name;
        for (Variant variant : {Variant::kDrawn, Variant::kMirrored, Variant::kReversed, Variant::kTurned}) {
            SCOPED_TRACE(name + ", " + VariantName(variant));
            const std::vector<Loop> rings = Varied(drawn, variant);
            const tri_oracle::RingsRun run = tri_oracle::TriangulateRings(rings);
            ASSERT_GE(run.result, 0);
            EXPECT_EQ(run.result, static_cast<int32_t>(run.triangles.size()));
            EXPECT_TRUE(AllClockwiseWithArea(run.triangles));
            // The summed area against GEOS's odd-even region, relative 1e-9,
            // or, for a region near floating-point resolution, within a strip
            // a few units of the last place wide along the outline (an empty
            // region gives no triangles).
            const double expected = tri_oracle::OddEvenArea(rings);
            const double covered = tri_oracle::AreaOf(run.triangles);
            const Box box = BoxOf(rings);
            EXPECT_LE(std::fabs(covered - expected),
                      std::max(1e-9 * expected, 8 * DBL_EPSILON * box.largest * box.extent))
                << "triangles cover " << covered << ", the odd-even region " << expected;
            if (expected == 0) {
                EXPECT_EQ(0, run.result);
            }
            // Sample points away from every edge exist only where the
            // outline is larger than their margin.
            if (box.extent > 1e-6) {
                EXPECT_TRUE(tri_oracle::CoversOddEven(run.triangles, rings, 72, 3000));
            }
        }
    }
}

TEST(D3TriangulationOutlineSet, EveryOutlineIsCoveredExactlyByClockwiseTrianglesOfPositiveArea)
{
    ExpectEveryOutlineCovered(OutlineFolder(), 20);
}

TEST(D3TriangulationOutlineSet, EveryRealLookingOutlineIsCoveredExactlyByClockwiseTrianglesOfPositiveArea)
{
    ExpectEveryOutlineCovered(RealOutlineFolder(), 8);
}

}  // namespace
