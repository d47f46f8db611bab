// The bit writer against the independent test decoder: mixed values
// round-trip exactly, dynamic contexts halve their histograms as the format
// does (bytes worked out from its rule), and blocks of plain fields are
// exactly their little-endian bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>

#include "platform/u3d/u3dbits.h"
#include "platform/u3d/u3dblocks.h"
#include "platform/u3d/u3dtesthook.h"
#include "support/u3d_reader.h"

namespace {

// Context numbers as the format defines them, spelled out here on purpose.
uint32_t staticRange(uint32_t range)
{
    return 0x400 + range;
}

enum class Field {
    U8,
    U16,
    U32,
    F32,
    CU32,
    CU16,
    CU8
};

struct Item {
    Field field;
    uint32_t context;
    uint32_t value;
};

TEST(U3DCoder, HundredThousandMixedValuesDecodeBack)
{
    std::mt19937 engine(20261217);
    auto random = [&engine]() { return static_cast<uint32_t>(engine()); };
    // Static ranges from the smallest to the largest compressed one, and two
    // past it that fall back to plain values; dynamic contexts of few and of
    // many symbols, with rare large values that always escape.
    const uint32_t staticRanges[] = {1, 2, 3, 7, 100, 1000, 0x3FFE, 0x3FFF, 50000};
    const uint32_t dynamicContexts[] = {1, 2, 17, 0x3FF};
    std::vector<Item> items;
    for (int i = 0; i < 100000; ++i) {
        const uint32_t pick = random() % 10;
        Item item{Field::U8, 0, 0};
        switch (pick) {
        case 0:
            item = {Field::U8, 0, random() & 0xFF};
            break;
        case 1:
            item = {Field::U16, 0, random() & 0xFFFF};
            break;
        case 2:
            item = {Field::U32, 0, static_cast<uint32_t>(random())};
            break;
        case 3: {
            const float f = std::ldexp(float(random() % 100000) - 50000.0f, int(random() % 40) - 20);
            uint32_t bits;
            std::memcpy(&bits, &f, 4);
            item = {Field::F32, 0, bits};
            break;
        }
        case 4:
        case 5: {
            const uint32_t range = staticRanges[random() % 9];
            item = {Field::CU32, staticRange(range), static_cast<uint32_t>(random() % range)};
            break;
        }
        case 6:
        case 7: {
            const uint32_t context = dynamicContexts[random() % 4];
            uint32_t value = random() % (context == 0x3FF ? 3000 : 6);
            if (random() % 50 == 0)
                value = static_cast<uint32_t>(random());  // escapes, never counted
            item = {Field::CU32, context, value};
            break;
        }
        case 8: {
            const uint32_t context = dynamicContexts[random() % 4];
            item = {Field::CU16, context, random() % 40 + (random() % 30 == 0 ? 60000 : 0)};
            break;
        }
        default: {
            const uint32_t range = 1 + random() % 255;
            item = {Field::CU8, random() % 2 ? staticRange(range) : 5,
                    static_cast<uint32_t>(random() % range)};
            break;
        }
        }
        items.push_back(item);
    }

    // Both copies of the plain-byte coder: with the processor's leading-zero
    // count where it has one, and the plain count.
    for (const bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain zero counts" : "usual zero counts");
        U3DTestPlainZeroCounts(plain);
        u3d::BitWriter writer;
        for (const Item& item : items) {
            switch (item.field) {
            case Field::U8:
                writer.writeU8(static_cast<uint8_t>(item.value));
                break;
            case Field::U16:
                writer.writeU16(static_cast<uint16_t>(item.value));
                break;
            case Field::U32:
                writer.writeU32(item.value);
                break;
            case Field::F32: {
                float f;
                std::memcpy(&f, &item.value, 4);
                writer.writeF32(f);
                break;
            }
            case Field::CU32:
                writer.writeCompressedU32(item.context, item.value);
                break;
            case Field::CU16:
                writer.writeCompressedU16(item.context, static_cast<uint16_t>(item.value));
                break;
            case Field::CU8:
                writer.writeCompressedU8(item.context, static_cast<uint8_t>(item.value));
                break;
            }
        }
        ASSERT_TRUE(writer.ok());
        const std::vector<uint8_t> data = writer.finish();

        u3dtest::Decoder decoder(data.data(), data.size());
        size_t mismatches = 0, first = items.size();
        for (size_t i = 0; i < items.size(); ++i) {
            const Item& item = items[i];
            uint32_t got = 0;
            switch (item.field) {
            case Field::U8:
                got = decoder.u8();
                break;
            case Field::U16:
                got = decoder.u16();
                break;
            case Field::U32:
                got = decoder.u32();
                break;
            case Field::F32: {
                const float f = decoder.f32();
                std::memcpy(&got, &f, 4);
                break;
            }
            case Field::CU32:
                got = decoder.compressedU32(item.context);
                break;
            case Field::CU16:
                got = decoder.compressedU16(item.context);
                break;
            case Field::CU8:
                got = decoder.compressedU8(item.context);
                break;
            }
            if (got != item.value) {
                ++mismatches;
                first = std::min(first, i);
            }
        }
        EXPECT_EQ(mismatches, 0u) << "first mismatch at item " << first;
        decoder.finishCompressed();
        EXPECT_EQ((decoder.bitsUsed() + 7) / 8, data.size());
        // Compression must actually happen: most compressed values are tiny.
        EXPECT_LT(data.size(), items.size() * 3);
    }
    U3DTestPlainZeroCounts(false);
}

TEST(U3DCoder, DynamicContextHistogramHalvesAndStaysDecodable)
{
    // Enough repeats of a few symbols to pass the histogram's halving point
    // several times, then a burst of new symbols.
    u3d::BitWriter writer;
    std::vector<uint32_t> values;
    for (int i = 0; i < 40000; ++i)
        values.push_back(i % 3 == 0 ? 7 : 2);
    for (uint32_t i = 0; i < 500; ++i)
        values.push_back(i);
    for (uint32_t v : values)
        writer.writeCompressedU32(3, v);
    const std::vector<uint8_t> data = writer.finish();
    u3dtest::Decoder decoder(data.data(), data.size());
    for (size_t i = 0; i < values.size(); ++i)
        ASSERT_EQ(decoder.compressedU32(3), values[i]) << "item " << i;
    EXPECT_LT(data.size(), 40000u / 4);  // well under a byte per repeated value
}

// Writes `values` as compressed U32 fields of one context and returns the
// block's data.
std::vector<uint8_t> writeCompressed(uint32_t context, const std::vector<uint32_t>& values)
{
    u3d::BitWriter writer;
    for (uint32_t v : values)
        writer.writeCompressedU32(context, v);
    EXPECT_TRUE(writer.ok());
    return writer.finish();
}

// Decodes `data` as the compressed U32 fields `values` of one context; an
// empty string when every value and the end of the data come out exactly.
std::string decodeBack(const std::vector<uint8_t>& data, uint32_t context,
                       const std::vector<uint32_t>& values, u3dtest::Decoder* decoder)
{
    for (size_t i = 0; i < values.size(); ++i) {
        const uint32_t got = decoder->compressedU32(context);
        if (got != values[i])
            return "value " + std::to_string(i) + " decodes as " + std::to_string(got) + ", written " +
                   std::to_string(values[i]);
    }
    decoder->finishCompressed();
    if ((decoder->bitsUsed() + 7) / 8 != data.size())
        return "fields take " + std::to_string(decoder->bitsUsed()) + " bits of " +
               std::to_string(data.size()) + " bytes";
    return "";
}

TEST(U3DCoder, DynamicContextPastManyHalvingsDecodesBack)
{
    // One context, 40,000 values each: its histogram passes the halving total
    // (0x1FFF) at about value 8,190 and then every 4,095 values or so. Odd
    // counts at a halving, symbols seen once that drop out and come back
    // through the escape, and a change of distribution half way.
    struct Case {
        const char* name;
        std::function<uint32_t(uint32_t)> value;  // the i-th value
    };
    const Case cases[] = {
        {"one value", [](uint32_t) { return 7u; }},
        {"two values",
         [](uint32_t i) { return i < 20000 ? (i % 3 == 0 ? 5u : 9u) : (i % 4099 == 1 ? 5u : 9u); }},
        {"three values",
         [](uint32_t i) {
             if (i < 20000)
                 return i % 7 == 0 ? 2u : i % 3 == 0 ? 1u : 0u;
             return i % 5 == 0 ? 0u : i % 11 == 0 ? 1u : 2u;
         }},
        {"eight values",
         [](uint32_t i) {
             // Geometric over 0..7 from a scrambled counter, and 6 only twice:
             // once early, once after several halvings dropped it.
             if (i == 3 || i == 31000)
                 return 6u;
             const uint32_t mixed = (i + 1) * 2654435761u;
             const uint32_t v = static_cast<uint32_t>(__builtin_ctz(mixed | 0x80u));
             static const uint32_t mirrored[8] = {7, 5, 4, 3, 2, 1, 5, 0};
             return v == 6 ? 5u : (i < 20000 ? v : mirrored[v]);
         }},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> values;
        for (uint32_t i = 0; i < 40000; ++i)
            values.push_back(c.value(i));
        const std::vector<uint8_t> data = writeCompressed(9, values);
        u3dtest::Decoder decoder(data.data(), data.size());
        EXPECT_EQ(decodeBack(data, 9, values, &decoder), "") << c.name;
    }
}

TEST(U3DCoder, HalvingsGiveTheBytesWorkedFromTheFormatsRule)
{
    // The format's update of a dynamic histogram when it counts a symbol: if
    // the counts already add up to 0x1FFF, every count c (the escape's too)
    // becomes c / 2 rounded down and the escape then gets 1 more; only then is
    // the new occurrence counted. Symbol s is value + 1, symbol 0 the escape;
    // a new histogram holds the escape once. A value not yet counted codes the
    // escape, follows plain, and is then counted too.
    //
    // One value, 5 (symbol 6), written 12,400 times.
    //  - Write 1: the escape has the whole interval (1 of 1): the coder stays
    //    at rest and the plain value follows as its own bytes 05 00 00 00.
    //    Counts: escape 2, symbol 6 1.
    //  - Later writes code symbol 6, the top of the histogram: high stays
    //    0xFFFF and low climbs by (0x10000 - low) * 2 / total each time, so
    //    every settled bit is a 1 (write 2: low 0xAAAA, one 1 settles, low
    //    0x5554). Totals: 3 after write 1, 8191 after write 8,189.
    //  - Write 8,190 (low 0x73AF -> 0x73B7 with 2 of 8191): first halving,
    //    escape 2 -> 1 + 1 = 2, symbol 6 8189 -> 4094, then counted: 4095,
    //    total 4097 (halving (c + 1) / 2 after counting would leave escape 1,
    //    total 4096, and other bytes).
    //  - Write 12,285 (low 0x6D2D -> 0x6D36): second halving, the same
    //    counts again: escape 2, symbol 6 4095. At the end symbol 6 has
    //    4095 + 115 = 4210.
    //  - That step repeated for every write settles 26 ones in all and leaves
    //    low at 0x74EC. The closing U32 0 (four bytes, each 1 of 256 at the
    //    bottom of the interval) settles low's 16 bits 0111 0100 1110 1100
    //    and zeros.
    //  Stream, first bit first: 05 00 00 00 | 26 x 1 | 0111010011101100 | 0...
    //  Packed from each byte's low bit: 05 00 00 00 FF FF FF BB DC 00 00 00.
    //
    // Two values: 9 (symbol 10), 5 (symbol 6), 8,187 x 9, 5, 4,094 x 9, 5,
    // 40 x 9.
    //  - Write 1: 09 00 00 00 as above; escape 2, symbol 10 1.
    //  - Write 2 (5): the escape, [0, 2) of 3, leaves low 0, high 0xAAA9 and
    //    settles nothing; the plain 5 then goes through the narrowed coder and
    //    settles 01101010 10101010 and 16 zeros (bytes 56 55 00 00). Counts:
    //    escape 3, symbol 6 1, symbol 10 1, total 5.
    //  - Writes 3 .. 8,188 (9s) code symbol 10, [4, total) of the total, and
    //    settle 10101001 then ones; the total is 8191 after write 8,188.
    //  - Write 8,189 (a 9): first halving: escape 3 -> 1 + 1 = 2, symbol 10
    //    8187 -> 4093, symbol 6 1 -> 0; then symbol 10 counted: 4094, total
    //    4096. Writes 3 .. 8,189 settle 47 bits: 10101001 and 39 ones.
    //    (Rounding up would keep symbol 6 at 1 and code the next 5 directly.)
    //  - Write 8,190 (a 5): symbol 6 has no count, so the escape again, [0, 2)
    //    of 4096 from low 0x7423, high 0xFFFF, then the plain 5: 43 bits
    //    0111 0100 0010 1101 1010 and 23 zeros; escape 3, symbol 6 1.
    //  - Write 12,284 (a 9): second halving, to the same counts as the first;
    //    write 12,285 (a 5) escapes again, from low 0x6F0D with 4 pending
    //    bits: 47 bits 0, the pending 1111, 1101 1110 0011 0000 1 and 25
    //    zeros.
    //  - The last 40 9s settle nothing; the closing U32 0 settles low 0x0568:
    //    0000 0101 0110 1000 and zeros. At the end: escape 3, symbol 6 1,
    //    symbol 10 4134.
    //  32 + 32 + 47 + 43 + 47 + 32 bits, packed: the bytes below.
    struct Case {
        const char* name;
        std::vector<uint32_t> values;
        std::vector<uint8_t> bytes;
        std::vector<std::pair<uint32_t, uint32_t>> counts;  // symbol, count at the end
    };
    std::vector<uint32_t> two = {9, 5};
    two.insert(two.end(), 8187, 9);
    two.push_back(5);
    two.insert(two.end(), 4094, 9);
    two.push_back(5);
    two.insert(two.end(), 40, 9);
    const Case cases[] = {
        {"one value",
         std::vector<uint32_t>(12400, 5),
         {0x05, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xBB, 0xDC, 0x00, 0x00, 0x00},
         {{0, 2}, {6, 4210}}},
        {"two values",
         two,
         {0x09, 0x00, 0x00, 0x00, 0x56, 0x55, 0x00, 0x00, 0x95, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x17,
          0xDA, 0x02, 0x00, 0x00, 0xF8, 0x3D, 0x86, 0x00, 0x00, 0x00, 0x40, 0x2D, 0x00, 0x00, 0x00},
         {{0, 3}, {6, 1}, {10, 4134}}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> data = writeCompressed(1, c.values);
        EXPECT_EQ(data, c.bytes) << c.name;
        u3dtest::Decoder decoder(data.data(), data.size());
        EXPECT_EQ(decodeBack(data, 1, c.values, &decoder), "") << c.name;
        const std::vector<uint32_t> counts = decoder.counts(1);
        for (const auto& expected : c.counts) {
            ASSERT_LT(expected.first, counts.size()) << c.name;
            EXPECT_EQ(counts[expected.first], expected.second) << c.name << ", symbol " << expected.first;
        }
    }
}

TEST(U3DCoder, ValuesWhoseSymbolIsNeverCountedEscapeEveryTime)
{
    // Symbols from 0xFFFF up are never counted: U16 0xFFFE (symbol 0xFFFF)
    // and U32 0xFFFFFFFF (symbol 2^32, which 32-bit arithmetic would wrap to
    // the escape) escape every time, between counted small values.
    u3d::BitWriter writer;
    for (int round = 0; round < 3; ++round) {
        writer.writeCompressedU16(4, 0xFFFE);
        writer.writeCompressedU32(4, 0xFFFFFFFFu);
        writer.writeCompressedU32(4, 1);
        writer.writeCompressedU32(4, 0xFFFE);
    }
    const std::vector<uint8_t> data = writer.finish();
    u3dtest::Decoder decoder(data.data(), data.size());
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(decoder.compressedU16(4), 0xFFFE) << "round " << round;
        EXPECT_EQ(decoder.compressedU32(4), 0xFFFFFFFFu) << "round " << round;
        EXPECT_EQ(decoder.compressedU32(4), 1u) << "round " << round;
        EXPECT_EQ(decoder.compressedU32(4), 0xFFFEu) << "round " << round;
    }
    decoder.finishCompressed();
    EXPECT_EQ((decoder.bitsUsed() + 7) / 8, data.size());
    EXPECT_FALSE(decoder.overrun());
}

TEST(U3DCoder, PlainFieldsAreTheirLittleEndianBytes)
{
    u3d::BitWriter writer;
    writer.writeU8(0xA5);
    writer.writeU16(0x1234);
    writer.writeU32(0xDEADBEEF);
    writer.writeU64(0x0102030405060708ull);
    writer.writeI32(-2);
    writer.writeF32(1.5f);
    writer.writeF64(-0.25);
    writer.writeString("Cube");
    const std::vector<uint8_t> expected = {0xA5, 0x34, 0x12, 0xEF, 0xBE, 0xAD, 0xDE, 0x08, 0x07, 0x06,
                                           0x05, 0x04, 0x03, 0x02, 0x01, 0xFE, 0xFF, 0xFF, 0xFF,  // -2
                                           0x00, 0x00, 0xC0, 0x3F,                                // 1.5f
                                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0xBF,        // -0.25
                                           0x04, 0x00, 'C',  'u',  'b',  'e'};
    EXPECT_EQ(writer.finish(), expected);
}

TEST(U3DCoder, FileHeaderBlockMatchesHandComputedBytes)
{
    const std::vector<uint8_t> expected = {
        0x55, 0x33, 0x44, 0x00,                          // block type
        0x18, 0x00, 0x00, 0x00,                          // data size 24
        0x00, 0x00, 0x00, 0x00,                          // metadata size
        0x00, 0x00, 0x00, 0x00,                          // version 0.0
        0x00, 0x00, 0x00, 0x00,                          // profile 0
        0x34, 0x12, 0x00, 0x00,                          // declaration size 0x1234
        0xEF, 0xCD, 0xAB, 0x89, 0x01, 0x00, 0x00, 0x00,  // file size 0x189ABCDEF
        0x6A, 0x00, 0x00, 0x00,                          // character encoding 106
    };
    EXPECT_EQ(u3d::blockFileHeader(0x1234, 0x189ABCDEFull), expected);
}

// The format's coder the plain way, one settled bit at a time: low and high
// 16 bits wide; a shared top bit goes out followed by the pending underflow
// bits (its opposite); an interval straddling the middle closely (low 01...,
// high 10...) is widened and one more underflow bit is pending. Bits are
// packed from each byte's lowest bit. Static and uniform symbols only.
class PlainCoder {
public:
    void symbol(uint32_t cumulative, uint32_t total)
    {
        const uint32_t range = high_ - low_ + 1;
        high_ = low_ + range * (cumulative + 1) / total - 1;
        low_ = low_ + range * cumulative / total;
        for (;;) {
            if ((low_ & 0x8000) == (high_ & 0x8000)) {
                const bool bit = (low_ & 0x8000) != 0;
                put(bit);
                for (; underflow_ > 0; --underflow_)
                    put(!bit);
                low_ = (low_ << 1) & 0xFFFF;
                high_ = ((high_ << 1) & 0xFFFF) | 1;
            } else if ((low_ & 0x4000) && !(high_ & 0x4000)) {
                ++underflow_;
                low_ = (low_ << 1) & 0x7FFF;
                high_ = ((high_ << 1) & 0x7FFF) | 0x8001;
            } else {
                break;
            }
        }
    }
    // A plain byte: its share of 256 is the value with its bits reversed.
    void byte(uint8_t value)
    {
        uint32_t reversed = 0;
        for (int bit = 0; bit < 8; ++bit)
            if (value & (1 << bit))
                reversed |= 0x80u >> bit;
        symbol(reversed, 256);
    }
    void u32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            byte(static_cast<uint8_t>(value >> shift));
    }
    // The writer's end of a block with compressed fields: a plain U32 0, then
    // the settled bits padded to whole bytes.
    std::vector<uint8_t> finish()
    {
        u32(0);
        return bytes_;
    }
    // The static value whose share holds the middle of the interval, so that
    // coding it leaves the interval straddling and adds pending bits.
    uint32_t straddlingValue(uint32_t total) const
    {
        const uint32_t range = high_ - low_ + 1;
        uint32_t value = 0;
        while (value + 1 < total && low_ + range * (value + 1) / total <= 0x8000)
            ++value;
        return value;
    }
    uint32_t underflow() const { return underflow_; }

private:
    void put(bool bit)
    {
        if (bits_ % 8 == 0)
            bytes_.push_back(0);
        if (bit)
            bytes_.back() = static_cast<uint8_t>(bytes_.back() | (1u << (bits_ % 8)));
        ++bits_;
    }

    uint32_t low_ = 0, high_ = 0xFFFF, underflow_ = 0;
    size_t bits_ = 0;
    std::vector<uint8_t> bytes_;
};

TEST(U3DCoder, LongPendingRunsGiveTheBytesOfThePlainCoder)
{
    // Values picked to keep the interval straddling the middle pile up
    // pending bits (up to dozens, past a word) until a plain field settles them;
    // random static values and plain fields between. Each run is checked
    // byte for byte against the plain coder and decoded back.
    struct Case {
        const char* name;
        uint32_t total;    // static range of the compressed values
        int straddling;    // straddling values in a row
        bool wordBetween;  // a plain U32 after each row, else a U8
        uint32_t longest;  // pending bits the longest run reaches at least
    };
    const Case cases[] = {
        {"range 3, rows of 40, U32 between", 3, 40, true, 40},
        {"range 1000, rows of 12, U8 between", 1000, 12, false, 40},
        {"range 0x3FFE, rows of 12, U32 between", 0x3FFE, 12, true, 20},
        {"range 5, rows of 60, U8 between", 5, 60, false, 40},
    };
    for (const bool plainCounts : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(plainCounts ? "plain zero counts" : "usual zero counts");
            U3DTestPlainZeroCounts(plainCounts);
            std::mt19937 engine(c.total);
            PlainCoder plain;
            u3d::BitWriter writer;
            std::vector<Item> items;
            uint32_t longestRun = 0;
            for (int row = 0; row < 30; ++row) {
                for (int i = 0; i < c.straddling; ++i) {
                    const uint32_t value = plain.straddlingValue(c.total);
                    plain.symbol(value, c.total);
                    writer.writeCompressedU32(staticRange(c.total), value);
                    items.push_back({Field::CU32, staticRange(c.total), value});
                    longestRun = std::max(longestRun, plain.underflow());
                }
                const uint32_t plainValue = static_cast<uint32_t>(engine());
                if (c.wordBetween) {
                    plain.u32(plainValue);
                    writer.writeU32(plainValue);
                    items.push_back({Field::U32, 0, plainValue});
                } else {
                    plain.byte(static_cast<uint8_t>(plainValue));
                    writer.writeU8(static_cast<uint8_t>(plainValue));
                    items.push_back({Field::U8, 0, plainValue & 0xFF});
                }
                const uint32_t randomValue = static_cast<uint32_t>(engine()) % c.total;
                plain.symbol(randomValue, c.total);
                writer.writeCompressedU32(staticRange(c.total), randomValue);
                items.push_back({Field::CU32, staticRange(c.total), randomValue});
            }
            EXPECT_GE(longestRun, c.longest) << c.name << ": the rows must pile up long runs";
            ASSERT_TRUE(writer.ok()) << c.name;
            const std::vector<uint8_t> data = writer.finish();
            EXPECT_EQ(data, plain.finish()) << c.name;

            u3dtest::Decoder decoder(data.data(), data.size());
            size_t mismatches = 0;
            for (const Item& item : items)
                if ((item.field == Field::U32  ? decoder.u32()
                     : item.field == Field::U8 ? decoder.u8()
                                               : decoder.compressedU32(item.context)) != item.value)
                    ++mismatches;
            EXPECT_EQ(mismatches, 0u) << c.name;
        }
    U3DTestPlainZeroCounts(false);
}

TEST(U3DCoder, ValueOutsideItsStaticRangeIsRefused)
{
    u3d::BitWriter writer;
    writer.writeCompressedU32(staticRange(8), 8);
    EXPECT_FALSE(writer.ok());
}

}  // namespace
