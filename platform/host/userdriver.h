// What a test does in place of the person at the host: the interaction
// level the host allows, the answers to the open and save dialogs (queued
// before the plug-in shows them), and what the host showed: each dialog with
// its title, type menu and default name, and every progress text.
#pragma once

#include <stdint.h>

#include <deque>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/hostapi/asuserinteraction.h"
#include "platform/hostapi/aiuser.h"

namespace standin {

// The answer to the next dialog: a chosen path, or an error (cancelling is
// the error kAIUserCanceledError).
struct DialogAnswer {
    std::string path;
    ASErr error = 0;

    static DialogAnswer Choose(const std::string& path) { return {path, 0}; }
    static DialogAnswer Cancel() { return {std::string(), kAIUserCanceledError}; }
    static DialogAnswer Fail(ASErr error) { return {std::string(), error}; }
};

struct ShownFilter {
    std::string name;
    bool hasExtension = false;
    std::string extension;
    uint32_t type = 0, creator = 0;
};

struct ShownDialog {
    bool save = false;
    std::string title;
    std::vector<ShownFilter> filters;
    ASBoolean flags = 0;
    std::string startFolder;  // the path the plug-in passed in
    std::string defaultName;  // save dialogs
};

struct UserDriver {
    int32_t interactionLevel = kASInteractionAlways;
    std::deque<DialogAnswer> answers;
    std::vector<ShownDialog> shown;
    std::vector<std::string> progress;
    // Titles of the dialogs that found no answer (each was cancelled); a
    // test expects it empty.
    std::vector<std::string> unexpected;
};

inline UserDriver& User(Host& host)
{
    return host.Extension<UserDriver>();
}

}  // namespace standin
