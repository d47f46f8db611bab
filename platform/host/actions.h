// The host's recorded actions as the stand-in plays them ("AI Action
// Manager Suite", aiactionmanager.cpp): every play is recorded, a test can
// make plays fail (Host::FailCall("PlayActionEvent")) or throw, and the
// save action rewrites the current document's file as a text dump of the
// document.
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

// What a play throws when a test asks for it: the host's own action
// machinery failing underneath the plug-in (a palette in button mode).
struct ActionAborted : std::runtime_error {
    ActionAborted() : std::runtime_error("action aborted") {}
};

// A parameter block as the caller filled it: Booleans by key.
struct ActionParameters {
    std::map<uint32_t, bool> booleans;
};

struct ActionPlay {
    std::string event;
    int32_t dialogMode = 0;
    bool withParameters = false;
    ASErr result = 0;
    // A copy of the block taken when it was played (the caller deletes its
    // own afterwards).
    ActionParameters parameters;
};

struct ActionManager {
    std::vector<ActionPlay> plays;
    // Blocks made and not yet deleted.
    std::vector<std::unique_ptr<ActionParameters>> blocks;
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
