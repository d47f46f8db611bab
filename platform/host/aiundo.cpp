// "AI Undo Suite" of the stand-in host (version 1001) and the undo context
// behind it. The context lives only as long as one tool message: a tool that
// undoes at the start of a message can never take back the user's earlier
// work, only edits it made itself within that message.
#include <unordered_set>
#include <vector>

#include "platform/host/document.h"
#include "platform/host/undo.h"
#include "platform/hostapi/aiundo.h"

namespace standin {
namespace {

struct Kept {
    Document* document;
    Art* art;
    SegmentList segments;
    bool closed;
    int32_t attributes;
};

struct UndoContext {
    bool open = false;
    std::vector<Kept> kept;
    // The arts in `kept`: a tool that edits every art of a large design in
    // one message must not search the list at each edit.
    std::unordered_set<const Art*> keptArts;
};

ASErr UndoChanges()
{
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    UndoContext& context = host->Extension<UndoContext>();
    // Latest first, though each art is kept once: its state before the
    // message is what comes back.
    for (auto k = context.kept.rbegin(); k != context.kept.rend(); ++k) {
        if (CurrentDocument(*host) != k->document)
            continue;
        k->art->segments = k->segments;
        k->art->closed = k->closed;
        k->art->attributes = k->attributes;
    }
    context.kept.clear();
    context.keptArts.clear();
    return 0;
}

const AIUndoSuite kSuite = {UndoChanges};

}  // namespace

void OpenUndoContext(Host& host)
{
    UndoContext& context = host.Extension<UndoContext>();
    context.open = true;
    context.kept.clear();
    context.keptArts.clear();
}

void CloseUndoContext(Host& host)
{
    UndoContext& context = host.Extension<UndoContext>();
    context.open = false;
    context.kept.clear();
    context.keptArts.clear();
}

void KeepForUndo(Art* art)
{
    Host* host = Host::Current();
    if (!host || !art)
        return;
    UndoContext& context = host->Extension<UndoContext>();
    if (!context.open)
        return;
    if (context.keptArts.insert(art).second)
        context.kept.push_back({CurrentDocument(*host), art, art->segments, art->closed, art->attributes});
}

void InstallAIUndoSuite(Host& host)
{
    host.AddSuite(kAIUndoSuite, 1001, &kSuite);
}

}  // namespace standin
