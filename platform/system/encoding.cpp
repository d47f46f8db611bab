// Text-encoding conversion over iconv; see encoding.h. A converter is opened
// per call: the library converts short texts (titles, names), and this keeps
// the stand-in free of shared state.
#include "platform/system/encoding.h"

#include <errno.h>
#include <iconv.h>

#include <cstdlib>
#include <cstring>

#include "platform/system/unicode.h"

namespace {

const char* IconvName(TextEncoding encoding)
{
    switch (encoding) {
    case kTextEncodingMacRoman:
        return "MACINTOSH";
    case kTextEncodingWindowsLatin1:
        return "CP1252";
    case kTextEncodingUTF8:
        return "UTF-8";
    case kTextEncodingUTF16:
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
        return "UTF-16BE";
#else
        return "UTF-16LE";
#endif
    case kTextEncodingWindowsLatin2:
        return "CP1250";
    case kTextEncodingWindowsCyrillic:
        return "CP1251";
    case kTextEncodingWindowsGreek:
        return "CP1253";
    case kTextEncodingWindowsLatin5:
        return "CP1254";
    case kTextEncodingWindowsHebrew:
        return "CP1255";
    case kTextEncodingWindowsArabic:
        return "CP1256";
    case kTextEncodingWindowsVietnamese:
        return "CP1258";
    case kTextEncodingWindowsKoreanJohab:
        return "JOHAB";  // code page 1361
    case kTextEncodingDOSThai:
        return "CP874";
    case kTextEncodingDOSChineseTrad:
        return "CP950";
    case kTextEncodingDOSChineseSimplif:
        return "CP936";
    case kTextEncodingDOSJapanese:
        return "CP932";
    }
    return nullptr;
}

int RunIconv(const char* source, size_t sourceLength, TextEncoding sourceEncoding, char* target,
             size_t targetSize, size_t* outLength, TextEncoding targetEncoding)
{
    *outLength = 0;
    if (sourceLength == 0)
        return 0;
    if (targetSize == 0)
        return kEncErrOutputFull;
    const char* from = IconvName(sourceEncoding);
    const char* to = IconvName(targetEncoding);
    if (!from || !to)
        return kEncErrUnsupported;
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return kEncErrUnsupported;
    char* in = const_cast<char*>(source);
    size_t inLeft = sourceLength;
    char* out = target;
    size_t outLeft = targetSize;
    int error = 0;
    // iconv returns the count of irreversible replacements; without //TRANSLIT
    // glibc makes none, it stops with EILSEQ instead, which is what we want.
    if (iconv(converter, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
        if (errno == E2BIG)
            error = kEncErrOutputFull;
        else if (errno == EINVAL)
            error = kEncErrMalformed;  // input ends inside a character
        else if (errno == EILSEQ) {
            // EILSEQ means either an invalid source sequence or one the target
            // cannot hold. Tell them apart by decoding the rest to UTF-8 alone.
            error = kEncErrUnmappable;
            iconv_t probe = iconv_open("UTF-8", from);
            if (probe != reinterpret_cast<iconv_t>(-1)) {
                char scratch[16];
                char* probeIn = in;
                size_t probeLeft = inLeft;
                char* probeOut = scratch;
                size_t probeOutLeft = sizeof scratch;
                if (iconv(probe, &probeIn, &probeLeft, &probeOut, &probeOutLeft) == static_cast<size_t>(-1) &&
                    errno != E2BIG)
                    error = kEncErrMalformed;
                iconv_close(probe);
            }
        } else {
            error = kEncErrMalformed;
        }
    } else if (iconv(converter, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1)) {
        // Stateful converters (code page 1258 waits for combining marks) hold
        // the last character back until told that the input has ended.
        error = errno == E2BIG ? kEncErrOutputFull : kEncErrMalformed;
    }
    *outLength = targetSize - outLeft;
    iconv_close(converter);
    return error;
}

}  // namespace

bool encIsEightBit(TextEncoding encoding)
{
    switch (encoding) {
    case kTextEncodingMacRoman:
    case kTextEncodingWindowsLatin1:
    case kTextEncodingWindowsLatin2:
    case kTextEncodingWindowsCyrillic:
    case kTextEncodingWindowsGreek:
    case kTextEncodingWindowsLatin5:
    case kTextEncodingWindowsHebrew:
    case kTextEncodingWindowsArabic:
    case kTextEncodingWindowsVietnamese:
    case kTextEncodingDOSThai:
        return true;
    default:
        return false;
    }
}

int encConvert(const void* source, size_t sourceLength, TextEncoding sourceEncoding, void* target,
               size_t targetSize, size_t* outLength, TextEncoding targetEncoding)
{
    size_t written = 0;
    if (outLength)
        *outLength = 0;
    if (!source || (!target && targetSize > 0))
        return kEncErrMalformed;
    const char* bytes = static_cast<const char*>(source);
    char* composed = nullptr;
    char* utf8 = nullptr;
    size_t length = sourceLength;
    bool unicodeSource = sourceEncoding == kTextEncodingUTF8 || sourceEncoding == kTextEncodingUTF16;
    bool unicodeTarget = targetEncoding == kTextEncodingUTF8 || targetEncoding == kTextEncodingUTF16;
    if (unicodeSource && !unicodeTarget && IconvName(targetEncoding) && sourceLength > 0) {
        // Composition works on UTF-8; bring UTF-16 there first.
        const char* asUtf8 = bytes;
        size_t utf8Length = sourceLength;
        if (sourceEncoding == kTextEncodingUTF16) {
            size_t room = sourceLength / 2 * 3 + 4;  // a unit never takes more than 3 bytes
            utf8 = static_cast<char*>(malloc(room));
            if (!utf8)
                return kEncErrOutputFull;
            int error =
                RunIconv(bytes, sourceLength, kTextEncodingUTF16, utf8, room, &utf8Length, kTextEncodingUTF8);
            if (error != 0) {
                free(utf8);
                return error;
            }
            asUtf8 = utf8;
        }
        composed = uniComposeNfc(asUtf8, utf8Length, &length);
        if (composed) {
            bytes = composed;
        } else {
            bytes = asUtf8;
            length = utf8Length;
        }
        sourceEncoding = kTextEncodingUTF8;
    }
    int error = RunIconv(bytes, length, sourceEncoding, static_cast<char*>(target), targetSize, &written,
                         targetEncoding);
    free(composed);
    free(utf8);
    if (outLength)
        *outLength = written;
    return error;
}
