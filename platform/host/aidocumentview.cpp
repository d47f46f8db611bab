// "AI Document View Suite" of the stand-in host (versions 1009 and 1010):
// the current document's views, their centres, the artwork they show and the
// mapping of artwork points into view coordinates (y down).
#include "platform/host/document.h"
#include "platform/hostapi/aidocumentview.h"

#include <cmath>

namespace standin {
namespace {

ASErr ViewRecord(const char* call, AIDocumentViewHandle handle, View** view)
{
    *view = nullptr;
    Document* document = nullptr;
    if (ASErr error = Current(call, &document))
        return error;
    *view = document->ViewOf(handle);
    return *view ? 0 : kSPUnknownHandleError;
}

ASErr GetNthDocumentView(int32_t n, AIDocumentViewHandle* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    Document* document = nullptr;
    if (ASErr error = Current("GetNthDocumentView", &document))
        return error;
    if (n < 0 || size_t(n) >= document->Views().size())
        return kSPBadParameterError;
    *out = HandleOf(document->Views()[size_t(n)].get());
    return 0;
}

ASErr GetDocumentViewCenter(AIDocumentViewHandle handle, AIRealPoint* centre)
{
    if (!centre)
        return kSPBadParameterError;
    View* view = nullptr;
    if (ASErr error = ViewRecord("GetDocumentViewCenter", handle, &view))
        return error;
    *centre = view->centre;
    return 0;
}

ASErr SetDocumentViewCenter(AIDocumentViewHandle handle, const AIRealPoint* centre)
{
    if (!centre)
        return kSPBadParameterError;
    View* view = nullptr;
    if (ASErr error = ViewRecord("SetDocumentViewCenter", handle, &view))
        return error;
    view->centre = *centre;
    return 0;
}

ASErr ArtworkPointToViewPoint(AIDocumentViewHandle handle, const AIRealPoint* artwork, AIRealPoint* out)
{
    if (!artwork || !out)
        return kSPBadParameterError;
    View* view = nullptr;
    if (ASErr error = ViewRecord("ArtworkPointToViewPoint", handle, &view))
        return error;
    AIRealPoint p = *artwork;
    out->h = (p.h - view->offset.h) * view->zoom;
    out->v = (view->offset.v - p.v) * view->zoom;
    return 0;
}

ASErr GetDocumentViewBounds(AIDocumentViewHandle handle, AIRealRect* bounds)
{
    if (!bounds)
        return kSPBadParameterError;
    View* view = nullptr;
    if (ASErr error = ViewRecord("GetDocumentViewBounds", handle, &view))
        return error;
    bounds->left = view->offset.h;
    bounds->top = view->offset.v;
    bounds->right = view->offset.h + view->width / view->zoom;
    bounds->bottom = view->offset.v - view->height / view->zoom;
    return 0;
}

ASErr GetDocumentViewZoom(AIDocumentViewHandle handle, double* zoom)
{
    if (!zoom)
        return kSPBadParameterError;
    View* view = nullptr;
    if (ASErr error = ViewRecord("GetDocumentViewZoom", handle, &view))
        return error;
    *zoom = view->zoom;
    return 0;
}

// The window keeps its size in pixels; the artwork it shows is cut anew
// round the view's centre point.
ASErr SetDocumentViewZoom(AIDocumentViewHandle handle, double zoom)
{
    if (!(zoom > 0) || !std::isfinite(zoom))
        return kSPBadParameterError;
    View* view = nullptr;
    if (ASErr error = ViewRecord("SetDocumentViewZoom", handle, &view))
        return error;
    view->zoom = zoom;
    view->offset.h = view->centre.h - view->width / 2.0 / zoom;
    view->offset.v = view->centre.v + view->height / 2.0 / zoom;
    return 0;
}

const AIDocumentViewSuite kSuite = {GetNthDocumentView,      GetDocumentViewCenter, SetDocumentViewCenter,
                                    ArtworkPointToViewPoint, GetDocumentViewBounds, GetDocumentViewZoom,
                                    SetDocumentViewZoom};

}  // namespace

void InstallAIDocumentViewSuite(Host& host)
{
    for (int32_t version : {1009, 1010})
        host.AddSuite(kAIDocumentViewSuite, version, &kSuite);
}

}  // namespace standin
