// What the toolkit's two marker annotators (gaps, double lines) share: a
// drawer over the whole first document view, clipped to the parts of the
// window being drawn again, artwork points in that drawer's coordinates,
// their marker icons, and the request to draw the view's annotations again.
#pragma once

#include "platform/hostapi/admdrawer.h"
#include "platform/hostapi/admicon.h"
#include "platform/hostapi/messages.h"

struct MarkerCanvas {
    const ADMDrawerSuite* drawing = nullptr;
    ADMDrawerRef drawer = nullptr;
    AIDocumentViewHandle view = nullptr;
    ADMPoint origin = {0, 0};  // the drawer's top left corner in view coordinates
    ADMRect bounds = {0, 0, 0, 0};
};

// A drawer on the message's port over the first document view: 0, the host
// error, or 1 when the drawer cannot be made. The caller ends with
// EndMarkerDrawing.
ASErr BeginMarkerDrawing(AIAnnotatorMessage* message, MarkerCanvas* canvas);
void EndMarkerDrawing(MarkerCanvas* canvas);
// The artwork point in the drawer's coordinates (view point less the
// drawer's corner); false when the host cannot convert it.
bool MarkerPoint(const MarkerCanvas& canvas, double x, double y, ADMPoint* out);
// Draws the icon with its top left corner at the point when the point lies
// inside the drawer's bounds, edges included.
void DrawMarkerIcon(const MarkerCanvas& canvas, ADMIconRef icon, ADMPoint topLeft);
// The plug-in's icon resource, null when missing.
ADMIconRef LoadMarkerIcon(SPPluginRef plugin, int32_t iconID);
int32_t MarkerIconHeight(ADMIconRef icon);
// Asks the host to draw the annotations over the whole first document view
// again; the host error.
ASErr InvalidateFirstViewAnnotations();
