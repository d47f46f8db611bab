// What the viewer's menus, notifiers and timers take from the plug-in object
// beyond what its ui part takes (ViewerContext): the palette and guide tool
// they forward to, whether a model is shown, the refresh and the work of the
// document-changed timer. They get it at construction, so that none of them
// includes the plug-in object's header and the plug-in object stays the top
// of its part.
#pragma once

#include "platform/hostapi/sptypes.h"
#include "plugins/viewer3d/ui/ViewerContext.h"

class QX_ActionDlg;
class QX_3DGuideTool;
class QX_3DDocChangedTimer;

class ViewerControl : public ViewerContext {
public:
    // The 3D view palette and the guide tool, or null before start-up.
    virtual QX_ActionDlg* GetPalette() const = 0;
    virtual QX_3DGuideTool* GetGuideTool() const = 0;
    // True while a model with a solid is shown.
    virtual bool IsModelLoaded() const = 0;
    // Which model the viewer shows for the current document.
    virtual ASErr RefreshDocument(bool force, bool quiet) = 0;
    // Drops the models of documents that are no longer open.
    virtual ASErr PurgeClosedDocuments() = 0;
    // After a save of a document turned for the preview: offers to turn it
    // back and save again.
    virtual ASErr CheckRotateAndResave() = 0;
    // The document-changed timer, made by its notifier at the first change;
    // kept by the plug-in object so that it goes with it.
    virtual void KeepDocChangedTimer(QX_3DDocChangedTimer* timer) = 0;

protected:
    ~ViewerControl() = default;
};
