// A host file format: reading a document format through the file format
// container. The registering constructor adds the format to the host for
// the plug-in; the product then registers the object with
// QXW_AIPlugin::AddFileFormat, and the container routes that format's
// messages to it.
#pragma once

#include <stdint.h>

#include "platform/hostapi/aifileformat.h"
#include "platform/hostapi/handles.h"
#include "platform/hostapi/messages.h"

class QXW_AIPlugin;

class QXW_AIFileFormat {
public:
    // Asks the host for the format (requiring "AI File Format Suite"); the
    // handle stays null when the host refuses it.
    QXW_AIFileFormat(QXW_AIPlugin* plugin, const char* name, const AIFileFormatData* data, int32_t options);
    // For a format the product registered with the host itself.
    QXW_AIFileFormat(QXW_AIPlugin* plugin, AIFileFormatHandle handle) : fHandle(handle), fPlugin(plugin) {}
    // The host keeps the format; only the object goes.
    virtual ~QXW_AIFileFormat() {}
    QXW_AIFileFormat(const QXW_AIFileFormat&) = delete;
    QXW_AIFileFormat& operator=(const QXW_AIFileFormat&) = delete;

    virtual ASErr GetParameters(AIFileFormatMessage*) { return 0; }
    virtual ASErr Go(AIFileFormatMessage*) { return 0; }
    virtual ASErr Check(AIFileFormatMessage*) { return 0; }
    virtual ASErr Update(AIFileFormatMessage*) { return 0; }

    AIFileFormatHandle GetHandle() const { return fHandle; }
    QXW_AIPlugin* GetPlugin() const { return fPlugin; }

protected:
    AIFileFormatHandle fHandle;
    QXW_AIPlugin* fPlugin;
};
