// The root element reader of a bag-model file.
#include "carton3d/MyFileReader.h"

#include "carton3d/WK_BagModelFile.h"
#include "carton3d/WK_CADReaderCallBacks.h"

#include <cstring>

MyFileReader::MyFileReader(WK_CADReaderCallBacks* readerCallbacks, bool readCADPart, bool readAppearancePart,
                           uint64_t length)
    : callbacks(readerCallbacks), readCAD(readCADPart), readAppearance(readAppearancePart),
      fileLength(length), edgeReader(readerCallbacks), graphicsReader(readerCallbacks),
      solidReader(readerCallbacks, &graphicsReader), panelReader(readerCallbacks)
{}

bool MyFileReader::StartElement(WK_ReaderStack& stack, const char* name)
{
    if (std::strcmp(name, "Document") == 0) {
        currentAppearance = -1;
        return true;
    }
    if (readAppearance && std::strcmp(name, "Appearance") == 0) {
        const int32_t position = currentAppearance;
        // Once below zero the counter stays there (no wrap-around).
        if (currentAppearance >= 0)
            currentAppearance = position - 1;
        if (position != 0)
            return false;
        solidReader.Begin(fileLength);
        stack.Push(&solidReader);
        return true;
    }
    if (readCAD && std::strcmp(name, "CAD") == 0) {
        callbacks->BeginCAD();
        edgeReader.Begin();
        stack.Push(&edgeReader);
        return true;
    }
    if (std::strcmp(name, "Panel") == 0) {
        stack.Push(&panelReader);
        return true;
    }
    return false;
}

void MyFileReader::EndElement(WK_ReaderStack&)
{}

bool MyFileReader::Attribute(WK_ReaderStack&, const char* name, const char* value)
{
    if (std::strcmp(name, "CurrentAppearance") == 0)
        WK_ParseDecimal(value, currentAppearance);
    return true;
}
