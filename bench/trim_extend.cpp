// Trim and extend: the geometry of one drag event (is the cursor beyond the
// end, the extension target, the trim target) for a target path of 100
// pieces and a boundary of 1,000 and of 10,000 pieces, the boundary's pieces
// built once as they are while the cursor stays over the same art, and the
// target's once per press. Prints
// the time per event for both and their ratio; exits with 1 when the ratio
// exceeds 15 (a drag must grow no faster than the boundary). Quote figures
// from the release tree.
#include "plugins/boxtoolkit/geometry/TrimExtend.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>

namespace {

/* A wavy open path along y = 0 from x = 0, every third anchor smooth. */
AnchorPath Target(int pieces)
{
    AnchorPath path;
    std::mt19937 rng(100);
    std::uniform_real_distribution<float> jitter(-3.0f, 3.0f);
    for (int i = 0; i <= pieces; i++) {
        float x = i * 5.0f, y = jitter(rng);
        Point2 p{x, y};
        if (i % 3 == 0)
            path.anchors.push_back(PathAnchor{p, {x - 1.5f, y - 1}, {x + 1.5f, y + 1}, false});
        else
            path.anchors.push_back(PathAnchor{p, p, p, true});
    }
    return path;
}

/* A zigzag boundary standing across y = 0 beyond the target's end, every
 * fourth piece curved. */
PieceList Boundary(int pieces)
{
    AnchorPath path;
    for (int i = 0; i <= pieces; i++) {
        float x = 600.0f + (i % 2 ? 10.0f : 0.0f), y = -0.5f * pieces + i;
        Point2 p{x, y};
        if (i % 4 == 0)
            path.anchors.push_back(PathAnchor{p, {x + 2, y - 0.3f}, {x - 2, y + 0.3f}, false});
        else
            path.anchors.push_back(PathAnchor{p, p, p, true});
    }
    PieceList list;
    PathToPieces(path, list);
    return list;
}

/* Best time per drag event, in microseconds, over cursors near the boundary. */
double MicrosPerEvent(const AnchorPath& target, const PieceList& targetPieces, const PieceList& boundary,
                      int* found)
{
    double best = 1e300;
    for (int repeat = 0; repeat < 5; repeat++) {
        auto start = std::chrono::steady_clock::now();
        const int events = 20;
        for (int e = 0; e < events; e++) {
            BezPoint cursor{602.0 + e * 0.1, 1.0};
            BezPoint extend, trim;
            bool beyond = CursorBeyondEnd(target, false, cursor);
            bool hasExtend = FindExtendTarget(target, false, boundary, cursor, &extend);
            bool hasTrim = FindTrimTarget(targetPieces, false, boundary, cursor, &trim);
            *found += beyond + hasExtend + hasTrim;
        }
        std::chrono::duration<double, std::micro> d = std::chrono::steady_clock::now() - start;
        best = std::min(best, d.count() / events);
    }
    return best;
}

}  // namespace

int main()
{
    AnchorPath target = Target(100);
    // Built once per press, as the tool does.
    PieceList targetPieces;
    PathToPieces(target, targetPieces);
    PieceList small = Boundary(1000), large = Boundary(10000);
    int found = 0;
    double tSmall = MicrosPerEvent(target, targetPieces, small, &found);
    double tLarge = MicrosPerEvent(target, targetPieces, large, &found);
    double ratio = tLarge / tSmall;
    std::printf(
        "drag event, target 100 pieces: boundary 1000 pieces %.1f us, 10000 pieces %.1f us, ratio %.2f"
        " (targets found %d)\n",
        tSmall, tLarge, ratio, found);
    return ratio <= 15.0 ? 0 : 1;
}
