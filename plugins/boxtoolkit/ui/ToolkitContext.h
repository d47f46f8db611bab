// What the toolkit's check palette, fold wizard and document services take
// from the plug-in that owns them: the gap and double-line marks, the
// handle lists and CAD document of the current document, the palette, the
// fold of the selection and the gap check. The plug-in object implements
// it.
#pragma once

#include <stddef.h>

class CircleAnnotator;
class DoubleLinesAnnotator;
class HandleListPair;
class QX_CadExport;
class QX_CheckAndFoldDialog;
class QX_CrevoFoldSelection;
class QX_CrevoGapCheck;

// Paths of box design files: every buffer holds 1024 bytes.
constexpr size_t kCrevoPathSize = 1024;

class ToolkitContext {
public:
    virtual CircleAnnotator* GetCircleAnnotator() const = 0;
    virtual DoubleLinesAnnotator* GetDoubleLinesAnnotator() const = 0;
    // Null until the host has started.
    virtual HandleListPair* GetHandleLists() const = 0;
    virtual QX_CadExport* GetCadDocument() const = 0;
    virtual QX_CheckAndFoldDialog* GetCheckAndFoldPalette() const = 0;
    virtual QX_CrevoFoldSelection& GetFolding() = 0;
    virtual QX_CrevoGapCheck& GetGapCheck() = 0;

protected:
    ~ToolkitContext() = default;
};
