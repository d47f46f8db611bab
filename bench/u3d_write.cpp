// Time of U3D export through the library's interface: grid meshes of 10,000
// and 100,000 triangles (the ratio shows how writing scales; linear is 10)
// and the cost of one 1024 x 1024 JPEG texture.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/thread_timing.h"
#include "tests/support/u3d_cube.h"

namespace {

// Best of a few runs, in milliseconds; -1 when an export fails.
double bestMilliseconds(const std::string& path, const u3dtest::SceneInput& input, int runs)
{
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        if (u3dtest::exportScene(path, input) < 0)
            return -1;
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
    }
    return best;
}

}  // namespace

int main()
{
    // In memory where the machine has it: the figures are the writer's, not
    // the disk's (the final flush to disk varies by tens of milliseconds).
    char folder[64];
    std::snprintf(folder, sizeof folder, "%s/u3dbench.XXXXXX",
                  access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    if (!mkdtemp(folder))
        return 1;
    std::printf("writing in %s\n", folder);
    const std::string path = std::string(folder) + "/bench.u3d";

    // Large buffers stay with the process between exports: the figures are
    // the writer's, not the kernel's handing out of fresh pages.
    benchtime::SettleHeap();

    const double small = bestMilliseconds(path, u3dtest::gridInput(10000), 15);
    const double large = bestMilliseconds(path, u3dtest::gridInput(100000), 7);

    u3dtest::SceneInput cube = u3dtest::cubeInput();
    const double cubeAlone = bestMilliseconds(path, cube, 5);
    cube.jpegWidth = cube.jpegHeight = 1024;
    cube.jpegPixels.resize(size_t(1024) * 1024 * 3);
    for (size_t i = 0; i < cube.jpegPixels.size(); ++i)
        cube.jpegPixels[i] = static_cast<uint8_t>((i * 7 + (i / 3072) * 3) & 0xFF);
    const double cubeTextured = bestMilliseconds(path, cube, 5);

    unlink(path.c_str());
    rmdir(folder);
    if (small < 0 || large < 0 || cubeAlone < 0 || cubeTextured < 0) {
        std::printf("export failed\n");
        return 1;
    }
    const double ratio = large / small;
    std::printf("10,000 triangles:  %8.2f ms\n", small);
    std::printf("100,000 triangles: %8.2f ms\n", large);
    std::printf("ratio:             %8.2f (target at most 12) %s\n", ratio, ratio <= 12 ? "ok" : "OVER");
    std::printf("1024 x 1024 JPEG texture: %8.2f ms (cube with it %.2f ms, without %.2f ms)\n",
                cubeTextured - cubeAlone, cubeTextured, cubeAlone);
    return ratio <= 12 ? 0 : 2;
}
