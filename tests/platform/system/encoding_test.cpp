// The encoding stand-in: mappings of the 8-bit encodings against known code
// chart rows, composition before 8-bit output, and its errors.
#include "platform/system/encoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Convert(const std::string& source, TextEncoding from, TextEncoding to, int* error,
                    size_t targetSize = 64)
{
    std::string target(targetSize, '\0');
    size_t written = 99;
    *error = encConvert(source.data(), source.size(), from, &target[0], targetSize, &written, to);
    target.resize(written);
    return target;
}

TEST(Encoding, ChartRowsBothWays)
{
    struct Case {
        TextEncoding encoding;
        std::string eightBit;
        std::string utf8;
    };
    const Case cases[] = {
        {kTextEncodingMacRoman, "\xA1", "\xC2\xB0"},  // degree sign
        {kTextEncodingMacRoman, "\xAF", "\xC3\x98"},  // O with stroke
        {kTextEncodingMacRoman, "\x8E", "\xC3\xA9"},
        {kTextEncodingMacRoman, "A~", "A~"},
        {kTextEncodingWindowsLatin1, "\xD8", "\xC3\x98"},
        {kTextEncodingWindowsLatin1, "\x80", "\xE2\x82\xAC"},  // euro sign
    };
    for (const Case& c : cases) {
        int error;
        EXPECT_EQ(Convert(c.eightBit, c.encoding, kTextEncodingUTF8, &error), c.utf8);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(Convert(c.utf8, kTextEncodingUTF8, c.encoding, &error), c.eightBit);
        EXPECT_EQ(error, 0);
    }
}

TEST(Encoding, ComposesBeforeEightBitOutput)
{
    int error;
    EXPECT_EQ(Convert("e\xCC\x81", kTextEncodingUTF8, kTextEncodingMacRoman, &error), "\x8E");
    EXPECT_EQ(error, 0);
    // From UTF-16 (host order) too.
    const char16_t units[] = {u'e', 0x0301};
    std::string utf16(reinterpret_cast<const char*>(units), sizeof units);
    EXPECT_EQ(Convert(utf16, kTextEncodingUTF16, kTextEncodingWindowsLatin1, &error), "\xE9");
    EXPECT_EQ(error, 0);
    // Unicode targets keep the decomposed form.
    EXPECT_EQ(Convert("e\xCC\x81", kTextEncodingUTF8, kTextEncodingUTF8, &error), "e\xCC\x81");
}

TEST(Encoding, Errors)
{
    int error;
    Convert("\xE6\xBC\xA2", kTextEncodingUTF8, kTextEncodingMacRoman, &error);
    EXPECT_EQ(error, kEncErrUnmappable);
    Convert("a\xFF", kTextEncodingUTF8, kTextEncodingWindowsLatin1, &error);
    EXPECT_EQ(error, kEncErrMalformed);
    Convert("a", kTextEncodingUTF8, 77, &error);
    EXPECT_EQ(error, kEncErrUnsupported);
    // Output full: only whole characters are written.
    EXPECT_EQ(Convert("a\xC3\xA9", kTextEncodingUTF8, kTextEncodingUTF8, &error, 2), "a");
    EXPECT_EQ(error, kEncErrOutputFull);
    EXPECT_EQ(Convert("", kTextEncodingUTF8, kTextEncodingMacRoman, &error, 0), "");
    EXPECT_EQ(error, 0);
}

// UTF-8 of one code point, written here from the encoding's definition.
std::string Utf8Of(char32_t code)
{
    std::string out;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
    return out;
}

// Two bytes of each code page of design texts against the code points the
// code page charts give them.
TEST(Encoding, DesignCodePagesAgainstTheirCharts)
{
    struct Case {
        TextEncoding encoding;
        const char* bytes;
        char32_t first, second;
    };
    const Case cases[] = {
        {kTextEncodingWindowsLatin2, "\x8A\xB9", 0x0160, 0x0105},
        {kTextEncodingWindowsCyrillic, "\xC0\xFF", 0x0410, 0x044F},
        {kTextEncodingWindowsGreek, "\xC1\xA2", 0x0391, 0x0386},
        {kTextEncodingWindowsLatin5, "\xD0\xFD", 0x011E, 0x0131},
        {kTextEncodingWindowsHebrew, "\xE0\xA4", 0x05D0, 0x20AA},
        {kTextEncodingWindowsArabic, "\xC7\x81", 0x0627, 0x067E},
        {kTextEncodingWindowsVietnamese, "\xC3\xD0", 0x0102, 0x0110},
        {kTextEncodingDOSThai, "\xA1\x80", 0x0E01, 0x20AC},
        {kTextEncodingDOSJapanese, "\x82\xA0\x88\x9F", 0x3042, 0x4E9C},
        {kTextEncodingDOSChineseSimplif, "\xB0\xA1\xD6\xD0", 0x554A, 0x4E2D},
        {kTextEncodingDOSChineseTrad, "\xA4\xA4\xA4\x40", 0x4E2D, 0x4E00},
        {kTextEncodingWindowsKoreanJohab, "\x88\x61\x88\x62", 0xAC00, 0xAC01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        std::string utf8 = Utf8Of(c.first) + Utf8Of(c.second);
        int error;
        EXPECT_EQ(Convert(c.bytes, c.encoding, kTextEncodingUTF8, &error), utf8);
        EXPECT_EQ(error, 0);
        EXPECT_EQ(Convert(utf8, kTextEncodingUTF8, c.encoding, &error), c.bytes);
        EXPECT_EQ(error, 0);
    }
}

TEST(Encoding, FullOutputNeverSplitsACharacter)
{
    // Two three-byte characters into four bytes: the first one whole.
    int error;
    std::string out = Convert("\x82\xA0\x82\xA2", kTextEncodingDOSJapanese, kTextEncodingUTF8, &error, 4);
    EXPECT_EQ(out, Utf8Of(0x3042));
    EXPECT_EQ(error, kEncErrOutputFull);
    // A double-byte target: two characters of two bytes into three.
    out = Convert(Utf8Of(0x4E2D) + Utf8Of(0x4E00), kTextEncodingUTF8, kTextEncodingDOSChineseTrad, &error, 3);
    EXPECT_EQ(out, "\xA4\xA4");
    EXPECT_EQ(error, kEncErrOutputFull);
}
}  // namespace
