// The 3D guide tool; see QX_3DGuideTool.h.
#include "plugins/viewer3d/QX_3DGuideTool.h"

#include "carton3d/D3_Carton.h"

// Registers the tool and holds a borrowed carton pointer, null until SetModel accepts a solid.
QX_3DGuideTool::QX_3DGuideTool(QXW_AIPlugin* plugin, const AIAddToolData* data)
    : QXW_AITool(plugin, kQX3DGuideToolName, data, kQX3DGuideToolOptions), carton(nullptr)
{}

QX_3DGuideTool::~QX_3DGuideTool() = default;

void QX_3DGuideTool::SetModel(D3X_Solid* solid)
{
    // IsCarton guards the static_cast, which checks nothing at run time.
    carton = solid && solid->IsCarton() ? static_cast<D3_Carton*>(solid) : nullptr;
}
