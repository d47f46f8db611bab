// The arithmetic coder behind every U3D block. Called by the block encoders
// (u3dblocks.cpp) only; one BitWriter per block, since the format restarts the
// coder and forgets every dynamic histogram at each block.
#include "platform/u3d/u3dbits.h"

#include <cstring>

namespace u3d {

namespace {

// Symbols from this one up are never counted in a dynamic histogram; they
// always go out through the escape.
constexpr uint64_t kFirstUncountedSymbol = 0xFFFF;

constexpr size_t kBlockHeaderBytes = 12;

}  // namespace

BitWriter::BitWriter()
{
    reg_.staged = staged_;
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

BitWriter::Share BitWriter::dynamicShare(uint32_t context, uint32_t value, bool* escaped)
{
    // 64 bits: the symbol of 0xFFFFFFFF must not wrap round to the escape.
    const uint64_t symbol = uint64_t(value) + 1;
    Histogram& h = histogram(context);
    Share share{0, symbol < h.counts.size() ? h.counts[symbol] : 0, h.total};
    *escaped = share.frequency == 0;
    if (*escaped) {
        share.frequency = h.counts[0];
        addSymbol(context, 0);
        addSymbol(context, symbol);
    } else {
        share.cumulative = countsBelow(h, symbol);
        addSymbol(context, symbol);
    }
    return share;
}

void BitWriter::writeU8(uint8_t value)
{
    Run(*this).writeU8(value);
}

void BitWriter::writeU16(uint16_t value)
{
    Run(*this).writeU16(value);
}

void BitWriter::writeU32(uint32_t value)
{
    Run(*this).writeU32(value);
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
    Run(*this).writeCompressed(context, value, 4);
}

void BitWriter::writeCompressedU16(uint32_t context, uint16_t value)
{
    Run(*this).writeCompressed(context, value, 2);
}

void BitWriter::writeCompressedU8(uint32_t context, uint8_t value)
{
    Run(*this).writeCompressed(context, value, 1);
}

void BitWriter::flush()
{
    // Enough uniform bits to pin the coder's final interval for any reader.
    if (compressed_)
        writeU32(0);
    compressed_ = false;
    drainStage(static_cast<size_t>(reg_.staged - staged_));
    reg_.staged = staged_;
    for (uint32_t shift = 0; shift < reg_.bitCount; shift += 8)
        out_.push_back(static_cast<uint8_t>(reg_.pending >> shift));
    reg_.pending = 0;
    reg_.bitCount = 0;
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
