// System services of the design library: the small, stateless helpers that
// the localisation, the resource database, the TIFF writer, the plug-in
// framework and the U3D output share. Everything the machine provides
// (shared objects, environment, text encodings, file references) is reached
// from here, so the rest of the library stays free of platform calls.
//
// UTF-16 capacities are counted in code units including the terminator,
// like the size of the caller's array. A text that does not fit is cut after
// its last whole character (never between the halves of a surrogate pair)
// and always terminated.
#include "designlib/runtime/sys.h"

#include <ctype.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// The message buffer: one formatted diagnostic at a time.
static char sysMessageBuffer[1023];
static int sysConversionMode = kSysUtf8Strict;

void sysSetUtf8Mode(int mode)
{
    if (mode >= kSysUtf8Strict && mode <= kSysUtf8OrMacRoman)
        sysConversionMode = mode;
}

int sysUtf8Mode(void)
{
    return sysConversionMode;
}

// --- Messages ------------------------------------------------------------

// Writes the text, and a line feed when `newline` is set, to standard error.
// Returns 1, or 0 when a write fails.
int sysWriteStderr(const char* text, int newline)
{
    const char* rest = text ? text : "";
    size_t left = strlen(rest);
    while (left > 0) {
        ssize_t written = write(STDERR_FILENO, rest, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return 0;
        }
        rest += written;
        left -= static_cast<size_t>(written);
    }
    if (newline) {
        for (;;) {
            ssize_t written = write(STDERR_FILENO, "\n", 1);
            if (written == 1)
                break;
            if (written < 0 && errno == EINTR)
                continue;
            return 0;
        }
    }
    return 1;
}

// Formats into the message buffer (longer output is cut at 1022 characters)
// and writes it to standard error as it is. Returns the length written, or -1
// when formatting or writing failed.
int sysVMessage(const char* format, va_list args)
{
    if (!format)
        return -1;
    int length = vsnprintf(sysMessageBuffer, sizeof sysMessageBuffer, format, args);
    if (length < 0)
        return -1;
    if (!sysWriteStderr(sysMessageBuffer, 0))
        return -1;
    return static_cast<int>(strlen(sysMessageBuffer));
}

int sysMessage(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int result = sysVMessage(format, args);
    va_end(args);
    return result;
}

// --- Dates -----------------------------------------------------------------

// Lengths of January to November; December is never needed.
static const int sysMonthLengths[11] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30};

// Day of the year, 1 to 366. Every fourth year is a leap year, which holds
// for 1901 to 2099 and so for every date the formatter sees. A month outside
// 1..12 is clamped rather than read past the table.
int sysDayOfYear(const SysDate* date)
{
    int month = date->month;
    if (month > 12)
        month = 12;
    int day = date->day;
    for (int before = 1; before < month; ++before)
        day += sysMonthLengths[before - 1];
    if (date->year % 4 == 0 && month > 2)
        day += 1;
    return day;
}

// 1 Monday to 7 Sunday, counted from 1 January 1939 (a Sunday). Centuries
// other than 20 count as 19.
int sysWeekday(const SysDate* date)
{
    int years = date->year + (date->century == 20 ? 100 : 0) - 39;
    int days = sysDayOfYear(date) + 365 * years + (years + 2) / 4 + 5;
    return ((days % 7) + 7) % 7 + 1;
}

// Week of the year: week 1 is the one holding the first Thursday; days before
// it are in week 0 (never the previous year's last week).
int sysWeekOfYear(const SysDate* date)
{
    SysDate first = {date->century, date->year, 1, 1};
    int firstWeekday = sysWeekday(&first);
    int shifted = firstWeekday < 5 ? firstWeekday + 7 : firstWeekday;
    return (shifted + sysDayOfYear(date) - 2) / 7;
}

// --- Shared objects and environment ---------------------------------------

// Loads `symbol` from a shared object. The object's path is the value of the
// environment variable `name` when that is set and not empty, else `name`
// itself. Returns the symbol's address (the object stays loaded), or null
// with two lines on standard error.
void* sysLoadSymbol(const char* name, const char* symbol)
{
    if (!symbol)
        symbol = "";
    const char* path = name;
    const char* value = name ? getenv(name) : nullptr;
    if (value && *value)
        path = value;
    if (!path)
        path = "";
    void* object = dlopen(path, RTLD_NOW);
    if (!object) {
        sysWriteStderr("dlopen failed\n", 0);
        sysMessage("Could not load shared object %s (for symbol %s)\n", path, symbol);
        return nullptr;
    }
    void* address = dlsym(object, symbol);
    if (!address) {
        dlclose(object);
        sysWriteStderr("dlsym failed\n", 0);
        sysMessage("Could not find symbol %s in library %s\n", symbol, path);
        return nullptr;
    }
    return address;
}

// Copies the value of the variable (empty when unset) into a buffer of
// `size` bytes, cut to size - 1 bytes. Returns the length copied.
int sysGetEnv(const char* name, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    const char* value = name ? getenv(name) : nullptr;
    size_t length = value ? strlen(value) : 0;
    if (length > static_cast<size_t>(size - 1))
        length = static_cast<size_t>(size - 1);
    if (length)
        memcpy(buffer, value, length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

size_t sysUtf8CutLength(const char* text, size_t limit)
{
    size_t length = text ? strlen(text) : 0;
    if (length > limit) {
        length = limit;
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    return length;
}

size_t sysUtf8CopyCut(char* buffer, size_t size, const char* text)
{
    if (!buffer || size == 0)
        return 0;
    size_t length = sysUtf8CutLength(text, size - 1);
    if (length)
        memcpy(buffer, text, length);
    buffer[length] = '\0';
    return length;
}

// Sets name=value in the environment. Returns 0, or -1 on failure.
int sysPutEnv(const char* name, const char* value)
{
    if (!name || !*name || strchr(name, '='))
        return -1;
    return setenv(name, value ? value : "", 1) == 0 ? 0 : -1;
}

// --- Byte strings ----------------------------------------------------------

char* sysStrLower(char* text)
{
    if (text)
        for (char* c = text; *c; ++c)
            *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
    return text;
}

char* sysStrUpper(char* text)
{
    if (text)
        for (char* c = text; *c; ++c)
            *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
    return text;
}

char* sysStrReverse(char* text)
{
    if (!text)
        return text;
    size_t length = strlen(text);
    for (size_t i = 0; i < length / 2; ++i) {
        char swap = text[i];
        text[i] = text[length - 1 - i];
        text[length - 1 - i] = swap;
    }
    return text;
}

// Writes the value in `base` (2 to 36) into a buffer of at least 34 bytes:
// '-' for negative values, digits and capital letters, most significant
// first. Another base gives an empty text.
char* sysFormatInteger(int32_t value, char* buffer, int base)
{
    if (!buffer)
        return buffer;
    buffer[0] = '\0';
    if (base < 2 || base > 36)
        return buffer;
    // The magnitude of INT32_MIN does not fit an int32_t.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    char* out = buffer;
    if (value < 0)
        *out++ = '-';
    char* digits = out;
    do {
        uint32_t digit = magnitude % static_cast<uint32_t>(base);
        *out++ = static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10);
        magnitude /= static_cast<uint32_t>(base);
    } while (magnitude);
    *out = '\0';
    sysStrReverse(digits);
    return buffer;
}

char* sysIntegerToText(int32_t value, char* buffer, int base)
{
    return sysFormatInteger(value, buffer, base);
}

// --- UTF-16 strings --------------------------------------------------------

static bool sysIsHighSurrogate(uint32_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}
static bool sysIsLowSurrogate(uint32_t unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

SysU16* sysU16Upper(SysU16* text)
{
    if (text)
        for (SysU16* unit = text; *unit; ++unit)
            if (*unit >= 'a' && *unit <= 'z')
                *unit = static_cast<SysU16>(*unit - 'a' + 'A');
    return text;
}

int sysU16Length(const SysU16* text)
{
    int length = 0;
    if (text)
        while (text[length])
            ++length;
    return length;
}

// Position of the first occurrence of `pattern`, or -1. An empty pattern is
// found at 0.
int sysU16FindString(const SysU16* text, const SysU16* pattern)
{
    if (!text || !pattern)
        return -1;
    for (int start = 0;; ++start) {
        int matched = 0;
        while (pattern[matched] && text[start + matched] == pattern[matched])
            ++matched;
        if (!pattern[matched])
            return start;
        if (!text[start])
            return -1;
    }
}

int sysU16FindChar(const SysU16* text, SysU16 unit)
{
    if (!text)
        return -1;
    for (int position = 0; text[position]; ++position)
        if (text[position] == unit)
            return position;
    return -1;
}

// The sysFormatInteger text as UTF-16, at most 31 characters (a buffer of 32
// units).
SysU16* sysU16FromInteger(int32_t value, SysU16* buffer, int base)
{
    if (!buffer)
        return buffer;
    char text[40];
    sysFormatInteger(value, text, base);
    int length = 0;
    for (; text[length] && length < 31; ++length)
        buffer[length] = static_cast<unsigned char>(text[length]);
    buffer[length] = 0;
    return buffer;
}

SysU16* sysU16Copy(SysU16* target, const SysU16* source)
{
    if (!target)
        return target;
    int length = sysU16Length(source);
    for (int i = 0; i < length; ++i)
        target[i] = source[i];
    target[length] = 0;
    return target;
}

SysU16* sysU16Append(SysU16* target, const SysU16* source)
{
    if (!target)
        return target;
    sysU16Copy(target + sysU16Length(target), source);
    return target;
}

// Appends as much of `source` as fits into a target of `capacity` units
// including the terminator; never splits a surrogate pair. A target already
// as long as its capacity allows, or a capacity of 0 or less, is left alone.
SysU16* sysU16AppendLimited(SysU16* target, const SysU16* source, int capacity)
{
    if (!target || capacity <= 0)
        return target;
    int length = 0;
    while (length < capacity && target[length])
        ++length;
    if (length >= capacity)
        return target;  // unterminated within its capacity: not ours to touch
    int sourceLength = sysU16Length(source);
    int room = capacity - 1 - length;
    int count = sourceLength < room ? sourceLength : room;
    if (count > 0 && count < sourceLength && sysIsHighSurrogate(source[count - 1]) &&
        sysIsLowSurrogate(source[count]))
        --count;
    for (int i = 0; i < count; ++i)
        target[length + i] = source[i];
    target[length + count] = 0;
    return target;
}

// -1, 0 or 1 by unsigned code units; a prefix is smaller.
int sysU16Compare(const SysU16* a, const SysU16* b)
{
    static const SysU16 empty[1] = {0};
    if (!a)
        a = empty;
    if (!b)
        b = empty;
    for (int i = 0;; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
        if (!a[i])
            return 0;
    }
}

// --- Files ----------------------------------------------------------------

// The file reference of an existing path: 0, or -43 when an argument is
// missing or the path does not exist.
int sysPathToRef(const char* path, FileRef* ref)
{
    if (!path || !ref)
        return kSysErrNoPath;
    return fileRefFromPath(path, ref);
}

// The open itself must not wait: opening a FIFO for reading blocks until a
// writer opens it, before any fstat could refuse it. O_NONBLOCK changes
// nothing for a regular file and is cleared again before the stream reads.
FILE* sysOpenRegularFile(const char* path, const char* mode)
{
    if (!path || !mode || mode[0] != 'r' || strchr(mode, '+')) {
        errno = EINVAL;
        return nullptr;
    }
    int fd;
    do
        fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return nullptr;
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        errno = EINVAL;
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    FILE* file = fdopen(fd, mode);
    if (!file)
        close(fd);
    return file;
}

// --- Text encodings --------------------------------------------------------

// One conversion with the platform converter: `sourceLength` bytes into at
// most `targetSize` bytes, nothing terminated. *outLength gets the bytes
// written (whole characters only, also on failure). Returns the converter's
// error, kSysErrOutputFull when the target filled up.
int sysConvertText(const void* source, int sourceLength, TextEncoding sourceEncoding, void* target,
                   int targetSize, int* outLength, TextEncoding targetEncoding)
{
    if (outLength)
        *outLength = 0;
    if (!source || sourceLength < 0 || targetSize < 0)
        return kSysErrNoArgument;
    size_t written = 0;
    int error = encConvert(source, static_cast<size_t>(sourceLength), sourceEncoding, target,
                           static_cast<size_t>(targetSize), &written, targetEncoding);
    if (outLength)
        *outLength = static_cast<int>(written);
    return error;
}

// Converts a UTF-16 text into `encoding` in a buffer of `size` bytes and
// terminates it. An empty text gives an empty output and 0. A text that does
// not fit is cut after its last whole character, terminated, and gives
// kSysErrOutputFull; any other error leaves an empty output.
int sysU16ToEncoding(const SysU16* text, char* buffer, TextEncoding encoding, int size)
{
    if (!text || !buffer || size <= 0)
        return kSysErrNoArgument;
    buffer[0] = '\0';
    int length = sysU16Length(text);
    if (length == 0)
        return 0;
    int written = 0;
    int error = sysConvertText(text, length * 2, kTextEncodingUTF16, buffer, size - 1, &written, encoding);
    if (error != 0 && error != kSysErrOutputFull)
        written = 0;
    buffer[written] = '\0';
    return error;
}

// Converts a text in `encoding` into UTF-16 in a buffer of `capacity` units
// including the terminator. A text that does not fit is cut after its last
// whole character and gives kSysErrOutputFull; the output is always
// terminated (empty after any other error).
int sysTextToU16(const char* text, TextEncoding encoding, SysU16* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return kSysErrOutputFull;
    buffer[0] = 0;
    if (!text || !*text)
        return 0;
    int written = 0;
    int error = sysConvertText(text, static_cast<int>(strlen(text)), encoding, buffer, (capacity - 1) * 2,
                               &written, kTextEncodingUTF16);
    if (error != 0 && error != kSysErrOutputFull)
        written = 0;
    buffer[written / 2] = 0;
    return error;
}

// Converts UTF-8 into `encoding` in a buffer of `size` bytes: directly, and
// when that fails through UTF-16. Returns 0, -1 for a missing text or buffer,
// kSysErrOutputFull when the text does not fit (the output then holds the
// text cut after a whole character) or memory is short, or the first error.
int sysUtf8ToSystemText(const char* text, char* buffer, TextEncoding encoding, int size)
{
    if (!text || !buffer)
        return kSysErrNoArgument;
    if (size <= 0)
        return kSysErrOutputFull;
    int length = static_cast<int>(strlen(text));
    int written = 0;
    if (sysConvertText(text, length, kTextEncodingUTF8, buffer, size, &written, encoding) == 0) {
        if (written < size)
            buffer[written] = '\0';
        return 0;
    }
    if (length == 0) {
        buffer[0] = '\0';
        return 0;
    }
    buffer[0] = '\0';
    SysU16* units = static_cast<SysU16*>(malloc((static_cast<size_t>(length) + 1) * sizeof(SysU16)));
    if (!units)
        return kSysErrOutputFull;
    int error = sysUtf8ToU16Fallback(text, units, length + 1);
    if (error == 0)
        error = sysU16ToEncoding(units, buffer, encoding, size);
    free(units);
    return error;
}

// The encoding of the system script. Always MacRoman here, so that results
// never depend on the machine's locale settings.
int sysSystemEncoding(TextEncoding* encoding)
{
    if (!encoding)
        return kSysErrNoArgument;
    *encoding = kTextEncodingMacRoman;
    return 0;
}

// --- UTF-8 -------------------------------------------------------------------

// Length of the well-formed sequence at `bytes` (1 to 4), or 0 when it is
// malformed: a stray continuation byte, a lead byte above 0xF7, or a
// continuation byte missing before the terminator. Overlong forms and
// surrogate code points pass.
static int sysUtf8SequenceLength(const unsigned char* bytes)
{
    unsigned char lead = bytes[0];
    int length;
    if (lead < 0x80)
        return 1;
    if (lead < 0xC0)
        return 0;
    if (lead < 0xE0)
        length = 2;
    else if (lead < 0xF0)
        length = 3;
    else if (lead < 0xF8)
        length = 4;
    else
        return 0;
    for (int i = 1; i < length; ++i)
        if ((bytes[i] & 0xC0) != 0x80)
            return 0;  // also stops at the terminator
    return length;
}

int sysIsValidUtf8(const char* text)
{
    if (!text)
        return 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    while (*bytes) {
        int length = sysUtf8SequenceLength(bytes);
        if (!length)
            return 0;
        bytes += length;
    }
    return 1;
}

// Characters before the first malformed sequence.
int sysUtf8CharCount(const char* text)
{
    if (!text)
        return 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text);
    int count = 0;
    while (*bytes) {
        int length = sysUtf8SequenceLength(bytes);
        if (!length)
            break;
        bytes += length;
        ++count;
    }
    return count;
}

// Decodes UTF-8 into a UTF-16 buffer of `capacity` units including the
// terminator. Four-byte sequences become surrogate pairs. Returns 0;
// kSysErrOutputFull when the text does not fit (cut after the last whole
// character); kSysErrUtf8Truncated when the text ends inside a sequence;
// kSysErrUtf8Invalid for any other malformed sequence or a code point above
// 0x10FFFF. The buffer is terminated in every case where capacity > 0.
int sysUtf8DecodeU16(const char* text, SysU16* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return kSysErrOutputFull;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text ? text : "");
    int count = 0;
    int result = 0;
    while (*bytes) {
        unsigned char lead = *bytes;
        int length;
        uint32_t value;
        if (lead < 0x80) {
            length = 1;
            value = lead;
        } else if (lead >= 0xC0 && lead < 0xE0) {
            length = 2;
            value = lead & 0x1F;
        } else if (lead >= 0xE0 && lead < 0xF0) {
            length = 3;
            value = lead & 0x0F;
        } else if (lead >= 0xF0 && lead < 0xF8) {
            length = 4;
            value = lead & 0x07;
        } else {
            result = kSysErrUtf8Invalid;
            break;
        }
        int i = 1;
        for (; i < length; ++i) {
            if (bytes[i] == 0) {
                result = kSysErrUtf8Truncated;
                break;
            }
            if ((bytes[i] & 0xC0) != 0x80) {
                result = kSysErrUtf8Invalid;
                break;
            }
            value = (value << 6) | (bytes[i] & 0x3F);
        }
        if (result)
            break;
        if (value > 0x10FFFF) {
            result = kSysErrUtf8Invalid;
            break;
        }
        int units = value >= 0x10000 ? 2 : 1;
        if (count + units > capacity - 1) {
            result = kSysErrOutputFull;
            break;
        }
        if (units == 2) {
            value -= 0x10000;
            buffer[count++] = static_cast<SysU16>(0xD800 + (value >> 10));
            buffer[count++] = static_cast<SysU16>(0xDC00 + (value & 0x3FF));
        } else {
            buffer[count++] = static_cast<SysU16>(value);
        }
        bytes += length;
    }
    buffer[count] = 0;
    return result;
}

int sysUtf8ToU16Fallback(const char* text, SysU16* buffer, int capacity)
{
    return sysUtf8DecodeU16(text, buffer, capacity);
}

// Converts a text to UTF-16 in a buffer of `capacity` units including the
// terminator, reading it as the conversion mode says. Returns the length of
// the result, cut to fit when it is too long; 0 with an empty output when
// the text cannot be converted; 0 without touching the buffer when
// `capacity` is 0.
int sysUtf8ToU16(const char* text, SysU16* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return 0;
    int error;
    if (sysConversionMode == kSysUtf8AsMacRoman ||
        (sysConversionMode == kSysUtf8OrMacRoman && !sysIsValidUtf8(text)))
        error = sysTextToU16(text, kTextEncodingMacRoman, buffer, capacity);
    else
        error = sysUtf8DecodeU16(text, buffer, capacity);
    if (error != 0 && error != kSysErrOutputFull) {
        buffer[0] = 0;
        return 0;
    }
    return sysU16Length(buffer);
}

// Bytes the UTF-8 form of one character takes: a valid surrogate pair is one
// four-byte character, a lone surrogate is encoded on its own in 3 bytes.
static int sysU16CharBytes(const SysU16* text, int* units)
{
    uint32_t unit = text[0];
    *units = 1;
    if (unit < 0x80)
        return 1;
    if (unit < 0x800)
        return 2;
    if (sysIsHighSurrogate(unit) && sysIsLowSurrogate(text[1])) {
        *units = 2;
        return 4;
    }
    return 3;
}

// Encodes UTF-16 as UTF-8 into at most `limit` bytes plus the terminator.
// Returns 0, or kSysErrOutputFull when a character does not fit; the output
// is then cut after the last whole character and terminated as well.
int sysU16EncodeUtf8(const SysU16* text, char* buffer, int limit)
{
    if (!buffer || limit < 0)
        return kSysErrOutputFull;
    static const SysU16 empty[1] = {0};
    if (!text)
        text = empty;
    unsigned char* out = reinterpret_cast<unsigned char*>(buffer);
    int used = 0;
    int result = 0;
    while (*text) {
        int units;
        int bytes = sysU16CharBytes(text, &units);
        if (used + bytes > limit) {
            result = kSysErrOutputFull;
            break;
        }
        uint32_t value = text[0];
        if (units == 2)
            value = 0x10000 + ((value - 0xD800) << 10) + (text[1] - 0xDC00u);
        switch (bytes) {
        case 1:
            out[used] = static_cast<unsigned char>(value);
            break;
        case 2:
            out[used] = static_cast<unsigned char>(0xC0 | (value >> 6));
            out[used + 1] = static_cast<unsigned char>(0x80 | (value & 0x3F));
            break;
        case 3:
            out[used] = static_cast<unsigned char>(0xE0 | (value >> 12));
            out[used + 1] = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
            out[used + 2] = static_cast<unsigned char>(0x80 | (value & 0x3F));
            break;
        default:
            out[used] = static_cast<unsigned char>(0xF0 | (value >> 18));
            out[used + 1] = static_cast<unsigned char>(0x80 | ((value >> 12) & 0x3F));
            out[used + 2] = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
            out[used + 3] = static_cast<unsigned char>(0x80 | (value & 0x3F));
            break;
        }
        used += bytes;
        text += units;
    }
    out[used] = 0;
    return result;
}

// UTF-16 to UTF-8 in a buffer of `size` bytes. Returns the byte length, or 0
// when the text does not fit (the buffer then holds it cut and terminated).
int sysU16ToUtf8(const SysU16* text, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    if (sysU16EncodeUtf8(text, buffer, size - 1) != 0)
        return 0;
    return static_cast<int>(strlen(buffer));
}

int sysU16Utf8Size(const SysU16* text)
{
    if (!text)
        return 0;
    int total = 0;
    while (*text) {
        int units;
        total += sysU16CharBytes(text, &units);
        text += units;
    }
    return total;
}
