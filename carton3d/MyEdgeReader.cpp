// The CAD element of a bag-model file.
#include "carton3d/MyEdgeReader.h"

#include "carton3d/WK_BagModelFile.h"
#include "carton3d/WK_CADReaderCallBacks.h"
#include "carton3d/WK_ParserError.h"

#include <cstring>

void MyEdgeReader::Begin()
{
    versionAccepted = false;
    depth = 0;
    StopRecords();
}

bool MyEdgeReader::StartElement(WK_ReaderStack&, const char* element)
{
    if (!versionAccepted)
        throw WK_ParserError("Unsupported version of bag die description.");
    if (depth != 0)
        throw WK_ParserError("Unsupported format of bag die description.");
    if (std::strcmp(element, "E") != 0)
        return false;
    StartRecords(kRecordLength, true);
    depth = 1;
    return true;
}

void MyEdgeReader::EndElement(WK_ReaderStack& stack)
{
    if (depth != 0) {
        --depth;
        StopRecords();
        return;
    }
    callbacks->EndCAD();
    stack.Pop();
}

bool MyEdgeReader::Attribute(WK_ReaderStack&, const char* attribute, const char* value)
{
    if (std::strcmp(attribute, "Version") == 0)
        versionAccepted = std::strcmp(value, "0.90") == 0;
    return true;
}

void MyEdgeReader::Record(WK_ReaderStack&, int32_t index, const char* record)
{
    double ends[4];
    int32_t kind = 0;
    if (!WK_DecodeHexDoubles(record, 4, ends) || !WK_DecodeHexInt(record + 64, kind))
        throw WK_ParserError("Unsupported format of bag die description.");
    if (index == 0)
        callbacks->Edge(ends[0], ends[1], ends[2], ends[3], kind);
}
