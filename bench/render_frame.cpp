// Frame cost of the solid renderer off screen at 2048 x 2048: a closed smooth
// solid (a torus whose corners are shared, so the silhouette pass matches
// its edges) of 2*10^4 and 2*10^5 triangles, lit, textured with a
// checkerboard, silhouettes on. Prints the best frame time of several after a
// warm-up, triangles per second for each size and the ratio of the frame
// times, which must stay at most 15 (linear work gives at most 10; the fill of
// the large picture weighs on both). Then the read-back: End after a frame
// that only clears (OSMesa finishing the clear and copying its colour buffer
// into our memory) and a glReadPixels of the whole frame, each in ms and MB/s.
#include "carton3d/D3_Camera.h"
#include "carton3d/D3_OffscreenContext.h"
#include "carton3d/D3_RenderOptions.h"
#include "carton3d/D3_Solid.h"

#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

constexpr int kSize = 2048;
constexpr double kPi = 3.14159265358979323846;

double Seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A torus of rings x segments quads, two triangles each, with corner normals
// and texture coordinates in millimetres around and along the tube.
void BuildTorus(D3_Solid& solid, int rings, int segments)
{
    const double major = 60, minor = 22;
    std::vector<D3_Vertex*> points(size_t(rings) * segments);
    std::vector<D3_Vector> normals(points.size());
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const double a = 2 * kPi * i / rings, b = 2 * kPi * j / segments;
            const D3_Vector n(std::cos(a) * std::cos(b), std::sin(b), std::sin(a) * std::cos(b));
            const D3_Vector p(std::cos(a) * (major + minor * std::cos(b)), minor * std::sin(b),
                              std::sin(a) * (major + minor * std::cos(b)));
            const size_t k = size_t(i) * segments + j;
            points[k] = solid.vertices.Add(p.x, p.y, p.z, major * a, minor * b, n.x, n.y, n.z);
            normals[k] = n;
        }
    D3_Surface* surface = new D3_Surface(&solid, 2 * rings * segments, true);
    int32_t t = 0;
    auto add = [&](size_t a, size_t b, size_t c) {
        // Clockwise seen from outside: the face normal (c - a) x (b - a)
        // points along the corner normals.
        const D3_Vector face = D3_CrossProduct(points[c]->position - points[a]->position,
                                               points[b]->position - points[a]->position);
        if (D3_Dot(face, normals[a]) < 0)
            std::swap(b, c);
        surface->SetSmoothTriangle(t++, points[a], points[b], points[c], normals[a], normals[b], normals[c]);
    };
    for (int i = 0; i < rings; ++i)
        for (int j = 0; j < segments; ++j) {
            const size_t p = size_t(i) * segments + j, right = size_t((i + 1) % rings) * segments + j;
            const size_t up = size_t(i) * segments + (j + 1) % segments;
            const size_t diagonal = size_t((i + 1) % rings) * segments + (j + 1) % segments;
            add(p, right, up);
            add(right, diagonal, up);
        }
}

D3_Texture* NewCheckerboard()
{
    D3_Texture* texture = new D3_Texture;
    texture->Resize(256, 256, 3, false);
    uint8_t* pixels = texture->Pixels();
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const bool odd = ((x / 32) + (y / 32)) % 2 != 0;
            uint8_t* p = pixels + (y * 256 + x) * 3;
            p[0] = odd ? 90 : 230;
            p[1] = odd ? 160 : 120;
            p[2] = odd ? 220 : 40;
        }
    texture->SetPlacement(0, 0, 40, 40, 0);
    texture->SetWrapMode(2);
    return texture;
}

// Best frame time in seconds over `frames` frames after two of warm-up.
double FrameTime(int rings, int segments, int frames)
{
    D3_Solid solid;
    BuildTorus(solid, rings, segments);
    solid.SetTexture(NewCheckerboard(), true);
    D3_Vector centre;
    double radius = 0;
    solid.GetBoundingSphere(centre, radius);
    D3_EulerCamera camera(kSize, kSize, 45);
    camera.SetTarget(centre, radius, true);
    camera.SetAngles(30, 35);
    D3_RenderOptions options;
    options.flatShading = false;
    options.diffuseLevel = 0.6;
    options.silhouette = true;
    D3_OffscreenContext context(kSize, kSize);
    if (!context.valid) {
        std::fprintf(stderr, "no off-screen context\n");
        return -1;
    }
    double best = 1e30;
    for (int frame = 0; frame < frames + 2; ++frame) {
        const double start = Seconds();
        context.Begin();
        solid.Render(camera, options);
        context.End();
        if (frame >= 2)
            best = std::min(best, Seconds() - start);
    }
    return best;
}

}  // namespace

int main()
{
    const double small = FrameTime(100, 100, 10);  // 2 * 10^4 triangles
    const double large = FrameTime(400, 250, 5);   // 2 * 10^5 triangles
    if (small <= 0 || large <= 0)
        return 1;
    std::printf("%-34s %12s %12s %8s\n", "frame 2048 x 2048", "2e4 tri", "2e5 tri", "ratio");
    std::printf("%-34s %12.1f %12.1f %8.2f\n", "frame time (ms)", small * 1e3, large * 1e3, large / small);
    std::printf("%-34s %12.3g %12.3g\n", "triangles per second", 2e4 / small, 2e5 / large);

    D3_OffscreenContext context(kSize, kSize);
    std::vector<uint8_t> copy(size_t(kSize) * kSize * 4);
    double endBest = 1e30, readBest = 1e30;
    for (int run = 0; run < 12; ++run) {
        context.Begin();
        glClearColor(0.2f, 0.4f, 0.6f, 1);
        // The software renderer defers the clear to the finish in End, so
        // what End costs here is the clear and the copy into our memory.
        double start = Seconds();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        context.End();
        if (run >= 2)
            endBest = std::min(endBest, Seconds() - start);
        context.Begin();
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        start = Seconds();
        glReadPixels(0, 0, kSize, kSize, GL_BGRA, GL_UNSIGNED_BYTE, copy.data());
        if (run >= 2)
            readBest = std::min(readBest, Seconds() - start);
        context.End();
    }
    const double megabytes = double(kSize) * kSize * 4 / 1e6;
    std::printf("%-34s %9.2f ms %9.0f MB/s\n", "End after a clear-only frame", endBest * 1e3,
                megabytes / endBest);
    std::printf("%-34s %9.2f ms %9.0f MB/s\n", "glReadPixels of the whole frame", readBest * 1e3,
                megabytes / readBest);
    const bool ok = large / small <= 15;
    std::printf("frame-time ratio at most 15: %s\n", ok ? "yes" : "NO");
    return ok ? 0 : 1;
}
