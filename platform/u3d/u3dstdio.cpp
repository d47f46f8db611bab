// The standard-file write buffer. Open creates a temporary file beside the
// target (exclusively, in the same folder so that the final rename stays on
// one file system); a close after a complete write renames it over the
// target, anything else removes it. A failed or interrupted export thus
// never leaves a partial file, and an existing file stays as it was.
#include <fcntl.h>
#include <sys/stat.h>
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
    if (fd_ >= 0)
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
    if (fd_ >= 0)
        return U3D_E_INVALID_ARGUMENT;
    const std::string target = path;
    if (target.back() == '/')
        return U3D_E_INVALID_ARGUMENT;
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    // A shortened name keeps the temporary one within the file-name limit.
    std::string pattern = folder + (folder == "/" ? "" : "/") + "." + base.substr(0, 200) + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return U3D_E_IO;
    // Keep the permissions of a file being replaced; a new one gets the usual.
    struct stat existing;
    const mode_t mode = stat(path, &existing) == 0 ? (existing.st_mode & 07777) : 0644;
    fchmod(fd, mode);
    fd_ = fd;
    target_ = target;
    temporary_ = name.data();
    failed_ = false;
    complete_ = false;
    return U3D_OK;
}

U3DResult StdioBuffer::write(const std::vector<std::vector<uint8_t>>& pieces)
{
    if (fd_ < 0)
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
        const ssize_t done = ::writev(fd_, &parts[next], batch);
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
    if (fd_ < 0)
        return;
    discard();
    failed_ = true;
}

void StdioBuffer::discard()
{
    ::close(fd_);
    ::unlink(temporary_.c_str());
    fd_ = -1;
}

U3DResult StdioBuffer::Close()
{
    if (fd_ < 0) {
        const bool abandoned = failed_;
        failed_ = false;
        return abandoned ? U3D_E_IO : U3D_E_NOT_INITIALIZED;
    }
    if (!complete_ || failed_) {
        discard();
        return U3D_E_IO;
    }
    const bool flushed = ::fsync(fd_) == 0;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    if (!flushed || !closed || ::rename(temporary_.c_str(), target_.c_str()) != 0) {
        ::unlink(temporary_.c_str());
        return U3D_E_IO;
    }
    return U3D_OK;
}

}  // namespace u3d
