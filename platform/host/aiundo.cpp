// "AI Undo Suite" of the stand-in host (version 1001) and the undo context
// behind it. The context lives only as long as one tool message: a tool that
// undoes at the start of a message can never take back the user's earlier
// work, only edits it made itself within that message.
#include <algorithm>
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
    return 0;
}

const AIUndoSuite kSuite = {UndoChanges};

}  // namespace

void OpenUndoContext(Host& host)
{
    UndoContext& context = host.Extension<UndoContext>();
    context.open = true;
    context.kept.clear();
}

void CloseUndoContext(Host& host)
{
    UndoContext& context = host.Extension<UndoContext>();
    context.open = false;
    context.kept.clear();
}

void KeepForUndo(Art* art)
{
    Host* host = Host::Current();
    if (!host || !art)
        return;
    UndoContext& context = host->Extension<UndoContext>();
    if (!context.open)
        return;
    bool known =
        std::any_of(context.kept.begin(), context.kept.end(), [art](const Kept& k) { return k.art == art; });
    if (!known)
        context.kept.push_back({CurrentDocument(*host), art, art->segments, art->closed, art->attributes});
}

void InstallAIUndoSuite(Host& host)
{
    host.AddSuite(kAIUndoSuite, 1001, &kSuite);
}

}  // namespace standin
