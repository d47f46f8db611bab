// The importer's side of the import plug-in's file format: the path of the
// file the host handles, whether a path is a design the format takes, and
// the import of that file into the current document. The import plug-in's
// box file format derives from it; the host's messages reach it through the
// framework's file format container.
#pragma once

#include <stddef.h>

#include "framework/plugin/QXW_AIFileFormat.h"

class QX_CADFileFormat : public QXW_AIFileFormat {
public:
    static constexpr size_t kPathSize = 1024;

    QX_CADFileFormat(QXW_AIPlugin* plugin, AIFileFormatHandle handle) : QXW_AIFileFormat(plugin, handle)
    {
        fPath[0] = '\0';
    }

    // True when the path names a file this format reads.
    virtual bool Accepts(const char* path) = 0;
    // Reads the file into the current document; true on success.
    virtual bool ImportFile(const char* path) = 0;

    // The POSIX path (UTF-8) of the file being handled.
    const char* GetPath() const { return fPath; }

protected:
    char fPath[kPathSize];
};
