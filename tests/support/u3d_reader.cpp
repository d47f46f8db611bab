// The test-side U3D reader: the format's arithmetic decoder and its context
// model, then the block walker. See u3d_reader.h for why it stands apart from
// the library's writer.
#include "tests/support/u3d_reader.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace u3dtest {

namespace {

// The format's numbers, spelled out here on purpose.
constexpr uint32_t kPlainByteContext = 0;
constexpr uint32_t kShadingContext = 1;                 // face shading identifiers of a base mesh
constexpr uint32_t kFirstStaticContext = 0x400;         // 0x400 + n: the n values 0 .. n-1, equally likely
constexpr uint32_t kStaticContextEnd = 0x400 + 0x3FFF;  // from here on a "compressed" value is written plain
constexpr uint64_t kUncountedSymbol = 0xFFFF;           // symbols from here on are never counted by a model
constexpr uint32_t kHalvingTotal = 0x1FFF;  // a model holding this many occurrences halves before the next
constexpr uint32_t kTopBit = 0x8000;
constexpr uint32_t kSecondBit = 0x4000;

uint8_t reversedBits(uint8_t v)
{
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        r = static_cast<uint8_t>((r << 1) | ((v >> i) & 1));
    return r;
}

bool isDynamic(uint32_t context)
{
    return context != kPlainByteContext && context < kFirstStaticContext;
}

// The context of indices into a list of `count` entries; a list too long for
// a static context has its indices written plain.
uint32_t staticContextOf(uint64_t count)
{
    return count < kStaticContextEnd - kFirstStaticContext
               ? kFirstStaticContext + static_cast<uint32_t>(count)
               : kStaticContextEnd;
}

}  // namespace

Decoder::Decoder(const uint8_t* data, size_t size) : data_(data), size_(size)
{}

// Bit `index` of the stream: bytes in order, each from its least significant
// bit. Past the data the stream reads as zeros (the code window looks ahead
// of what the last symbols settled).
uint32_t Decoder::streamBit(uint64_t index) const
{
    if (index >= uint64_t(size_) * 8)
        return 0;
    return (data_[index / 8] >> (index % 8)) & 1u;
}

// ---- the context model ----

uint32_t Decoder::totalOf(uint32_t context) const
{
    if (context == kPlainByteContext)
        return 256;
    if (context >= kFirstStaticContext)
        return context - kFirstStaticContext;
    const auto found = models_.find(context);
    return found == models_.end() ? 1 : found->second.atOrAbove[0];
}

// Occurrences of every symbol below `symbol`.
uint32_t Decoder::below(uint32_t context, uint32_t symbol) const
{
    if (!isDynamic(context))
        return symbol - 1;
    const auto found = models_.find(context);
    if (found == models_.end())
        return 0;
    const Model& m = found->second;
    return symbol < m.atOrAbove.size() ? m.atOrAbove[0] - m.atOrAbove[symbol] : m.atOrAbove[0];
}

uint32_t Decoder::frequencyOf(uint32_t context, uint32_t symbol) const
{
    if (!isDynamic(context))
        return 1;
    const auto found = models_.find(context);
    if (found == models_.end())
        return symbol == 0 ? 1 : 0;  // a new model holds only the escape, once
    const Model& m = found->second;
    return symbol < m.occurrences.size() ? m.occurrences[symbol] : 0;
}

// The symbol whose share of the total holds `frequency`: the largest one with
// no more than `frequency` occurrences below it.
uint32_t Decoder::symbolAt(uint32_t context, uint32_t frequency) const
{
    if (!isDynamic(context))
        return frequency + 1;
    const auto found = models_.find(context);
    if (found == models_.end())
        return 0;
    const Model& m = found->second;
    uint32_t symbol = 0;
    for (uint32_t s = 1; s < m.atOrAbove.size(); ++s) {
        if (m.atOrAbove[0] - m.atOrAbove[s] > frequency)
            break;
        symbol = s;
    }
    return symbol;
}

// One more occurrence of `symbol`. A model that already holds the halving
// total first halves every count, rounding down (a symbol seen once drops
// out and must be escaped again), and then gives the escape one back so that
// it never reaches zero; only then is the new occurrence counted.
void Decoder::record(uint32_t context, uint64_t symbol)
{
    if (!isDynamic(context) || symbol >= kUncountedSymbol)
        return;
    Model& m = models_[context];
    if (m.occurrences.empty()) {
        m.occurrences.assign(1, 1);
        m.atOrAbove.assign(1, 1);
    }
    if (symbol >= m.occurrences.size()) {
        m.occurrences.resize(symbol + 1, 0);
        m.atOrAbove.resize(symbol + 1, 0);
    }
    if (m.atOrAbove[0] >= kHalvingTotal) {
        uint32_t sum = 0;
        for (size_t s = m.occurrences.size(); s-- > 0;) {
            m.occurrences[s] /= 2;
            sum += m.occurrences[s];
            m.atOrAbove[s] = sum;
        }
        ++m.occurrences[0];
        ++m.atOrAbove[0];
    }
    ++m.occurrences[symbol];
    for (uint64_t s = 0; s <= symbol; ++s)
        ++m.atOrAbove[s];
}

std::vector<uint32_t> Decoder::counts(uint32_t context) const
{
    const auto found = models_.find(context);
    return found == models_.end() ? std::vector<uint32_t>() : found->second.occurrences;
}

// ---- symbols ----

// Decodes one symbol of `context` and consumes the bits it settles. The code
// window is the next unsettled bit followed, past the pending bits (each of
// them that bit's opposite, so they tell nothing), by fifteen more.
uint32_t Decoder::readSymbol(uint32_t context)
{
    const uint32_t total = totalOf(context);
    if (total == 0) {
        invalid_ = true;
        return 1;
    }
    uint32_t code = streamBit(consumed_);
    for (uint32_t i = 0; i < 15; ++i)
        code = (code << 1) | streamBit(consumed_ + 1 + pendingBits_ + i);
    if (code < low_ || code > high_) {
        invalid_ = true;  // no writer's stream puts the code outside the interval
        code = code < low_ ? low_ : high_;
    }
    const uint64_t range = uint64_t(high_) - low_ + 1;
    const uint32_t target = static_cast<uint32_t>(((uint64_t(code) - low_ + 1) * total - 1) / range);
    const uint32_t symbol = symbolAt(context, target);
    const uint32_t start = below(context, symbol);
    const uint32_t width = frequencyOf(context, symbol);
    high_ = static_cast<uint32_t>(low_ - 1 + range * (uint64_t(start) + width) / total);
    low_ = static_cast<uint32_t>(low_ + range * start / total);
    record(context, symbol);

    // Leading bits that low and high now share are settled; the first of them
    // also settles the pending bits.
    uint32_t settled = 0;
    while (((low_ ^ high_) & kTopBit) == 0) {
        low_ = (low_ << 1) & 0xFFFF;
        high_ = ((high_ << 1) & 0xFFFF) | 1;
        ++settled;
    }
    if (settled) {
        consumed_ += settled + pendingBits_;
        pendingBits_ = 0;
    }
    // Low just under the middle and high just over it: widen about the middle
    // and leave the bit that decides the side pending.
    while ((low_ & kSecondBit) && !(high_ & kSecondBit)) {
        low_ = (low_ & (kSecondBit - 1)) << 1;
        high_ = ((high_ & (kSecondBit - 1)) << 1) | kTopBit | 1;
        ++pendingBits_;
    }
    return symbol;
}

uint8_t Decoder::u8()
{
    // Plain bytes are symbols 1 .. 256 of the byte context, their bits in
    // reversed order.
    return reversedBits(static_cast<uint8_t>(readSymbol(kPlainByteContext) - 1));
}

uint16_t Decoder::u16()
{
    const uint16_t low = u8();
    return static_cast<uint16_t>(low | (uint16_t(u8()) << 8));
}

uint32_t Decoder::u32()
{
    const uint32_t low = u16();
    return low | (uint32_t(u16()) << 16);
}

uint64_t Decoder::u64()
{
    const uint64_t low = u32();
    return low | (uint64_t(u32()) << 32);
}

float Decoder::f32()
{
    const uint32_t bits = u32();
    float value;
    std::memcpy(&value, &bits, 4);
    return value;
}

std::string Decoder::string()
{
    const uint16_t length = u16();
    std::string text;
    for (uint16_t i = 0; i < length && !overrun(); ++i)
        text.push_back(static_cast<char>(u8()));
    return text;
}

// A compressed value of `bytes` bytes: value + 1 in its context, or the
// escape followed by the value written plain, which a dynamic context then
// counts as value + 1.
uint32_t Decoder::compressed(uint32_t context, int bytes)
{
    sawCompressed_ = true;
    auto plain = [this, bytes]() -> uint32_t { return bytes == 4 ? u32() : bytes == 2 ? u16() : u8(); };
    if (context == kPlainByteContext || context >= kStaticContextEnd)
        return plain();
    const uint32_t symbol = readSymbol(context);
    if (symbol != 0)
        return symbol - 1;
    const uint32_t value = plain();
    record(context, uint64_t(value) + 1);
    return value;
}

uint32_t Decoder::compressedU32(uint32_t context)
{
    return compressed(context, 4);
}
uint16_t Decoder::compressedU16(uint32_t context)
{
    return static_cast<uint16_t>(compressed(context, 2));
}
uint8_t Decoder::compressedU8(uint32_t context)
{
    return static_cast<uint8_t>(compressed(context, 1));
}

// ---- the walker ----

namespace {

enum Palette {
    kNodes,
    kModels,
    kLights,
    kViews,
    kShaders,
    kMaterials,
    kTextures
};
const char* const kPaletteNames[] = {"node", "model", "light", "view", "shader", "material", "texture"};

std::string hex(uint32_t type)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08X", type);
    return text;
}

std::string quoted(const std::string& s)
{
    return "\"" + s + "\"";
}

struct MeshShape {
    uint32_t attributes = 0;
    std::vector<uint32_t> shadingAttributes, layers;
};

class Walker {
public:
    Walker(const std::vector<uint8_t>& file, Walk& walk) : file_(file), w_(walk) {}

    void run()
    {
        size_t offset = 0;
        bool first = true;
        while (offset < file_.size() && w_.errors.size() < 20) {
            const size_t end = block(offset, file_.size(), 0, first, nullptr);
            if (end == 0)
                return;
            first = false;
            offset = end;
        }
        if (w_.fileSize != file_.size())
            error("file size " + std::to_string(w_.fileSize) + " in header, file has " +
                  std::to_string(file_.size()));
        if (w_.declarationSize != lastDeclarationEnd_)
            error("declaration size " + std::to_string(w_.declarationSize) +
                  " in header, declarations end at " + std::to_string(lastDeclarationEnd_));
        for (const auto& ref : references_)
            if (!declared_[ref.first].count(ref.second))
                error(std::string(kPaletteNames[ref.first]) + " " + quoted(ref.second) +
                      " referenced, not declared");
    }

private:
    struct Chain {
        std::string name;
        uint32_t type;
        uint32_t index;
    };

    void error(const std::string& text) { w_.errors.push_back(text); }
    void line(int depth, const std::string& text) { w_.listing += std::string(depth * 2, ' ') + text + "\n"; }
    void declare(Palette p, const std::string& name)
    {
        if (!declared_[p].insert(name).second)
            error(std::string(kPaletteNames[p]) + " " + quoted(name) + " declared twice");
    }
    void refer(Palette p, const std::string& name) { references_.emplace_back(p, name); }

    uint32_t le32(size_t at) const
    {
        return uint32_t(file_[at]) | uint32_t(file_[at + 1]) << 8 | uint32_t(file_[at + 2]) << 16 |
               uint32_t(file_[at + 3]) << 24;
    }

    bool zeros(size_t from, size_t to) const
    {
        for (size_t i = from; i < to; ++i)
            if (file_[i] != 0)
                return false;
        return true;
    }

    std::string parents(Decoder& d, NodeRecord& node)
    {
        const uint32_t count = d.u32();
        std::string text = "parents=[";
        for (uint32_t i = 0; i < count && i < 1000; ++i) {
            NodeParent parent;
            parent.name = d.string();
            for (float& value : parent.matrix)
                value = d.f32();
            if (!parent.name.empty())
                refer(kNodes, parent.name);
            text += (i ? "," : "") + quoted(parent.name);
            node.parents.push_back(parent);
        }
        return text + "]";
    }

    // Walks the block at offset within [.., limit); returns its end or 0.
    size_t block(size_t offset, size_t limit, int depth, bool first, Chain* chain)
    {
        if (offset % 4)
            return error("block at " + std::to_string(offset) + " not aligned"), 0;
        if (offset + 12 > limit)
            return error("block header beyond its container at " + std::to_string(offset)), 0;
        const uint32_t type = le32(offset), dataSize = le32(offset + 4), metaSize = le32(offset + 8);
        const size_t dataStart = offset + 12;
        const size_t dataEnd = dataStart + dataSize;
        const size_t metaStart = (dataEnd + 3) / 4 * 4;
        const size_t metaEnd = metaStart + metaSize;
        const size_t end = (metaEnd + 3) / 4 * 4;
        if (dataSize > limit || metaSize > limit || end > limit)
            return error("block " + hex(type) + " runs past its container"), 0;
        if (!zeros(dataEnd, metaStart) || !zeros(metaEnd, end))
            error("block " + hex(type) + " padding not zero");
        if (first && type != 0x00443355)
            error("file does not start with the file header");

        const bool continuation = type == 0xFFFFFF3B || type == 0xFFFFFF5C;
        const bool declaration = type != 0xFFFFFF15 && !continuation && type != 0x00443355;
        if (depth == 0) {
            if (continuation)
                sawContinuation_ = true;
            if (declaration) {
                if (sawContinuation_)
                    error("declaration " + hex(type) + " after a continuation");
                lastDeclarationEnd_ = end;
            }
            if (type == 0x00443355)
                lastDeclarationEnd_ = end;
        }

        Decoder d(file_.data() + dataStart, dataSize);
        std::string text = hex(type);
        std::string name;
        bool known = true;
        switch (type) {
        case 0x00443355: {
            if (!first)
                error("second file header");
            const uint16_t major = d.u16(), minor = d.u16();
            const uint32_t profile = d.u32();
            w_.declarationSize = d.u32();
            w_.fileSize = d.u64();
            const uint32_t encoding = d.u32();
            if (profile & 0x8)
                d.u64();
            text += " header version=" + std::to_string(major) + "." + std::to_string(minor) +
                    " profile=" + std::to_string(profile) + " encoding=" + std::to_string(encoding);
            break;
        }
        case 0xFFFFFF15:
            text += " priority " + std::to_string(d.u32());
            break;
        case 0xFFFFFF14: {
            name = d.string();
            const uint32_t chainType = d.u32();
            const uint32_t attributes = d.u32();
            if (attributes & 1)
                for (int i = 0; i < 4; ++i)
                    d.f32();
            if (attributes & 2)
                for (int i = 0; i < 6; ++i)
                    d.f32();
            while ((d.bitsUsed() / 8) % 4)
                if (d.u8() != 0)
                    error("modifier chain padding not zero");
            const uint32_t count = d.u32();
            text += " " + quoted(name) + " chain=" + std::to_string(chainType) +
                    " modifiers=" + std::to_string(count);
            if (chainType > 2)
                error("chain type " + std::to_string(chainType));
            declare(chainType == 0 ? kNodes : chainType == 1 ? kModels : kTextures, name);
            line(depth, text);
            if (d.bitsUsed() % 8)
                error("modifier chain header not byte-aligned");
            size_t nested = dataStart + d.bitsUsed() / 8;
            for (uint32_t i = 0; i < count; ++i) {
                Chain inner{name, chainType, i};
                nested = block(nested, dataEnd, depth + 1, false, &inner);
                if (nested == 0)
                    return 0;
            }
            if (nested != dataEnd)
                error("modifier chain " + quoted(name) + " data not used exactly by its blocks");
            return end;
        }
        case 0xFFFFFF21:
        case 0xFFFFFF22:
        case 0xFFFFFF23:
        case 0xFFFFFF24: {
            name = d.string();
            NodeRecord node;
            node.blockType = type;
            text += " " + quoted(name) + " " + parents(d, node);
            if (!chain || chain->type != 0 || chain->index != 0)
                error("node block outside the head of a node chain");
            if (type == 0xFFFFFF22) {
                node.resource = d.string();
                refer(kModels, node.resource);
                text += " resource=" + quoted(node.resource) + " visibility=" + std::to_string(d.u32());
            } else if (type == 0xFFFFFF23) {
                node.resource = d.string();
                refer(kLights, node.resource);
                text += " resource=" + quoted(node.resource);
            } else if (type == 0xFFFFFF24) {
                node.resource = d.string();
                refer(kViews, node.resource);
                const uint32_t attributes = d.u32();
                node.viewAttributes = attributes;
                d.f32();
                d.f32();
                char values[160] = "";
                if ((attributes & 6) == 0) {
                    node.fieldOfView = d.f32();
                    std::snprintf(values, sizeof values, " fov=%g", node.fieldOfView);
                } else {
                    error("unexpected projection mode");
                }
                text += " resource=" + quoted(node.resource) + " attributes=" + std::to_string(attributes) +
                        values;
                float* port = node.viewport;
                for (int i = 0; i < 4; ++i)
                    port[i] = d.f32();
                std::snprintf(values, sizeof values, " port=%g,%g@%g,%g", port[0], port[1], port[2], port[3]);
                text += values;
                if (d.u32() != 0 || d.u32() != 0)
                    error("backdrops or overlays present");
            }
            if (!w_.nodes.count(name))
                w_.nodeOrder.push_back(name);
            w_.nodes[name] = std::move(node);
            break;
        }
        case 0xFFFFFF31: {
            name = d.string();
            const uint32_t index = d.u32();
            if (!chain || chain->type != 1 || chain->index != index)
                error("mesh declaration outside a model chain");
            MeshShape shape;
            shape.attributes = d.u32();
            uint32_t counts[6];
            for (uint32_t& c : counts)
                c = d.u32();
            const uint32_t shadings = d.u32();
            std::string layers;
            for (uint32_t s = 0; s < shadings && s < 10000; ++s) {
                shape.shadingAttributes.push_back(d.u32());
                const uint32_t layerCount = d.u32();
                shape.layers.push_back(layerCount);
                layers += (s ? "," : "") + std::to_string(layerCount) + ":";
                for (uint32_t l = 0; l < layerCount && l < 8; ++l)
                    layers += std::to_string(d.u32());
                d.u32();  // original shading
            }
            const uint32_t minimum = d.u32(), maximum = d.u32();
            for (int i = 0; i < 3; ++i)
                d.u32();
            for (int i = 0; i < 8; ++i)
                d.f32();
            if (d.u32() != 0)
                error("bones in a mesh");
            shapes_[name] = shape;
            text += " " + quoted(name) + " faces=" + std::to_string(counts[0]) +
                    " positions=" + std::to_string(counts[1]) + " normals=" + std::to_string(counts[2]) +
                    " colours=" + std::to_string(counts[3]) + "," + std::to_string(counts[4]) +
                    " texcoords=" + std::to_string(counts[5]) + " shadings=[" + layers +
                    "] resolution=" + std::to_string(minimum) + ".." + std::to_string(maximum);
            break;
        }
        case 0xFFFFFF3B: {
            name = d.string();
            refer(kModels, name);
            if (d.u32() != 0)
                error("base mesh of chain index other than 0");
            const auto found = shapes_.find(name);
            if (found == shapes_.end()) {
                error("base mesh " + quoted(name) + " before its declaration");
                return end;
            }
            const MeshShape& shape = found->second;
            MeshContents m;
            m.faceCount = d.u32();
            m.positionCount = d.u32();
            m.normalCount = d.u32();
            const uint32_t diffuse = d.u32(), specular = d.u32();
            m.texCoordCount = d.u32();
            for (uint64_t i = 0; i < uint64_t(m.positionCount) * 3 && !d.overrun(); ++i)
                m.positions.push_back(d.f32());
            for (uint64_t i = 0; i < uint64_t(m.normalCount) * 3 && !d.overrun(); ++i)
                m.normals.push_back(d.f32());
            for (uint64_t i = 0; i < (uint64_t(diffuse) + specular) * 4 && !d.overrun(); ++i)
                d.f32();
            for (uint64_t i = 0; i < uint64_t(m.texCoordCount) * 4 && !d.overrun(); ++i)
                m.texCoords.push_back(d.f32());
            m.texIndices.resize(8);
            for (uint32_t f = 0; f < m.faceCount && !d.overrun(); ++f) {
                const uint32_t s = d.compressedU32(kShadingContext);
                m.shading.push_back(s);
                if (s >= shape.layers.size()) {
                    error("face shading " + std::to_string(s) + " not declared");
                    return end;
                }
                for (int corner = 0; corner < 3; ++corner) {
                    m.positionIndices.push_back(d.compressedU32(staticContextOf(m.positionCount)));
                    if (!(shape.attributes & 1))
                        m.normalIndices.push_back(d.compressedU32(staticContextOf(m.normalCount)));
                    if (shape.shadingAttributes[s] & 1)
                        d.compressedU32(staticContextOf(diffuse));
                    if (shape.shadingAttributes[s] & 2)
                        d.compressedU32(staticContextOf(specular));
                    for (uint32_t l = 0; l < shape.layers[s] && l < 8; ++l)
                        m.texIndices[l].push_back(d.compressedU32(staticContextOf(m.texCoordCount)));
                }
            }
            text += " " + quoted(name) + " faces=" + std::to_string(m.faceCount) +
                    " positions=" + std::to_string(m.positionCount) +
                    " normals=" + std::to_string(m.normalCount) +
                    " texcoords=" + std::to_string(m.texCoordCount);
            w_.meshes[name] = std::move(m);
            break;
        }
        case 0xFFFFFF45: {
            name = d.string();
            const uint32_t index = d.u32();
            if (!chain || chain->type != 0 || chain->index != index || index == 0)
                error("shading modifier out of its node chain place");
            const uint32_t attributes = d.u32();
            const uint32_t lists = d.u32();
            text += " " + quoted(name) + " index=" + std::to_string(index) +
                    " attributes=" + std::to_string(attributes) + " lists=[";
            for (uint32_t l = 0; l < lists && l < 1000; ++l) {
                const uint32_t shaders = d.u32();
                text += l ? ";" : "";
                for (uint32_t s = 0; s < shaders && s < 1000; ++s) {
                    const std::string shader = d.string();
                    refer(kShaders, shader);
                    text += (s ? "," : "") + quoted(shader);
                }
            }
            text += "]";
            break;
        }
        case 0xFFFFFF51: {
            name = d.string();
            declare(kLights, name);
            const uint32_t attributes = d.u32();
            const uint32_t lightType = d.u8();
            float v[8];
            for (float& x : v)
                x = d.f32();
            const float intensity = d.f32();
            LightRecord& light = w_.lights[name];
            light.type = lightType;
            for (int i = 0; i < 4; ++i)
                light.colour[i] = v[i];
            light.intensity = intensity;
            char values[200];
            std::snprintf(values, sizeof values,
                          " attributes=%u type=%u colour=%.4f,%.4f,%.4f,%.4f intensity=%g", attributes,
                          lightType, v[0], v[1], v[2], v[3], intensity);
            text += " " + quoted(name) + values;
            break;
        }
        case 0xFFFFFF52: {
            name = d.string();
            declare(kViews, name);
            const uint32_t passes = d.u32();
            text += " " + quoted(name) + " passes=" + std::to_string(passes);
            for (uint32_t p = 0; p < passes && p < 100; ++p) {
                const std::string root = d.string();
                if (!root.empty())
                    refer(kNodes, root);
                text += " root=" + quoted(root);
                d.u32();
                d.u32();
                for (int i = 0; i < 6; ++i)
                    d.f32();
            }
            break;
        }
        case 0xFFFFFF53: {
            name = d.string();
            declare(kShaders, name);
            d.u32();
            d.f32();
            d.u32();
            d.u32();
            d.u32();
            const uint32_t channels = d.u32();
            d.u32();
            const std::string material = d.string();
            refer(kMaterials, material);
            ShaderRecord& shader = w_.shaders[name];
            shader.material = material;
            shader.channels = channels;
            text += " " + quoted(name) + " material=" + quoted(material) +
                    " channels=" + std::to_string(channels);
            for (int layer = 0; layer < 8; ++layer) {
                if (!(channels & (1u << layer)))
                    continue;
                const std::string texture = d.string();
                refer(kTextures, texture);
                d.f32();
                const uint32_t blend = d.u8(), source = d.u8();
                d.f32();
                const uint32_t mode = d.u8();
                for (int i = 0; i < 32; ++i)
                    d.f32();
                d.u8();
                shader.layers[layer] = ShaderLayer{texture, blend, source, mode};
                text += " layer" + std::to_string(layer) + "=" + quoted(texture) + "/blend" +
                        std::to_string(blend) + "/source" + std::to_string(source) + "/mode" +
                        std::to_string(mode);
            }
            break;
        }
        case 0xFFFFFF54: {
            name = d.string();
            declare(kMaterials, name);
            const uint32_t attributes = d.u32();
            float v[14];
            for (float& x : v)
                x = d.f32();
            char values[480];
            std::snprintf(
                values, sizeof values,
                " attributes=%u ambient=%g,%g,%g diffuse=%g,%g,%g specular=%g,%g,%g emissive=%g,%g,%g "
                "reflectivity=%g opacity=%g",
                attributes, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12],
                v[13]);
            text += " " + quoted(name) + values;
            break;
        }
        case 0xFFFFFF55: {
            name = d.string();
            if (!chain || chain->type != 2 || chain->index != 0)
                error("texture declaration outside a texture chain");
            const uint32_t height = d.u32(), width = d.u32();
            const uint32_t imageType = d.u8();
            const uint32_t images = d.u32();
            char values[120];
            std::snprintf(values, sizeof values, " %ux%u type=%02X images=%u", width, height, imageType,
                          images);
            text += " " + quoted(name) + values;
            for (uint32_t i = 0; i < images && i < 100; ++i) {
                const uint32_t compression = d.u8(), channels = d.u8(), attributes = d.u16();
                text +=
                    " compression=" + std::to_string(compression) + " channels=" + std::to_string(channels);
                if (attributes & 1) {
                    error("external texture image");
                    return end;
                }
                imageBytes_[name].push_back(d.u32());
                w_.textureCompression[name] = compression;
            }
            w_.textureFormats[name] = imageType;
            break;
        }
        case 0xFFFFFF5C: {
            name = d.string();
            refer(kTextures, name);
            const uint32_t index = d.u32();
            const auto& sizes = imageBytes_[name];
            if (index >= sizes.size()) {
                error("texture continuation " + quoted(name) + " without its declaration");
                return end;
            }
            std::vector<uint8_t> image;
            for (uint32_t i = 0; i < sizes[index] && !d.overrun(); ++i)
                image.push_back(d.u8());
            w_.images[name] = std::move(image);
            text += " " + quoted(name) + " image=" + std::to_string(index);
            break;
        }
        default:
            known = false;
            error("unknown block type " + hex(type));
        }
        if (known && d.sawCompressed())
            d.finishCompressed();
        if (known && d.overrun())
            error("block " + hex(type) + " " + quoted(name) + ": fields do not decode from its data");
        if (known) {
            const uint64_t used = d.bitsUsed();
            if ((used + 7) / 8 != dataSize)
                error("block " + hex(type) + " " + quoted(name) + ": fields use " + std::to_string(used) +
                      " bits, data size " + std::to_string(dataSize));
            for (uint64_t b = used; b < uint64_t(dataSize) * 8; ++b)
                if ((file_[dataStart + b / 8] >> (b % 8)) & 1) {
                    error("block " + hex(type) + " has set bits after its fields");
                    break;
                }
        }
        if (chain && !name.empty() && name != chain->name)
            error("block " + quoted(name) + " inside chain " + quoted(chain->name));
        if (type != 0xFFFFFF14)
            line(depth, text);
        return end;
    }

    const std::vector<uint8_t>& file_;
    Walk& w_;
    std::map<int, std::set<std::string>> declared_;
    std::vector<std::pair<int, std::string>> references_;
    std::map<std::string, MeshShape> shapes_;
    std::map<std::string, std::vector<uint32_t>> imageBytes_;
    bool sawContinuation_ = false;
    size_t lastDeclarationEnd_ = 0;
};

}  // namespace

Walk walkFile(const std::vector<uint8_t>& file)
{
    Walk walk;
    if (file.empty()) {
        walk.errors.push_back("empty file");
        return walk;
    }
    Walker(file, walk).run();
    return walk;
}

std::vector<uint8_t> readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace u3dtest
