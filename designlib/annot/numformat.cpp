// Number formats of dimension texts: a value written in one of eight formats
// (decimals with or without trailing zeros, fractions in 64ths plain or
// stacked, sixteenths), padded to a field width, from the exact decimal
// expansion of the value, so that what a dimension shows does not depend on
// the platform's printf rounding. Every writer is bounded by the caller's
// capacity.
#include "designlib/annot/numformat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "designlib/annot/text.h"

// ---- Numbers ---------------------------------------------------------------

int numPadCount(int width, int length)
{
    if (width == 0)
        return 0;
    if (width == 1)
        return 1;
    return width > length ? width - length : 0;
}

void numRoundTo(int n, double *value)
{
    if (n == 0)
        return;
    // trunc in double: no integer overflow for large or non-finite values.
    *value = std::trunc(*value * n + 0.5) / n;
}

void numRoundDigits(uint8_t *digits, int count, int keep)
{
    if (keep < 1 || keep >= count)
        return;
    int dropped = digits[keep];
    bool up;
    if (keep + 1 < count)
        up = dropped > 5 || (dropped == 5 && digits[keep + 1] < 5);
    else
        up = dropped >= 5;
    for (int i = keep - 1; up && i >= 0; i--) {
        if (digits[i] == 9) {
            digits[i] = 0;
        } else {
            digits[i]++;
            up = false;
        }
    }
}

// The digits of a magnitude below 1e11: digits[0] the carry slot, then
// intCount integer digits (none below 1), decimals decimals and one further
// digit, rounded at decimals.
struct NumDigits {
    uint8_t d[32];
    int intCount;
    int decimals;
    int count;
};

// The exact decimal expansion of a double ends at the weight of its last
// mantissa bit, 2^(e - 53), which needs 53 - e decimals (at most 1074 for
// the smallest subnormals). Asking printf for that many leaves its own
// rounding nothing to round, so the digits taken here are the value's true
// digits, truncated.
#define NUM_EXPANSION_DECIMALS 1100

static void numTakeDigits(double magnitude, int decimals, NumDigits *out)
{
    char expansion[NUM_DECIMAL_DIGITS_MAX + 2 + NUM_EXPANSION_DECIMALS + 8];
    int exponent = 0;
    std::frexp(magnitude, &exponent);
    int precision = 53 - exponent;
    if (precision < decimals + 2)
        precision = decimals + 2;
    if (precision > NUM_EXPANSION_DECIMALS)
        precision = NUM_EXPANSION_DECIMALS;
    std::snprintf(expansion, sizeof expansion, "%.*f", precision, magnitude);
    const char *point = std::strchr(expansion, '.');
    int intLen = (int)(point - expansion);
    int intCount = (intLen == 1 && expansion[0] == '0') ? 0 : intLen;
    if (intCount + 1 + decimals > NUM_DECIMAL_DIGITS_MAX) {
        decimals = NUM_DECIMAL_DIGITS_MAX - (intCount + 1);
        if (decimals < 0)
            decimals = 0;
    }
    int n = 0;
    out->d[n++] = 0;
    for (int i = 0; i < intCount; i++)
        out->d[n++] = (uint8_t)(expansion[i] - '0');
    for (int i = 0; i <= decimals; i++)
        out->d[n++] = (uint8_t)(point[1 + i] - '0');
    out->intCount = intCount;
    out->decimals = decimals;
    out->count = n;
    numRoundDigits(out->d, n, n - 1);
}

static bool numDigitsAllZero(const NumDigits *nd)
{
    for (int i = 0; i < nd->count - 1; i++)
        if (nd->d[i] != 0)
            return false;
    return true;
}

// Sign, integer digits (at least one), point and decimals.
static int numFormattedWidth(const NumDigits *nd, bool negative)
{
    int width = negative ? 1 : 0;
    width += nd->intCount > 0 ? nd->intCount : 1;
    if (nd->d[0] != 0)
        width++;
    if (nd->decimals > 0)
        width += 1 + nd->decimals;
    return width;
}

int numClamp(int value, int low, int high)
{
    return value < low ? low : (value > high ? high : value);
}

void numFormatDecimal(double value, char letter, int width, int decimals, char *buffer, int capacity,
                      int *position)
{
    width = numClamp(width, 0, 255);
    decimals = numClamp(decimals, 0, 15);
    // The digit array holds at most eleven integer digits, and NaN and
    // infinity have none: such a value is written as a row of '#' (eleven,
    // or the field width when one is given), which no reader takes for a
    // measurement, as the nines and the zero written before were.
    double magnitude = std::fabs(value);
    if (!std::isfinite(value) || magnitude >= 1e11) {
        int count = width >= 2 ? width : NUM_DECIMAL_DIGITS_MAX;
        for (int i = 0; i < count; ++i)
            textAppendChar('#', buffer, capacity, position);
        return;
    }
    bool negative = value < 0.0;

    NumDigits nd;
    numTakeDigits(magnitude, decimals, &nd);
    if (width < 2 && letter == NUM_FMT_DECIMAL) {
        while (nd.decimals > 0 && nd.d[nd.count - 2] == 0) {
            nd.decimals--;
            nd.count--;
        }
    } else if (width >= 2) {
        // Each narrower attempt is rounded from the value, not from digits
        // already rounded: re-rounding a rounded 0.450 (from 0.44951) would
        // give 0.5 where the value rounds to 0.4.
        while (numFormattedWidth(&nd, negative && !numDigitsAllZero(&nd)) > width && nd.decimals > 0)
            numTakeDigits(magnitude, nd.decimals - 1, &nd);
    }
    if (numDigitsAllZero(&nd))
        negative = false;

    int len = numFormattedWidth(&nd, negative);
    textAppendBlanks(numPadCount(width, len), buffer, capacity, position);
    if (negative)
        textAppendChar('-', buffer, capacity, position);
    if (nd.d[0] != 0)
        textAppendChar((char)('0' + nd.d[0]), buffer, capacity, position);
    for (int i = 0; i < nd.intCount; i++)
        textAppendChar((char)('0' + nd.d[1 + i]), buffer, capacity, position);
    if (nd.intCount == 0 && nd.d[0] == 0)
        textAppendChar('0', buffer, capacity, position);
    if (nd.decimals > 0) {
        textAppendChar('.', buffer, capacity, position);
        for (int i = 0; i < nd.decimals; i++)
            textAppendChar((char)('0' + nd.d[1 + nd.intCount + i]), buffer, capacity, position);
    }
}

void numFormatInt(int32_t value, char *buffer, int capacity, int *position)
{
    numFormatDecimal((double)value, NUM_FMT_DECIMAL, 0, 0, buffer, capacity, position);
}

// How near a fraction must come to a number of 64ths or 16ths: closer for
// fractional parts below one half, where the coarse tolerance would accept
// values that visibly differ.
static double numFractionTolerance(double fraction)
{
    return fraction < 0.5 ? 0.0001 : 0.0005;
}

void numFormatFraction(double value, char letter, char fallback, int width, int decimals, char *buffer,
                       int capacity, int *position)
{
    width = numClamp(width, 0, 255);
    double magnitude = std::fabs(value);
    if (!(magnitude <= 1000.0)) {  // NaN too
        numFormatDecimal(value, fallback, width, decimals, buffer, capacity, position);
        return;
    }
    bool negative = value < 0.0;
    long whole = (long)magnitude;
    double fraction = magnitude - (double)whole;
    int num = (int)(fraction * 64.0 + 0.5);
    int den = 64;
    // Measured before the carry: 2.99999 is 3 within the tolerance, while
    // after the carry its fraction would be compared with 0 and fall back.
    double deviation = std::fabs(fraction - num / 64.0);
    if (num == 64) {
        whole++;
        num = 0;
    }
    while (den > 1 && num % 2 == 0) {
        num /= 2;
        den /= 2;
    }
    if (deviation > numFractionTolerance(fraction)) {
        numFormatDecimal(value, fallback, width, decimals, buffer, capacity, position);
        return;
    }

    char text[64];
    int len = 0;
    bool stacked = letter == NUM_FMT_STACKED && num > 0;
    if (negative && whole == 0 && num == 0)
        negative = false;  // no "-0"
    if (num == 0) {
        len = std::snprintf(text, sizeof text, "%s%ld", negative ? "-" : "", whole);
    } else {
        char wholePart[32] = "";
        if (whole != 0)
            std::snprintf(wholePart, sizeof wholePart, "%ld%c", whole, negative ? '-' : '+');
        len = std::snprintf(text, sizeof text, "%s%s%s%d/%d%s", stacked ? "{" : "", negative ? "-" : "",
                            wholePart, num, den, stacked ? "}" : "");
    }
    if (width >= 2 && len > width) {
        numFormatDecimal(value, fallback, width, decimals, buffer, capacity, position);
        return;
    }
    textAppendBlanks(numPadCount(width, len), buffer, capacity, position);
    textAppend(text, buffer, capacity, position);
}

void numFormatSixteenths(double value, char fallback, int width, int decimals, char *buffer, int capacity,
                         int *position)
{
    width = numClamp(width, 0, 255);
    double magnitude = std::fabs(value);
    if (!(magnitude <= 10000.0)) {
        numFormatDecimal(value, fallback, width, decimals, buffer, capacity, position);
        return;
    }
    long whole = (long)magnitude;
    double fraction = magnitude - (double)whole;
    int sixteenths = (int)(fraction * 16.0 + 0.5);
    if (std::fabs(fraction - sixteenths / 16.0) > numFractionTolerance(fraction)) {
        numFormatDecimal(value, fallback, width, decimals, buffer, capacity, position);
        return;
    }
    if (sixteenths == 16) {
        whole++;
        sixteenths = 0;
    }
    bool negative = value < 0.0 && (whole != 0 || sixteenths != 0);
    char text[40];
    int len;
    if (sixteenths > 0)
        len = std::snprintf(text, sizeof text, "%s%ld`%02d", negative ? "-" : "", whole, sixteenths);
    else
        len = std::snprintf(text, sizeof text, "%s%ld", negative ? "-" : "", whole);
    textAppendBlanks(numPadCount(width, len), buffer, capacity, position);
    textAppend(text, buffer, capacity, position);
}

void numFormat(double value, char letter, int width, int decimals, char *buffer, int capacity, int *position)
{
    switch (letter) {
    case NUM_FMT_FRACTION:
    case NUM_FMT_STACKED:
        numFormatFraction(value, letter, NUM_FMT_DECIMAL, width, decimals, buffer, capacity, position);
        break;
    case NUM_FMT_FRACTION_DOT:
        numFormatFraction(value, NUM_FMT_FRACTION, NUM_FMT_DECIMAL_ZEROS, width, decimals, buffer, capacity,
                          position);
        break;
    case NUM_FMT_STACKED_DOT:
        numFormatFraction(value, NUM_FMT_STACKED, NUM_FMT_DECIMAL_ZEROS, width, decimals, buffer, capacity,
                          position);
        break;
    case NUM_FMT_SIXTEENTHS:
        numFormatSixteenths(value, NUM_FMT_DECIMAL_ZEROS, width, decimals, buffer, capacity, position);
        break;
    case NUM_FMT_SIXTEENTHS_D:
        numFormatSixteenths(value, NUM_FMT_DECIMAL, width, decimals, buffer, capacity, position);
        break;
    default:
        numFormatDecimal(value, letter, width, decimals, buffer, capacity, position);
        break;
    }
}
