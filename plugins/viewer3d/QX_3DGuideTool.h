// The host tool "Create 3D Guide" as far as the plug-in object and the
// refresh use it: its registration and the carton it works on. Pressing,
// dragging and its "3D Guide" palette come with the 3D guide tool's own
// work.
#pragma once

#include "framework/plugin/QXW_AITool.h"

class D3X_Solid;
class D3_Carton;
class QX_3DGuideDlg;

#define kQX3DGuideToolName "Create 3D Guide"
constexpr int32_t kQX3DGuideToolIconID = 16004;
// The tool receives cursor tracking.
constexpr int32_t kQX3DGuideToolOptions = 1;

class QX_3DGuideTool : public QXW_AITool {
public:
    QX_3DGuideTool(QXW_AIPlugin* plugin, const AIAddToolData* data);
    ~QX_3DGuideTool() override;

    // Keeps the model when it is a carton, else none (not owned).
    void SetModel(D3X_Solid* solid);
    D3_Carton* GetCarton() const { return carton; }
    // The "3D Guide" palette; made on first use by the guide tool's palette.
    QX_3DGuideDlg* GetPalette() const { return nullptr; }

private:
    D3_Carton* carton;
};
