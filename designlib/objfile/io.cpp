// Object-file container, the file side: tracked memory blocks, the file
// layer, the buffered stream, messages, and opening and closing an object
// file (with the safe save). It knows nothing of the object model; the class
// table, the sections, the drawing's header values and the block framing are
// in io_sect.cpp. Called by the record templates, the object classes and the
// loader; the only caller outside reads drawings.
#include "designlib/objfile/io.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/system/safesave.h"

// ---------------------------------------------------------------------------
// Tracked blocks

static IoBlockLink s_defaultList = {&s_defaultList, &s_defaultList};
static IoBlockLink* s_currentList = &s_defaultList;

// The links sit in front of the payload; 16 bytes keep the payload aligned
// for doubles and pointers.
static_assert(sizeof(IoBlockLink) % alignof(std::max_align_t) == 0, "payload alignment");

static IoBlockLink* linkOf(void* payload)
{
    return reinterpret_cast<IoBlockLink*>(static_cast<char*>(payload) - sizeof(IoBlockLink));
}

void ioInitBlockList(IoBlockLink* list)
{
    list->next = list->prev = list;
}

IoBlockLink* ioSetBlockList(IoBlockLink* list)
{
    IoBlockLink* previous = s_currentList;
    s_currentList = list ? list : &s_defaultList;
    return previous;
}

void ioFreeBlock(void* payload)
{
    if (!payload)
        return;
    IoBlockLink* link = linkOf(payload);
    link->prev->next = link->next;
    link->next->prev = link->prev;
    std::free(link);
}

void ioFreeBlockList(IoBlockLink* list)
{
    while (list->next != list) {
        IoBlockLink* link = list->next;
        link->prev->next = link->next;
        link->next->prev = link->prev;
        std::free(link);
    }
}

void* ioAlloc(void** holder, int32_t* countHolder, int32_t count, size_t size)
{
    void* block = nullptr;
    if (count > 0 && size > 0 && static_cast<size_t>(count) <= (SIZE_MAX / 2 - sizeof(IoBlockLink)) / size) {
        size_t bytes = static_cast<size_t>(count) * size;
        IoBlockLink* link = static_cast<IoBlockLink*>(std::calloc(1, sizeof(IoBlockLink) + bytes));
        if (link) {
            link->next = s_currentList;
            link->prev = s_currentList->prev;
            s_currentList->prev->next = link;
            s_currentList->prev = link;
            block = link + 1;
        }
    }
    if (countHolder) {
        void* old = holder ? *holder : nullptr;
        if (old && block) {
            int32_t keep = *countHolder < count ? *countHolder : count;
            if (keep > 0)
                std::memcpy(block, old, static_cast<size_t>(keep) * size);
        }
        ioFreeBlock(old);
        if (holder)
            *holder = nullptr;
        // A failure leaves no count that promises elements which are not there.
        *countHolder = block ? count : 0;
    }
    if (holder && block)
        *holder = block;
    return block;
}

void ioFree(void** holder)
{
    if (!holder)
        return;
    ioFreeBlock(*holder);
    *holder = nullptr;
}

char* ioStrDup(const char* text, int32_t length, char** holder)
{
    if (holder)
        ioFreeArray(holder);
    if (length < 0)
        length = 0;
    char* copy = static_cast<char*>(ioAlloc(nullptr, nullptr, length + 1, 1));
    if (copy && length > 0 && text)
        std::memcpy(copy, text, static_cast<size_t>(length));
    if (holder)
        *holder = copy;
    return copy;
}

void ioFreeString(char** holder)
{
    ioFreeArray(holder);
}

// ---------------------------------------------------------------------------
// File layer

static int posixOpen(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags | O_CLOEXEC, mode);
}
static int posixClose(int fd)
{
    return ::close(fd);
}
static ssize_t posixPread(int fd, void* buffer, size_t count, off_t offset)
{
    ssize_t done;
    do
        done = ::pread(fd, buffer, count, offset);
    while (done < 0 && errno == EINTR);
    return done;
}
static ssize_t posixPwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    ssize_t done;
    do
        done = ::pwrite(fd, buffer, count, offset);
    while (done < 0 && errno == EINTR);
    return done;
}
// Only a regular file has a size to read to: a FIFO or device is refused.
static off_t posixSize(int fd)
{
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return info.st_size;
}
static int posixFsync(int fd)
{
    return ::fsync(fd);
}
// The rename of the safe save: the written file takes the place of the
// target only through the platform's safe save, which keeps the target's
// mode, owner and links and refuses a locked file or one this user could
// not write (errno tells which).
static int posixRename(const char* from, const char* to)
{
    return safeSaveReplaceWith(from, to) == kSafeSaveDone ? 0 : -1;
}
static int posixUnlink(const char* path)
{
    return ::unlink(path);
}

static const IoFileOps s_posixOps = {posixOpen, posixClose, posixPread,  posixPwrite,
                                     posixSize, posixFsync, posixRename, posixUnlink};
static const IoFileOps* s_ops = &s_posixOps;

const IoFileOps* ioSetFileOps(const IoFileOps* ops)
{
    const IoFileOps* previous = s_ops;
    s_ops = ops ? ops : &s_posixOps;
    return previous;
}

const IoFileOps* ioDefaultFileOps()
{
    return &s_posixOps;
}

static bool isFourCharCode(const char* code)
{
    return code && std::strlen(code) == 4;
}

// Exclusive creation: an existing file of the name is never reused.
static int createExclusive(const char* path, int* fd)
{
    errno = 0;
    *fd = s_ops->open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    if (*fd >= 0)
        return 0;
    return errno == ENAMETOOLONG ? IO_ERR_NAME_TOO_LONG : 2;
}

int ioCreateFile(const char* path, const char* creator, const char* type)
{
    if (!isFourCharCode(creator) || !isFourCharCode(type))
        return -1;
    int fd;
    int result = createExclusive(path, &fd);
    if (result == 0)
        s_ops->close(fd);
    return result;
}

int ioDeleteFile(const char* path)
{
    errno = 0;
    if (s_ops->unlink(path) == 0)
        return 0;
    if (errno == ENOENT)
        return 2;
    return errno == ENAMETOOLONG ? IO_ERR_NAME_TOO_LONG : -1;
}

int ioRenameFile(const char* oldPath, const char* newPath)
{
    errno = 0;
    if (s_ops->rename(oldPath, newPath) == 0)
        return 0;
    return errno == ENAMETOOLONG ? IO_ERR_NAME_TOO_LONG : -1;
}

// ---------------------------------------------------------------------------
// Messages

static IoMessageObserver s_observer;
static char s_report[256];
static char s_reportNumber[16];
static char s_trace[256];
static char s_traceVersion[512];

IoMessageObserver ioSetMessageObserver(IoMessageObserver observer)
{
    IoMessageObserver previous = s_observer;
    s_observer = observer;
    return previous;
}

const char* ioReport(int number, const char* message, const char* placeholder)
{
    if (!message)
        message = "";
    char severity = message[0];
    const char* text = severity ? message + 1 : message;
    const char* insert = placeholder ? placeholder : "";
    size_t insertLength = std::strlen(insert);
    size_t out = 0;
    const size_t limit = sizeof s_report - 1;
    bool replacing = true;
    while (*text && out < limit) {
        if (replacing && text[0] == '^' && text[1] == '0') {
            if (out + insertLength > limit) {
                replacing = false;  // the rest is copied as it stands
                continue;
            }
            std::memcpy(s_report + out, insert, insertLength);
            out += insertLength;
            text += 2;
            continue;
        }
        s_report[out++] = *text++;
    }
    s_report[out] = '\0';
    std::snprintf(s_reportNumber, sizeof s_reportNumber, "%d", number);
    if (s_observer)
        s_observer(severity, s_report);
    return s_report;
}

void ioTrace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(s_trace, sizeof s_trace, format, args);
    va_end(args);
    if (s_observer)
        s_observer(0, s_trace);
}

void ioTraceVersion(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(s_traceVersion, sizeof s_traceVersion, format, args);
    va_end(args);
    if (s_observer)
        s_observer(0, s_traceVersion);
}

const char* ioTraceText()
{
    return s_trace;
}
const char* ioTraceVersionText()
{
    return s_traceVersion;
}

// Unsigned arithmetic: the sum passes 2^31 for any date after 1987.
uint32_t ioTimeStamp(int64_t secondsSince1970)
{
    return static_cast<uint32_t>(static_cast<uint64_t>(secondsSince1970)) + 0x710BA980u;
}

// ---------------------------------------------------------------------------
// Buffered stream

enum {
    READ_WINDOW = 64 * 1024,
    WRITE_WINDOW = 64 * 1024
};

static void streamFlush(IoStream* stream)
{
    int32_t done = 0;
    while (done < stream->length) {
        ssize_t n =
            s_ops->pwrite(stream->fd, stream->buffer + done, static_cast<size_t>(stream->length - done),
                          static_cast<off_t>(stream->offset + done));
        if (n <= 0) {
            stream->error = 1;
            break;
        }
        done += static_cast<int32_t>(n);
    }
    stream->offset += stream->length;
    if (stream->offset > stream->fileSize)
        stream->fileSize = stream->offset;
    stream->length = 0;
}

static void streamWrite(IoStream* stream, const uint8_t* bytes, int32_t count)
{
    if (stream->fd < 0) {
        stream->error = 1;
        return;
    }
    while (count > 0) {
        if (stream->length == stream->capacity)
            streamFlush(stream);
        int32_t room = stream->capacity - stream->length;
        int32_t chunk = count < room ? count : room;
        std::memcpy(stream->buffer + stream->length, bytes, static_cast<size_t>(chunk));
        stream->length += chunk;
        bytes += chunk;
        count -= chunk;
    }
}

void ioStreamWrite(io_buf* io, const uint8_t* bytes, int32_t count)
{
    streamWrite(&io->stream, bytes, count);
}

// Refills the window at position; false when nothing is there.
static bool streamFill(IoStream* stream, int64_t position)
{
    stream->offset = position;
    stream->at = 0;
    stream->length = 0;
    if (stream->fd < 0)
        return false;
    int64_t want = stream->fileSize - position;
    if (want > stream->capacity)
        want = stream->capacity;
    if (want <= 0)
        return false;
    ssize_t n =
        s_ops->pread(stream->fd, stream->buffer, static_cast<size_t>(want), static_cast<off_t>(position));
    if (n < 0)
        stream->error = 1;
    if (n <= 0)
        return false;
    stream->length = static_cast<int32_t>(n);
    return true;
}

int ioGetByte(io_buf* io)
{
    IoStream* stream = &io->stream;
    int64_t position = stream->offset + stream->at;
    if (position >= stream->limit || (stream->at >= stream->length && !streamFill(stream, position))) {
        stream->eof = 1;
        return -1;
    }
    return stream->buffer[stream->at++];
}

int32_t ioReadBytes(io_buf* io, void* bytes, int32_t count)
{
    uint8_t* out = static_cast<uint8_t*>(bytes);
    IoStream* stream = &io->stream;
    int32_t done = 0;
    while (done < count) {
        int64_t position = stream->offset + stream->at;
        if (position >= stream->limit)
            break;
        if (stream->at >= stream->length && !streamFill(stream, position))
            break;
        int64_t chunk = stream->length - stream->at;
        if (chunk > stream->limit - position)
            chunk = stream->limit - position;
        if (chunk > count - done)
            chunk = count - done;
        std::memcpy(out + done, stream->buffer + stream->at, static_cast<size_t>(chunk));
        stream->at += static_cast<int32_t>(chunk);
        done += static_cast<int32_t>(chunk);
    }
    if (done < count) {
        stream->eof = 1;
        std::memset(out + done, 0xFF, static_cast<size_t>(count - done));
    }
    return done;
}

int64_t ioTell(const io_buf* io)
{
    const IoStream* stream = &io->stream;
    return stream->offset + (stream->writing ? stream->length : stream->at);
}

int ioSeek(io_buf* io, int64_t position)
{
    IoStream* stream = &io->stream;
    if (stream->writing) {
        if (position < 0)
            return -1;
        streamFlush(stream);
        stream->offset = position;
        return 0;
    }
    if (position < 0 || position > stream->fileSize)
        return -1;
    stream->eof = 0;
    if (position >= stream->offset && position <= stream->offset + stream->length) {
        stream->at = static_cast<int32_t>(position - stream->offset);
    } else {
        stream->offset = position;
        stream->at = 0;
        stream->length = 0;
    }
    return 0;
}

int64_t ioBytesLeft(const io_buf* io)
{
    int64_t left = io->stream.limit - ioTell(io);
    return left > 0 ? left : 0;
}

int64_t ioBeginReadBlock(io_buf* io, int32_t length)
{
    int64_t outer = io->stream.limit;
    int64_t end = ioTell(io) + length;
    if (end < outer)
        io->stream.limit = end;
    return outer;
}

int ioEndReadBlock(io_buf* io, int64_t outerLimit)
{
    int64_t end = io->stream.limit;
    io->stream.limit = outerLimit;
    return ioSeek(io, end);
}

// ---------------------------------------------------------------------------
// Opening, closing, failing

static void closeStream(io_buf* io)
{
    if (io->stream.fd >= 0) {
        if (io->stream.writing)
            streamFlush(&io->stream);
        s_ops->close(io->stream.fd);
        io->stream.fd = -1;
    }
    if (io->tempLive) {
        s_ops->unlink(io->writePath);
        io->tempLive = 0;
    }
}

// Frees the io_buf and everything it holds. The file must be closed.
static void ioRelease(io_buf* io)
{
    closeStream(io);
    ioNotifySections(io, io->stream.writing ? IO_SECTION_CLOSE_WRITE : IO_SECTION_CLOSE_READ);
    for (int32_t level = 0; level < io->blockCapacity; ++level)
        ioFreeArray(&io->blocks[level].buffer);
    ioFreeArray(&io->blocks);
    ioFreeArray(&io->refs);
    ioFreeArray(&io->stream.buffer);
    ioFreeString(&io->path);
    ioFreeString(&io->writePath);
    ioFreeBlock(io);
}

int ioFail(io_buf* io, int code, const char* message, const char* placeholder)
{
    if (message)
        ioReport(code, message, placeholder);
    if (io && io->recovery) {
        io->recovery->code = code;
        ioRelease(io);  // closes the stream and removes a temporary file
        throw IoFailure{code};
    }
    return code;
}

// A failure inside ioOpen: unwinds when there is a recovery point, else
// frees the half-made io_buf and returns the code.
static int openFailed(io_buf* io, int code, const char* message)
{
    ioFail(io, code, message, nullptr);
    ioRelease(io);
    return code;
}

static uint32_t wordAt(const uint8_t* bytes, int index)
{
    const uint8_t* p = bytes + 4 * index;
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

static void putWord(uint8_t* bytes, int index, uint32_t value)
{
    uint8_t* p = bytes + 4 * index;
    p[0] = uint8_t(value >> 24);
    p[1] = uint8_t(value >> 16);
    p[2] = uint8_t(value >> 8);
    p[3] = uint8_t(value);
}

// The order in which a writer places the sections; reading goes backwards.
static const int kSectionOrder[6] = {6, 4, 3, 2, 5, 1};
static const int kSectionMinVersion[6] = {3, 3, 0, 0, 0, 0};

static int openForReading(io_buf* io)
{
    errno = 0;
    // Non-blocking, so that a FIFO named as the file is refused by the size
    // check below instead of holding the open until a writer appears; the
    // flag changes nothing for a regular file.
    io->stream.fd = s_ops->open(io->path, O_RDONLY | O_NONBLOCK, 0);
    if (io->stream.fd < 0)
        return openFailed(io, IO_ERR_OPEN, nullptr);
    off_t size = s_ops->size(io->stream.fd);
    if (size < 0)
        return openFailed(io, IO_ERR_OPEN, nullptr);
    io->stream.fileSize = size;
    io->stream.limit = size;
    if (!ioAllocArray(&io->stream.buffer, &io->stream.capacity, READ_WINDOW))
        return openFailed(io, IO_ERR_OPEN, nullptr);

    // The header alone: the sections at the end are read next, and a whole
    // window fetched here would be fetched again for the data segment.
    uint8_t header[IO_HEADER_SIZE];
    if (s_ops->pread(io->stream.fd, header, IO_HEADER_SIZE, 0) != IO_HEADER_SIZE)
        return openFailed(io, IO_ERR_HEADER, nullptr);
    io->stream.offset = IO_HEADER_SIZE;
    uint32_t magic = wordAt(header, 0);
    if ((magic & ~0xFu) != IO_MAGIC && !(io->flags & IO_FLAG_FORCE))
        return openFailed(io, IO_ERR_MAGIC, nullptr);
    io->variant = static_cast<int32_t>(magic & 0xF);
    uint32_t fileVersion = wordAt(header, 1);
    ioDrawingReadHeader(io, wordAt(header, 15), fileVersion);
    if (fileVersion > IO_MAX_FILE_VERSION)
        return openFailed(io, IO_ERR_VERSION, nullptr);
    io->fileVersion = static_cast<uint16_t>(fileVersion);

    ioNotifySections(io, IO_SECTION_OPENED_READ);
    for (int k = 5; k >= 0; --k) {
        int index = kSectionOrder[k];
        uint32_t offset = wordAt(header, index + 2);
        if (offset > io->stream.fileSize)
            return openFailed(io, IO_ERR_TRUNCATED, "SFile appears to have been truncated");
        // A section that starts at the file's end holds no bytes: it has no
        // entries, as a section that is not there, instead of a count read
        // past the end.
        if (offset == 0 || offset == io->stream.fileSize)
            continue;
        if (ioSeek(io, offset) != 0) {
            ioReport(0, "Wfseek failed in ioOpen1", nullptr);
            continue;
        }
        IoSectionOp op = ioSectionOpOf(index);
        int result = op ? op(io, IO_SECTION_READ) : 0;
        if (result < 0)
            return openFailed(io, result, nullptr);  // reported by the section
    }
    uint32_t dataOffset = wordAt(header, 2);
    if (ioSeek(io, dataOffset) != 0)
        ioTrace("[ioOpen] fseek failed: couldn't find data segment [%lx, %d]",
                static_cast<unsigned long>(dataOffset), -1);
    ioDrawingSetRelease(io, ioMatchRelease(io));
    return 0;
}

static int openForWriting(io_buf* io, int32_t version)
{
    io->stream.writing = 1;
    int32_t length = static_cast<int32_t>(std::strlen(io->path));
    ioStrDup(io->path, length, &io->writePath);
    if (!io->writePath)
        return openFailed(io, IO_ERR_OPEN, nullptr);
    if (io->flags & IO_FLAG_FORCE) {
        errno = 0;
        io->stream.fd = s_ops->open(io->path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (io->stream.fd < 0)
            return openFailed(io, errno == ENAMETOOLONG ? IO_ERR_NAME_TOO_LONG : IO_ERR_OPEN, nullptr);
    } else {
        // Safe save: a new file next to the original, moved over it at close.
        static const char kLastCharacters[] = "$#%_@";
        int result = 2;
        for (const char* c = kLastCharacters; *c; ++c) {
            io->writePath[length - 1] = *c;
            result = createExclusive(io->writePath, &io->stream.fd);
            if (result == 0)
                break;
        }
        if (result != 0)
            return openFailed(io, result == 2 ? IO_ERR_NO_TEMP : result, nullptr);
        io->tempLive = 1;
    }
    if (!ioAllocArray(&io->stream.buffer, &io->stream.capacity, WRITE_WINDOW))
        return openFailed(io, IO_ERR_OPEN, nullptr);

    if (version > IO_MAX_FILE_VERSION)
        version = IO_MAX_FILE_VERSION;
    if (version < 0)
        version = 0;
    io->fileVersion = static_cast<uint16_t>(version);
    uint8_t header[IO_HEADER_SIZE] = {};
    putWord(header, 1, io->fileVersion);
    putWord(header, 2, IO_HEADER_SIZE);
    putWord(header, 15, ioTimeStamp(static_cast<int64_t>(std::time(nullptr))));
    streamWrite(&io->stream, header, IO_HEADER_SIZE);
    streamFlush(&io->stream);
    if (io->stream.error)
        return openFailed(io, IO_ERR_WRITE_HEADER, nullptr);

    ioNotifySections(io, IO_SECTION_OPENED_WRITE);
    if (ioSeek(io, IO_HEADER_SIZE) != 0)
        ioTrace("fseek failed: couldn't find data segment [%lx, %d]",
                static_cast<unsigned long>(IO_HEADER_SIZE), -1);
    return 0;
}

int ioOpen(io_buf** out, const char* path, int32_t pathLength, int32_t flags, int32_t version,
           IoRecovery* recovery, ObjDrawing* drawing)
{
    if (out)
        *out = nullptr;
    io_buf* io = static_cast<io_buf*>(ioAlloc(nullptr, nullptr, 1, sizeof(io_buf)));
    if (!io)
        return IO_ERR_OPEN;
    io->stream.fd = -1;
    io->recovery = recovery;
    io->flags = flags;
    io->drawing = drawing;
    io->emit = 1;
    for (int16_t& index : io->classIndexOfCode)
        index = -1;
    int direction = flags & (IO_FLAG_READ | IO_FLAG_WRITE);
    if (!out || !path || pathLength <= 0 || std::memchr(path, 0, static_cast<size_t>(pathLength)) ||
        (direction != IO_FLAG_READ && direction != IO_FLAG_WRITE))
        return openFailed(io, IO_ERR_BAD_ARG, "TBad Arg in ioOpen");
    if (!ioStrDup(path, pathLength, &io->path))
        return openFailed(io, IO_ERR_OPEN, nullptr);
    if (!ioAllocArray(&io->blocks, &io->blockCapacity, 4))
        return openFailed(io, IO_ERR_OPEN, nullptr);

    int result;
    if (direction == IO_FLAG_READ) {
        io->mode = 'r';
        io->release = IO_READ_RELEASE;
        result = openForReading(io);
    } else {
        io->mode = 'w';
        io->release = static_cast<uint16_t>(ioDrawingRelease(io));
        result = openForWriting(io, version);
    }
    if (result != 0)
        return result;
    *out = io;
    return 0;
}

// Writing: end marker, sections in table order, then the final header.
static void writeTrailer(io_buf* io)
{
    // Two -1 longs in the record templates' compact form: one 0xFF byte each.
    ioPutByte(io, 0xFF);
    ioPutByte(io, 0xFF);
    uint8_t header[IO_HEADER_SIZE] = {};
    for (int k = 0; k < 6; ++k) {
        int index = kSectionOrder[k];
        IoSectionOp op = ioSectionOpOf(index);
        if (!op || kSectionMinVersion[k] > io->fileVersion)
            continue;
        putWord(header, index + 2, static_cast<uint32_t>(ioTell(io)));
        op(io, IO_SECTION_WRITE);
    }
    int64_t end = ioTell(io);
    uint32_t magic = IO_MAGIC | 0xF;
    if (io->release >= 212)
        magic = IO_MAGIC | (ioDrawingMetric(io) ? 1u : 0u);
    putWord(header, 0, magic);
    putWord(header, 1, io->fileVersion);
    putWord(header, 2, IO_HEADER_SIZE);
    ioSeek(io, 0);
    streamWrite(&io->stream, header, IO_HEADER_SIZE);
    ioSeek(io, end);
    streamFlush(&io->stream);
}

int ioClose(io_buf* io)
{
    if (!io)
        return IO_ERR_BAD_ARG;
    int result = 0;
    if (io->stream.writing) {
        if (io->stream.fd >= 0) {
            io->emit = 1;  // a counting pass left unfinished must not swallow the trailer
            while (io->blockDepth > 0)
                ioEndBlock(io, true);  // a frame left open is still closed
            writeTrailer(io);
        }
        ioNotifySections(io, IO_SECTION_CLOSE_WRITE);
        if (io->stream.error || io->stream.fd < 0)
            result = IO_ERR_STREAM;
        if (io->stream.fd >= 0) {
            if (s_ops->fsync(io->stream.fd) != 0)
                result = IO_ERR_STREAM;
            if (s_ops->close(io->stream.fd) != 0)
                result = IO_ERR_STREAM;
            io->stream.fd = -1;
        }
        if (result == 0 && io->tempLive) {
            // One step: the original is never deleted before its replacement is in place.
            result = ioRenameFile(io->writePath, io->path);
            if (result == 0)
                io->tempLive = 0;
        }
        if (io->tempLive) {
            ioDeleteFile(io->writePath);
            io->tempLive = 0;
        }
    } else {
        ioNotifySections(io, IO_SECTION_CLOSE_READ);
        if (io->stream.error)
            result = IO_ERR_STREAM;
        if (io->stream.fd >= 0)
            s_ops->close(io->stream.fd);
        io->stream.fd = -1;
    }
    if (result != 0)
        ioFail(io, result, nullptr, nullptr);
    ioRelease(io);
    return result;
}
