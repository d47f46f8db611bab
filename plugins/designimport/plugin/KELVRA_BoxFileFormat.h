// The box file format "JQ.ZARVO": box design files (extension ".box") in
// the host's Open and Place commands, read by the plug-in's importer. The
// host's "AI Go" reads the design into the document; the rest of the
// import runs at the next selection change (QX_MvdPlugin::FinishHostImport).
#pragma once

#include "plugins/designimport/plugin/QX_CADFileFormat.h"

class QX_DurUvivozer;

class KELVRA_BoxFileFormat : public QX_CADFileFormat {
public:
    KELVRA_BoxFileFormat(QXW_AIPlugin* plugin, const char* name, const AIFileFormatData* data,
                         int32_t options, QX_DurUvivozer* importer);

    // No options dialog. 0.
    ASErr GetParameters(AIFileFormatMessage* message) override;
    // Reads the message's file: 0, or -1 when it could not be read.
    ASErr Go(AIFileFormatMessage* message) override;

    // Longer than four characters, ending in ".box" in any letter case, and
    // a design the importer takes.
    bool Accepts(const char* path) override;
    bool ImportFile(const char* path) override;

private:
    QX_DurUvivozer* importer;
};
