// Object-file container: the record of one open object file (io_buf), its
// 64-byte header and numbered sections, the framing of objects and records
// (class index, length, long-length slots), the class table with the release
// match, the safe save, the tracked memory blocks from which a whole drawing
// can be freed at once, and the message and recovery scheme.
//
// The record templates (vtl.h) read and write the values inside the frames;
// the object classes and the drawing record are in obj.h. Library state lives
// in statics: one file is read or written at a time, on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sys/types.h>

struct ObjObject;
struct ObjDrawing;

// ---------------------------------------------------------------------------
// Result codes

enum {
    IO_OK = 0,
    IO_ERR_STREAM = -1,       // stream error when closing
    IO_ERR_BAD_ARG = -100,    // no or empty path, bad open flags, no io_buf
    IO_ERR_OPEN = -101,       // the file cannot be opened
    IO_ERR_HEADER = -102,     // the 64-byte header cannot be read
    IO_ERR_MAGIC = -103,      // not an object file
    IO_ERR_VERSION = -104,    // file version above 7
    IO_ERR_TRUNCATED = -105,  // a section lies beyond the end of the file
    IO_ERR_NO_TEMP = -106,    // no temporary file could be created
    IO_ERR_WRITE_HEADER = -107,
    IO_ERR_CORRUPT = -108,  // corrupt data
    IO_ERR_NAME_TOO_LONG = -37,
};

// Open flags.
enum {
    IO_FLAG_READ = 1,
    IO_FLAG_WRITE = 2,
    IO_FLAG_STATIONERY = 4,  // never set on this platform
    IO_FLAG_FORCE = 8,       // reading: any magic; writing: in place
};

// Section modes.
enum {
    IO_SECTION_OPENED_READ = 0,
    IO_SECTION_OPENED_WRITE = 1,
    IO_SECTION_READ = 2,
    IO_SECTION_WRITE = 3,
    IO_SECTION_CLOSE_READ = 4,
    IO_SECTION_CLOSE_WRITE = 5,
};

enum {
    IO_HEADER_SIZE = 64,
    IO_MAGIC = 0x00ABCDE0,
    IO_MAX_FILE_VERSION = 7,
    IO_MAX_CLASSES = 2048,
    IO_CLASS_NAME_CAPACITY = 28,  // characters kept of a class name
    IO_PIECE_MAX = 0x7F00,        // bytes of one written block piece
    IO_LONG_LENGTH_BIT = 0x100000,
    IO_MAX_READ_DEPTH = 64,  // objects nested deeper are corrupt data
    IO_READ_RELEASE = 212,
};

// ---------------------------------------------------------------------------
// Tracked memory blocks. A block is a zero-filled payload behind two links
// that chain it into the list that was current when it was allocated. A list
// is a head of the same two links; it is empty when it points to itself.

struct IoBlockLink {
    IoBlockLink* next;
    IoBlockLink* prev;
};

void ioInitBlockList(IoBlockLink* list);
// Makes list current (none: the global default list) and returns the list it
// replaces.
IoBlockLink* ioSetBlockList(IoBlockLink* list);
// Frees every block of the list and leaves it empty.
void ioFreeBlockList(IoBlockLink* list);
// Unlinks one block (by its payload) and frees it; none does nothing.
void ioFreeBlock(void* payload);

// A zeroed tracked block of count x size bytes in the current list. With a
// count holder, the first min(old count, count) elements of *holder are
// copied over, the old block is freed and the holder receives the new count.
// With a pointer holder, it receives the new block. A size of 0 or a failed
// allocation returns none; with a count holder the old block is then freed,
// the pointer holder cleared and the count set to 0.
void* ioAlloc(void** holder, int32_t* countHolder, int32_t count, size_t size);
void ioFree(void** holder);
// A tracked copy of length bytes of text with a NUL after them; with a
// holder, the text it held is freed first and the holder receives the copy.
char* ioStrDup(const char* text, int32_t length, char** holder);
void ioFreeString(char** holder);

// Typed forms of ioAlloc/ioFree for holders of any element type.
template <typename T>
T* ioAllocArray(T** holder, int32_t* countHolder, int32_t count)
{
    void* old = holder ? static_cast<void*>(*holder) : nullptr;
    void* block = ioAlloc(holder ? &old : nullptr, countHolder, count, sizeof(T));
    if (holder)
        *holder = static_cast<T*>(old);
    return static_cast<T*>(block);
}
template <typename T>
void ioFreeArray(T** holder)
{
    void* old = *holder;
    ioFree(&old);
    *holder = nullptr;
}

// ---------------------------------------------------------------------------
// The file layer. POSIX calls by default; tests replace them to inject
// failures and the benchmark to count the bytes fetched.

struct IoFileOps {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
    ssize_t (*pwrite)(int fd, const void* buffer, size_t count, off_t offset);
    off_t (*size)(int fd);  // -1 on failure
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* path);
};

// Installs ops (none: the POSIX calls) and returns the ones replaced.
const IoFileOps* ioSetFileOps(const IoFileOps* ops);
const IoFileOps* ioDefaultFileOps();

// Creates a new file exclusively (an existing one is never reused): 0,
// -37 for a name the system finds too long, -1 when creator or type is not
// four characters, 2 when the file cannot be created. Creator and type are
// checked but not kept on this platform.
int ioCreateFile(const char* path, const char* creator, const char* type);
// 0, 2 when there is no such file, -37 or -1 for other failures.
int ioDeleteFile(const char* path);
// Replaces newPath by oldPath in one step: 0, -37, or -1.
int ioRenameFile(const char* oldPath, const char* newPath);

// ---------------------------------------------------------------------------
// The io_buf

// The buffered file under an io_buf. Reading: a window of the file, refilled
// only when a read or seek leaves it; limit is the end of the block being
// read, past which bytes read as missing. Writing: pending bytes at offset.
struct IoStream {
    int fd;  // -1 when closed
    uint8_t* buffer;
    int32_t capacity;
    int64_t offset;    // file offset of buffer[0]
    int32_t length;    // valid bytes (reading) or pending bytes (writing)
    int32_t at;        // read cursor within the buffer
    int64_t fileSize;  // reading: size of the file; writing: bytes written
    int64_t limit;     // reading: no byte at or past this is returned
    uint8_t eof;       // a read wanted a byte past the limit
    uint8_t error;     // the file layer failed
    uint8_t writing;
};

struct IoClassEntry {
    int32_t code;  // 0 for a name the registry does not know
    uint16_t version;
    uint8_t chosen;  // writing: the version is fixed for the rest of the file
    char name[IO_CLASS_NAME_CAPACITY + 1];
};

// One level of the block stack: the level's buffer is kept between blocks.
struct IoBlockLevel {
    uint8_t* buffer;
    int32_t used;
    int32_t capacity;
    int32_t classIndex;
    int32_t slot;  // long-length slot of the block, 0 while it has none
};

// The loader's recovery point: ioFail throws IoFailure when the io_buf has
// one; ioProtect turns that back into the code.
struct IoRecovery {
    int code;
};
struct IoFailure {
    int code;
};

struct io_buf {
    char mode;     // 'r', 'w' or 0
    uint8_t emit;  // 0: writers count bytes but write nothing
    char* path;
    char* writePath;  // the file actually written; the path when in place
    uint16_t fileVersion;
    uint16_t release;
    IoStream stream;
    // class table
    int32_t classCapacity;
    int32_t classCount;
    IoClassEntry* classes;
    int16_t classIndexOfCode[64];  // first index of each class code, -1 none
    // block stack: level 0 is the file itself
    int32_t blockCapacity;
    int32_t blockDepth;
    IoBlockLevel* blocks;
    // long-length table (slot 0 reserved)
    int32_t slotCount;
    int32_t slotCapacity;
    int32_t* slots;
    IoRecovery* recovery;
    int32_t flags;
    // shared-reference table (slot 0 reserved)
    ObjObject** refs;
    int32_t refCapacity;
    int32_t refCount;
    int32_t refScopeDepth;
    int32_t variant;  // low 4 bits of the magic, as read
    ObjDrawing* drawing;
    int32_t readDepth;  // objects being read inside one another
    uint8_t tempLive;   // writePath is our temporary file, still on disk
};

// Opens path (pathLength bytes) for reading (flag 1) or writing (flag 2).
// Stores the io_buf in *out and returns 0, or returns a negative code and
// stores none (with a recovery point, the failure unwinds to it instead).
// version: the file version to write (above 7 writes 7). Reading also stores
// the metric flag, time stamp, file version and matched release into drawing
// (none allowed).
int ioOpen(io_buf** out, const char* path, int32_t pathLength, int32_t flags, int32_t version,
           IoRecovery* recovery, ObjDrawing* drawing);
// Ends the file: on writing places the sections and the header and moves the
// temporary file into place. Returns 0 or a code; a failure also unwinds to
// the recovery point. The io_buf is freed either way.
int ioClose(io_buf* io);
// Reports message (when given); with a recovery point closes the file (a
// temporary being written is removed), frees the io_buf and throws
// IoFailure{code}. Without one it returns code.
int ioFail(io_buf* io, int code, const char* message, const char* placeholder);

// Runs body(); a failure unwinding to recovery comes back as its code.
template <typename Body>
int ioProtect(IoRecovery* recovery, Body body)
{
    try {
        return body();
    } catch (const IoFailure& failure) {
        recovery->code = failure.code;
        return failure.code;
    }
}

// Formats a report: the text after its severity letter with each "^0"
// replaced by placeholder, at most 255 characters. The text is dropped (only
// an observer sees it); the returned buffer holds it until the next report.
const char* ioReport(int number, const char* message, const char* placeholder);
// printf-style diagnostics into static buffers of 256 and 512 bytes.
void ioTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void ioTraceVersion(const char* format, ...) __attribute__((format(printf, 1, 2)));
const char* ioTraceText();
const char* ioTraceVersionText();

// Receives every report (severity letter, finished text) and diagnostic
// (severity 0); for tests. Returns the observer replaced.
typedef void (*IoMessageObserver)(char severity, const char* text);
IoMessageObserver ioSetMessageObserver(IoMessageObserver observer);

// Header time stamp: seconds since 1970 plus 0x710BA980, modulo 2^32.
uint32_t ioTimeStamp(int64_t secondsSince1970);

// ---------------------------------------------------------------------------
// Sections. An operation takes (io_buf, mode). The class table (1) and the
// long-length table (5) are built in; the drawing's sections (2, 3, 4, 6)
// are installed by the loader.

typedef int (*IoSectionOp)(io_buf* io, int mode);
void ioSetSectionOp(int index, IoSectionOp op);
void ioNotifySections(io_buf* io, int mode);
int ioClassTableIO(io_buf* io, int mode);
int ioLongLengthIO(io_buf* io, int mode);

// ---------------------------------------------------------------------------
// Class table

// Index of code in the class table; appended (registered name, version 0)
// when missing and append is set, else -1 (also for an unregistered code).
int ioClassIndex(io_buf* io, int code, bool append);
int ioObjectClassIndex(io_buf* io, const ObjObject* object);
// Reading: the version in the file's class table (0 when not listed).
// Writing: chosen once per file from the release table, else defaultVersion;
// 0 in a file of version 0, which records no class versions, and for a code
// the registry does not know, which the class table cannot list.
int ioClassVersion(io_buf* io, int code, int defaultVersion);
// A new object of the class at index, its class name copied into name (none
// allowed); none for an index outside the table or a class the registry does
// not know.
ObjObject* ioNewObjectForIndex(io_buf* io, int index, char* name, int nameSize);
// The release whose class versions match the class table, as reading does.
int ioMatchRelease(io_buf* io);

// ---------------------------------------------------------------------------
// Bytes and blocks

// Writing. Nothing happens while the emit flag is 0.
void ioPutByte(io_buf* io, int byte);
void ioWriteBytes(io_buf* io, const void* bytes, int32_t count);
void ioBeginBlock(io_buf* io, int classIndex);
void ioEndBlock(io_buf* io, bool final);

// Reading. A byte past the limit reads as missing: ioGetByte returns -1 and
// sets the eof flag.
int ioGetByte(io_buf* io);
// Reads count bytes; missing ones read as 0xFF. Returns the bytes read.
int32_t ioReadBytes(io_buf* io, void* bytes, int32_t count);
int64_t ioTell(const io_buf* io);
// Moves to position (0 to the file size): 0, or -1 leaving the position.
int ioSeek(io_buf* io, int64_t position);
// Bytes between the position and the limit.
int64_t ioBytesLeft(const io_buf* io);
// The byte count of a block header's length: a slot reference is looked up;
// a length outside 0 .. bytes left, or a slot outside the table, is corrupt
// data (-108, "SBad data in file"); without a recovery point returns -1.
int32_t ioResolveLength(io_buf* io, int32_t length);
// The byte count a block header's length stands for (a long-length slot
// looked up), or -1 for a slot the table does not hold; never unwinds.
int64_t ioPromisedLength(const io_buf* io, int32_t length);
// Limits reading to the block of length bytes starting here; returns the
// outer limit for ioEndReadBlock, which seeks to the block's end.
int64_t ioBeginReadBlock(io_buf* io, int32_t length);
int ioEndReadBlock(io_buf* io, int64_t outerLimit);

// Between the two halves of the container: the operation of a section (none
// when not installed) and the writer of level 0 (the file).
IoSectionOp ioSectionOpOf(int index);
void ioStreamWrite(io_buf* io, const uint8_t* bytes, int32_t count);

// The drawing's header values, for the file half, which does not know the
// drawing record; each does nothing (or gives 0) without a drawing. Reading
// stores the metric flag (variant 1), the time stamp and the file version,
// then the matched release; writing takes the release and the metric flag.
void ioDrawingReadHeader(io_buf* io, uint32_t timeStamp, uint32_t fileVersion);
void ioDrawingSetRelease(io_buf* io, int release);
int ioDrawingRelease(const io_buf* io);
bool ioDrawingMetric(const io_buf* io);

// Shared-reference scopes of the record templates.
void ioBeginRefScope(io_buf* io);
void ioEndRefScope(io_buf* io);
