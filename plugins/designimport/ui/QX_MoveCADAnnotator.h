// The annotator "MoveCADAnnotator": draws the move tool's outlines of the
// placed design while that tool drags it, and nothing otherwise.
#pragma once

#include "framework/plugin/QXW_AIAnnotation.h"

class QX_MoveCADAnnotator : public QXW_AIAnnotation {
public:
    // The host annotator; the caller registers the object with the plug-in's
    // annotation container.
    QX_MoveCADAnnotator(QXW_AIPlugin* plugin, const char* name);
    ~QX_MoveCADAnnotator() override;

    // Only in the pass over the finished window, and only while the
    // plug-in's move tool is the selected tool.
    ASErr Draw(AIAnnotatorMessage* message) override;
};
