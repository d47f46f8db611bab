// The host's own commands that a test plays in place of the person: File >
// Open and File > Place of a path through the file formats plug-ins added
// ("AI File Format Suite"), and a change of a layer's options in the
// layers palette; all in aifileformat.cpp. What the commands
// announce is recorded, so that a test can tell that a failed command
// announced nothing.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/hostapi/handles.h"

namespace standin {

class Document;
struct Layer;

// A format a plug-in added, as the host lists it.
struct FileFormatInfo {
    AIFileFormatHandle handle = nullptr;
    std::string plugin, name;
    uint32_t macFileType = 0;
    std::string title;  // the length-prefixed title as text
    int32_t titleOrder = 0;
    std::string extension;
    int32_t options = 0, extendedOptions = 0;
};
std::vector<FileFormatInfo> FileFormats(Host& host);

// One format's answer to a command's message.
struct FormatCall {
    std::string format;    // the format's name
    std::string selector;  // "AI Check", "AI Get Parameters", "AI Go"
    int32_t option = 0;
    std::string path;
    ASErr result = 0;
};

// What the commands did: every message to a format, and every notification
// the commands broadcast, in order.
struct CommandLog {
    std::vector<FormatCall> calls;
    std::vector<std::string> notifications;
};
CommandLog& Commands(Host& host);

// No added format takes the file.
constexpr ASErr kNoFormatError = kvFourCC("NoFm");
// File > Place without a current document.
constexpr ASErr kNoTargetError = kvFourCC("NoTg");

// File > Open: "AI Check" to each format of the path's extension (letter
// case ignored) in the order they were added, the first that answers 0
// gets "AI Get Parameters" and "AI Go" with the path and the open option
// in a new current document. A failing Go closes that document again (the
// previous one is current again) and announces nothing; else the document
// opened, its view and the changed selection are announced, after the
// plug-in's call when the command runs inside one. The format's answer.
ASErr OpenFile(Host& host, const std::string& path);
// File > Place into the current document: the format reads the file into a
// scratch document with the place option; its art, with its tags, is then
// moved as one group onto the current layer of the target (its first layer
// when none was made current; a new layer in a document without one), the
// scratch document is closed and the changed selection announced. Nothing
// is moved or announced when Go fails.
ASErr PlaceFile(Host& host, const std::string& path);

// The user changes the layer's options in the layers palette: its flags
// become `flags`, then "AI Layer Options Notifier" is announced.
void SetLayerOptions(Host& host, Layer* layer, uint32_t flags);

}  // namespace standin
