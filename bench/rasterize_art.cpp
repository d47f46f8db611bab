// Time of the artwork rasteriser for a 1024 texture (a 720 x 360 point
// rectangle: an image of 2040 x 1022 pixels halved into 1020 x 511
// texels), with 1,000 and 10,000 coloured paths in the rectangle: the
// host's drawing of the art into the image and the halving of the image
// into the texture, timed apart, and the whole rasterisation. The drawing
// does a fixed amount of work per path over a fixed cost per image, and the
// halving does not depend on the paths, so ten times the paths should take
// at most about ten times as long: the program prints the times and the
// ratio of the whole, and fails when that passes 12. The viewer runs in
// process against the stand-in host.
#include "tests/support/thread_timing.h"
#include <stdio.h>

#include <functional>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/admkit/admkit.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/userdriver.h"
#include "plugins/viewer3d/ui/D3_SPBlockTexture.h"
#include "plugins/viewer3d/plugin/QX_3DMvdPlugin.h"
#include "plugins/viewer3d/ui/QX_CadDocumentHolder.h"
#include "plugins/viewer3d/ui/RasterizeArtToTexture.h"
#include "bench/plugin_in_process.h"

namespace {

constexpr double kMaxRatio = 12.0;
constexpr int kRuns = 5;
// The rectangle and maximum of the published example, and what they give.
constexpr float kLeft = 0, kTop = 360, kRight = 720, kBottom = 0;
constexpr int32_t kMaximum = 1024;
constexpr float kArtResolution = 203.6f;
constexpr int32_t kImageWidth = 2040, kImageHeight = 1022;

// A document whose one layer holds `paths` small squares in a grid over the
// rectangle, each in a colour of its own, every tenth stroked.
AIArtSet ArtOf(standin::Host& host, int paths)
{
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    standin::Layer* layer = b.AddLayer("Art");
    const int columns = paths >= 10000 ? 200 : 50;
    const double step = (kRight - kLeft) / columns;
    for (int i = 0; i < paths; ++i) {
        const double x = kLeft + (i % columns) * step, y = kBottom + (i / columns) * step * 0.5;
        standin::Art* square =
            b.FilledRectangle(layer->group, "square", {x, y + step * 0.4, x + step * 0.8, y},
                              uint32_t(i * 2654435761u) & 0xFFFFFF);
        if (i % 10 == 0)
            b.Stroke(square, 0x000000, 0.5f);
    }
    AIArtSet set = nullptr;
    sAIArtSet->NewArtSet(&set);
    sAIArtSet->AddArtToArtSet(set, standin::HandleOf(layer->group));
    return set;
}

struct Figure {
    int paths;
    double drawing = 0, averaging = 0, whole = 0;  // seconds
};

}  // namespace

int main()
{
    // The image, its cairo copy and the texture are megabytes each: kept
    // on the heap between runs.
    benchtime::SettleHeap();
    standin::Host host(15);
    QXW_AISuiteManager fresh;
    if (!LoadPluginInProcess<QX_3DMvdPlugin>(host, "KelvraPlyview3D", "rasterize_art"))
        return 2;
    const ADMImageSuite* images = ADMKit_Image();

    Figure figures[] = {{1000}, {10000}};
    for (Figure& f : figures) {
        AIArtSet set = ArtOf(host, f.paths);
        const AIRect pixels = {0, 0, kImageWidth, kImageHeight};
        const float originX = kLeft - 72 / kArtResolution, originY = kTop + 72 / kArtResolution;
        bool ok = true;
        // Each drawing makes and destroys its image, as a rasterisation does.
        f.drawing = benchtime::BestOf(kRuns, [&] {
            ADMImageRef made =
                D3_SPBlockTexture::RasterizeToImage(set, pixels, originX, originY, kArtResolution);
            ok &= made != nullptr;
            if (made)
                images->Destroy(made);
        });
        ADMImageRef image =
            D3_SPBlockTexture::RasterizeToImage(set, pixels, originX, originY, kArtResolution);
        D3_SPBlockTexture texture;
        ok &= image != nullptr && texture.Resize(kImageWidth / 2, kImageHeight / 2, 3, false);
        f.averaging =
            benchtime::BestOf(kRuns, [&] { D3_SPBlockTexture::AverageImage(image, &texture, 0, 0); });
        if (image)
            images->Destroy(image);
        f.whole = benchtime::BestOf(kRuns, [&] {
            QX_CadDocumentHolder holder;
            D3_SPBlockTexture* made =
                RasterizeArtToTexture(&holder, set, kLeft, kTop, kRight, kBottom, kMaximum, false);
            ok &= made != nullptr;
            delete made;
        });
        sAIArtSet->DisposeArtSet(&set);
        if (!ok) {
            fprintf(stderr, "rasterize_art: no image or texture for %d paths\n", f.paths);
            return 2;
        }
    }
    for (const Figure& f : figures)
        printf("%6d paths: drawing %8.2f ms, averaging %6.2f ms, whole rasterisation %8.2f ms\n", f.paths,
               f.drawing * 1e3, f.averaging * 1e3, f.whole * 1e3);
    const double ratio = figures[1].whole / figures[0].whole;
    printf("10,000 / 1,000 paths: drawing ratio %.2f, whole ratio %.2f (at most %.0f)\n",
           figures[1].drawing / figures[0].drawing, ratio, kMaxRatio);
    host.Quit();
    if (ratio > kMaxRatio) {
        fprintf(stderr, "rasterize_art: the ratio passed %.0f\n", kMaxRatio);
        return 1;
    }
    return 0;
}
