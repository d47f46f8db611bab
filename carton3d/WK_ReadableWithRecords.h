// An element reader whose text is a run of fixed-length records of
// hexadecimal digits (vertices, triangles, CAD edges). Blanks and line feeds
// anywhere in the text are dropped; every other character, a tab included,
// counts towards the record, which is handed over once it is complete.
#pragma once

#include "carton3d/WK_Readable.h"

#include <cstdint>
#include <vector>

class WK_ReadableWithRecords : public WK_Readable {
public:
    void Characters(WK_ReaderStack& stack, const char* text, size_t length) override;
    // record is exactly the record length long (not NUL-terminated).
    virtual void Record(WK_ReaderStack& stack, int32_t index, const char* record) = 0;

    // A new, empty buffer for records of that many characters; the counter
    // restarts at 0 when asked.
    void StartRecords(size_t recordLength, bool restartCounter);
    // Drops the buffer: text is ignored until the next StartRecords.
    void StopRecords();

protected:
    std::vector<char> recordBuffer;  // empty: no records expected
    size_t fillCount = 0;
    int32_t recordCounter = 0;
};
