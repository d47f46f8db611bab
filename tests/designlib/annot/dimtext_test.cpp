// Dimension texts and number formats: the documented cases, bounded writing
// into small buffers, and two independent references: printf's correctly
// rounded decimals and exact integer arithmetic in 64ths.
#include "designlib/annot/dimtext.h"
#include "designlib/annot/text.h"
#include "designlib/annot/numformat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

std::string fmt(double value, char letter, int width, int decimals)
{
    char buffer[600];
    int pos = 0;
    buffer[0] = '\0';
    numFormat(value, letter, width, decimals, buffer, sizeof buffer, &pos);
    EXPECT_EQ(pos, (int)std::strlen(buffer));
    return buffer;
}

TEST(NumberFormat, DocumentedCases)
{
    struct Case {
        double value;
        char letter;
        int width, decimals;
        const char *expected;
    } cases[] = {
        {12.5, 'D', 0, 2, "12.5"},
        {0.004, 'D', 0, 2, "0"},
        {-0.004, 'D', 0, 2, "0"},
        {9.996, 'D', 0, 2, "10"},
        {12.5, '.', 0, 2, "12.50"},
        {1234.5678, 'D', 6, 3, "1234.6"},
        {2.5, 'D', 6, 3, " 2.500"},
        {3.5, 'F', 0, 2, "3+1/2"},
        {-0.75, 'F', 0, 2, "-3/4"},
        {0.3, 'F', 0, 2, "0.3"},
        {2, 'F', 0, 2, "2"},
        {0.125, 'Q', 0, 2, "{1/8}"},
        {2.0625, '`', 0, 2, "2`01"},
        {2, '`', 0, 2, "2"},
        {2.03, '`', 0, 2, "2.03"},
        // Re-rounding when the width forces fewer decimals.
        {2.4449, 'D', 4, 3, "2.44"},
        {2.4451, 'D', 4, 3, "2.45"},
        {0.44951, 'D', 3, 3, "0.4"},
        // Out of the digit array's range, and no digits at all: a row of
        // '#', the field's width when it has one (the dimension's frame is
        // measured from this text).
        {1e30, 'D', 0, 2, "###########"},
        {-1e30, 'D', 0, 2, "###########"},
        {NAN, 'D', 0, 2, "###########"},
        {INFINITY, '.', 0, 2, "###########"},
        {5e-324, '.', 0, 3, "0.000"},  // the smallest subnormal
        {NAN, 'F', 0, 2, "###########"},
        {1e11, 'D', 0, 0, "###########"},
        {-1e11, '.', 6, 2, "######"},
        {-INFINITY, 'D', 1, 0, "###########"},
        {99999999999.4, 'D', 0, 0, "99999999999"},  // the largest still written
        // More cases of each letter.
        {-2.5, 'D', 0, 0, "-3"},
        {0.5, 'D', 0, 0, "1"},
        {99.96, '.', 0, 1, "100.0"},
        {7, 'D', 1, 0, " 7"},
        {-3.5, 'F', 0, 2, "-3-1/2"},
        {-3.5, 'Q', 0, 2, "{-3-1/2}"},
        {2, 'Q', 0, 2, "2"},
        {0.3, 'q', 0, 2, "0.30"},
        {0.3, 'f', 0, 1, "0.3"},
        {2.99999, 'F', 0, 2, "3"},
        {1500, 'F', 0, 1, "1500"},
        {3.5, 'F', 4, 2, "3.50"},  // too wide for the field: decimal, zeros kept
        {3.5, 'F', 6, 2, " 3+1/2"},
        {-1.9375, '\'', 0, 2, "-1`15"},
        {1.9999, '`', 0, 2, "2"},
        {2.03, '\'', 0, 2, "2.03"},
        {-0.00001, '`', 0, 2, "0"},
        {123456789.25, 'D', 0, 5, "123456789.3"},  // eleven digits at most
    };
    for (const Case &c : cases)
        EXPECT_EQ(fmt(c.value, c.letter, c.width, c.decimals), c.expected)
            << c.value << " " << c.letter << " w" << c.width << " k" << c.decimals;
    char buffer[16];
    int pos = 0;
    numFormatInt(-42, buffer, sizeof buffer, &pos);
    EXPECT_STREQ(buffer, "-42");
}

TEST(NumberFormat, CodesAndHelpers)
{
    const char letters[] = {'D', 'F', 'Q', '.', '`', 'f', 'q', '\''};
    for (int i = 0; i < 8; i++) {
        int16_t code;
        dimFormatCode(letters[i], 255, 15, &code);
        EXPECT_EQ((uint16_t)code, (uint16_t)((i << 12) + 16 * 255 + 15));
        char letter;
        int width, decimals;
        dimFormatSplit(code, &letter, &width, &decimals);
        EXPECT_EQ(letter, letters[i]);
        EXPECT_EQ(width, 255);
        EXPECT_EQ(decimals, 15);
    }
    int16_t code;
    dimFormatCode('x', 3, 2, &code);
    EXPECT_EQ(code, 0x32);
    dimFormatCode('D', 300, 20, &code);  // cannot spill into the letter
    EXPECT_EQ((uint16_t)code >> 12, 0);
    char letter;
    int width, decimals;
    dimFormatSplit((int16_t)0x9123, &letter, &width, &decimals);
    EXPECT_EQ(letter, 'D');
    EXPECT_EQ(width, 0x12);
    EXPECT_EQ(decimals, 3);

    EXPECT_EQ(numPadCount(0, 5), 0);
    EXPECT_EQ(numPadCount(1, 5), 1);
    EXPECT_EQ(numPadCount(8, 5), 3);
    EXPECT_EQ(numPadCount(4, 5), 0);
    double v = 2.3;
    numRoundTo(4, &v);
    EXPECT_DOUBLE_EQ(v, 2.25);
    v = -2.3;
    numRoundTo(4, &v);  // truncation towards zero of -8.7
    EXPECT_DOUBLE_EQ(v, -2.0);

    // The guard against double rounding where a further digit exists.
    uint8_t digits[] = {0, 2, 4, 4, 5, 9};
    numRoundDigits(digits, 6, 3);
    EXPECT_EQ(digits[2], 4);
    uint8_t up[] = {0, 2, 4, 4, 5, 1};
    numRoundDigits(up, 6, 4);
    EXPECT_EQ(up[3], 5);
    uint8_t carry[] = {0, 9, 9, 7};
    numRoundDigits(carry, 4, 3);
    EXPECT_EQ(carry[0], 1);
    EXPECT_EQ(carry[1], 0);

    EXPECT_STREQ(dimUnitText(0), "mm");
    EXPECT_STREQ(dimUnitText(1), "\"");
    EXPECT_STREQ(dimUnitText(4), " DIA");
    EXPECT_STREQ(dimUnitText(20), "{\xD8}");
    EXPECT_STREQ(dimUnitText(7), "");
}

TEST(NumberFormat, BufferHelpersStayWithinCapacity)
{
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    int pos = 0;
    buffer[0] = '\0';
    textAppend("abc", buffer, 6, &pos);
    textAppend("defgh", buffer, 6, &pos);
    EXPECT_STREQ(buffer, "abcde");
    EXPECT_EQ(pos, 5);
    EXPECT_EQ(buffer[6], 'x');
    textPrepend("XY", buffer, 6, &pos);
    EXPECT_STREQ(buffer, "XYabc");
    EXPECT_EQ(pos, 5);
    pos = 1;
    buffer[1] = '\0';
    textPrepend("0123456789", buffer, 6, &pos);
    EXPECT_STREQ(buffer, "01234");
    EXPECT_EQ(buffer[6], 'x');

    // A field of 255 blanks into a 16-byte buffer.
    pos = 0;
    char small[16];
    numFormat(2.5, 'D', 255, 3, small, sizeof small, &pos);
    EXPECT_EQ(pos, 15);
    EXPECT_EQ(std::strlen(small), 15u);
}

// Away from ties the decimal writer agrees with printf's correctly rounded
// output; with letter D and width 0 trailing zeros are dropped.
TEST(NumberFormat, DecimalsAgreeWithPrintf)
{
    std::mt19937_64 rng(20261217);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-3, 7);
    std::uniform_int_distribution<int> digits(0, 6);
    int checked = 0;
    while (checked < 10000) {
        double value = mantissa(rng) * std::pow(10.0, exponent(rng));
        int requested = digits(rng);
        // At most eleven digits, the carry slot included.
        int intDigits = std::fabs(value) < 1 ? 0 : (int)std::to_string((long long)std::fabs(value)).size();
        int k = std::min(requested, std::max(0, 10 - intDigits));
        // Skip values near a tie at k decimals.
        double scaled = std::fabs(value) * std::pow(10.0, k);
        double frac = scaled - std::floor(scaled);
        if (std::fabs(frac - 0.5) < 1e-6)
            continue;
        char ref[64];
        std::snprintf(ref, sizeof ref, "%.*f", k, value);
        std::string expected = ref;
        if (expected.find_first_not_of("-0.") == std::string::npos)
            expected = k > 0 ? "0." + std::string(k, '0') : "0";  // no "-0"
        EXPECT_EQ(fmt(value, '.', 0, requested), expected) << value << " k" << k;
        std::string trimmed = expected;
        if (trimmed.find('.') != std::string::npos) {
            trimmed.erase(trimmed.find_last_not_of('0') + 1);
            if (trimmed.back() == '.')
                trimmed.pop_back();
        }
        EXPECT_EQ(fmt(value, 'D', 0, requested), trimmed) << value << " k" << k;
        checked++;
    }
}

// F and Q against exact arithmetic: a whole number of 64ths reduced by the
// greatest common divisor, written with the documented signs.
TEST(NumberFormat, FractionsAgreeWithExactSixtyFourths)
{
    std::mt19937 rng(64);
    std::uniform_int_distribution<int> sixtyFourths(-64000, 64000);
    std::uniform_int_distribution<int> jitter(-3, 3);
    for (int i = 0; i < 5000; i++) {
        int n = sixtyFourths(rng);
        double value = n / 64.0 + jitter(rng) * 1e-5;  // within every tolerance
        int magnitude = std::abs(n);
        int whole = magnitude / 64;
        int num = magnitude % 64;
        std::string expected;
        bool negative = n < 0;
        if (num == 0) {
            expected = (negative ? "-" : "") + std::to_string(whole);
        } else {
            int g = std::gcd(num, 64);
            std::string frac = std::to_string(num / g) + "/" + std::to_string(64 / g);
            expected = negative ? "-" : "";
            if (whole != 0)
                expected += std::to_string(whole) + (negative ? "-" : "+");
            expected += frac;
        }
        if (n == 0)
            expected = "0";
        EXPECT_EQ(fmt(value, 'F', 0, 3), expected) << value;
        std::string stacked = num == 0 ? expected : "{" + expected + "}";
        EXPECT_EQ(fmt(value, 'Q', 0, 3), stacked) << value;
    }
    // Off the 64ths grid by more than the tolerance: decimals.
    EXPECT_EQ(fmt(1.0 / 64 + 0.0003, 'F', 0, 4), "0.0159");
    EXPECT_EQ(fmt(1 + 1.0 / 64 + 0.0003, 'F', 0, 4), "1.0159");
    EXPECT_EQ(fmt(1 + 33.0 / 64 + 0.0003, 'F', 0, 4), "1+33/64");
}

DesignElement *makeValueDim(int kind, float value, int units)
{
    DesignElement *e;
    elemNew(&e, kind);
    e->dim.dimKind = kind;
    e->dim.value = value;
    e->dim.unitsMode = (int16_t)units;
    return e;
}

std::string dimText(const DesignElement *e, int capacity = DIM_TEXT_BUFFER)
{
    std::vector<char> buffer((size_t)capacity + 8, 'x');
    int length = -1;
    dimFormatText(e, buffer.data(), capacity, &length);
    for (size_t i = (size_t)capacity; i < buffer.size(); i++)
        EXPECT_EQ(buffer[i], 'x');
    EXPECT_EQ(length, (int)std::strlen(buffer.data()));
    return buffer.data();
}

void setUserText(DesignElement *e, const char *text)
{
    std::strncpy(e->dim.userText, text, ELEM_DIM_USER_TEXT_MAX);
    e->dim.userTextLen = (int16_t)std::strlen(e->dim.userText);
}

TEST(DimensionText, UnitsMarksAndUserText)
{
    int16_t d1, d2, d0;
    dimFormatCode('D', 0, 1, &d1);
    dimFormatCode('D', 0, 2, &d2);
    dimFormatCode('D', 0, 0, &d0);
    struct Case {
        int kind;
        float value;
        int units;
        int markStyle;
        int rounding;
        int16_t primary, secondary;
        const char *user;
        const char *expected;
    } cases[] = {
        {ELEM_DIM_LINEAR, 25.4f, 4, 0, 0, d1, d2, "", "25.4{NL}[1]"},
        {ELEM_DIM_LINEAR, 25.4f, 6, 0, 0, d1, d2, "", "25.4mm"},
        {ELEM_DIM_LINEAR, 25.4f, 3, 0, 0, d1, d2, "", "25.4{NL}[645.16]"},
        {ELEM_DIM_LINEAR, 1.0f, 7, 0, 0, d1, d2, "", "1\"{NL}25.4mm"},
        {ELEM_DIM_LINEAR, 25.4f, 8, 0, 0, d1, d2, "", "25.4mm{NL}1\""},
        {ELEM_DIM_LINEAR, 5.0f, 5, 0, 0, d1, d2, "", "5\""},
        {ELEM_DIM_LINEAR, 5.0f, 0, 0, 0, d1, d2, "A{V}B", "A5B"},
        {ELEM_DIM_LINEAR, 5.0f, 0, 0, 0, d1, d2, "Fixed", "Fixed"},
        {ELEM_DIM_LINEAR, 5.0f, 0, 0, 0, d1, d2, "{V}{V}", "5{V}"},
        {ELEM_DIM_RADIUS, 5.0f, 0, 2, 0, d1, d2, "", "R5"},
        {ELEM_DIM_RADIUS, 5.0f, 0, 1, 0, d1, d2, "", "5R"},
        {ELEM_DIM_RADIUS, 5.0f, 0, 0, 0, d1, d2, "", "5{R}"},
        {ELEM_DIM_RADIUS, 5.0f, 0, 2, 0, d1, d2, "r={V}.", "r=R5."},
        {ELEM_DIM_DIAMETER, 5.0f, 0, 0, 0, d1, d2, "", "5 DIA"},
        {ELEM_DIM_DIAMETER, 5.0f, 0, 1, 0, d1, d2, "", "{\xD8}5"},
        {ELEM_DIM_DIAMETER, 25.4f, 4, 1, 0, d1, d2, "", "{\xD8}25.4{NL}[1]"},
        {ELEM_DIM_ANGULAR, 90.0f, 0, 0, 0, (int16_t)(0x1000 | d1), d2, "", "90{o}"},
        // Inch rounding: to 1/8 in mode 0 with rounding > 0 (inches).
        {ELEM_DIM_LINEAR, 1.3f, 0, 0, 8, (int16_t)0x1000, d2, "", "1+1/4"},
        // Millimetres: the secondary inches value is rounded.
        {ELEM_DIM_LINEAR, 30.0f, 4, 0, 4, d0, d2, "", "30{NL}[1.25]"},
    };
    for (const Case &c : cases) {
        DesignElement *e = makeValueDim(c.kind, c.value, c.units);
        e->dim.markStyle = (int16_t)c.markStyle;
        e->dim.rounding = (int16_t)c.rounding;
        e->dim.primaryFormat = c.primary;
        e->dim.secondaryFormat = c.secondary;
        setUserText(e, c.user);
        EXPECT_EQ(dimText(e), c.expected) << c.expected;
        elemFree(&e);
    }
}

TEST(DimensionText, OverlongTextsAreCutAtTheBuffer)
{
    // Both widths 255, dual units, and a 134-character user text around the
    // value: far more than the 256 bytes of the expansion's buffer.
    DesignElement *e = makeValueDim(ELEM_DIM_LINEAR, 12.5f, 3);
    dimFormatCode('D', 255, 3, &e->dim.primaryFormat);
    dimFormatCode('.', 255, 3, &e->dim.secondaryFormat);
    std::string user(65, 'a');
    user += "{V}";
    user += std::string(134 - user.size(), 'b');
    setUserText(e, user.c_str());
    ASSERT_EQ(e->dim.userTextLen, 134);
    std::string text = dimText(e);
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.substr(0, 65), std::string(65, 'a'));
    EXPECT_EQ(text[65], ' ');
    // Small and odd capacities, and a user-text length beyond its field.
    for (int capacity : {1, 2, 7, 100})
        EXPECT_EQ(dimText(e, capacity).size(), (size_t)capacity - 1);
    e->dim.userTextLen = 30000;
    EXPECT_EQ(dimText(e).size(), 255u);
    e->dim.userTextLen = -5;
    e->dim.unitsMode = 0;
    dimFormatCode('D', 0, 1, &e->dim.primaryFormat);
    EXPECT_EQ(dimText(e), "12.5");
    elemFree(&e);

    DesignElement *line;
    elemNew(&line, ELEM_LINE);
    EXPECT_EQ(dimText(line), "");
    elemFree(&line);
}

}  // namespace
