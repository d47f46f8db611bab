// The guide annotator. See QX_DrawGuideAnnotator.h; it draws with the pen of
// QX_DrawPanelAnnotator.h.
#include "plugins/viewer3d/ui/QX_DrawGuideAnnotator.h"

#include "carton3d/D3_Guide.h"
#include "carton3d/D3_VertexList.h"
#include "framework/plugin/HandleListPair.h"
#include "framework/plugin/QX_CadDocument.h"
#include "plugins/viewer3d/ui/QX_DrawPanelAnnotator.h"

QX_DrawGuideAnnotator::QX_DrawGuideAnnotator(QXW_AIPlugin* plugin)
    : QXW_AIAnnotation(plugin, "3DMvd DrawGuideAnnotator"), fCadDocument(new QX_CadDocument),
      fLayers(new HandleListPair)
{}

QX_DrawGuideAnnotator::~QX_DrawGuideAnnotator()
{
    delete fCadDocument;
    delete fLayers;
}

ASErr QX_DrawGuideAnnotator::Draw(AIAnnotatorMessage* message)
{
    if (!message || message->drawingKind != kAIAnnotationDrawingKind || !fGuide)
        return 0;
    QX_AnnotatorPen pen;
    if (ASErr error = pen.Begin(message, fLayers, kQX_GuideLineRGBA))
        return error;
    if (!pen.IsDrawing())
        return 0;
    for (const D3_VertexList* section : fGuide->sections) {
        // A section always holds the points where the plane enters and
        // leaves its panel; one without points has no line to show.
        if (!section || section->count < 1)
            continue;
        const D3_Vertex& first = section->items[0];
        const D3_Vertex& last = section->items[section->count - 1];
        ADMPoint from{}, to{};
        if (pen.DesignToDrawer(fCadDocument, first.u, first.v, &from) != 0 ||
            pen.DesignToDrawer(fCadDocument, last.u, last.v, &to) != 0)
            continue;
        pen.Line(from, to);
    }
    return 0;
}
