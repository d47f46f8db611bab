// The host's check of the import plug-in's file format; see
// QX_CADFileFormat.h.
#include "plugins/designimport/plugin/QX_CADFileFormat.h"

#include "framework/plugin/QXW_FileDialogs.h"

bool QX_CADFileFormat::TakePath(const AIFileFormatMessage* message)
{
    fPath[0] = '\0';
    if (!message || !message->filePath)
        return false;
    if (QXW_FilePathToText(message->filePath, fPath, sizeof fPath) != 0) {
        fPath[0] = '\0';
        return false;
    }
    return true;
}

ASErr QX_CADFileFormat::Check(AIFileFormatMessage* message)
{
    if (!TakePath(message))
        return kQX_FormatRefusedError;
    return Accepts(fPath) ? 0 : kQX_FormatRefusedError;
}
