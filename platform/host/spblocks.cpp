// "SP Blocks Suite" of the stand-in host (version 2): zero-filled named
// blocks. Blocks still allocated when the host goes are freed with it: an
// exported suite's table lives as long as the host serves the suite. Tests
// make the host refuse blocks by name (RefuseBlocks) or the next calls
// whatever their name (Host::FailCall "AllocateBlock").
#include <stdlib.h>

#include <map>

#include "platform/host/blocks.h"
#include "platform/hostapi/spblocks.h"

namespace standin {
namespace {

struct BlockStore {
    BlockStore() = default;
    BlockStore(const BlockStore&) = delete;
    BlockStore& operator=(const BlockStore&) = delete;
    ~BlockStore()
    {
        for (const BlockInfo& block : blocks)
            free(const_cast<void*>(block.block));
    }
    std::vector<BlockInfo> blocks;
    std::map<std::string, int> refusals;  // name -> how many more (-1: all)
};

ASErr AllocateBlock(size_t size, const char* debugName, void** block)
{
    if (block)
        *block = nullptr;
    Host* host = Host::Current();
    if (!host || !block)
        return kSPBadParameterError;
    if (ASErr injected = host->TakeFailure("AllocateBlock"))
        return injected;
    BlockStore& store = host->Extension<BlockStore>();
    auto refused = store.refusals.find(debugName ? debugName : "");
    if (refused != store.refusals.end() && refused->second != 0) {
        if (refused->second > 0)
            --refused->second;
        return kSPOutOfMemoryError;
    }
    void* memory = calloc(1, size ? size : 1);
    if (!memory)
        return kSPOutOfMemoryError;
    store.blocks.push_back({memory, size, debugName ? debugName : ""});
    *block = memory;
    return 0;
}

ASErr FreeBlock(void* block)
{
    Host* host = Host::Current();
    if (!host)
        return kSPBadParameterError;
    auto& blocks = host->Extension<BlockStore>().blocks;
    for (auto it = blocks.begin(); it != blocks.end(); ++it) {
        if (it->block == block) {
            free(block);
            blocks.erase(it);
            return 0;
        }
    }
    return kSPBadParameterError;
}

const SPBlocksSuite kSuite = {AllocateBlock, FreeBlock};

}  // namespace

void InstallSPBlocksSuite(Host& host)
{
    host.AddSuite(kSPBlocksSuite, 2, &kSuite);
}

void RefuseBlocks(Host& host, const std::string& name, int times)
{
    host.Extension<BlockStore>().refusals[name] = times;
}

std::vector<BlockInfo> LiveBlocks(Host& host)
{
    return host.Extension<BlockStore>().blocks;
}

bool FindBlock(Host& host, const void* block, BlockInfo* info)
{
    for (const BlockInfo& candidate : host.Extension<BlockStore>().blocks) {
        if (candidate.block == block) {
            *info = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace standin
