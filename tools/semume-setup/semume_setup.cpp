// semume-setup's logic: reads the configuration file line by line, replaces
// key lines that hold no usable value or one below 20, adds the key when it is
// missing (a comment that mentions it does not count), and writes the result
// back: atomically where the replacement keeps the file's owner, group and
// mode, in place where only the file itself may be written.
#include "tools/semume-setup/semume_setup.h"

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace semume {
namespace {

const char kKey[] = "kern.sysv.semume";
const char kReplacement[] = "kern.sysv.semume=20";
const int kMinimumValue = 20;

// Every message goes through here; formats are always our own constants.
__attribute__((format(printf, 2, 3))) void Debug(std::ostream& out, const char* format, ...)
{
    char buffer[512];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    out << buffer;
    out.flush();
}

bool IsPosixSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Reads the whole of an open descriptor. A read error ends reading like the
// end of the file: what was read so far is used.
std::string ReadAll(int fd)
{
    std::string data;
    char chunk[65536];
    for (;;) {
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        data.append(chunk, static_cast<size_t>(got));
    }
    return data;
}

// Splits at line feeds. A text that ends with a line feed yields a final
// empty line, so joining the lines with line feeds gives the text back.
std::vector<std::string> SplitLines(const std::string& data)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos) {
            lines.push_back(data.substr(start));
            return lines;
        }
        lines.push_back(data.substr(start, end - start));
        start = end + 1;
    }
}

// Whether line sets the key: after leading white space, the key itself,
// then white space, "=" or the end of the line. A longer name
// ("kern.sysv.semume_max") is another setting, and a line whose first
// non-blank character is "#" is a comment: neither is touched, and neither
// counts as the setting being present.
bool IsKeyLine(const std::string& line)
{
    size_t start = 0;
    while (start < line.size() && IsPosixSpace(line[start]))
        ++start;
    const size_t keyLength = sizeof kKey - 1;
    if (line.compare(start, keyLength, kKey) != 0)
        return false;
    size_t after = start + keyLength;
    return after == line.size() || line[after] == '=' || IsPosixSpace(line[after]);
}

// Opens path for reading only when it is a regular file (a link to one
// counts). Anything else (a FIFO, a device, a folder) is a file that cannot
// be opened for reading, found before any open or read could block on it.
// -1 when not opened.
int OpenRegularForReading(const std::string& path)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    // Not blocking even if the name was swapped for a FIFO meanwhile; the
    // descriptor's own type decides.
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0 && (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        close(fd);
        fd = -1;
    }
    return fd;
}

// The value after the first "=": a decimal integer at the start of the
// trimmed text, anything after it ignored. No number counts as too small.
bool ValueInOrder(const std::string& line, size_t equals)
{
    std::string text = line.substr(equals + 1);
    RemoveLeadingAndTrailingWhiteSpaces(text);
    if (text.empty())
        return false;
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    long value = strtol(begin, &end, 10);
    if (end == begin)
        return false;
    // Out of range saturates, which keeps the sign: huge is in order, hugely
    // negative is not.
    return value >= kMinimumValue;
}

bool WriteAll(int fd, const std::string& data)
{
    size_t done = 0;
    while (done < data.size()) {
        ssize_t put = write(fd, data.data() + done, data.size() - done);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return true;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

// Writes `data` to a new temporary file beside `target` with the given mode
// and owner, flushed to disk. Returns its path, or "" (nothing left behind).
std::string WriteTemporary(const std::string& target, const std::string& data, mode_t mode,
                           const struct stat* owner)
{
    std::string pattern = FolderOf(target) + "/.sysctl.conf.XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0)
        return "";
    bool ok = WriteAll(fd, data) && fchmod(fd, mode) == 0;
    if (ok && owner && (owner->st_uid != geteuid() || owner->st_gid != getegid()))
        ok = fchown(fd, owner->st_uid, owner->st_gid) == 0;
    ok = ok && fsync(fd) == 0;
    ok = (close(fd) == 0) && ok;
    if (!ok) {
        unlink(name.data());
        return "";
    }
    return std::string(name.data());
}

// Whether a file replaced by one this process creates can be given the
// original's owner, group and mode: root can give it any; anyone else only
// when the file is theirs and its group is one of theirs (otherwise the
// replacement would change hands, or lose a set-group-ID bit).
bool ReplacementKeepsOwnership(const struct stat& original)
{
    uid_t caller = geteuid();
    if (caller == 0)
        return true;
    if (original.st_uid != caller)
        return false;
    if (original.st_gid == getegid())
        return true;
    int count = getgroups(0, nullptr);
    if (count <= 0)
        return false;
    std::vector<gid_t> groups(static_cast<size_t>(count));
    count = getgroups(count, groups.data());
    for (int i = 0; i < count; ++i)
        if (groups[static_cast<size_t>(i)] == original.st_gid)
            return true;
    return false;
}

// Replaces the file `resolved` (no link) with `data`, keeping its mode and
// owner. False leaves it unchanged.
bool ReplaceFile(const std::string& resolved, const struct stat& original, const std::string& data)
{
    std::string temporary = WriteTemporary(resolved, data, original.st_mode & 07777, &original);
    if (temporary.empty())
        return false;
    if (rename(temporary.c_str(), resolved.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

// Rewrites the open file `fd` with `data` where it stands, so that its
// owner, group and mode stay whoever may write it. The space for the new
// contents is claimed first: when the disk cannot hold them, false leaves
// the file as it was. A failure after that (an I/O error) also gives false.
bool RewriteInPlace(int fd, const std::string& data)
{
    const off_t size = static_cast<off_t>(data.size());
    if (size > 0) {
        int claimed = posix_fallocate(fd, 0, size);
        if (claimed == ENOSPC || claimed == EFBIG || claimed == EDQUOT)
            return false;
    }
    size_t done = 0;
    while (done < data.size()) {
        ssize_t put = pwrite(fd, data.data() + done, data.size() - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        done += static_cast<size_t>(put);
    }
    return ftruncate(fd, size) == 0 && fsync(fd) == 0;
}

// Writes `data` over the file that `path` names (the target, when it is a
// symbolic link). Whether the caller may change it at all is the file's own
// write permission, never the folder's: a file the caller cannot open for
// writing is refused (false, unchanged) even when the folder would let a
// replacement be renamed over it. A file the caller may write goes through
// a temporary file and a rename when the replacement keeps its owner, group
// and mode, and is otherwise, or when its folder takes no new file, written
// in place.
bool RewriteFile(const std::string& path, const std::string& data)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved))
        return false;
    int fd = open(resolved, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat original;
    if (fstat(fd, &original) != 0 || !S_ISREG(original.st_mode)) {
        close(fd);
        return false;
    }
    bool ok = ReplacementKeepsOwnership(original) && ReplaceFile(resolved, original, data);
    if (!ok)
        ok = RewriteInPlace(fd, data);
    ok = (close(fd) == 0) && ok;
    return ok;
}

// Creates `path` holding `data`, only when no file of that name exists, so
// that an existing file that merely cannot be read is never overwritten.
bool CreateFile(const std::string& path, const std::string& data)
{
    struct stat existing;
    if (lstat(path.c_str(), &existing) == 0)
        return false;
    std::string temporary = WriteTemporary(path, data, 0644, nullptr);
    if (temporary.empty())
        return false;
    // link() refuses to replace a file that appeared meanwhile.
    bool ok = link(temporary.c_str(), path.c_str()) == 0;
    unlink(temporary.c_str());
    return ok;
}

}  // namespace

void RemoveLeadingAndTrailingWhiteSpaces(std::string& text)
{
    size_t begin = 0;
    while (begin < text.size() && IsPosixSpace(text[begin]))
        ++begin;
    size_t end = text.size();
    while (end > begin && IsPosixSpace(text[end - 1]))
        --end;
    text = text.substr(begin, end - begin);
}

int Run(const std::string& path, bool checkOnly, std::ostream& out)
{
    int fd = OpenRegularForReading(path);
    if (fd < 0) {
        if (checkOnly) {
            Debug(out, "a change to /etc/sysctl.conf is needed.\n");
            return kChanged;
        }
        if (!CreateFile(path, std::string(kReplacement) + "\n")) {
            Debug(out, "Failed to create /etc/sysctl.conf.\n");
            return kCreateFailed;
        }
        Debug(out, "/etc/sysctl.conf file created\n");
        return kChanged;
    }

    std::string original = ReadAll(fd);
    close(fd);

    bool changed = false;
    bool keySeen = false;
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines(original)) {
        if (!IsKeyLine(line)) {
            lines.push_back(line);
            continue;
        }
        keySeen = true;
        size_t equals = line.find('=');
        if (equals != std::string::npos && ValueInOrder(line, equals)) {
            lines.push_back(line);
        } else {
            lines.push_back(kReplacement);
            changed = true;
        }
    }
    if (!keySeen) {
        lines.push_back(kReplacement);
        changed = true;
    }

    if (checkOnly) {
        if (changed)
            Debug(out, "a change to /etc/sysctl.conf is needed.\n");
        else
            Debug(out, "no change to /etc/sysctl.conf is needed.\n");
        return changed ? kChanged : kNoChange;
    }

    std::string rewritten;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            rewritten += '\n';
        rewritten += lines[i];
    }
    if (!RewriteFile(path, rewritten)) {
        Debug(out, "Failed to open /etc/sysctl.conf for writing.\n");
        return kWriteFailed;
    }
    if (changed) {
        Debug(out, "'kern.sysv.semume=20' has been added to /etc/sysctl.conf\n");
        return kChanged;
    }
    Debug(out, "no change to /etc/sysctl.conf was needed\n");
    return kNoChange;
}

}  // namespace semume
