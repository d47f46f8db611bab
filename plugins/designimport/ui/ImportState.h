// Where a host file-format import stands: the importer and the formats read
// and set it, the plug-in object owns it.
#pragma once

class QX_CADFileFormat;

struct ImportState {
    // The file is placed into a document that may hold an earlier design
    // (else a new document is opened for it).
    bool placing = false;
    // No host import waits for its end (QX_MvdPlugin::FinishHostImport).
    bool finished = true;
    // The format of the import under way, or null.
    QX_CADFileFormat* format = nullptr;
};
