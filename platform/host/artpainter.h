// The host's drawing of art into a picture, as the draw-art suite asks for
// it: paths, compound paths and groups, filled and stroked in their RGB
// colours (fillRgb, strokeRgb of the art record) with the stroke's width;
// hidden art and hidden sublayers are left out. Other kinds of art (text,
// placed files, symbols) are not drawn. The picture is a cairo context
// whose user space is the port's pixels.
#pragma once

#include "platform/host/document.h"

typedef struct _cairo cairo_t;

namespace standin {

// Artwork point (x, y) lands on pixel ((x - originX) · scaleX,
// (originY - y) · scaleY).
struct ArtPaintFrame {
    double originX = 0, originY = 0;
    double scaleX = 1, scaleY = 1;
};

// Paints the art and what it holds, the first child of a container on top.
void PaintArt(cairo_t* cr, const Art* art, const ArtPaintFrame& frame);

}  // namespace standin
