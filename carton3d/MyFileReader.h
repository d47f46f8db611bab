// The root reader of a bag-model file: it picks the Appearance that the
// Document's CurrentAppearance names, the CAD element and the Panel elements,
// and hands each to its own reader. It owns those readers and stays at the
// bottom of the stack for the whole file.
#pragma once

#include "carton3d/MyEdgeReader.h"
#include "carton3d/MyGraphicsReader.h"
#include "carton3d/MyPanelReader.h"
#include "carton3d/MySolidReader.h"
#include "carton3d/WK_Readable.h"

#include <cstdint>

class WK_CADReaderCallBacks;

class MyFileReader : public WK_Readable {
public:
    MyFileReader(WK_CADReaderCallBacks* readerCallbacks, bool readCADPart, bool readAppearancePart,
                 uint64_t fileLength);

    bool StartElement(WK_ReaderStack& stack, const char* name) override;
    void EndElement(WK_ReaderStack& stack) override;
    bool Attribute(WK_ReaderStack& stack, const char* name, const char* value) override;

private:
    int32_t currentAppearance = -1;  // counts down; the Appearance met at 0 is read
    WK_CADReaderCallBacks* callbacks;
    bool readCAD;
    bool readAppearance;
    uint64_t fileLength;
    MyEdgeReader edgeReader;
    MyGraphicsReader graphicsReader;
    MySolidReader solidReader;
    MyPanelReader panelReader;
};
