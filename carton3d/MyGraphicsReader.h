// Reader of the Graphics element of the read Appearance: the placement of
// the bag's artwork. Its values carry over from one Graphics element to the
// next; its children are skipped.
#pragma once

#include "carton3d/WK_Readable.h"

#include <cstdint>
#include <string>

class WK_CADReaderCallBacks;

class MyGraphicsReader : public WK_Readable {
public:
    explicit MyGraphicsReader(WK_CADReaderCallBacks* readerCallbacks) : callbacks(readerCallbacks) {}

    bool StartElement(WK_ReaderStack& stack, const char* name) override;
    void EndElement(WK_ReaderStack& stack) override;
    bool Attribute(WK_ReaderStack& stack, const char* name, const char* value) override;

private:
    WK_CADReaderCallBacks* callbacks;
    std::string name;
    int32_t active = 0;
    double originU = 0, originV = 0, rotation = 0, scale = 1;
};
