// "AI Transform Art Suite" of the stand-in host (version 1001): moves an
// art's anchors and handles by a matrix, with everything it holds
// (kTransformChildren) and its opacity mask when linked
// (kTransformLinkedMasks); a point text turns and moves with its matrix. Art on a locked or hidden layer is refused, as
// the host refuses to edit it.
#include "platform/host/document.h"
#include "platform/hostapi/aitransformart.h"

namespace standin {
namespace {

void Move(AIRealPoint* p, const AIRealMatrix& m)
{
    AIRealPoint q = *p;
    p->h = m.a * q.h + m.c * q.v + m.tx;
    p->v = m.b * q.h + m.d * q.v + m.ty;
}

// The text's matrix followed by m.
void TransformText(Art* art, const AIRealMatrix& m)
{
    const AIRealMatrix t = art->textMatrix;
    art->textMatrix = {m.a * t.a + m.c * t.b, m.b * t.a + m.d * t.b,          m.a * t.c + m.c * t.d,
                       m.b * t.c + m.d * t.d, m.a * t.tx + m.c * t.ty + m.tx, m.b * t.tx + m.d * t.ty + m.ty};
}

void Transform(Art* art, const AIRealMatrix& m, int32_t options)
{
    if (art->type == kAITextFrameArt)
        TransformText(art, m);
    for (PathSegment& segment : art->segments) {
        Move(&segment.p, m);
        Move(&segment.in, m);
        Move(&segment.out, m);
    }
    if (art->mask && art->maskLinked && (options & kTransformLinkedMasks))
        Transform(art->mask, m, options | kTransformChildren);
    if (options & kTransformChildren)
        for (Art* child = art->firstChild; child; child = child->next)
            Transform(child, m, options);
}

ASErr TransformArt(AIArtHandle handle, const AIRealMatrix* matrix, float, int32_t options)
{
    if (!matrix)
        return kSPBadParameterError;
    Art* art = nullptr;
    if (ASErr error = CurrentArt("TransformArt", handle, &art))
        return error;
    if (LayerLockedOrHidden(art->layer))
        return kAIArtLockedLayerError;
    Transform(art, *matrix, options);
    return 0;
}

const AITransformArtSuite kSuite = {TransformArt};

}  // namespace

void InstallAITransformArtSuite(Host& host)
{
    host.AddSuite(kAITransformArtSuite, 1001, &kSuite);
}

}  // namespace standin
