// Reader of the CAD element: the bag's cutting die as E elements, one edge
// record each (two points and a kind). Only version "0.90" is understood.
#pragma once

#include "carton3d/WK_ReadableWithRecords.h"

#include <cstdint>

class WK_CADReaderCallBacks;

class MyEdgeReader : public WK_ReadableWithRecords {
public:
    explicit MyEdgeReader(WK_CADReaderCallBacks* readerCallbacks) : callbacks(readerCallbacks) {}

    // Called when a CAD element is accepted: each carries its own version.
    void Begin();

    bool StartElement(WK_ReaderStack& stack, const char* name) override;
    void EndElement(WK_ReaderStack& stack) override;
    bool Attribute(WK_ReaderStack& stack, const char* name, const char* value) override;
    void Record(WK_ReaderStack& stack, int32_t index, const char* record) override;

    static constexpr size_t kRecordLength = 72;

private:
    WK_CADReaderCallBacks* callbacks;
    bool versionAccepted = false;
    int32_t depth = 0;
};
