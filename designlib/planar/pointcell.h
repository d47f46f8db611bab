// Grid cells for the hash indexes of points (vertices, piece ends, joints)
// in the fold engine. A coordinate lies in cell floor(v / size); a point's
// equals within a tolerance lie in its cell or the neighbours, and the
// exact point test after the lookup decides. Non-finite or absurd
// coordinates all share cell 0 instead of an undefined conversion.
#pragma once

#include <cmath>
#include <cstdint>

static inline int64_t pointCellOf(double v, double size)
{
    double q = std::floor(v / size);
    if (!(q > -1e15 && q < 1e15))
        return 0;
    return static_cast<int64_t>(q);
}

// Mixes the two cell numbers into one hash key (not one-to-one: the point
// test after the lookup sorts out the rare collision).
static inline uint64_t pointCellKey(int64_t cx, int64_t cy)
{
    return static_cast<uint64_t>(cx) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(cy);
}
