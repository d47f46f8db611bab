// What the toolkit's menus, notifiers and exported fold suite take from the
// plug-in object beyond what its ui part takes (ToolkitContext): the saver
// the create command writes through, the two menus the suite's entries run,
// and the document and selection events the notifiers hand on. They get it
// at construction, so that none of them includes the plug-in object's header
// and the plug-in object stays the top of its part.
#pragma once

#include "platform/hostapi/handles.h"
#include "plugins/boxtoolkit/ui/ToolkitContext.h"

class QX_CreateBoxMenu;
class QX_FoldMvdMenu;
class QX_CrevoSave;

class ToolkitControl : public ToolkitContext {
public:
    virtual QX_CrevoSave& GetSaver() = 0;
    // Null before the host has started and after shutdown.
    virtual QX_CreateBoxMenu* GetCreateBoxMenu() const = 0;
    virtual QX_FoldMvdMenu* GetFoldMenu() const = 0;
    // From the three notifiers: handed to the palette when it exists.
    // `closed` is the document the host reports closed, null when it does
    // not say.
    virtual void OnDocumentChanged() = 0;
    virtual void OnDocumentClosed(AIDocumentHandle closed) = 0;
    virtual void OnSelectionChanged() = 0;

protected:
    ~ToolkitControl() = default;
};
