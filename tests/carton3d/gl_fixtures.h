// What the OpenGL tests of the 3D model share: closed boxes (one surface a
// side, each side with its own vertices laid out flat like carton panels, or
// one corner vertex shared by three sides), a checkerboard texture, reading
// a context's memory as 0xRRGGBB pixels, and the reference check.
#pragma once

#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_Solid.h"
#include "carton3d/D3_Texture.h"
#include "support/image_compare.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace glfixtures {

using Pixels = testsupport::imagecompare::Pixels;

// One side of a box: the outward normal's axis and sign pick four corners,
// given counter-clockwise as seen from outside.
struct BoxSide {
    int corners[4];  // indices into the 8 corners, bit 0 x, bit 1 y, bit 2 z
};

// Counter-clockwise seen from outside: -x, +x, -y, +y, -z, +z.
inline const std::array<BoxSide, 6>& BoxSides()
{
    static const std::array<BoxSide, 6> sides = {{
        {{0, 4, 6, 2}},  // -x
        {{1, 3, 7, 5}},  // +x
        {{0, 1, 5, 4}},  // -y
        {{2, 6, 7, 3}},  // +y
        {{0, 2, 3, 1}},  // -z
        {{4, 5, 7, 6}},  // +z
    }};
    return sides;
}

inline D3_Vector BoxCorner(int index, double hx, double hy, double hz)
{
    return D3_Vector(index & 1 ? hx : -hx, index & 2 ? hy : -hy, index & 4 ? hz : -hz);
}

// Front faces are clockwise seen from their front: the quad p0 p1 p2 p3,
// counter-clockwise from outside, becomes (p0, p2, p1) and (p0, p3, p2).
inline void SetQuad(D3_Surface* surface, int first, D3_Vertex* p0, D3_Vertex* p1, D3_Vertex* p2,
                    D3_Vertex* p3)
{
    surface->SetTriangle(first, p0, p2, p1);
    surface->SetTriangle(first + 1, p0, p3, p2);
}

// A closed box of half sizes hx, hy, hz about the origin, one flat surface a
// side with its own four vertices. Side k lies in the flat layout at
// u = 100 k + its first in-plane coordinate, v = its second (millimetres).
inline void BuildPanelBox(D3_Solid& solid, double hx, double hy, double hz)
{
    int k = 0;
    for (const BoxSide& side : BoxSides()) {
        D3_Vector p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = BoxCorner(side.corners[i], hx, hy, hz);
        const D3_Vector s = p[1] - p[0], t = p[3] - p[0];
        const double sl = std::sqrt(D3_Dot(s, s)), tl = std::sqrt(D3_Dot(t, t));
        const double uv[4][2] = {{0, 0}, {sl, 0}, {sl, tl}, {0, tl}};
        D3_Vertex* v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = solid.vertices.Add(p[i].x, p[i].y, p[i].z, 100.0 * k + uv[i][0], uv[i][1], 0, 0, 0);
        D3_Surface* surface = new D3_Surface(&solid, 2, false);
        SetQuad(surface, 0, v[0], v[1], v[2], v[3]);
        ++k;
    }
}

// The same box with its 8 corners shared by the sides, so that the edge
// table matches the edges where two sides meet.
inline void BuildSharedBox(D3_Solid& solid, double hx, double hy, double hz)
{
    D3_Vertex* corners[8];
    for (int i = 0; i < 8; ++i) {
        const D3_Vector p = BoxCorner(i, hx, hy, hz);
        corners[i] = solid.vertices.Add(p.x, p.y, p.z, p.x, p.y, 0, 0, 0);
    }
    for (const BoxSide& side : BoxSides()) {
        D3_Surface* surface = new D3_Surface(&solid, 2, false);
        SetQuad(surface, 0, corners[side.corners[0]], corners[side.corners[1]], corners[side.corners[2]],
                corners[side.corners[3]]);
    }
}

// A 64 x 64 RGB checkerboard of 8-pixel squares, orange and light blue,
// repeated every `period` millimetres of the layout.
inline D3_Texture* NewCheckerboard(double period)
{
    D3_Texture* texture = new D3_Texture;
    texture->Resize(64, 64, 3, false);
    uint8_t* pixels = texture->Pixels();
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool odd = ((x / 8) + (y / 8)) % 2 != 0;
            uint8_t* p = pixels + (y * 64 + x) * 3;
            p[0] = odd ? 90 : 230;
            p[1] = odd ? 160 : 120;
            p[2] = odd ? 220 : 40;
        }
    texture->SetPlacement(0, 0, period, period, 0);
    texture->SetWrapMode(2);
    return texture;
}

// The context's picture as 0xRRGGBB, row 0 at the top.
inline testsupport::imagecompare::Pixels ReadContext(const D3_OffscreenContext& context)
{
    testsupport::imagecompare::Pixels picture;
    picture.width = context.width;
    picture.height = context.height;
    uint8_t *red = nullptr, *green = nullptr, *blue = nullptr;
    int32_t size = 0, rowBytes = 0;
    context.GetPixelLayout(red, green, blue, size, rowBytes);
    for (int y = 0; y < context.height; ++y)
        for (int x = 0; x < context.width; ++x) {
            const size_t at = size_t(y) * rowBytes + size_t(x) * size;
            picture.rgb.push_back(uint32_t(red[at]) << 16 | uint32_t(green[at]) << 8 | blue[at]);
        }
    return picture;
}

inline uint32_t At(const testsupport::imagecompare::Pixels& picture, int x, int y)
{
    return picture.rgb[size_t(y) * picture.width + x];
}

inline std::string ReferencePath(const std::string& name)
{
    const char* source = std::getenv("KV_SOURCE_DIR");
    return std::string(source ? source : ".") + "/tests/carton3d/reference/" + name;
}

// Checks the picture against tests/carton3d/reference/<name>.
inline void ExpectMatchesReference(const testsupport::imagecompare::Pixels& picture, const std::string& name)
{
    testsupport::TempDir folder;
    const std::string actual = folder.file(name);
    ASSERT_TRUE(testsupport::imagecompare::WritePng(actual, picture));
    const testsupport::ImageCheck check = testsupport::CompareWithReference(actual, ReferencePath(name));
    EXPECT_TRUE(check.ok) << name << ": " << check.message;
}

}  // namespace glfixtures
