// Object-file container, the side that knows the object model: the section
// table with the class table (class names against the registry, read and
// written through the record templates) and the long-length table, class
// indexes and versions, the release match, the drawing's header values, the
// framing of written blocks into pieces and long-length slots, the length of
// read blocks, and the shared-reference scopes. io.cpp, the file side, stays
// below the object model and reaches it only through these.
#include <cstring>

#include "designlib/objfile/io.h"
#include "designlib/objfile/obj.h"
#include "designlib/objfile/vtl.h"

// ---------------------------------------------------------------------------
// Section table

static IoSectionOp s_sectionOps[7] = {nullptr, ioClassTableIO, nullptr, nullptr,
                                      nullptr, ioLongLengthIO, nullptr};

IoSectionOp ioSectionOpOf(int index)
{
    return index >= 1 && index <= 6 ? s_sectionOps[index] : nullptr;
}

void ioSetSectionOp(int index, IoSectionOp op)
{
    if (index >= 1 && index <= 6)
        s_sectionOps[index] = op;
}

void ioNotifySections(io_buf* io, int mode)
{
    static const int kOrder[6] = {6, 4, 3, 2, 5, 1};
    for (int index : kOrder)
        if (s_sectionOps[index])
            s_sectionOps[index](io, mode);
}

// Corrupt data in a section or frame: unwinds with -108 when there is a
// recovery point; otherwise the rest of the block reads as missing.
static void corrupt(io_buf* io, const char* message)
{
    ioFail(io, IO_ERR_CORRUPT, message, nullptr);
    io->stream.eof = 1;
    ioSeek(io, io->stream.limit);
}

static void freeClassTable(io_buf* io)
{
    ioFreeArray(&io->classes);
    io->classCapacity = 0;
    io->classCount = 0;
    for (int16_t& index : io->classIndexOfCode)
        index = -1;
}

static int appendClass(io_buf* io, int code, uint16_t version, const char* name)
{
    if (io->classCount == io->classCapacity) {
        int32_t capacity = io->classCapacity ? io->classCapacity * 2 : 16;
        IoClassEntry* grown = ioAllocArray<IoClassEntry>(nullptr, nullptr, capacity);
        if (!grown)
            return -1;
        if (io->classCount)
            std::memcpy(grown, io->classes, sizeof(IoClassEntry) * static_cast<size_t>(io->classCount));
        ioFreeArray(&io->classes);
        io->classes = grown;
        io->classCapacity = capacity;
    }
    IoClassEntry* entry = &io->classes[io->classCount];
    entry->code = code;
    entry->version = version;
    std::strncpy(entry->name, name, IO_CLASS_NAME_CAPACITY);
    entry->name[IO_CLASS_NAME_CAPACITY] = '\0';
    if (code > 0 && code < 64 && io->classIndexOfCode[code] < 0)
        io->classIndexOfCode[code] = static_cast<int16_t>(io->classCount);
    return io->classCount++;
}

int ioClassTableIO(io_buf* io, int mode)
{
    switch (mode) {
    case IO_SECTION_READ: {
        int32_t count = -1;
        io->stream.eof = 0;
        vtlFormat(io, VTL("i"), &count);
        if (count < 0 || count > IO_MAX_CLASSES || count > ioBytesLeft(io)) {
            corrupt(io, "SFile has been corrupted. Cannot read.");
            return IO_ERR_CORRUPT;
        }
        for (int32_t k = 0; k < count; ++k) {
            char name[IO_CLASS_NAME_CAPACITY + 1] = {};
            uint16_t nameLength = IO_CLASS_NAME_CAPACITY;
            uint16_t version = 0;
            if (io->fileVersion >= 1)
                vtlFormat(io, VTL("Cs"), &nameLength, name, &version);
            else
                vtlFormat(io, VTL("C"), &nameLength, name);
            if (io->stream.eof) {
                corrupt(io, "SFile has been corrupted. Cannot read.");
                return IO_ERR_CORRUPT;
            }
            int code = objClassByName(name);
            if (code == 0)
                ioReport(0, "WFile contains object(s) of type '^0' that cannot be read", name);
            if (appendClass(io, code, version, name) < 0) {
                corrupt(io, "SFile has been corrupted. Cannot read.");
                return IO_ERR_CORRUPT;
            }
        }
        return 0;
    }
    case IO_SECTION_WRITE: {
        int32_t count = io->classCount;
        vtlFormat(io, VTL("i"), &count);
        for (int32_t k = 0; k < count; ++k) {
            IoClassEntry* entry = &io->classes[k];
            uint16_t nameLength = static_cast<uint16_t>(std::strlen(entry->name));
            if (io->fileVersion >= 1)
                vtlFormat(io, VTL("Cs"), &nameLength, entry->name, &entry->version);
            else
                vtlFormat(io, VTL("C"), &nameLength, entry->name);
        }
        return 0;
    }
    case IO_SECTION_CLOSE_READ:
    case IO_SECTION_CLOSE_WRITE:
        freeClassTable(io);
        return 0;
    default:
        return 0;
    }
}

int ioLongLengthIO(io_buf* io, int mode)
{
    switch (mode) {
    case IO_SECTION_READ: {
        int32_t zero = 0;
        int32_t count = -1;
        io->stream.eof = 0;
        vtlFormat(io, VTL("ii"), &zero, &count);
        // Every slot takes at least one byte.
        if (count < 0 || count > ioBytesLeft(io)) {
            corrupt(io, "SBad data in file");
            return IO_ERR_CORRUPT;
        }
        ioFreeArray(&io->slots);
        io->slotCount = io->slotCapacity = 0;
        if (count > 0 && !ioAllocArray(&io->slots, &io->slotCapacity, count)) {
            corrupt(io, "SBad data in file");
            return IO_ERR_CORRUPT;
        }
        vtlFormat(io, VTL("*l"), count, io->slots);
        if (io->stream.eof) {
            corrupt(io, "SBad data in file");
            return IO_ERR_CORRUPT;
        }
        io->slotCount = count;
        return 0;
    }
    case IO_SECTION_WRITE: {
        int32_t zero = 0;
        int32_t count = io->slotCount;
        vtlFormat(io, VTL("ii*l"), &zero, &count, count, io->slots);
        return 0;
    }
    case IO_SECTION_CLOSE_READ:
    case IO_SECTION_CLOSE_WRITE:
        ioFreeArray(&io->slots);
        io->slotCount = io->slotCapacity = 0;
        return 0;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// Class indexes, versions and the release match

static const int kReleases[10] = {100, 101, 212, 213, 250, 270, 271, 299, 300, 700};

struct ReleaseRow {
    int code;
    const char* name;
    uint16_t versions[10];
};

static const ReleaseRow kReleaseRows[13] = {
    {31, "file", {5, 6, 11, 11, 11, 11, 11, 6, 12, 15}}, {15, "adimen", {1, 1, 2, 2, 3, 3, 3, 3, 3, 4}},
    {25, "symbmast", {1, 1, 2, 2, 2, 2, 3, 2, 2, 2}},    {26, "textEd", {2, 2, 1, 1, 1, 1, 1, 1, 1, 1}},
    {18, "rdimen", {2, 2, 3, 3, 6, 6, 6, 6, 6, 6}},      {6, "hatch", {2, 2, 3, 3, 3, 3, 3, 3, 3, 3}},
    {28, "gdt", {1, 1, 3, 3, 3, 3, 3, 3, 3, 3}},         {29, "label", {0, 0, 1, 1, 2, 2, 2, 2, 2, 2}},
    {16, "ldimen", {2, 2, 3, 4, 4, 5, 5, 5, 5, 5}},      {7, "fill", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {27, "ballon", {1, 4, 1, 1, 4, 4, 4, 4, 4, 4}},      {10, "arc", {3, 3, 3, 3, 3, 4, 4, 4, 4, 4}},
    {1, "line", {2, 2, 2, 2, 3, 3, 3, 3, 3, 3}},
};

int ioClassIndex(io_buf* io, int code, bool append)
{
    if (!io || code < 1 || code >= 64)
        return -1;
    int index = io->classIndexOfCode[code];
    if (index >= 0 || !append)
        return index;
    char name[OBJ_NAME_SIZE];
    objClassName(code, name, sizeof name);
    if (!name[0])
        return -1;  // a class without a name cannot be listed
    return appendClass(io, code, 0, name);
}

int ioObjectClassIndex(io_buf* io, const ObjObject* object)
{
    return object ? ioClassIndex(io, object->type, true) : -1;
}

int ioClassVersion(io_buf* io, int code, int defaultVersion)
{
    if (io->mode != 'w') {
        // A class the file does not list was written at version 0.
        int index = ioClassIndex(io, code, false);
        return index >= 0 ? io->classes[index].version : 0;
    }
    int index = ioClassIndex(io, code, true);
    if (index < 0)
        return 0;  // unlisted: a reader will take version 0
    IoClassEntry* entry = &io->classes[index];
    if (!entry->chosen) {
        // A reader of a version-0 file sees version 0 for every class, and a
        // version once used must stay: objects already written depend on it.
        entry->chosen = 1;
        int version = io->fileVersion == 0 ? 0 : defaultVersion;
        for (const ReleaseRow& row : kReleaseRows) {
            if (row.code != code || io->fileVersion == 0)
                continue;
            int column = 9;
            for (int c = 0; c < 10; ++c)
                if (kReleases[c] >= io->release) {
                    column = c;
                    break;
                }
            version = row.versions[column];
            break;
        }
        entry->version = static_cast<uint16_t>(version);
    }
    return entry->version;
}

int ioMatchRelease(io_buf* io)
{
    for (int column = 0; column < 10; ++column) {
        bool matches = true;
        for (int32_t k = 0; k < io->classCount && matches; ++k) {
            const IoClassEntry* entry = &io->classes[k];
            for (const ReleaseRow& row : kReleaseRows) {
                if (entry->code == 0 || row.code != entry->code)
                    continue;
                if (entry->version != row.versions[column]) {
                    ioTraceVersion("match failed: v%d: type '%s' expected version %d, got version %d\n",
                                   kReleases[column], entry->name, row.versions[column], entry->version);
                    matches = false;
                    break;
                }
            }
        }
        if (matches)
            return kReleases[column];
    }
    for (int32_t k = 0; k < io->classCount; ++k)
        ioTraceVersion("match failed: class '%s' version %d\n", io->classes[k].name, io->classes[k].version);
    return 999;
}

ObjObject* ioNewObjectForIndex(io_buf* io, int index, char* name, int nameSize)
{
    if (name && nameSize > 0)
        name[0] = '\0';
    if (!io || index < 0 || index >= io->classCount)
        return nullptr;
    const IoClassEntry* entry = &io->classes[index];
    if (name && nameSize > 0) {
        std::strncpy(name, entry->name, static_cast<size_t>(nameSize - 1));
        name[nameSize - 1] = '\0';
    }
    return entry->code ? objNew(entry->code) : nullptr;
}

// ---------------------------------------------------------------------------
// The drawing's header values

void ioDrawingReadHeader(io_buf* io, uint32_t timeStamp, uint32_t fileVersion)
{
    if (!io->drawing)
        return;
    io->drawing->metric = io->variant == 1;
    io->drawing->timeStamp = timeStamp;
    io->drawing->release = static_cast<int32_t>(fileVersion);
}

void ioDrawingSetRelease(io_buf* io, int release)
{
    if (io->drawing)
        io->drawing->release = release;
}

int ioDrawingRelease(const io_buf* io)
{
    return io->drawing ? io->drawing->release : 0;
}

bool ioDrawingMetric(const io_buf* io)
{
    return io->drawing && io->drawing->metric;
}

// ---------------------------------------------------------------------------
// Writing blocks. Level 0 of the block stack is the file; each deeper level
// gathers the bytes of one block piece in its own buffer so that the length
// can precede them without seeking.

static void writeToStream(io_buf* io, const uint8_t* bytes, int32_t count);

static bool growLevel(io_buf* io, IoBlockLevel* level, int32_t needed)
{
    int32_t capacity = level->capacity ? level->capacity * 2 : 512;
    if (capacity < needed)
        capacity = (needed + 511) / 512 * 512;
    if (capacity > IO_PIECE_MAX)
        capacity = IO_PIECE_MAX;
    uint8_t* grown = ioAllocArray<uint8_t>(nullptr, nullptr, capacity);
    if (!grown) {
        io->stream.error = 1;  // the file will not be kept
        return false;
    }
    if (level->used)
        std::memcpy(grown, level->buffer, static_cast<size_t>(level->used));
    ioFreeArray(&level->buffer);
    level->buffer = grown;
    level->capacity = capacity;
    return true;
}

void ioWriteBytes(io_buf* io, const void* bytes, int32_t count)
{
    if (!io->emit || count <= 0)
        return;
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    if (io->blockDepth == 0) {
        writeToStream(io, in, count);
        return;
    }
    while (count > 0) {
        IoBlockLevel* level = &io->blocks[io->blockDepth];
        if (level->used == IO_PIECE_MAX) {
            // A full piece goes out now under a long-length slot; the block goes on.
            ioEndBlock(io, false);
            continue;
        }
        int32_t room = IO_PIECE_MAX - level->used;
        int32_t chunk = count < room ? count : room;
        if (level->used + chunk > level->capacity && !growLevel(io, level, level->used + chunk))
            return;
        std::memcpy(level->buffer + level->used, in, static_cast<size_t>(chunk));
        level->used += chunk;
        in += chunk;
        count -= chunk;
    }
}

void ioPutByte(io_buf* io, int byte)
{
    if (!io->emit)
        return;
    if (io->blockDepth > 0) {
        IoBlockLevel* level = &io->blocks[io->blockDepth];
        if (level->used < level->capacity) {
            level->buffer[level->used++] = static_cast<uint8_t>(byte);
            return;
        }
    }
    uint8_t value = static_cast<uint8_t>(byte);
    ioWriteBytes(io, &value, 1);
}

void ioBeginBlock(io_buf* io, int classIndex)
{
    if (io->blockDepth + 1 >= io->blockCapacity) {
        int32_t capacity = io->blockCapacity + 4;
        IoBlockLevel* grown = ioAllocArray<IoBlockLevel>(nullptr, nullptr, capacity);
        if (!grown) {
            io->stream.error = 1;
            return;
        }
        std::memcpy(grown, io->blocks, sizeof(IoBlockLevel) * static_cast<size_t>(io->blockCapacity));
        ioFreeArray(&io->blocks);
        io->blocks = grown;
        io->blockCapacity = capacity;
    }
    IoBlockLevel* level = &io->blocks[++io->blockDepth];
    level->used = 0;
    level->classIndex = classIndex;
    level->slot = 0;
}

// The next long-length slot; the first one taken makes a version-0 or -1 file
// a version-2 file, since older readers know no slots.
static int32_t takeSlot(io_buf* io)
{
    int32_t needed = io->slotCount ? io->slotCount + 1 : 2;
    if (needed > io->slotCapacity) {
        int32_t capacity = io->slotCapacity ? io->slotCapacity * 2 : 8;
        int32_t* grown = ioAllocArray<int32_t>(nullptr, nullptr, capacity);
        if (!grown) {
            io->stream.error = 1;
            return 0;
        }
        if (io->slotCount)
            std::memcpy(grown, io->slots, sizeof(int32_t) * static_cast<size_t>(io->slotCount));
        ioFreeArray(&io->slots);
        io->slots = grown;
        io->slotCapacity = capacity;
    }
    if (io->slotCount == 0)
        io->slotCount = 1;  // slot 0 is reserved
    int32_t slot = io->slotCount++;
    io->slots[slot] = 0;
    if (slot == 1 && io->fileVersion <= 1) {
        io->fileVersion = 2;
        ioReport(0, "WDrawing contains item too big for version 1.0 format, using version 2.0 format",
                 nullptr);
    }
    return slot;
}

void ioEndBlock(io_buf* io, bool final)
{
    if (io->blockDepth <= 0)
        return;
    int32_t depth = io->blockDepth;
    int32_t count = io->blocks[depth].used;
    int32_t classIndex = io->blocks[depth].classIndex;
    int32_t slot = io->blocks[depth].slot;
    io->blockDepth = depth - 1;
    if (slot) {
        io->slots[slot] += count;
    } else {
        int32_t length = count;
        if (!final) {
            slot = takeSlot(io);
            if (slot) {
                length = slot | IO_LONG_LENGTH_BIT;
                io->slots[slot] += count;
            }
        }
        putlong(classIndex, io);
        putlong(length, io);
    }
    for (int32_t done = 0; done < count; done += 4096) {
        int32_t chunk = count - done < 4096 ? count - done : 4096;
        ioWriteBytes(io, io->blocks[depth].buffer + done, chunk);
    }
    if (final) {
        io->blocks[depth].slot = 0;
    } else {
        io->blockDepth = depth;
        io->blocks[depth].used = 0;
        io->blocks[depth].slot = slot;
    }
}

// Level 0 writes go straight to the buffered file.
static void writeToStream(io_buf* io, const uint8_t* bytes, int32_t count)
{
    ioStreamWrite(io, bytes, count);
}

// ---------------------------------------------------------------------------
// Reading blocks

int64_t ioPromisedLength(const io_buf* io, int32_t length)
{
    if (!(length & IO_LONG_LENGTH_BIT))
        return length;
    uint32_t slot = static_cast<uint32_t>(length) & ~static_cast<uint32_t>(IO_LONG_LENGTH_BIT);
    return slot < static_cast<uint32_t>(io->slotCount) ? io->slots[slot] : -1;
}

int32_t ioResolveLength(io_buf* io, int32_t length)
{
    int64_t bytes = ioPromisedLength(io, length);
    // A negative length would move the reader backwards; one past the end
    // promises bytes that are not there.
    if (bytes < 0 || bytes > ioBytesLeft(io)) {
        corrupt(io, "SBad data in file");
        return -1;
    }
    return static_cast<int32_t>(bytes);
}

// ---------------------------------------------------------------------------
// Shared-reference scopes

void ioBeginRefScope(io_buf* io)
{
    if (io->refScopeDepth == 0)
        io->refCount = 0;
    ++io->refScopeDepth;
}

void ioEndRefScope(io_buf* io)
{
    if (io->refScopeDepth > 0)
        --io->refScopeDepth;
    if (io->refScopeDepth == 0)
        io->refCount = 0;
}
