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

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace u3d {

// Context numbers as the format defines them: 0 is the uncompressed byte
// context, 1 .. kStaticFull-1 are dynamic, kStaticFull + r is the static
// context of the r values 0 .. r-1, usable while below kMaxRange.
constexpr uint32_t kContextUncompressed = 0;
constexpr uint32_t kStaticFull = 0x00000400;
constexpr uint32_t kMaxRange = kStaticFull + 0x00003FFF;

// A histogram holding this many occurrences is halved before it counts the
// next one: totals stay at most this, below a quarter of the coder range, so
// that each counted symbol keeps a non-empty interval after renormalisation.
constexpr uint32_t kMaxFrequency = 0x1FFF;

// Dynamic context of the face shading identifiers of a base mesh.
constexpr uint32_t kContextShading = 1;

inline uint32_t staticContext(uint32_t range)
{
    return kStaticFull + range;
}

class BitWriter {
public:
    BitWriter();
    BitWriter(const BitWriter&) = delete;
    BitWriter& operator=(const BitWriter&) = delete;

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
    void reserve(size_t bytes) { out_.reserve(out_.size() + kStageFull + bytes + 8); }

    // Ends the block: flushes the coder when any compressed field was written
    // and returns the data bytes (without block padding).
    std::vector<uint8_t> finish();
    // Ends the block as finish() does and returns the whole block: type, data
    // size, metadata size 0, data and zero padding to four bytes.
    std::vector<uint8_t> block(uint32_t type);

    class Run;

private:
    friend class Run;

    struct Histogram {
        std::vector<uint32_t> counts;  // counts[0] is the escape symbol
        uint32_t total = 1;
    };
    // The coder's registers and the output bits not yet staged.
    struct Registers {
        uint32_t low = 0;
        uint32_t range = 0x10000;  // high is low + range - 1
        uint32_t underflow = 0;
        uint32_t bitCount = 0;      // bits in pending, below 32 between fields
        uint64_t pending = 0;       // the first in bit 0
        uint8_t* staged = nullptr;  // the end of the whole words waiting in the stage
    };
    // A symbol's share of its context: [cumulative, cumulative + frequency)
    // out of total.
    struct Share {
        uint32_t cumulative;
        uint32_t frequency;
        uint32_t total;
    };

    // The share of value in a dynamic context, or of the escape when the
    // value is not counted yet (*escaped then set); counts the symbol, and an
    // escaped value after its escape, as every reader does.
    Share dynamicShare(uint32_t context, uint32_t value, bool* escaped);
    // dynamicShare for a counted value when no halving is due, the usual
    // case; false, and nothing counted, otherwise.
    bool countedShare(uint32_t context, uint32_t value, Share* share)
    {
        if (context >= dynamic_.size())
            return false;
        Histogram& h = dynamic_[context];
        const uint64_t symbol = uint64_t(value) + 1;
        if (symbol >= h.counts.size() || h.counts[symbol] == 0 || h.total >= kMaxFrequency)
            return false;
        *share = Share{countsBelow(h, symbol), h.counts[symbol], h.total};
        ++h.counts[symbol];
        ++h.total;
        return true;
    }
    static uint32_t countsBelow(const Histogram& h, uint64_t symbol)
    {
        uint32_t sum = 0;
        for (uint64_t s = 0; s < symbol; ++s)
            sum += h.counts[s];
        return sum;
    }
    void addSymbol(uint32_t context, uint64_t symbol);
    Histogram& histogram(uint32_t context);
    // Whole words wait in a small stage and go to out_ a stage at a time: a
    // vector append per word cost as much as coding the word.
    void drainStage(size_t bytes) { out_.insert(out_.end(), staged_, staged_ + bytes); }
    void flush();

    Registers reg_;
    bool compressed_ = false;
    bool ok_ = true;
    // Full from kStageFull bytes on; the slack past it takes the word that
    // a general step stores before it looks (midBytes may leave it full).
    static constexpr size_t kStageFull = 256;
    uint8_t staged_[kStageFull + 4];
    std::vector<uint8_t> out_;        // a block header's room, then whole data words
    std::vector<Histogram> dynamic_;  // indexed by context, grown on demand
};

namespace detail {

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
inline constexpr ReversedBytes kReversed;

// Set by a test hook (U3DTestPlainZeroCounts) so that tests run the plain
// copy of the byte coder on a processor that has LZCNT too.
inline bool plainZeroCounts = false;

#if defined(__x86_64__) || defined(__i386__)
// Whether to count leading zeros with LZCNT: the processor has it (asked
// once) and no test asked for the plain count. The processor is asked with
// CPUID itself (extended leaf 0x80000001, ECX bit 5, "ABM"/"LZCNT"), not
// with __builtin_cpu_supports: the feature names that builtin knows differ
// between compilers (clang 14 knows neither "abm" nor "lzcnt", and refuses
// to compile the call), and the fuzz build is clang's. A processor that does
// not answer the leaf runs the plain copy.
inline bool HasLeadingZeroCount()
{
    static const bool has = [] {
        unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
        constexpr unsigned int kLeadingZeroCountBit = 1u << 5;
        return __get_cpuid(0x80000001u, &eax, &ebx, &ecx, &edx) != 0 && (ecx & kLeadingZeroCountBit) != 0;
    }();
    return has && !plainZeroCounts;
}
#endif

}  // namespace detail

// Fields coded with the coder's registers held in the caller's frame: a loop
// of many fields (a base mesh's faces) keeps them in machine registers from
// one field to the next. Held in the writer, every byte stored them and the
// next read them back, since a byte written to the stage may alias any
// member, and those round trips and the calls were a fifth of a plain
// byte's time. The writer gets its registers back when the run ends; no
// other writing to it meanwhile.
class BitWriter::Run {
public:
    explicit Run(BitWriter& writer) : writer_(writer), r_(writer.reg_) {}
    ~Run() { writer_.reg_ = r_; }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Uniform bytes of the 256-symbol context, the lowest byte first.
    __attribute__((always_inline)) void writeU8(uint8_t value) { uniformBytes(value, 1); }
    __attribute__((always_inline)) void writeU16(uint16_t value) { uniformBytes(value, 2); }
    __attribute__((always_inline)) void writeU32(uint32_t value) { uniformBytes(value, 4); }

    // `bytes` is the field's width: an escaped or out-of-range value goes out
    // uncompressed in that many bytes.
    __attribute__((always_inline)) void writeCompressed(uint32_t context, uint32_t value, int bytes)
    {
        writer_.compressed_ = true;
        if (context == kContextUncompressed || context >= kMaxRange) {
            uniformBytes(value, bytes);
        } else if (context >= kStaticFull) {
            uint32_t total = context - kStaticFull;
            if (value >= total) {
                writer_.ok_ = false;
                value = 0;
            }
            narrow(Share{value, 1, total});
        } else {
            // A counted value, the histogram short of halving: the usual
            // case, done here so that the loop around keeps its registers
            // (a call would take them).
            Share share;
            if (__builtin_expect(writer_.countedShare(context, value, &share), 1)) {
                narrow(share);
            } else {
                bool escaped;
                narrow(writer_.dynamicShare(context, value, &escaped));
                if (escaped)
                    uniformBytes(value, bytes);
            }
        }
    }

private:
    __attribute__((always_inline)) bool atRest() const
    {
        return r_.low == 0 && r_.range == 0x10000 && r_.underflow == 0;
    }

    __attribute__((always_inline)) void uniformBytes(uint32_t value, int bytes)
    {
        // At rest a uniform byte shifts out exactly its own eight bits and
        // leaves the coder at rest again: copy them straight in. Same bits as
        // the general path, which runs whenever compressed symbols have left
        // the coder mid-interval.
        if (atRest()) {
            appendBits(bytes == 4 ? value : value & ((1u << (8 * bytes)) - 1), 8 * bytes);
            return;
        }
        midBytes(value, bytes);
    }

    // Out of line, and with no call inside its loop: with a call anywhere on
    // the way (the stage's drain, even if rare), the compiler kept low and
    // range on the stack, and every byte waited for them there. Where the
    // processor counts leading zeros in one instruction, a copy built for it
    // runs: each byte waits for two such counts.
    void midBytes(uint32_t value, int bytes)
    {
#if defined(__x86_64__) || defined(__i386__)
        if (detail::HasLeadingZeroCount()) {
            midBytesLzcnt(value, bytes);
            return;
        }
#endif
        midBytesPlain(value, bytes);
    }
#if defined(__x86_64__) || defined(__i386__)
    __attribute__((noinline, target("lzcnt"))) void midBytesLzcnt(uint32_t value, int bytes)
    {
        midBytesBody(value, bytes);
    }
#endif
    __attribute__((noinline)) void midBytesPlain(uint32_t value, int bytes)
    {
        midBytesBody(value, bytes);
    }

    __attribute__((always_inline)) void midBytesBody(uint32_t value, int bytes)
    {
        // Each byte stages at most one word: with room for four words made
        // first, the usual bytes need no check for a full stage.
        if (r_.staged > writer_.staged_ + kStageFull - 16) {
            writer_.drainStage(static_cast<size_t>(r_.staged - writer_.staged_));
            r_.staged = writer_.staged_;
        }
        int byte = 0;
        {
            Run local(writer_, r_);
            // While at most 16 underflow bits are pending, a byte's output
            // is one append of at most 32 bits.
            for (; byte < bytes && local.r_.underflow <= 16; ++byte)
                local.uniformByte<true>(value >> (8 * byte));
            r_ = local.r_;
        }
        if (byte < bytes)
            longRunBytes(value >> (8 * byte), bytes - byte);
    }

    // The rest of midBytes' bytes after a long pending run, in the general
    // steps, which may drain the stage.
    __attribute__((noinline)) void longRunBytes(uint32_t value, int bytes)
    {
        Run local(writer_, r_);
        for (int byte = 0; byte < bytes; ++byte)
            local.uniformByte<false>(value >> (8 * byte));
        r_ = local.r_;
    }

    // A byte's share of the 256-symbol context is its bit-reversed value,
    // with no division; at least 64 wide, so low and high differ.
    template <bool kRoomMade>
    __attribute__((always_inline)) void uniformByte(uint32_t value)
    {
        const uint32_t cumulative = detail::kReversed.of[value & 0xFF];
        renormalise<false, kRoomMade>(r_.low + ((r_.range * cumulative) >> 8),
                                      r_.low + ((r_.range * (cumulative + 1)) >> 8));
    }

    __attribute__((always_inline)) void narrow(Share share)
    {
        renormalise<true>(r_.low + r_.range * share.cumulative / share.total,
                          r_.low + r_.range * (share.cumulative + share.frequency) / share.total);
    }

    // Takes the narrowed interval [low, bound) and shifts out what is
    // settled. kMayBeOne: the interval may hold a single value. Each
    // mid-interval byte waits for the one before it to pass through here, so
    // the steps are arranged to depend on each other as little as they can.
    // kRoomMade: at most 16 underflow bits are pending and the stage has room
    // for the word this may complete.
    template <bool kMayBeOne, bool kRoomMade = false>
    __attribute__((always_inline)) void renormalise(uint32_t low, uint32_t bound)
    {
        const uint32_t high = bound - 1;
        // Leading zeros of low ^ high: sixteen, then the bits low and high
        // share, which go out at once: the first one, the pending underflow
        // bits (its opposite), then the rest. 32 when they are equal.
        const uint32_t differ = low ^ high;
        const uint32_t lead = kMayBeOne && differ == 0 ? 32 : __builtin_clz(differ);
        const uint32_t shared = lead - 16;
        // Where low is 1 and high 0, below the first bit they differ in:
        // straddling the middle closely once the shared bits are out, each
        // such bit from the top is one more underflow step. Taken from the
        // unshifted registers, so that it need not wait for the shift.
        const uint32_t straddle = (low & ~high) << 1;
        const uint32_t steps =
            __builtin_clz(~(kMayBeOne && lead == 32 ? 0 : straddle << lead));  // at most 15
        if (shared > 0) {
            const uint32_t streamOrder = reversed16(low) & ((1u << shared) - 1);
            const uint32_t first = streamOrder & 1u;
            if (kRoomMade || r_.underflow <= 16) {
                // The pending underflow bits, the opposite of the first one,
                // go in right after it, in the same append.
                const uint32_t run = (first - 1u) & ((1u << r_.underflow) - 1u);
                appendBits<kRoomMade>(first | (run << 1) | ((streamOrder >> 1) << (1 + r_.underflow)),
                                      shared + r_.underflow);
            } else {
                appendBits(first, 1);
                const uint32_t run = first ? 0 : 0x7FFFFFFF;
                for (; r_.underflow >= 31; r_.underflow -= 31)
                    appendBits(run, 31);
                appendBits(run & ((1u << r_.underflow) - 1), r_.underflow);
                appendBits(streamOrder >> 1, shared - 1);
            }
            r_.underflow = 0;
        }
        // After the shared bits low's top bit is 0; each underflow step keeps
        // that top bit and drops the one below it. Every step doubles the
        // interval, so the next range needs only the shift, not the new
        // registers: the next byte can start a step earlier.
        const uint32_t shift = lead + steps - 16;
        r_.low = (low << shift) & 0x7FFF;
        r_.range = (bound - low) << shift;
        r_.underflow += steps;
    }

    // Appends `count` (at most 32) bits given in stream order, the first in
    // bit 0; the bits above `count` are zero. kRoomMade: the stage is known
    // to have room for the word.
    template <bool kRoomMade = false>
    __attribute__((always_inline)) void appendBits(uint32_t bits, uint32_t count)
    {
        r_.pending |= uint64_t(bits) << r_.bitCount;
        r_.bitCount += count;
        if (r_.bitCount >= 32) {
            for (int byte = 0; byte < 4; ++byte)
                r_.staged[byte] = static_cast<uint8_t>(r_.pending >> (8 * byte));
            r_.staged += 4;
            if (!kRoomMade && r_.staged >= writer_.staged_ + kStageFull) {
                writer_.drainStage(static_cast<size_t>(r_.staged - writer_.staged_));
                r_.staged = writer_.staged_;
            }
            r_.pending >>= 32;
            r_.bitCount -= 32;
        }
    }

    // The sixteen low bits of value in the opposite order.
    __attribute__((always_inline)) static uint32_t reversed16(uint32_t value)
    {
        return (uint32_t(detail::kReversed.of[value & 0xFF]) << 8) |
               detail::kReversed.of[(value >> 8) & 0xFF];
    }

    Run(BitWriter& writer, const Registers& registers) : writer_(writer), r_(registers)
    {}

    BitWriter& writer_;
    Registers r_;
};

}  // namespace u3d
