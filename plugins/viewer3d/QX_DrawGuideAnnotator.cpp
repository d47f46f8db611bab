// The guide annotator; see QX_DrawGuideAnnotator.h.
#include "plugins/viewer3d/QX_DrawGuideAnnotator.h"

// Registers the annotator under its name with no guide; SetGuide supplies a borrowed one, and Draw
// reports success.
QX_DrawGuideAnnotator::QX_DrawGuideAnnotator(QXW_AIPlugin* plugin)
    : QXW_AIAnnotation(plugin, kQX3DGuideAnnotatorName), guide(nullptr)
{}

QX_DrawGuideAnnotator::~QX_DrawGuideAnnotator() = default;

ASErr QX_DrawGuideAnnotator::Draw(AIAnnotatorMessage*)
{
    return 0;
}
