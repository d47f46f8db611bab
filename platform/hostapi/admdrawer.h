// "ADM Drawer Suite": text measurement in the dialog manager's fonts, and
// drawing into an item while the dialog manager has it drawn (its draw
// procedure). Drawing coordinates are local to the item; texts given to a
// drawer are in the host's 8-bit text encoding.
#pragma once

#include "platform/hostapi/admtypes.h"

#define kADMDrawerSuite "ADM Drawer Suite"
// Host 13 serves version 6.
constexpr int32_t kADMDrawerSuiteVersion = 7;

struct ADMDrawerSuite {
    // The width in pixels of UTF-8 text drawn in the font.
    int32_t (*GetTextWidthInFont)(int32_t font, const char* text);

    // The item's local rectangle (top left (0, 0)).
    void (*GetBoundsRect)(ADMDrawerRef drawer, ADMRect* rect);
    // The measures of the drawer's font (the item's).
    void (*GetFontInfo)(ADMDrawerRef drawer, ADMFontInfo* info);
    // The width of host-encoded text in the drawer's font.
    int32_t (*GetTextWidth)(ADMDrawerRef drawer, const char* text);
    // Paints the rectangle with the dialog's background.
    void (*ClearRect)(ADMDrawerRef drawer, const ADMRect* rect);
    // Paints the rectangle in the current colour.
    void (*FillRect)(ADMDrawerRef drawer, const ADMRect* rect);
    void (*SetRGBColor)(ADMDrawerRef drawer, const ADMRGBColor* colour);
    void (*SetADMColor)(ADMDrawerRef drawer, int32_t colour);
    // Host-encoded text in the current colour, its baseline starting at the
    // point.
    void (*DrawText)(ADMDrawerRef drawer, const char* text, const ADMPoint* point);
    // Host-encoded text in the current colour, from the box's top left
    // corner, clipped to the box.
    void (*DrawTextInaBox)(ADMDrawerRef drawer, const ADMRect* box, const char* text);
    // A one-pixel line in the current colour; both end points are drawn.
    void (*DrawLine)(ADMDrawerRef drawer, const ADMPoint* start, const ADMPoint* end);
    // A one-pixel outline in the current colour just inside the rectangle.
    void (*FrameRect)(ADMDrawerRef drawer, const ADMRect* rect);
    // The image (image suite) with its top left corner at the point: its
    // pixels replace what is there; the alpha byte is not blended.
    void (*DrawADMImage)(ADMDrawerRef drawer, ADMImageRef image, const ADMPoint* topLeft);

    // A drawer of one's own on a window's drawing port (a document window's,
    // from the annotator message), its local (0, 0) at the bounds' top left;
    // null when the port is none the host knows. Destroy disposes of it.
    ADMDrawerRef (*Create)(void* port, const ADMRect* bounds, int32_t font);
    void (*Destroy)(ADMDrawerRef drawer);
    // Drawing outside the rectangle (local coordinates) is left out.
    void (*SetClipRect)(ADMDrawerRef drawer, const ADMRect* rect);

    // The colour as one 32-bit value whose four bytes, in memory order, are
    // red, green, blue and alpha (255 opaque).
    void (*SetRGBAColor)(ADMDrawerRef drawer, uint32_t rgba);
    // The pen pattern of the lines that follow: eight row bytes of an 8 x 8
    // pixel pattern, top row first, the high bit the leftmost pixel (bit 1:
    // pixel drawn), repeated from the window's top left corner whatever the
    // drawer's bounds. A new drawer draws solid (all eight bytes FF).
    void (*SetLinePattern)(ADMDrawerRef drawer, const uint8_t* rows);

    // For drawers on a document window (Create) only:
    // drawing outside the union of the rectangles (local coordinates) is
    // left out.
    void (*SetClipRects)(ADMDrawerRef drawer, const ADMRect* rects, int32_t count);
    // The icon (icon suite) with its top left corner at the point, in its
    // own colours.
    void (*DrawIcon)(ADMDrawerRef drawer, ADMIconRef icon, const ADMPoint* topLeft);
    // A one-pixel outline in the current colour of the oval inscribed in the
    // rectangle.
    void (*FrameOval)(ADMDrawerRef drawer, const ADMRect* rect);

    // Host-encoded text in the current colour against the rectangle's left
    // or right edge, centred vertically on it, clipped to it.
    void (*DrawTextLeft)(ADMDrawerRef drawer, const char* text, const ADMRect* rect);
    void (*DrawTextRight)(ADMDrawerRef drawer, const char* text, const ADMRect* rect);

    // The drawing port behind a drawer on an image (image suite); null for
    // any other drawer.
    void* (*GetPortRef)(ADMDrawerRef drawer);
};

constexpr int kADMLinePatternRows = 8;
