// Reader of the one Appearance element that the file's CurrentAppearance
// names: the finish (Reflection), the floor, the colours, the graphics
// placement and the RenderSolid with its vertex pool and surfaces. A state
// machine follows the expected order of the elements:
//   1 in Appearance        2 in RenderSolid     4 in VertexPool (no Size yet)
//   5 reading vertices     3 after the pool     7 reading a Surface
//   6 between Surfaces     8 after RenderSolid  9 in Reflection  11 in Floor
// The reader leaves the stack at its Appearance's end in any state, so a
// broken or incomplete model never swallows the Panel elements that follow.
#pragma once

#include "carton3d/WK_ReadableWithRecords.h"

#include <cstdint>
#include <string>
#include <vector>

class MyGraphicsReader;
class WK_CADReaderCallBacks;

class MySolidReader : public WK_ReadableWithRecords {
public:
    MySolidReader(WK_CADReaderCallBacks* readerCallbacks, MyGraphicsReader* graphics)
        : callbacks(readerCallbacks), graphicsReader(graphics)
    {}

    // Called when the Appearance is accepted. fileLength bounds the counts
    // the file may claim: no count needs more records than the file holds.
    void Begin(uint64_t fileLength);

    bool StartElement(WK_ReaderStack& stack, const char* name) override;
    void EndElement(WK_ReaderStack& stack) override;
    bool Attribute(WK_ReaderStack& stack, const char* name, const char* value) override;
    void Record(WK_ReaderStack& stack, int32_t index, const char* record) override;

    static constexpr size_t kVertexRecordLength = 80;
    static constexpr size_t kTriangleRecordLength = 168;

private:
    WK_CADReaderCallBacks* callbacks;
    MyGraphicsReader* graphicsReader;
    int32_t state = 0;
    int32_t depth = 0;  // accepted elements open inside the Appearance
    uint64_t maxVertexRecords = 0;
    uint64_t maxTriangleRecords = 0;
    uint64_t claimedTriangles = 0;  // summed over the surfaces begun
    int32_t majorVersion = -1;
    std::string surfaceName;
    int32_t surfaceTriangles = -1;
    int32_t glueGroup = -1;
    int32_t priority = 0;
    int32_t vertexCount = -1;  // -1: no Size read yet
    int32_t vertexIndex = 0;
    std::vector<double> texCoords;  // (u, v) per vertex record
    std::string mapName;
    double shadows = 0, highlights = 0;
    double floorReflection = 0;
    double up[3] = {0, 0, 1};
    int32_t renderTriangles = -1;
    float sceneColour[4] = {0, 0, 0, 1};
    float substrateColour[4] = {0, 0, 0, 1};

    void StartSurface();
    void VertexRecord(const char* record);
    void TriangleRecord(const char* record);
};
