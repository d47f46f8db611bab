// Time of the 3D export's U3D writing of a model (QX_U3DExporter): closed
// spheres of 20,000 and 200,000 triangles without textures, both sides
// written. The ratio shows how the export scales with the mesh (linear is
// 10); the vertex numbering must not walk the pool for every corner.
// It also prints the file's bytes per triangle: the format codes an index
// compressed only while its range is below 16,383, so the position indices
// of the larger sphere (about 10^5 positions) go out as plain 32-bit values
// where the smaller one's (about 10^4) are compressed, and each of its
// triangles carries more bytes.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "carton3d/D3_Camera.h"
#include "plugins/viewer3d/core/QX_U3DExporter.h"
#include "tests/support/closed_solid.h"
#include "tests/support/thread_timing.h"

namespace {

// One generated sphere with its export set up: the view of the export
// settings' default manual angles, no artwork, both sides written.
struct ExportCase {
    ExportCase(int32_t slices, int32_t stacks) : camera(100, 100, 45)
    {
        testsupport::SphereOptions options;
        options.radius = 100;
        options.slices = slices;
        options.stacks = stacks;
        sphere = testsupport::MakeClosedSphere(options);
        triangles = size_t(sphere->surfaces[0]->triangleCount);
        camera.SetAngles(30, 20);
        D3_Vector centre;
        double radius = 0;
        sphere->GetBoundingSphere(centre, radius);
        camera.SetTarget(centre, radius, true);
        renderOptions.textureMode = 0;
        renderOptions.overlapMode = 2;
    }
    // Milliseconds of one export; -1 when it fails.
    double Time(const std::string& path, long* bytes = nullptr)
    {
        QX_U3DExporter exporter(sphere.get(), &camera, renderOptions);
        const auto start = std::chrono::steady_clock::now();
        if (!exporter.Write(path.c_str()))
            return -1;
        const auto stop = std::chrono::steady_clock::now();
        if (bytes) {
            struct stat info;
            *bytes = stat(path.c_str(), &info) == 0 ? long(info.st_size) : -1;
        }
        return std::chrono::duration<double, std::milli>(stop - start).count();
    }

    std::unique_ptr<D3_Solid> sphere;
    size_t triangles = 0;
    D3_EulerCamera camera;
    D3_RenderOptions renderOptions;
};

}  // namespace

int main()
{
    // In memory where the machine has it: the figures are the export's, not
    // the disk's.
    char folder[64];
    std::snprintf(folder, sizeof folder, "%s/u3dexport.XXXXXX",
                  access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp");
    if (!mkdtemp(folder))
        return 1;
    const std::string path = std::string(folder) + "/bench.u3d";

    benchtime::SettleHeap();
    ExportCase smallCase(200, 51), largeCase(500, 201);
    double small = 1e300, large = 1e300;
    long smallBytes = -1, largeBytes = -1;
    for (int run = 0; run < 9 && small >= 0; ++run) {
        const double ms = smallCase.Time(path, &smallBytes);
        small = ms < 0 ? -1 : std::min(small, ms);
    }
    for (int run = 0; run < 7 && large >= 0; ++run) {
        const double ms = largeCase.Time(path, &largeBytes);
        large = ms < 0 ? -1 : std::min(large, ms);
    }
    const size_t smallTriangles = smallCase.triangles, largeTriangles = largeCase.triangles;
    unlink(path.c_str());
    rmdir(folder);
    if (small < 0 || large < 0) {
        std::printf("export failed\n");
        return 1;
    }
    const double ratio = large / small;
    std::printf("%zu triangles:  %8.2f ms per export, %6.1f bytes per triangle\n", smallTriangles, small,
                double(smallBytes) / double(smallTriangles));
    std::printf("%zu triangles: %8.2f ms per export, %6.1f bytes per triangle\n", largeTriangles, large,
                double(largeBytes) / double(largeTriangles));
    std::printf("ratio:              %8.2f (target at most 12) %s\n", ratio, ratio <= 12 ? "ok" : "OVER");
    return ratio <= 12 ? 0 : 2;
}
