// Host memory blocks (blocks suite) and the suites plug-ins add to the
// global suite list (suites suite), as tests see them.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "platform/host/host.h"

namespace standin {

struct BlockInfo {
    const void* block;
    size_t size;
    std::string name;
};

struct ExportedSuite {
    std::string plugin, name;
    int32_t apiVersion, internalVersion;
    const void* procs;
};

// The next `times` blocks asked for under that name (-1: all of them) are
// refused with kSPOutOfMemoryError; 0 lets them through again.
void RefuseBlocks(Host& host, const std::string& name, int times = -1);
// Blocks allocated and not yet freed, in allocation order. The host frees
// what is left when it goes.
std::vector<BlockInfo> LiveBlocks(Host& host);
// The block that starts at `block`; false when none does.
bool FindBlock(Host& host, const void* block, BlockInfo* info);
// Suites added through the suites suite, in order.
std::vector<ExportedSuite> ExportedSuites(Host& host);

}  // namespace standin
