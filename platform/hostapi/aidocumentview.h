// "AI Document View Suite": the windows onto the current document.
#pragma once

#include "platform/hostapi/aigeometry.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/messages.h"
#include "platform/hostapi/sptypes.h"

#define kAIDocumentViewSuite "AI Document View Suite"

struct AIDocumentViewSuite {
    // The n-th view of the current document (0: the front one).
    ASErr (*GetNthDocumentView)(int32_t n, AIDocumentViewHandle* view);
    // The artwork point in the middle of the view.
    ASErr (*GetDocumentViewCenter)(AIDocumentViewHandle view, AIRealPoint* center);
    ASErr (*SetDocumentViewCenter)(AIDocumentViewHandle view, const AIRealPoint* center);
    // An artwork point (y up) in the view's coordinates (y down), unrounded.
    ASErr (*ArtworkPointToViewPoint)(AIDocumentViewHandle view, const AIRealPoint* artwork,
                                     AIRealPoint* viewPoint);
    // The artwork rectangle the view's window shows.
    ASErr (*GetDocumentViewBounds)(AIDocumentViewHandle view, AIRealRect* bounds);
    // The view's magnification (1: one view pixel per point); setting it
    // keeps the view's centre point in the middle of the window.
    ASErr (*GetDocumentViewZoom)(AIDocumentViewHandle view, double* zoom);
    ASErr (*SetDocumentViewZoom)(AIDocumentViewHandle view, double zoom);
};
