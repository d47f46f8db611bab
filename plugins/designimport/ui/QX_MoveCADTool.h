// The tool "Move Structural Design": the placed design's layers stay locked
// after an import, so the host's own tools cannot drag the die. This tool
// moves the whole design instead: while the mouse is dragged the move
// annotator draws the outlines of the die's paths at the dragged offset; on
// release all structural art moves by that offset in one step. The
// placement data keeps the design origin relative to the die's bounds, so
// moving the art needs no update of it.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "framework/plugin/QXW_AITool.h"
#include "platform/hostapi/admtypes.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/messages.h"

class HandleListPairImport;
class QX_CadLayerOperations;

#define kQX_MoveToolName "Move Structural Design"
// The host tracks the cursor for the tool.
constexpr int32_t kQX_MoveToolOptions = 1;
#define kQX_MoveAnnotatorName "MoveCADAnnotator"

// A point in artwork points, kept as the host's 32-bit floats.
struct QX_ToolPoint {
    float h, v;
};

class QX_MoveCADTool : public QXW_AITool {
public:
    // The host tool (the caller describes it and registers the object with
    // the plug-in's tool container).
    QX_MoveCADTool(QXW_AIPlugin* plugin, const char* name, const AIAddToolData* data, int32_t options);
    ~QX_MoveCADTool() override;

    ASErr TrackCursor(AIToolMessage* message) override;
    ASErr MouseDown(AIToolMessage* message) override;
    ASErr MouseDrag(AIToolMessage* message) override;
    // Moves the design by the drag: the structural layers are made editable
    // for the move and locked again on every path once they were unlocked,
    // so that a failed move never leaves the design open to the host's tools.
    // The first error.
    ASErr MouseUp(AIToolMessage* message) override;
    ASErr Select(AIToolMessage* message) override;

    // The cursor point, snapped to the host's smart targets when the user
    // has them on for the document's first view.
    ASErr GetSnappedPoint(AIToolMessage* message, QX_ToolPoint* point);
    // Moves every CAD art of the typed layers (the guide layer apart) from
    // the mouse-down point to the current one.
    ASErr MoveDesign();
    // Asks the host to draw the annotations of the first view again.
    ASErr InvalidateView();
    // The outlines of the design's paths at the drag offset, on the
    // annotator's port; nothing unless a drag is in progress.
    ASErr DrawOutlines(AIAnnotatorMessage* message);
    // The outlines of one design sublayer's CAD paths, moved by `offset`,
    // relative to the view rectangle's top left corner `viewOrigin`.
    ASErr DrawLayerOutlines(AIAnnotatorMessage* message, AILayerHandle layer, QX_ToolPoint offset,
                            ADMDrawerRef drawer, ADMPoint viewOrigin);

    bool IsDragging() const { return dragging; }
    // The offset of the outlines drawn last.
    QX_ToolPoint GetDragOffset() const { return dragOffset; }

    // The tool's host description: title and tooltip the translated tool
    // name (in `title`, at most size - 1 bytes), the plug-in's icon 16006,
    // and the group and set of the host's selection tool, beside which the
    // tool sits.
    static void Describe(AIAddToolData* data, char* title, size_t size);

private:
    QX_ToolPoint startPoint;
    QX_ToolPoint currentPoint;
    QX_ToolPoint lastPoint;
    QX_ToolPoint dragOffset;
    bool dragging;
    QX_CadLayerOperations* cadDocument;
    HandleListPairImport* handleLists;
};
