// The Appearance element of a bag-model file.
#include "carton3d/MySolidReader.h"

#include "carton3d/MyGraphicsReader.h"
#include "carton3d/WK_BagModelFile.h"
#include "carton3d/WK_CADReaderCallBacks.h"
#include "carton3d/WK_ParserError.h"

#include <cstring>

namespace {

const char kVertexError[] = "Error while parsing the vertices of the bag's 3D model.";
const char kTriangleError[] = "Error while parsing the triangles of the bag's 3D model.";

bool Is(const char* name, const char* expected)
{
    return std::strcmp(name, expected) == 0;
}

}  // namespace

void MySolidReader::Begin(uint64_t fileLength)
{
    state = 1;
    depth = 0;
    maxVertexRecords = fileLength / kVertexRecordLength;
    maxTriangleRecords = fileLength / kTriangleRecordLength;
    claimedTriangles = 0;
    StopRecords();
}

bool MySolidReader::StartElement(WK_ReaderStack& stack, const char* name)
{
    bool accepted = false;
    switch (state) {
    case 1:
        if (Is(name, "Reflection")) {
            state = 9;
            accepted = true;
        } else if (Is(name, "Floor")) {
            state = 11;
            accepted = true;
        } else if (Is(name, "RenderSolid")) {
            if (majorVersion != 2)
                throw WK_ParserError("Unsupported version of the bag's 3D model.");
            state = 2;
            accepted = true;
        } else if (Is(name, "Graphics")) {
            // The graphics reader sees the element's end and pops itself.
            stack.Push(graphicsReader);
            return true;
        }
        break;
    case 2:
        if (Is(name, "VertexPool")) {
            state = 4;
            accepted = true;
        }
        break;
    case 3:
        if (Is(name, "Surface")) {
            callbacks->UpVector(up[0], up[1], up[2], renderTriangles);
            StartSurface();
            accepted = true;
        }
        break;
    case 6:
        if (Is(name, "Surface")) {
            StartSurface();
            accepted = true;
        }
        break;
    default:
        break;
    }
    if (accepted)
        ++depth;
    return accepted;
}

void MySolidReader::StartSurface()
{
    state = 7;
    surfaceName.clear();
    surfaceTriangles = -1;
    priority = 0;
    glueGroup = -1;
    StartRecords(kTriangleRecordLength, true);
}

void MySolidReader::EndElement(WK_ReaderStack& stack)
{
    if (depth == 0) {
        // The Appearance itself ends, whatever state the model reached.
        StopRecords();
        state = 0;
        stack.Pop();
        return;
    }
    --depth;
    switch (state) {
    case 5:
        state = 3;
        StopRecords();
        callbacks->EndVertexPool();
        break;
    case 7:
        state = 6;
        StopRecords();
        callbacks->EndSurface();
        break;
    case 6:
        state = 8;
        callbacks->EndSurfaces();
        break;
    case 9:
        state = 1;
        callbacks->ReflectionMap(mapName.c_str(), shadows, highlights);
        break;
    case 11:
        state = 1;
        callbacks->Floor(floorReflection);
        break;
    default:
        break;
    }
}

bool MySolidReader::Attribute(WK_ReaderStack&, const char* name, const char* value)
{
    switch (state) {
    case 1:
        if (Is(name, "MajorVersion")) {
            WK_ParseDecimal(value, majorVersion);
        } else if (Is(name, "SceneColor")) {
            if (ParseHexColour(value, sceneColour))
                callbacks->SceneColor(sceneColour[0], sceneColour[1], sceneColour[2]);
        } else if (Is(name, "SubstrateColor")) {
            if (ParseHexColour(value, substrateColour))
                callbacks->SubstrateColor(substrateColour[0], substrateColour[1], substrateColour[2]);
        }
        break;
    case 2:
        if (Is(name, "Up"))
            WK_DecodeHexDoubles(value, 3, up);
        else if (Is(name, "NumberOfTriangles"))
            WK_ParseDecimal(value, renderTriangles);
        break;
    case 4:
        if (Is(name, "Size")) {
            if (vertexCount >= 0)
                throw WK_ParserError(kVertexError);
            int32_t size = -1;
            // A count the file cannot hold is refused before anything is
            // allocated for it.
            if (!WK_ParseDecimal(value, size) || size < 0 || uint64_t(size) > maxVertexRecords)
                throw WK_ParserError(kVertexError);
            vertexCount = size;
            texCoords.assign(size_t(size) * 2, 0.0);
            callbacks->BeginVertexPool(vertexCount);
            StartRecords(kVertexRecordLength, true);
            vertexIndex = 0;
            state = 5;
        }
        break;
    case 7:
        if (Is(name, "Name")) {
            surfaceName = WK_CutName(value);
        } else if (Is(name, "NumberOfTriangles")) {
            int32_t count = surfaceTriangles;
            if (WK_ParseDecimal(value, count)) {
                if (count > 0 && uint64_t(count) > maxTriangleRecords)
                    throw WK_ParserError(kTriangleError);
                surfaceTriangles = count;
            }
        } else if (Is(name, "GlueGroupID")) {
            WK_ParseDecimal(value, glueGroup);
        } else if (Is(name, "Priority")) {
            WK_ParseDecimal(value, priority);
        }
        break;
    case 9:
        if (Is(name, "Map"))
            mapName = WK_CutName(value);
        else if (Is(name, "Shadows"))
            WK_DecodeHexDouble(value, shadows);
        else if (Is(name, "Highlights"))
            WK_DecodeHexDouble(value, highlights);
        break;
    case 11:
        if (Is(name, "Reflection"))
            WK_DecodeHexDouble(value, floorReflection);
        break;
    default:
        break;
    }
    return true;
}

void MySolidReader::Record(WK_ReaderStack&, int32_t, const char* record)
{
    if (state == 5)
        VertexRecord(record);
    else if (state == 7)
        TriangleRecord(record);
}

void MySolidReader::VertexRecord(const char* record)
{
    // A record that does not decode would shift every later vertex index.
    double values[5];
    if (!WK_DecodeHexDoubles(record, 5, values))
        throw WK_ParserError(kVertexError);
    // Records beyond Size are ignored; the index stops there so that it
    // cannot overflow on an endless run of them.
    if (vertexIndex < vertexCount) {
        callbacks->Vertex(values[0], values[1], values[2]);
        texCoords[2 * size_t(vertexIndex)] = values[3];
        texCoords[2 * size_t(vertexIndex) + 1] = values[4];
        ++vertexIndex;
    }
}

void MySolidReader::TriangleRecord(const char* record)
{
    int32_t corners[3];
    double normals[9];
    for (int k = 0; k < 3; ++k)
        if (!WK_DecodeHexInt(record + 8 * k, corners[k]))
            throw WK_ParserError(kTriangleError);
    if (!WK_DecodeHexDoubles(record + 24, 9, normals))
        throw WK_ParserError(kTriangleError);
    for (int32_t corner : corners)
        if (corner < 0 || corner >= vertexCount)
            throw WK_ParserError(kTriangleError);
    if (surfaceTriangles > 0) {
        // Each surface begun allocates its count: together they may claim
        // no more triangles than the file can hold, or many small surfaces
        // would each allocate for the whole file.
        claimedTriangles += uint64_t(surfaceTriangles);
        if (claimedTriangles > maxTriangleRecords)
            throw WK_ParserError(kTriangleError);
        callbacks->BeginSurface(surfaceName.c_str(), surfaceTriangles, priority, glueGroup);
        surfaceTriangles = -1;
        glueGroup = -1;
    }
    const double* uv = texCoords.data();
    callbacks->Triangle(corners[0], corners[1], corners[2], D3_Vector(normals[0], normals[1], normals[2]),
                        D3_Vector(normals[3], normals[4], normals[5]),
                        D3_Vector(normals[6], normals[7], normals[8]), uv + 2 * size_t(corners[0]),
                        uv + 2 * size_t(corners[1]), uv + 2 * size_t(corners[2]));
}
