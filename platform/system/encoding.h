// Text-encoding conversion: the one converter the design library uses for
// everything between Unicode and the 8-bit encodings of design texts and the
// host. Encodings are our own small constants; the library passes only these.
#pragma once

#include <cstddef>
#include <cstdint>

typedef uint32_t TextEncoding;

enum : TextEncoding {
    kTextEncodingMacRoman = 0,       // the system script's encoding on every machine we run on
    kTextEncodingWindowsLatin1 = 1,  // Windows code page 1252
    kTextEncodingUTF8 = 2,
    kTextEncodingUTF16 = 3,  // host byte order, no byte-order mark
    // The Windows and DOS code pages of design texts, named by their number.
    kTextEncodingWindowsLatin2 = 4,        // 1250, Central European
    kTextEncodingWindowsCyrillic = 5,      // 1251
    kTextEncodingWindowsGreek = 6,         // 1253
    kTextEncodingWindowsLatin5 = 7,        // 1254, Turkish
    kTextEncodingWindowsHebrew = 8,        // 1255
    kTextEncodingWindowsArabic = 9,        // 1256
    kTextEncodingWindowsVietnamese = 10,   // 1258
    kTextEncodingWindowsKoreanJohab = 11,  // 1361
    kTextEncodingDOSThai = 12,             // 874
    kTextEncodingDOSChineseTrad = 13,      // 950
    kTextEncodingDOSChineseSimplif = 14,   // 936
    kTextEncodingDOSJapanese = 15,         // 932
};

// Errors besides the design library's own (-108 output full).
enum {
    kEncErrUnsupported = -8738,  // an encoding we do not know
    kEncErrMalformed = -8739,    // the source is not valid in its encoding
    kEncErrUnmappable = -8740,   // a character the target encoding cannot hold
    kEncErrOutputFull = -108,
};

// True for the encodings that hold one byte per character (932, 936, 950 and
// 1361 take one or two).
bool encIsEightBit(TextEncoding encoding);

// Converts `sourceLength` bytes from one encoding to another into `target`
// (at most `targetSize` bytes, no terminator added). *outLength gets the
// bytes written, also on failure: only whole characters are ever written.
// Unicode going into any other encoding is composed to NFC first. Returns 0,
// kEncErrOutputFull when the target filled up before the source ended, or
// one of the kEncErr values; nothing is ever replaced or skipped silently.
int encConvert(const void* source, size_t sourceLength, TextEncoding sourceEncoding, void* target,
               size_t targetSize, size_t* outLength, TextEncoding targetEncoding);
