// Drawers on images ("ADM Image Suite"'s BeginADMDrawer): a plug-in paints
// an image's pixels through the drawer suite, and the drawer's port is
// where the draw-art suite draws art into the image. One drawer an image
// at a time; the drawer goes with EndADMDrawer or with the image.
#pragma once

#include "platform/dialogs/dialogmanager.h"
#include "platform/host/host.h"
#include "platform/hostapi/admtypes.h"

namespace standin {

struct ImageDrawer {
    AdmImage* image = nullptr;
    ADMRGBColor colour = {0, 0, 0};
};

// The image's new drawer; null when it has one already.
ADMDrawerRef BeginImageDrawer(Host& host, AdmImage* image);
// Ends the image's drawer, when it has one.
void EndImageDrawer(Host& host, AdmImage* image);
// The drawer behind a reference or a port; null for any other.
ImageDrawer* ImageDrawerOf(Host& host, ADMDrawerRef ref);
ImageDrawer* ImageDrawerAtPort(Host& host, const void* port);
// The drawer's port (what GetPortRef answers).
void* ImageDrawerPort(ImageDrawer* drawer);
// The image's rectangle (top left (0, 0)).
ADMRect ImageDrawerBounds(const ImageDrawer* drawer);
// Sets the pixels of the rectangle, within the image, to the drawer's
// colour, opaque.
void ImageDrawerFill(ImageDrawer* drawer, const ADMRect& rect);

}  // namespace standin
