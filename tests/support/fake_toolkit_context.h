// A ToolkitContext of the test's own, for the toolkit's ui objects and
// document services without the plug-in object: it answers with what the
// test gives it and counts what the ui asks of it. The fold and the gap
// check are handed out by reference: a test whose ui asks for them sets
// them first.
#pragma once

#include "plugins/boxtoolkit/ui/ToolkitContext.h"

namespace testsupport {

class FakeToolkitContext : public ToolkitContext {
public:
    CircleAnnotator* GetCircleAnnotator() const override
    {
        ++circleAnnotatorAsks;
        return circleAnnotator;
    }
    DoubleLinesAnnotator* GetDoubleLinesAnnotator() const override { return doubleLinesAnnotator; }
    HandleListPair* GetHandleLists() const override
    {
        ++handleListAsks;
        return handleLists;
    }
    QX_CadExport* GetCadDocument() const override
    {
        ++documentAsks;
        return cadDocument;
    }
    QX_CheckAndFoldDialog* GetCheckAndFoldPalette() const override { return palette; }
    QX_CrevoFoldSelection& GetFolding() override { return *folding; }
    QX_CrevoGapCheck& GetGapCheck() override { return *gapCheck; }

    CircleAnnotator* circleAnnotator = nullptr;
    DoubleLinesAnnotator* doubleLinesAnnotator = nullptr;
    HandleListPair* handleLists = nullptr;
    QX_CadExport* cadDocument = nullptr;
    QX_CheckAndFoldDialog* palette = nullptr;
    QX_CrevoFoldSelection* folding = nullptr;
    QX_CrevoGapCheck* gapCheck = nullptr;
    mutable int circleAnnotatorAsks = 0;
    mutable int handleListAsks = 0;
    mutable int documentAsks = 0;
};

}  // namespace testsupport
