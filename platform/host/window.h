// The document window of the stand-in host: what a person would see of the
// current document's first view. Host::Redraw paints it afresh (white, the
// document's visible paths in grey) and then sends "AI Draw" to the active
// annotators with the window as their drawing port; a drawer an annotator
// makes on that port through "ADM Drawer Suite" paints over the paths
// (colour with alpha, clip, and for lines an 8 x 8 pen pattern anchored at
// the window's top left corner) and records each call. Tests read the records, the invalidations annotators
// asked for, and the picture (WindowToPng).
//
// Window coordinates are the view's: (0, 0) at its top left, y down, one
// pixel per view unit; the window is the view's size.
#pragma once

#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/hostapi/admdrawer.h"
#include "platform/hostapi/admtypes.h"

struct _cairo_surface;

namespace standin {

// One drawer call on the window, in window coordinates, with the drawer's
// state it painted with: colour and alpha, pen pattern (lines only), font
// and clip.
struct WindowDrawRecord {
    enum Kind {
        kFill,
        kFrame,
        kLine,
        kIcon,
        kOval
    } kind = kFill;
    ADMRect rect = {0, 0, 0, 0};          // fill, frame, oval; an icon's place
    int32_t icon = 0;                     // the icon's resource id
    ADMPoint from = {0, 0}, to = {0, 0};  // line ends, both drawn
    ADMRGBColor colour = {0, 0, 0};
    uint8_t alpha = 255;
    uint8_t pattern[kADMLinePatternRows] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    int32_t font = 0;                // the value the drawer was made with
    ADMRect clip = {0, 0, 0, 0};     // what the drawer may paint (the bounds of its clip rectangles)
    std::vector<ADMRect> clipRects;  // the clip as rectangles whose union it is
};

struct WindowDrawer;

struct DocumentWindow {
    DocumentWindow() = default;
    ~DocumentWindow();
    DocumentWindow(const DocumentWindow&) = delete;
    DocumentWindow& operator=(const DocumentWindow&) = delete;

    // Asked for by annotators since the last redraw, and in all.
    std::vector<AIRect> invalidations;
    int invalidationCount = 0;
    // The annotators' drawing at the last redraw.
    std::vector<WindowDrawRecord> records;

    int width = 0, height = 0;
    _cairo_surface* picture = nullptr;   // null until painted
    std::vector<WindowDrawer*> drawers;  // made on the port and not destroyed
};

inline DocumentWindow& Window(Host& host)
{
    return host.Extension<DocumentWindow>();
}

// For Host::Redraw: paints the current document's view 0 afresh and clears
// the records; the port annotators draw on, null when there is no document
// or view to show.
void* PaintWindow(Host& host);

// Writes the window as it was last painted (painted now when it never was)
// as a PNG; false with the reason when there is nothing to show or the file
// cannot be written.
bool WindowToPng(Host& host, const std::string& path, std::string* error);

// For "ADM Drawer Suite": drawers on the window's port. Null for a port or a
// drawer that is not the window's.
ADMDrawerRef NewWindowDrawer(Host& host, void* port, const ADMRect& bounds, int32_t font = 0);
WindowDrawer* WindowDrawerOf(Host& host, ADMDrawerRef ref);
void DestroyWindowDrawer(Host& host, WindowDrawer* drawer);
ADMRect WindowDrawerBounds(const WindowDrawer* drawer);
void WindowDrawerClip(WindowDrawer* drawer, const ADMRect& rect);
void WindowDrawerColour(WindowDrawer* drawer, ADMRGBColor colour, uint8_t alpha = 255);
// Four bytes in memory order: red, green, blue, alpha.
void WindowDrawerRgba(WindowDrawer* drawer, uint32_t rgba);
void WindowDrawerPattern(WindowDrawer* drawer, const uint8_t* rows);
void WindowDrawerFill(Host& host, WindowDrawer* drawer, const ADMRect& rect);
void WindowDrawerFrame(Host& host, WindowDrawer* drawer, const ADMRect& rect);
void WindowDrawerLine(Host& host, WindowDrawer* drawer, ADMPoint start, ADMPoint end);
// The clip becomes the union of the rectangles, within the drawer.
void WindowDrawerClipRects(WindowDrawer* drawer, const std::vector<ADMRect>& rects);
// The icon resource's picture with its top left corner at the point,
// blended over the window by its alpha (transparent pixels leave it as it
// was).
void WindowDrawerIcon(Host& host, WindowDrawer* drawer, int32_t iconID, ADMPoint topLeft);
void WindowDrawerOval(Host& host, WindowDrawer* drawer, const ADMRect& rect);

}  // namespace standin
