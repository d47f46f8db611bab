// Readers of resource-database files: the text form (entries "key: value"
// with quotes, escapes, continuations and comments) and the big-endian
// binary form "JQRD". Both are outside input: every length and count is
// checked against what the file holds before anything is allocated.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "designlib/runtime/res.h"
#include "designlib/runtime/sys.h"

// --- Text form ---------------------------------------------------------------

namespace {

struct ResTextReader {
    FILE* file;
    unsigned line;
    char* token;
    size_t length;
    size_t capacity;
    const char* message;
};

int ResGet(ResTextReader* reader)
{
    return getc(reader->file);
}

void ResUnget(ResTextReader* reader, int c)
{
    if (c != EOF)
        ungetc(c, reader->file);
}

bool ResAppend(ResTextReader* reader, int c)
{
    if (reader->length + 1 >= reader->capacity) {
        size_t grown = reader->capacity ? reader->capacity * 2 : 1024;
        char* token = static_cast<char*>(realloc(reader->token, grown));
        if (!token) {
            reader->message = "Out of Memory Error";
            resSetStatus(kResNoMemory);
            return false;
        }
        reader->token = token;
        reader->capacity = grown;
    }
    reader->token[reader->length++] = static_cast<char>(c);
    return true;
}

// Skips to the end of the line; the line feed is left for the caller.
void ResSkipLine(ResTextReader* reader)
{
    int c;
    while ((c = ResGet(reader)) != EOF && c != '\n') {}
    ResUnget(reader, c);
}

// Skips a comment up to and including "*/", counting lines.
void ResSkipBlock(ResTextReader* reader)
{
    int previous = 0;
    int c;
    while ((c = ResGet(reader)) != EOF) {
        if (c == '\n')
            ++reader->line;
        if (previous == '*' && c == '/')
            return;
        previous = c;
    }
}

// Reads one token into reader->token. Returns 1 for a token (possibly empty,
// as in ""), 0 at the end of the file or after an error (status set).
int ResReadToken(ResTextReader* reader, bool valueMode)
{
    reader->length = 0;
    int c;
    for (;;) {
        c = ResGet(reader);
        if (c == EOF) {
            if (ferror(reader->file)) {
                reader->message = "Premature END-OF-FILE";
                resSetStatus(kResReadError);
            }
            return 0;
        }
        if (c == ' ' || c == '\t' || c == '\r')
            continue;
        if (c == '\n') {
            ++reader->line;
            continue;
        }
        if (c == '#' || c == ';') {
            ResSkipLine(reader);
            continue;
        }
        if (c == '/') {
            int next = ResGet(reader);
            if (next == '*') {
                ResSkipBlock(reader);
                continue;
            }
            ResUnget(reader, next);
        }
        break;
    }
    bool quoted = false;
    for (;;) {
        if (c == EOF)
            break;
        if (c == '\\') {
            int escaped = ResGet(reader);
            if (escaped == EOF)
                break;
            // Keys keep their escapes for the key parser.
            if (!valueMode && !ResAppend(reader, '\\'))
                return 0;
            int stored = escaped;
            if (escaped == 'n')
                stored = '\n';
            else if (escaped == 't')
                stored = '\t';
            else if (escaped == 'r')
                stored = '\r';
            else if (escaped >= '0' && escaped <= '7') {
                stored = escaped - '0';
                int digit;
                while ((digit = ResGet(reader)) >= '0' && digit <= '7')
                    stored = (stored * 8 + digit - '0') % 256;
                ResUnget(reader, digit);
            } else if (escaped == '\n') {
                ++reader->line;
            }
            if (!ResAppend(reader, stored))
                return 0;
            c = ResGet(reader);
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            c = ResGet(reader);
            continue;
        }
        if (quoted) {
            if (c == '\n')
                ++reader->line;
            if (!ResAppend(reader, c))
                return 0;
            c = ResGet(reader);
            continue;
        }
        if (c == '+') {
            do {
                c = ResGet(reader);
                if (c == '\n')
                    ++reader->line;
            } while (c == ' ' || c == '\t' || c == '\r' || c == '\n');
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ':' || c == '=') {
            ResUnget(reader, c);
            break;
        }
        if (c == '#' || c == ';') {
            ResSkipLine(reader);  // the line feed then ends the token
            break;
        }
        if (c == '/') {
            int next = ResGet(reader);
            if (next == '*') {
                ResSkipBlock(reader);
                c = ResGet(reader);
                continue;
            }
            ResUnget(reader, next);
        }
        if (!ResAppend(reader, c))
            return 0;
        c = ResGet(reader);
    }
    if (!ResAppend(reader, '\0'))
        return 0;
    --reader->length;
    return 1;
}

// Reads one entry and stores it. Returns 1 to go on, 0 at the end or after
// an error.
int ResReadEntry(ResDatabase* database, ResTextReader* reader)
{
    if (!ResReadToken(reader, false))
        return 0;
    char* key = strdup(reader->token);
    if (!key) {
        reader->message = "Out of Memory Error";
        resSetStatus(kResNoMemory);
        return 0;
    }
    int c;
    while ((c = ResGet(reader)) == ' ' || c == '\t' || c == '\r' || c == '\n')
        if (c == '\n')
            ++reader->line;
    if (c != ':' && c != '=') {
        ResUnget(reader, c);
        reader->message = "No ':' separator";
        resSetStatus(kResReadError);
        free(key);
        return 0;
    }
    if (!ResReadToken(reader, true)) {
        free(key);
        return 0;
    }
    resSetString(database, key, reader->token);
    free(key);
    return resStatus() == kResOk ? 1 : 0;
}

}  // namespace

// Adds the entries of a text file to the database. A file that cannot be
// opened adds nothing (status 4). The first syntax or read problem stops the
// reading with one line on standard error; the entries before it stay.
void resReadText(ResDatabase* database, const char* path)
{
    if (!resInitString())
        return;
    if (!resIsDatabase(database)) {
        resSetStatus(kResNotDatabase);
        return;
    }
    // Only a regular file: a FIFO or device would hold the caller or never end.
    FILE* file = sysOpenRegularFile(path, "r");
    if (!file) {
        resSetStatus(kResReadError);
        return;
    }
    ResTextReader reader = {file, 1, nullptr, 0, 0, nullptr};
    while (ResReadEntry(database, &reader)) {}
    int c = getc(file);
    bool atEnd = c == EOF && !ferror(file);
    if (!atEnd && resStatus() != kResOk)
        sysMessage("%s detected in file %s at line %u.\n", reader.message ? reader.message : "Syntax error",
                   path, reader.line);
    free(reader.token);
    fclose(file);
}

// --- Binary form ---------------------------------------------------------------

namespace {

// Each node takes at least its 17-byte header.
enum {
    kResNodeHeader = 17,
    kResMaxNesting = 256
};

struct ResBinaryReader {
    const unsigned char* bytes;
    size_t size;
    size_t position;
    int* typeMap;  // file type index -> table index
    uint32_t typeCount;
};

size_t ResLeft(const ResBinaryReader* reader)
{
    return reader->size - reader->position;
}

bool ResRead32(ResBinaryReader* reader, uint32_t* value)
{
    if (ResLeft(reader) < 4)
        return false;
    const unsigned char* p = reader->bytes + reader->position;
    *value = (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    reader->position += 4;
    return true;
}

// Reads one node: into `root` when given, else as a new child of `parent`.
void ResReadNode(ResBinaryReader* reader, ResNode* root, ResNode* parent, int nesting)
{
    if (nesting > kResMaxNesting) {
        resSetStatus(kResBadBinary);
        return;
    }
    if (ResLeft(reader) < kResNodeHeader) {
        resSetStatus(kResReadError);
        return;
    }
    unsigned char kind = reader->bytes[reader->position++];
    uint32_t type, nameLength, valueSize, childCount;
    ResRead32(reader, &type);
    ResRead32(reader, &nameLength);
    ResRead32(reader, &valueSize);
    ResRead32(reader, &childCount);
    if (type >= reader->typeCount) {
        resSetStatus(kResBadType);
        return;
    }
    if (nameLength > ResLeft(reader) || valueSize > ResLeft(reader) - nameLength ||
        childCount > (ResLeft(reader) - nameLength - valueSize) / kResNodeHeader) {
        resSetStatus(kResReadError);
        return;
    }
    const char* name = reinterpret_cast<const char*>(reader->bytes + reader->position);
    reader->position += nameLength;
    ResNode* node;
    if (root) {
        char* copy = static_cast<char*>(malloc(nameLength + 1));
        if (!copy) {
            resSetStatus(kResNoMemory);
            return;
        }
        memcpy(copy, name, nameLength);
        copy[nameLength] = '\0';
        free(root->name);
        root->name = copy;
        node = root;
    } else {
        int bucket;
        if (kind == 1) {
            bucket = kResWildcardBucket;
        } else if (kind == 2) {
            bucket = kResLooseBucket;
        } else {
            // The hash of the name as lookups will see it: up to an embedded NUL.
            unsigned hash = 0;
            for (uint32_t i = 0; i < nameLength && name[i]; ++i)
                hash = (hash * 91 + static_cast<unsigned char>(name[i])) % 256;
            bucket = static_cast<int>(hash);
        }
        node = resNewChild(parent, name, nameLength, bucket);
        if (!node)
            return;
    }
    if (valueSize > 0) {
        node->value = resNewValue(reader->typeMap[type], valueSize, reader->bytes + reader->position);
        if (!node->value) {
            resSetStatus(kResNoMemory);
            return;
        }
    }
    reader->position += valueSize;
    for (uint32_t i = 0; i < childCount && resStatus() == kResOk; ++i)
        ResReadNode(reader, nullptr, node, nesting + 1);
}

// The whole file in memory; null with status 4 (or 1) when it cannot be read.
unsigned char* ResLoadFile(const char* path, size_t* size)
{
    FILE* file = sysOpenRegularFile(path, "rb");
    if (!file) {
        resSetStatus(kResReadError);
        return nullptr;
    }
    struct stat info;
    if (fstat(fileno(file), &info) != 0) {
        fclose(file);
        resSetStatus(kResReadError);
        return nullptr;
    }
    size_t length = static_cast<size_t>(info.st_size);
    unsigned char* bytes = static_cast<unsigned char*>(malloc(length ? length : 1));
    if (!bytes) {
        fclose(file);
        resSetStatus(kResNoMemory);
        return nullptr;
    }
    *size = fread(bytes, 1, length, file);
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        free(bytes);
        resSetStatus(kResReadError);
        return nullptr;
    }
    return bytes;
}

}  // namespace

// A new database read from a binary file, or null with the status telling
// why: 4 unreadable or short, 5 bad magic, type names or nesting deeper than
// 256 levels, 6 a version other than 1.0, 7 a type index out of range,
// 1 memory.
ResDatabase* resReadBinary(const char* path)
{
    if (!resInit())
        return nullptr;
    size_t size = 0;
    unsigned char* bytes = ResLoadFile(path, &size);
    if (!bytes)
        return nullptr;
    ResDatabase* database = resCreate();
    if (!database) {
        free(bytes);
        return nullptr;
    }
    ResBinaryReader reader = {bytes, size, 0, nullptr, 0};
    int status = kResOk;
    uint32_t typeCount = 0;
    if (size < 11) {
        status = kResReadError;
    } else if (memcmp(bytes, "JQRD", 4) != 0 || bytes[4] != 'B') {
        status = kResBadBinary;
    } else if (bytes[5] != 1 || bytes[6] != 0) {
        status = kResBadVersion;
    } else {
        reader.position = 7;
        ResRead32(&reader, &typeCount);
        if (typeCount > ResLeft(&reader) / 4)
            status = kResReadError;
    }
    if (status == kResOk) {
        reader.typeMap = static_cast<int*>(malloc((typeCount ? typeCount : 1) * sizeof(int)));
        if (!reader.typeMap)
            status = kResNoMemory;
    }
    for (uint32_t i = 0; status == kResOk && i < typeCount; ++i) {
        uint32_t length;
        if (!ResRead32(&reader, &length) || length > ResLeft(&reader)) {
            status = kResBadBinary;
            break;
        }
        int index = resTypeIndex(reinterpret_cast<const char*>(bytes + reader.position), length);
        if (index < 0) {
            status = kResBadBinary;
            break;
        }
        reader.typeMap[i] = index;
        reader.position += length;
    }
    reader.typeCount = typeCount;
    if (status == kResOk) {
        resSetStatus(kResOk);
        ResReadNode(&reader, &database->root, nullptr, 0);
        status = resStatus();
    }
    free(reader.typeMap);
    free(bytes);
    if (status != kResOk) {
        resDestroy(database);
        resSetStatus(status);
        return nullptr;
    }
    return database;
}
