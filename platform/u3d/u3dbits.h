// The bit writer of the U3D library: every field of every block goes through
// it. Values are coded by the file format's context-based arithmetic coder
// (16-bit low/high registers, bits packed least significant first into
// little-endian 32-bit words). Uncompressed fields use the fixed 256-symbol
// context, which in a block holding nothing else reproduces the value's plain
// little-endian bytes; compressed fields use static contexts (uniform over a
// range) or dynamic ones (adaptive histograms with an escape symbol).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace u3d {

// Context numbers as the format defines them: 0 is the uncompressed byte
// context, 1 .. kStaticFull-1 are dynamic, kStaticFull + r is the static
// context of the r values 0 .. r-1, usable while below kMaxRange.
constexpr uint32_t kContextUncompressed = 0;
constexpr uint32_t kStaticFull = 0x00000400;
constexpr uint32_t kMaxRange = kStaticFull + 0x00003FFF;

// Dynamic context of the face shading identifiers of a base mesh.
constexpr uint32_t kContextShading = 1;

inline uint32_t staticContext(uint32_t range)
{
    return kStaticFull + range;
}

class BitWriter {
public:
    BitWriter();

    void writeU8(uint8_t value);
    void writeU16(uint16_t value);
    void writeU32(uint32_t value);
    void writeU64(uint64_t value);
    void writeI32(int32_t value);
    void writeF32(float value);
    void writeF64(double value);
    // A U16 length and the bytes; the caller has checked the length.
    void writeString(const std::string& text);

    void writeCompressedU32(uint32_t context, uint32_t value);
    void writeCompressedU16(uint32_t context, uint16_t value);
    void writeCompressedU8(uint32_t context, uint8_t value);

    // False once a value was outside its static context's range: the block
    // would not decode, so the writer refuses it.
    bool ok() const { return ok_; }

    // Room for about this many more data bytes, to spare reallocations.
    void reserve(size_t bytes) { out_.reserve(out_.size() + stagedBytes_ + bytes + 8); }

    // Ends the block: flushes the coder when any compressed field was written
    // and returns the data bytes (without block padding).
    std::vector<uint8_t> finish();
    // Ends the block as finish() does and returns the whole block: type, data
    // size, metadata size 0, data and zero padding to four bytes.
    std::vector<uint8_t> block(uint32_t type);

private:
    struct Histogram {
        std::vector<uint32_t> counts;  // counts[0] is the escape symbol
        uint32_t total = 1;
    };

    void writeSymbol(uint32_t context, uint32_t symbol, bool* escaped);
    void addSymbol(uint32_t context, uint64_t symbol);
    Histogram& histogram(uint32_t context);
    inline void renormalise(uint32_t low, uint32_t high);
    inline void codeUniformByte(uint8_t value);
    // Appends `count` (at most 32) bits given in stream order, the first in
    // bit 0; the bits above `count` are zero.
    void appendBits(uint32_t bits, uint32_t count)
    {
        pending_ |= uint64_t(bits) << bitOffset_;
        bitOffset_ += count;
        if (bitOffset_ >= 32) {
            uint8_t* word = staged_ + stagedBytes_;
            for (int byte = 0; byte < 4; ++byte)
                word[byte] = static_cast<uint8_t>(pending_ >> (8 * byte));
            stagedBytes_ += 4;
            if (stagedBytes_ == sizeof staged_)
                drainStage();
            pending_ >>= 32;
            bitOffset_ -= 32;
        }
    }
    // Whole words wait in a small stage and go to out_ a stage at a time: a
    // vector append per word cost as much as coding the word.
    void drainStage()
    {
        out_.insert(out_.end(), staged_, staged_ + stagedBytes_);
        stagedBytes_ = 0;
    }
    void flush();

    uint32_t low_ = 0;
    uint32_t high_ = 0xFFFF;
    uint32_t underflow_ = 0;
    bool atRest_ = true;  // low 0, high 0xFFFF, nothing pending
    bool compressed_ = false;
    bool ok_ = true;
    uint8_t staged_[256];
    size_t stagedBytes_ = 0;
    std::vector<uint8_t> out_;        // a block header's room, then whole data words
    uint64_t pending_ = 0;            // bits not yet in a whole word, the first in bit 0
    uint32_t bitOffset_ = 0;          // how many; below 32 between calls
    std::vector<Histogram> dynamic_;  // indexed by context, grown on demand
};

}  // namespace u3d
