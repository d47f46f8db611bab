// "AI Action Manager Suite" of the stand-in host (version 1003): records
// every play; "host_saveDocument" writes the current document's dump over
// its file (through the safe save, so a locked file is refused) and moves the
// file's modification time one second on, so that a save is always seen
// as newer without the test waiting on the clock; "host_openDocument"
// is File > Open of its 'name' parameter. Other actions do nothing. A
// play keeps a copy of its parameter block.
#include <stdio.h>
#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "platform/host/actions.h"
#include "platform/host/commands.h"
#include "platform/host/document.h"
#include "platform/hostapi/aiactionmanager.h"
#include "platform/system/safesave.h"

namespace standin {
namespace {

// The save action found no file to write (a document never saved).
constexpr ASErr kNoFileError = kvFourCC("NoFi");
constexpr ASErr kWriteError = kvFourCC("Writ");

void DumpArt(const Art* art, int depth, std::string& out)
{
    for (; art; art = art->next) {
        out.append(size_t(depth) * 2, ' ');
        out += "art " + std::to_string(art->type) + " \"" + art->name + "\"\n";
        for (const auto& [key, value] : art->tags) {
            out.append(size_t(depth) * 2 + 2, ' ');
            out += "tag \"" + key + "\" = \"" + value + "\"\n";
        }
        DumpArt(art->firstChild, depth + 1, out);
    }
}

void DumpLayer(const Layer* layer, int depth, std::string& out)
{
    out.append(size_t(depth) * 2, ' ');
    out += "layer \"" + layer->title + "\"\n";
    if (layer->group)
        DumpArt(layer->group, depth + 1, out);
}

ASErr SaveDocument(Document& document)
{
    if (document.filePath.empty())
        return kNoFileError;
    struct stat before {};
    const bool existed = stat(document.filePath.c_str(), &before) == 0;
    std::string text = DumpDocument(document);
    if (safeSaveFile(document.filePath.c_str(), text.data(), text.size()) != kSafeSaveDone)
        return kWriteError;
    if (existed) {
        struct timespec times[2];
        times[0] = before.st_atim;
        times[1] = before.st_mtim;
        times[1].tv_sec += 1;
        times[1].tv_nsec = 0;
        utimensat(AT_FDCWD, document.filePath.c_str(), times, 0);
    }
    return 0;
}

bool IsLiveBlock(const ActionManager& actions, AIActionParamValueRef parameters)
{
    for (const auto& block : actions.blocks)
        if (block.get() == parameters)
            return true;
    return false;
}

ASErr PlayActionEvent(const char* eventName, int32_t dialogMode, AIActionParamValueRef parameters)
{
    Host* host = Host::Current();
    if (!host || !eventName)
        return kSPBadParameterError;
    ActionManager& actions = Actions(*host);
    ActionPlay play{eventName, dialogMode, parameters != nullptr, 0, {}};
    if (parameters) {
        if (!IsLiveBlock(actions, parameters))
            return kSPBadParameterError;
        play.parameters = *parameters;
    }
    if (actions.throws > 0) {
        --actions.throws;
        play.result = -1;
        actions.plays.push_back(play);
        throw ActionAborted();
    }
    play.result = host->TakeFailure("PlayActionEvent");
    if (!play.result && play.event == kHostSaveDocumentAction) {
        Document* document = CurrentDocument(*host);
        play.result = document ? SaveDocument(*document) : kAINoDocumentError;
    }
    if (!play.result && play.event == kHostOpenDocumentAction) {
        // Recorded before the command runs: the open's own messages come
        // after the play in the logs, as they do in the host.
        auto name = play.parameters.strings.find(kHostOpenNameKey);
        size_t index = actions.plays.size();
        actions.plays.push_back(play);
        ASErr result =
            name == play.parameters.strings.end() ? kSPBadParameterError : OpenFile(*host, name->second);
        Actions(*host).plays[index].result = result;
        return result;
    }
    actions.plays.push_back(play);
    return play.result;
}

ASErr NewActionParamValue(AIActionParamValueRef* parameters)
{
    Host* host = Host::Current();
    if (!host || !parameters)
        return kSPBadParameterError;
    *parameters = nullptr;
    if (ASErr injected = host->TakeFailure("AINewActionParamValue"))
        return injected;
    ActionManager& actions = Actions(*host);
    actions.blocks.push_back(std::make_unique<AIActionParamValue>());
    *parameters = actions.blocks.back().get();
    return 0;
}

ASErr DeleteActionParamValue(AIActionParamValueRef parameters)
{
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    auto& blocks = Actions(*host).blocks;
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        if (it->get() == parameters) {
            blocks.erase(it);
            return 0;
        }
    }
    return kSPBadParameterError;
}

ASErr ActionSetInteger(AIActionParamValueRef parameters, uint32_t key, int32_t value)
{
    Host* host = Host::Current();
    if (!host || !IsLiveBlock(Actions(*host), parameters))
        return kSPBadParameterError;
    parameters->integers[key] = value;
    return 0;
}

ASErr ActionSetString(AIActionParamValueRef parameters, uint32_t key, const char* value)
{
    Host* host = Host::Current();
    if (!host || !value || !IsLiveBlock(Actions(*host), parameters))
        return kSPBadParameterError;
    parameters->strings[key] = value;
    return 0;
}

ASErr ActionSetBoolean(AIActionParamValueRef parameters, uint32_t key, ASBoolean value)
{
    Host* host = Host::Current();
    if (!host || !IsLiveBlock(Actions(*host), parameters))
        return kSPBadParameterError;
    parameters->booleans[key] = value != 0;
    return 0;
}

const AIActionManagerSuite kSuite = {PlayActionEvent,  NewActionParamValue, DeleteActionParamValue,
                                     ActionSetBoolean, ActionSetInteger,    ActionSetString};

}  // namespace

std::string DumpDocument(const Document& document)
{
    std::string out;
    for (const Layer* layer : document.TopLayers()) {
        DumpLayer(layer, 0, out);
    }
    for (const auto& [key, value] : document.dictionary)
        out += "dictionary \"" + key + "\" = " + std::to_string(value) + "\n";
    return out;
}

void InstallAIActionManagerSuite(Host& host)
{
    host.AddSuite(kAIActionManagerSuite, 1003, &kSuite);
}

}  // namespace standin
