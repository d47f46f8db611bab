// "AI Annotator Suite": drawing over the document window.
#pragma once

#include "platform/hostapi/handles.h"
#include "platform/hostapi/messages.h"
#include "platform/hostapi/sptypes.h"

#define kAIAnnotatorSuite "AI Annotator Suite"

struct AIAnnotatorSuite {
    // A new annotator, active from the start.
    ASErr (*AddAnnotator)(SPPluginRef plugin, const char* name, AIAnnotatorHandle* annotator);
    ASErr (*SetAnnotatorActive)(AIAnnotatorHandle annotator, ASBoolean active);
    // Asks for the annotations over the rectangle of the view (view pixels)
    // to be drawn again at the window's next update.
    ASErr (*InvalidateAnnotationRect)(AIDocumentViewHandle view, const AIRect* rect);
};
