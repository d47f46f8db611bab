// The host's recorded actions as the stand-in plays them ("AI Action
// Manager Suite", aiactionmanager.cpp): every play is recorded, a test can
// make plays fail (Host::FailCall("PlayActionEvent")) or throw, and the
// save action rewrites the current document's file as a text dump of the
// document; the open action is File > Open of its 'name' parameter
// (commands.h).
#pragma once

#include <stdint.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/host/host.h"

namespace standin {

#define kHostSaveDocumentAction "host_saveDocument"
#define kHostOpenDocumentAction "host_openDocument"
// The open action's path parameter.
constexpr uint32_t kHostOpenNameKey = 0x6E616D65;  // 'name'

// What a play throws when a test asks for it: the host's own action
// machinery failing underneath the plug-in (a palette in button mode).
struct ActionAborted : std::runtime_error {
    ActionAborted() : std::runtime_error("action aborted") {}
};

}  // namespace standin

// A parameter block of the action manager suite.
struct AIActionParamValue {
    std::map<uint32_t, int32_t> integers;
    std::map<uint32_t, std::string> strings;
};

namespace standin {

struct ActionPlay {
    std::string event;
    int32_t dialogMode = 0;
    bool withParameters = false;
    ASErr result = 0;
    // The parameters as they were when the action was played.
    AIActionParamValue parameters;
};

struct ActionManager {
    std::vector<ActionPlay> plays;
    // Parameter blocks made and not yet deleted.
    std::vector<std::unique_ptr<AIActionParamValue>> blocks;
    // The next this many plays throw ActionAborted instead of playing.
    int throws = 0;
};

inline ActionManager& Actions(Host& host)
{
    return host.Extension<ActionManager>();
}

class Document;
// The text the save action writes: the layer tree with each art's name
// and tags, then the dictionary's entries, one line each.
std::string DumpDocument(const Document& document);

}  // namespace standin
