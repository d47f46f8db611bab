// The importer's side of the import plug-in's file format: the path of the
// file the host handles, the answer to the host's check (whether the path
// names a design the format takes) and the import of that file. The box
// file format derives from it; the host's messages reach it through the
// framework's file format container.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "plugins/designimport/host/HandleListPairImport.h"
#include "framework/plugin/QXW_AIFileFormat.h"

// No format of this plug-in takes the file.
constexpr ASErr kQX_FormatRefusedError = 0x464D543F;  // 'FMT?'

class QX_CADFileFormat : public QXW_AIFileFormat {
public:
    static constexpr size_t kPathSize = 1024;

    // Adds the format to the host (QXW_AIFileFormat).
    QX_CADFileFormat(QXW_AIPlugin* plugin, const char* name, const AIFileFormatData* data, int32_t options)
        : QXW_AIFileFormat(plugin, name, data, options)
    {
        fPath[0] = '\0';
    }
    // A format the host does not list (the in-process tests).
    QX_CADFileFormat(QXW_AIPlugin* plugin, AIFileFormatHandle handle) : QXW_AIFileFormat(plugin, handle)
    {
        fPath[0] = '\0';
    }

    // "AI Check": 0 when the format takes the message's file, else 'FMT?'.
    ASErr Check(AIFileFormatMessage* message) override;

    // True when the path names a file this format reads.
    virtual bool Accepts(const char* path) = 0;
    // Reads the file into the current document; true on success.
    virtual bool ImportFile(const char* path) = 0;

    // The POSIX path (UTF-8) of the file being handled.
    const char* GetPath() const { return fPath; }

protected:
    // The message's file as the format's path text; false (the path empty)
    // when there is none or it cannot be given whole.
    bool TakePath(const AIFileFormatMessage* message);

    char fPath[kPathSize];
    HandleListPairImport fHandleLists;
};
