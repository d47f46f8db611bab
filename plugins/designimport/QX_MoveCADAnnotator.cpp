// The move annotator; see QX_MoveCADAnnotator.h.
#include "plugins/designimport/QX_MoveCADAnnotator.h"

#include "framework/plugin/QXW_AIHandler.h"
#include "framework/plugin/QXW_AIPlugin.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/designimport/QX_MoveCADTool.h"

namespace {

// The plug-in's move tool when it is the tool the host has selected; null
// for any other tool. The plug-in registers its one move tool with its
// tool container, where the host's tool handle finds it.
QX_MoveCADTool* SelectedMoveTool(QXW_AIPlugin* plugin, AIToolHandle selected)
{
    QXW_AIToolHandler* tools = plugin ? plugin->GetToolHandler() : nullptr;
    if (!tools || !selected)
        return nullptr;
    for (int32_t i = 0; i < tools->Count(); ++i) {
        QXW_AITool* tool = tools->Slot(i);
        if (tool && tool->GetHandle() == selected)
            return dynamic_cast<QX_MoveCADTool*>(tool);
    }
    return nullptr;
}

}  // namespace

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
    QX_MoveCADTool* tool = SelectedMoveTool(fPlugin, selected);
    // The pass over the finished window; the host's other passes would
    // paint the outlines under the artwork or not at all.
    if (!tool || message->drawingKind != kAIAnnotationDrawingKind)
        return 0;
    return tool->DrawOutlines(message);
}
