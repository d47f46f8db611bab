// Reader of a Panel element: a flat rectangle of the bag's layout, its face
// number and its reference (anchor and direction). The attributes may sit on
// the Panel or on its Rectangle child; a value not given keeps that of the
// previous Panel of the file.
#pragma once

#include "carton3d/WK_Readable.h"

#include <cstdint>
#include <string>

class WK_CADReaderCallBacks;

class MyPanelReader : public WK_Readable {
public:
    explicit MyPanelReader(WK_CADReaderCallBacks* readerCallbacks) : callbacks(readerCallbacks) {}

    bool StartElement(WK_ReaderStack& stack, const char* name) override;
    void EndElement(WK_ReaderStack& stack) override;
    bool Attribute(WK_ReaderStack& stack, const char* name, const char* value) override;

private:
    WK_CADReaderCallBacks* callbacks;
    double left = 0, right = 0, top = 0, bottom = 0;
    int32_t face = 0;
    std::string name;
    double reference[4] = {0, 0, 0, 0};
    bool insideRectangle = false;
};
