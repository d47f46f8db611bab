// The art styles of the stand-in host, shared by the art style suite, which
// hands them out, and the art style parser suite, which reads them. A style
// holds what callers read of an art's look, its stroke; the host keeps one
// record per distinct look of a document, so that a handle stays valid
// while the document is open, however its art changes afterwards.
#pragma once

#include <stddef.h>

#include "platform/host/document.h"
#include "platform/hostapi/aiartstyle.h"

namespace standin {

struct ArtStyle {
    const Document* document = nullptr;
    bool strokePaint = false;
    AIColor stroke{};
};

// The style record behind a handle when it is one of the current
// document's, else null.
const ArtStyle* CurrentArtStyle(AIArtStyleHandle handle);
// Parsers made and not yet disposed of (tests catch leaks).
size_t LiveStyleParsers(Host& host);

}  // namespace standin
