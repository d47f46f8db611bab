// Time of the 3D export's U3D writing of a model (QX_U3DExporter): closed
// spheres of 20,000 and 200,000 triangles without textures, both sides
// written. The ratio shows how the export scales with the mesh (linear is
// 10); the vertex numbering must not walk the pool for every corner.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "carton3d/D3_Camera.h"
#include "plugins/viewer3d/QX_U3DExporter.h"
#include "tests/support/closed_solid.h"

namespace {

// Best of a few exports, in milliseconds; -1 when one fails.
double BestExportMilliseconds(const std::string& path, int32_t slices, int32_t stacks, int runs,
                              size_t& triangles)
{
    testsupport::SphereOptions options;
    options.radius = 100;
    options.slices = slices;
    options.stacks = stacks;
    std::unique_ptr<D3_Solid> sphere = testsupport::MakeClosedSphere(options);
    triangles = size_t(sphere->surfaces[0]->triangleCount);
    D3_EulerCamera camera(100, 100, 45);
    camera.SetAngles(30, 20);
    D3_Vector centre;
    double radius = 0;
    sphere->GetBoundingSphere(centre, radius);
    camera.SetTarget(centre, radius, true);
    D3_RenderOptions renderOptions;
    renderOptions.textureMode = 0;
    renderOptions.overlapMode = 2;
    double best = 1e300;
    for (int run = 0; run < runs; ++run) {
        QX_U3DExporter exporter(sphere.get(), &camera, renderOptions);
        const auto start = std::chrono::steady_clock::now();
        if (!exporter.Write(path.c_str()))
            return -1;
        const auto stop = std::chrono::steady_clock::now();
        best = std::min(best, std::chrono::duration<double, std::milli>(stop - start).count());
    }
    return best;
}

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

    size_t smallTriangles = 0, largeTriangles = 0;
    const double small = BestExportMilliseconds(path, 200, 51, 9, smallTriangles);
    const double large = BestExportMilliseconds(path, 500, 201, 5, largeTriangles);
    unlink(path.c_str());
    rmdir(folder);
    if (small < 0 || large < 0) {
        std::printf("export failed\n");
        return 1;
    }
    const double ratio = large / small;
    std::printf("%zu triangles:  %8.2f ms per export\n", smallTriangles, small);
    std::printf("%zu triangles: %8.2f ms per export\n", largeTriangles, large);
    std::printf("ratio:              %8.2f (target at most 12) %s\n", ratio, ratio <= 12 ? "ok" : "OVER");
    return ratio <= 12 ? 0 : 2;
}
