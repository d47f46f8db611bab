// A U3D reader for tests and tools that check written files: the file
// format's arithmetic decoder and a block walker, both written from the
// format's published definition. It includes nothing from the library's
// writer and keeps its own names for every constant, so that a mistake in the
// writer has to be made a second time, independently, before a test misses
// it. The decoder models its contexts the way the format's definition does
// (per-symbol counts plus counts of each symbol and all larger ones) rather
// than the way the writer stores them.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace u3dtest {

// Decodes the fields of one block's data, in the order they were written.
class Decoder {
public:
    Decoder(const uint8_t* data, size_t size);

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    float f32();
    std::string string();
    uint32_t compressedU32(uint32_t context);
    uint16_t compressedU16(uint32_t context);
    uint8_t compressedU8(uint32_t context);

    // Bits of the data that the fields decoded so far occupy.
    uint64_t bitsUsed() const { return consumed_; }
    // True once the fields needed more bits than the data holds, or a field
    // named a static context of no values.
    bool overrun() const { return consumed_ > uint64_t(size_) * 8 || invalid_; }
    // Reads the four zero bytes that end a block holding compressed fields.
    void finishCompressed() { (void)u32(); }
    bool sawCompressed() const { return sawCompressed_; }

    // The counts the decoder holds for a dynamic context, symbol 0 (the
    // escape) first; empty while the context has seen nothing. For tests that
    // check the adaptive model itself.
    std::vector<uint32_t> counts(uint32_t context) const;

private:
    struct Model {
        std::vector<uint32_t> occurrences;  // of each symbol
        std::vector<uint32_t> atOrAbove;    // of each symbol and every larger one
    };

    uint32_t streamBit(uint64_t index) const;
    uint32_t readSymbol(uint32_t context);
    uint32_t compressed(uint32_t context, int bytes);

    // The context model, as the format defines its four queries and its
    // update. Context 0 is the plain byte, 1 .. 0x3FF are dynamic, 0x400 + n
    // is uniform over n values.
    uint32_t totalOf(uint32_t context) const;
    uint32_t below(uint32_t context, uint32_t symbol) const;
    uint32_t frequencyOf(uint32_t context, uint32_t symbol) const;
    uint32_t symbolAt(uint32_t context, uint32_t frequency) const;
    void record(uint32_t context, uint64_t symbol);

    const uint8_t* data_;
    size_t size_;
    uint64_t consumed_ = 0;  // bits of the stream taken by decoded symbols
    uint32_t low_ = 0, high_ = 0xFFFF;
    uint32_t pendingBits_ = 0;  // middle-straddling expansions not yet resolved
    bool invalid_ = false;
    bool sawCompressed_ = false;
    std::map<uint32_t, Model> models_;
};

struct MeshContents {
    uint32_t faceCount = 0, positionCount = 0, normalCount = 0, texCoordCount = 0;
    std::vector<float> positions, normals, texCoords;  // texture coordinates have 4 values each
    std::vector<uint32_t> shading;
    std::vector<uint32_t> positionIndices, normalIndices;  // 3 per face
    std::vector<std::vector<uint32_t>> texIndices;         // per layer, 3 per face
};

// A node as its block gives it; matrices are column-major, as written.
struct NodeParent {
    std::string name;  // empty: the world
    float matrix[16] = {};
};
struct NodeRecord {
    uint32_t blockType = 0;
    std::vector<NodeParent> parents;
    std::string resource;  // of a model, light or view node
    uint32_t viewAttributes = 0;
    float fieldOfView = 0;
    float viewport[4] = {};  // width, height, x, y as written
};
struct ShaderLayer {
    std::string texture;
    uint32_t blend = 0, source = 0, mode = 0;
};
struct ShaderRecord {
    std::string material;
    uint32_t channels = 0;
    std::map<int, ShaderLayer> layers;  // the layers the channels name
};
struct LightRecord {
    uint32_t type = 0;
    float colour[4] = {};
    float intensity = 0;
};

struct Walk {
    std::vector<std::string> errors;
    std::string listing;
    uint32_t declarationSize = 0;
    uint64_t fileSize = 0;
    std::map<std::string, MeshContents> meshes;          // by model resource name
    std::map<std::string, std::vector<uint8_t>> images;  // by texture name
    std::map<std::string, uint32_t> textureFormats;      // image type per texture
    std::map<std::string, uint32_t> textureCompression;
    std::map<std::string, NodeRecord> nodes;  // by node name
    std::vector<std::string> nodeOrder;       // node names in file order
    std::map<std::string, ShaderRecord> shaders;
    std::map<std::string, LightRecord> lights;  // light resources by name
};

// Walks the whole file and checks it: alignment and zero padding, known
// types, each block's data used exactly by its fields, the header's sizes,
// declarations before continuations, names unique per palette and every
// referenced name declared.
Walk walkFile(const std::vector<uint8_t>& file);

std::vector<uint8_t> readWholeFile(const std::string& path);

}  // namespace u3dtest
