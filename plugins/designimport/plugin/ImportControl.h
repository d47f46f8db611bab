// What the import's notifiers and its exported box import suite take from
// the plug-in object: placing or opening a box design file, the end of a host
// import, the check of an opened document's placed design and the notifier
// that noticed the opening. They get it at construction, so that none of
// them includes the plug-in object's header and the plug-in object stays the
// top of its part.
#pragma once

#include "platform/hostapi/sptypes.h"

class QX_FileOpenedNotifier;

class ImportControl {
public:
    // Places the box design file into the current document, replacing a
    // placed design: 'FMT?' when the box file format does not take the path.
    virtual ASErr PlaceBoxFile(const char* path) = 0;
    // Asks the host to open the file as a new document; the host's answer.
    virtual ASErr OpenBoxFile(const char* path) = 0;
    // After a document was opened: places its design again when the design
    // file changed or moved, or asks where it went.
    virtual ASErr RefreshPlacedDesign() = 0;
    // The end of a host file-format import; nothing while none waits.
    virtual ASErr FinishHostImport() = 0;
    // Null before the host has started.
    virtual QX_FileOpenedNotifier* GetFileOpenedNotifier() const = 0;

protected:
    ~ImportControl() = default;
};
