// The arithmetic coder behind every U3D block. Called by the block encoders
// (u3dblocks.cpp) only; one BitWriter per block, since the format restarts the
// coder and forgets every dynamic histogram at each block.
#include "platform/u3d/u3dbits.h"

#include <cstring>

namespace u3d {

namespace {

constexpr uint32_t kHalf = 0x8000;
constexpr uint32_t kQuarter = 0x4000;
// Symbols from this one up are never counted in a dynamic histogram; they
// always go out through the escape.
constexpr uint64_t kFirstUncountedSymbol = 0xFFFF;
// A histogram holding this many occurrences is halved before it counts the
// next one: totals stay at most this, below a quarter of the coder range, so
// that each counted symbol keeps a non-empty interval after renormalisation.
constexpr uint32_t kMaxFrequency = 0x1FFF;

struct ReversedBytes {
    uint8_t of[256];
    constexpr ReversedBytes() : of()
    {
        for (int value = 0; value < 256; ++value) {
            uint8_t result = 0;
            for (int bit = 0; bit < 8; ++bit)
                if (value & (1 << bit))
                    result = static_cast<uint8_t>(result | (0x80 >> bit));
            of[value] = result;
        }
    }
};
constexpr ReversedBytes kReversed;

uint8_t swapBits8(uint8_t value)
{
    return kReversed.of[value];
}

// The sixteen low bits of `value` in the opposite order.
uint32_t reverse16(uint32_t value)
{
    return (uint32_t(kReversed.of[value & 0xFF]) << 8) | kReversed.of[(value >> 8) & 0xFF];
}

}  // namespace

namespace {
constexpr size_t kBlockHeaderBytes = 12;
}

BitWriter::BitWriter()
{
    out_.reserve(256);
    out_.assign(kBlockHeaderBytes, 0);
}

BitWriter::Histogram& BitWriter::histogram(uint32_t context)
{
    if (context >= dynamic_.size())
        dynamic_.resize(context + 1);
    Histogram& h = dynamic_[context];
    if (h.counts.empty())
        h.counts.push_back(1);  // the escape symbol
    return h;
}

// Counts one more occurrence of `symbol` (value + 1, or 0 for the escape).
// Every reader repeats this update symbol for symbol, so its order and
// rounding are the format's: a full histogram is halved first, each count
// rounded down (a symbol seen once drops out and is escaped again next
// time), the escape then gets one back so that it never reaches zero, and
// only then is the new occurrence counted.
void BitWriter::addSymbol(uint32_t context, uint64_t symbol)
{
    if (context == kContextUncompressed || context >= kStaticFull)
        return;
    if (symbol >= kFirstUncountedSymbol)
        return;
    Histogram& h = histogram(context);
    if (symbol >= h.counts.size())
        h.counts.resize(symbol + 1, 0);
    if (h.total >= kMaxFrequency) {
        h.total = 1;
        for (uint32_t& count : h.counts) {
            count /= 2;
            h.total += count;
        }
        ++h.counts[0];
    }
    ++h.counts[symbol];
    ++h.total;
}

// Codes value+1 in the context; in a dynamic context a value not yet counted
// is replaced by the escape symbol 0 and *escaped is set, the caller then
// writes the value uncompressed.
void BitWriter::writeSymbol(uint32_t context, uint32_t value, bool* escaped)
{
    *escaped = false;
    // 64 bits: the symbol of 0xFFFFFFFF must not wrap round to the escape.
    uint64_t symbol = uint64_t(value) + 1;
    uint32_t total, cumulative, frequency;
    if (context == kContextUncompressed) {
        total = 256;
        cumulative = value;
        frequency = 1;
    } else if (context >= kStaticFull) {
        total = context - kStaticFull;
        if (value >= total) {
            ok_ = false;
            value = 0;
        }
        cumulative = value;
        frequency = 1;
    } else {
        Histogram& h = histogram(context);
        total = h.total;
        frequency = symbol < h.counts.size() ? h.counts[symbol] : 0;
        if (frequency == 0) {
            symbol = 0;
            *escaped = true;
            frequency = h.counts[0];
            cumulative = 0;
        } else {
            cumulative = 0;
            for (uint32_t s = 0; s < symbol; ++s)
                cumulative += h.counts[s];
        }
    }

    const uint32_t range = high_ + 1 - low_;
    const uint32_t high = low_ - 1 + range * (cumulative + frequency) / total;
    const uint32_t low = low_ + range * cumulative / total;
    addSymbol(context, symbol);
    renormalise(low, high);
}

// Takes the narrowed interval and stores the registers once, at the end,
// with the flag writeU8 tests: the compiler reads low and high back as one
// wide word, and right after storing them apart that read stalled longer
// than the coding itself took in a large mesh.
__attribute__((always_inline)) inline void BitWriter::renormalise(uint32_t low, uint32_t high)
{
    // Shift out the bits that low and high already share, all at once: the
    // first one, the pending underflow bits (its opposite), then the rest,
    // from bit 15 of low down.
    const uint32_t differ = (low ^ high) & 0xFFFF;
    const uint32_t shared = differ ? __builtin_clz(differ) - 16 : 16;
    if (shared > 0) {
        const uint32_t streamOrder = reverse16(low) & ((1u << shared) - 1);
        if (underflow_ == 0) {
            appendBits(streamOrder, shared);
        } else {
            const uint32_t first = streamOrder & 1u;
            appendBits(first, 1);
            const uint32_t run = first ? 0 : 0x7FFFFFFF;
            for (; underflow_ >= 31; underflow_ -= 31)
                appendBits(run, 31);
            appendBits(run & ((1u << underflow_) - 1), underflow_);
            underflow_ = 0;
            appendBits(streamOrder >> 1, shared - 1);
        }
        high = ((high << shared) & 0xFFFF) | ((1u << shared) - 1);
        low = (low << shared) & 0xFFFF;
    }
    // Straddling the middle closely (low 01..., high 10...): widen and
    // remember a pending bit, as often as the next bits of low stay 1 where
    // those of high stay 0. All steps at once: one by one, the data-driven
    // loop branch cost more than the rest of a byte's coding.
    const uint32_t straddling = ((low & ~high) & (kHalf - 1)) << 17;
    const uint32_t steps = __builtin_clz(~straddling);  // at most 15
    high = kHalf | ((high << steps) & (kHalf - 1)) | ((1u << steps) - 1);
    low = (low << steps) & (kHalf - 1);
    underflow_ += steps;
    low_ = low;
    high_ = high;
    atRest_ = low == 0 && high == 0xFFFF && underflow_ == 0;
}

// One byte through the 256-symbol uniform context; the body of writeU8,
// kept inline so that the multi-byte writers code their bytes in one run.
__attribute__((always_inline)) inline void BitWriter::codeUniformByte(uint8_t value)
{
    // With the coder at rest a uniform byte shifts out exactly its own eight
    // bits and leaves the coder at rest again: copy them straight in. Same
    // bits as the general path, which runs whenever compressed symbols have
    // left the coder mid-interval.
    if (atRest_) {
        appendBits(value, 8);
        return;
    }
    // The general path for the 256-symbol context without the histogram
    // look-ups: plain fields after compressed ones are most of a large mesh.
    const uint32_t cumulative = swapBits8(value);
    const uint32_t range = high_ + 1 - low_;
    renormalise(low_ + ((range * cumulative) >> 8), low_ - 1 + ((range * (cumulative + 1)) >> 8));
}

void BitWriter::writeU8(uint8_t value)
{
    codeUniformByte(value);
}

void BitWriter::writeU16(uint16_t value)
{
    codeUniformByte(static_cast<uint8_t>(value & 0xFF));
    codeUniformByte(static_cast<uint8_t>(value >> 8));
}

void BitWriter::writeU32(uint32_t value)
{
    for (int byte = 0; byte < 4; ++byte)
        codeUniformByte(static_cast<uint8_t>(value >> (8 * byte)));
}

void BitWriter::writeU64(uint64_t value)
{
    writeU32(static_cast<uint32_t>(value & 0xFFFFFFFFu));
    writeU32(static_cast<uint32_t>(value >> 32));
}

void BitWriter::writeI32(int32_t value)
{
    writeU32(static_cast<uint32_t>(value));
}

void BitWriter::writeF32(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeU32(bits);
}

void BitWriter::writeF64(double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    writeU64(bits);
}

void BitWriter::writeString(const std::string& text)
{
    writeU16(static_cast<uint16_t>(text.size()));
    for (char c : text)
        writeU8(static_cast<uint8_t>(c));
}

void BitWriter::writeCompressedU32(uint32_t context, uint32_t value)
{
    compressed_ = true;
    if (context != kContextUncompressed && context < kMaxRange) {
        bool escaped;
        writeSymbol(context, value, &escaped);
        if (escaped) {
            writeU32(value);
            addSymbol(context, uint64_t(value) + 1);
        }
    } else {
        writeU32(value);
    }
}

void BitWriter::writeCompressedU16(uint32_t context, uint16_t value)
{
    compressed_ = true;
    if (context != kContextUncompressed && context < kMaxRange) {
        bool escaped;
        writeSymbol(context, value, &escaped);
        if (escaped) {
            writeU16(value);
            addSymbol(context, uint64_t(value) + 1);
        }
    } else {
        writeU16(value);
    }
}

void BitWriter::writeCompressedU8(uint32_t context, uint8_t value)
{
    compressed_ = true;
    if (context != kContextUncompressed && context < kMaxRange) {
        bool escaped;
        writeSymbol(context, value, &escaped);
        if (escaped) {
            writeU8(value);
            addSymbol(context, uint64_t(value) + 1);
        }
    } else {
        writeU8(value);
    }
}

void BitWriter::flush()
{
    // Enough uniform bits to pin the coder's final interval for any reader.
    if (compressed_)
        writeU32(0);
    compressed_ = false;
    drainStage();
    for (uint32_t shift = 0; shift < bitOffset_; shift += 8)
        out_.push_back(static_cast<uint8_t>(pending_ >> shift));
    pending_ = 0;
    bitOffset_ = 0;
}

std::vector<uint8_t> BitWriter::finish()
{
    flush();
    return std::vector<uint8_t>(out_.begin() + kBlockHeaderBytes, out_.end());
}

std::vector<uint8_t> BitWriter::block(uint32_t type)
{
    flush();
    const uint32_t header[3] = {type, static_cast<uint32_t>(out_.size() - kBlockHeaderBytes), 0};
    for (int field = 0; field < 3; ++field)
        for (int shift = 0; shift < 32; shift += 8)
            out_[field * 4 + shift / 8] = static_cast<uint8_t>(header[field] >> shift);
    while (out_.size() % 4)
        out_.push_back(0);
    return std::move(out_);
}

}  // namespace u3d
