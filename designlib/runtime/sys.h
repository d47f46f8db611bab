// System services of the design library: diagnostic messages, date
// arithmetic, shared-object symbols, environment, byte-string and UTF-16
// helpers, and the conversions between UTF-8, UTF-16 and the 8-bit text
// encodings. Plain functions; the only state is the message buffer and the
// conversion mode. Main thread only.
#pragma once

#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>

#include "platform/system/encoding.h"
#include "platform/system/fileref.h"

typedef uint16_t SysU16;  // one UTF-16 code unit

// A calendar date as the date formatter passes it.
struct SysDate {
    uint8_t century;  // e.g. 20
    uint8_t year;     // year within the century, 0..99
    uint8_t month;    // 1..12
    uint8_t day;      // 1..31
};

// Error values of the conversions (besides 0 and the converter's own).
enum {
    kSysErrOutputFull = -108,      // output full before the input ended, or memory short
    kSysErrUtf8Truncated = -8755,  // the text ends inside a UTF-8 sequence
    kSysErrUtf8Invalid = -8754,    // an invalid UTF-8 sequence
    kSysErrNoPath = -43,           // a missing path or reference argument
    kSysErrNoArgument = -1,        // a missing argument of sysUtf8ToSystemText
};

// How sysUtf8ToU16 reads its text: 0 decodes UTF-8 (the default), 1 takes
// every text as MacRoman, 2 takes a text as MacRoman only when it is not
// well-formed UTF-8.
enum {
    kSysUtf8Strict = 0,
    kSysUtf8AsMacRoman = 1,
    kSysUtf8OrMacRoman = 2
};
void sysSetUtf8Mode(int mode);
int sysUtf8Mode(void);

// --- Messages ------------------------------------------------------------

int sysWriteStderr(const char* text, int newline);
int sysVMessage(const char* format, va_list args) __attribute__((format(printf, 1, 0)));
int sysMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// --- Dates (valid for 1939 to 2099) ---------------------------------------

int sysDayOfYear(const SysDate* date);
int sysWeekday(const SysDate* date);
int sysWeekOfYear(const SysDate* date);

// --- Shared objects and environment ---------------------------------------

void* sysLoadSymbol(const char* name, const char* symbol);
int sysGetEnv(const char* name, char* buffer, int size);
int sysPutEnv(const char* name, const char* value);

// --- UTF-8 cuts --------------------------------------------------------------

// The length of `text` cut to at most `limit` bytes, never inside a UTF-8
// sequence: a split sequence would make the whole text fail to convert.
size_t sysUtf8CutLength(const char* text, size_t limit);
// Copies `text` (null: empty) into a buffer of `size` bytes, cut as above
// and terminated; returns the bytes copied. Nothing is written when size is 0.
size_t sysUtf8CopyCut(char* buffer, size_t size, const char* text);

// --- Byte strings ----------------------------------------------------------

char* sysStrLower(char* text);
char* sysStrUpper(char* text);
char* sysStrReverse(char* text);
char* sysFormatInteger(int32_t value, char* buffer, int base);
char* sysIntegerToText(int32_t value, char* buffer, int base);

// --- UTF-16 strings --------------------------------------------------------

SysU16* sysU16Upper(SysU16* text);
int sysU16Length(const SysU16* text);
int sysU16FindString(const SysU16* text, const SysU16* pattern);
int sysU16FindChar(const SysU16* text, SysU16 unit);
SysU16* sysU16FromInteger(int32_t value, SysU16* buffer, int base);
SysU16* sysU16Append(SysU16* target, const SysU16* source);
SysU16* sysU16Copy(SysU16* target, const SysU16* source);
SysU16* sysU16AppendLimited(SysU16* target, const SysU16* source, int capacity);
int sysU16Compare(const SysU16* a, const SysU16* b);

// --- Files ----------------------------------------------------------------

int sysPathToRef(const char* path, FileRef* ref);
// Opens an existing regular file for reading (mode "r" or "rb") and returns
// its stream, or null: also for a FIFO, a device, a folder or a socket,
// which is refused without blocking (errno EINVAL), so that a path chosen by
// a user can never hold the caller until some writer appears.
FILE* sysOpenRegularFile(const char* path, const char* mode);

// --- Text encodings --------------------------------------------------------
// Sizes are bytes including the terminator. A text that does not fit gives
// kSysErrOutputFull with the output cut after its last whole character;
// conversion into an 8-bit encoding composes the text (NFC) first.

int sysConvertText(const void* source, int sourceLength, TextEncoding sourceEncoding, void* target,
                   int targetSize, int* outLength, TextEncoding targetEncoding);
int sysU16ToEncoding(const SysU16* text, char* buffer, TextEncoding encoding, int size);
int sysTextToU16(const char* text, TextEncoding encoding, SysU16* buffer, int capacity);
int sysUtf8ToSystemText(const char* text, char* buffer, TextEncoding encoding, int size);
int sysSystemEncoding(TextEncoding* encoding);

// --- UTF-8 -------------------------------------------------------------------
// UTF-16 capacities count code units including the terminator (the size of
// the caller's array). A text that does not fit is cut after its last whole
// character, never between the halves of a surrogate pair, and terminated:
// the decoders then answer kSysErrOutputFull, sysUtf8ToU16 the cut length.
// Four-byte UTF-8 is a surrogate pair and back.

int sysIsValidUtf8(const char* text);
int sysUtf8CharCount(const char* text);
int sysUtf8DecodeU16(const char* text, SysU16* buffer, int capacity);
int sysUtf8ToU16Fallback(const char* text, SysU16* buffer, int capacity);
int sysUtf8ToU16(const char* text, SysU16* buffer, int capacity);
int sysU16EncodeUtf8(const SysU16* text, char* buffer, int limit);
int sysU16ToUtf8(const SysU16* text, char* buffer, int size);
int sysU16Utf8Size(const SysU16* text);
