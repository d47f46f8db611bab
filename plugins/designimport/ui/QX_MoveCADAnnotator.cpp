// The move annotator; see QX_MoveCADAnnotator.h.
#include "plugins/designimport/ui/QX_MoveCADAnnotator.h"

#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/designimport/ui/QX_MoveCADTool.h"
#include "plugins/designimport/plugin/QX_MvdPlugin.h"

QX_MoveCADAnnotator::QX_MoveCADAnnotator(QXW_AIPlugin* plugin, const char* name)
    : QXW_AIAnnotation(plugin, name)
{}

QX_MoveCADAnnotator::~QX_MoveCADAnnotator()
{}

ASErr QX_MoveCADAnnotator::Draw(AIAnnotatorMessage* message)
{
    if (!sAITool)
        return kSPSuiteNotFoundError;
    AIToolHandle selected = nullptr;
    if (ASErr error = sAITool->GetSelectedTool(&selected))
        return error;
    // Only the import plug-in makes this annotator.
    QX_MoveCADTool* tool = fPlugin ? static_cast<QX_MvdPlugin*>(fPlugin)->GetMoveTool() : nullptr;
    // The pass over the finished window; in the host's other passes the
    // outlines would go under the artwork or nowhere.
    if (!tool || !selected || tool->GetHandle() != selected ||
        message->drawingKind != kAIAnnotationDrawingKind)
        return 0;
    return tool->DrawOutlines(message);
}
