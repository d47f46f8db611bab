// The standard-file write buffer, over the platform's safe save: Open makes
// its temporary file beside the target; a close after a complete write puts
// it in place (mode, owner and links kept), anything else removes it. A
// failed or interrupted export thus never leaves a partial file, and an
// existing file stays as it was; a locked file is refused at Open.
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/u3d/u3dscene.h"

namespace u3d {

StdioBuffer::~StdioBuffer()
{
    if (save_.fd >= 0)
        discard();
}

U3DResult StdioBuffer::QueryInterface(U3DInterfaceId id, void** out)
{
    if (id == IID_IFXUnknown || id == IID_IFXStdio || id == IID_IFXWriteBuffer)
        return give(static_cast<IFXStdio*>(this), out);
    return U3D_E_UNSUPPORTED;
}

U3DResult StdioBuffer::Open(const char* path)
{
    if (!path || !*path)
        return U3D_E_INVALID_ARGUMENT;
    if (save_.fd >= 0)
        return U3D_E_INVALID_ARGUMENT;
    if (path[strlen(path) - 1] == '/')
        return U3D_E_INVALID_ARGUMENT;
    if (safeSaveBegin(&save_, path) != kSafeSaveDone)
        return U3D_E_IO;
    failed_ = false;
    complete_ = false;
    return U3D_OK;
}

U3DResult StdioBuffer::write(const std::vector<std::vector<uint8_t>>& pieces)
{
    if (save_.fd < 0)
        return U3D_E_NOT_INITIALIZED;
    if (failed_ || complete_)
        return U3D_E_IO;
    // Gathered writes: a few calls for the whole file, each taking as many
    // pieces as the system allows.
    std::vector<iovec> parts;
    size_t count = 0;
    for (const std::vector<uint8_t>& piece : pieces)
        if (!piece.empty()) {
            parts.push_back(iovec{const_cast<uint8_t*>(piece.data()), piece.size()});
            count += piece.size();
        }
    const bool injected = injectedFailure();
    if (injected) {
        // Half of the bytes go out, then the failure.
        size_t keep = count / 2, kept = 0;
        for (; kept < parts.size() && keep > parts[kept].iov_len; ++kept)
            keep -= parts[kept].iov_len;
        parts.resize(kept + (kept < parts.size() ? 1 : 0));
        if (!parts.empty())
            parts.back().iov_len = keep;
    }
    size_t next = 0;
    while (next < parts.size()) {
        const int batch = static_cast<int>(std::min<size_t>(parts.size() - next, IOV_MAX));
        const ssize_t done = ::writev(save_.fd, &parts[next], batch);
        if (done < 0 && errno == EINTR)
            continue;
        if (done < 0 || (done == 0 && parts[next].iov_len > 0)) {
            abandon();
            return U3D_E_IO;
        }
        // Step past what went out; a part written in part starts later.
        size_t left = static_cast<size_t>(done);
        while (next < parts.size() && left >= parts[next].iov_len)
            left -= parts[next++].iov_len;
        if (left > 0) {
            parts[next].iov_base = static_cast<uint8_t*>(parts[next].iov_base) + left;
            parts[next].iov_len -= left;
        }
    }
    if (injected) {
        abandon();
        return U3D_E_IO;
    }
    return U3D_OK;
}

void StdioBuffer::abandon()
{
    if (save_.fd < 0)
        return;
    discard();
    failed_ = true;
}

void StdioBuffer::discard()
{
    safeSaveAbort(&save_);
}

U3DResult StdioBuffer::Close()
{
    if (save_.fd < 0) {
        const bool abandoned = failed_;
        failed_ = false;
        return abandoned ? U3D_E_IO : U3D_E_NOT_INITIALIZED;
    }
    if (!complete_ || failed_) {
        discard();
        return U3D_E_IO;
    }
    return safeSaveCommit(&save_) == kSafeSaveDone ? U3D_OK : U3D_E_IO;
}

}  // namespace u3d
