// "AI Annotator Suite" of the stand-in host (version 1004, and 1001 of the
// host 14 tables); invalidations go to the document window (window.h).
#include "platform/host/document.h"
#include "platform/host/window.h"
#include "platform/hostapi/aiannotator.h"

namespace standin {
namespace {

ASErr AddAnnotator(SPPluginRef plugin, const char* name, AIAnnotatorHandle* annotator)
{
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("AddAnnotator")) {
        if (annotator)
            *annotator = nullptr;
        return injected;
    }
    return host->AddAnnotator(plugin, name, annotator);
}

ASErr SetAnnotatorActive(AIAnnotatorHandle annotator, ASBoolean active)
{
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("SetAnnotatorActive"))
        return injected;
    return host->SetAnnotatorActive(annotator, active != 0);
}

// Recorded for the window's next redraw; the view must be one of the
// current document's.
ASErr InvalidateAnnotationRect(AIDocumentViewHandle view, const AIRect* rect)
{
    if (!rect)
        return kSPBadParameterError;
    Document* document = nullptr;
    if (ASErr error = Current("InvalidateAnnotationRect", &document))
        return error;
    if (!document->ViewOf(view))
        return kSPUnknownHandleError;
    DocumentWindow& window = Window(*Host::Current());
    window.invalidations.push_back(*rect);
    ++window.invalidationCount;
    return 0;
}

const AIAnnotatorSuite kSuite = {AddAnnotator, SetAnnotatorActive, InvalidateAnnotationRect};

}  // namespace

void InstallAIAnnotatorSuite(Host& host)
{
    host.AddSuite(kAIAnnotatorSuite, 1001, &kSuite);
    host.AddSuite(kAIAnnotatorSuite, 1004, &kSuite);
}

}  // namespace standin
