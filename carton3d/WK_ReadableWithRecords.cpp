// Record collection for the bag-model readers.
#include "carton3d/WK_ReadableWithRecords.h"

void WK_ReadableWithRecords::StartRecords(size_t recordLength, bool restartCounter)
{
    recordBuffer.assign(recordLength, '\0');
    fillCount = 0;
    if (restartCounter)
        recordCounter = 0;
}

void WK_ReadableWithRecords::StopRecords()
{
    recordBuffer.clear();
    fillCount = 0;
}

void WK_ReadableWithRecords::Characters(WK_ReaderStack& stack, const char* text, size_t length)
{
    if (recordBuffer.empty())
        return;
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\n')
            continue;
        recordBuffer[fillCount++] = c;
        if (fillCount == recordBuffer.size()) {
            fillCount = 0;
            const int32_t index = recordCounter;
            // The counter moves before the call: a record handler that throws
            // leaves a consistent count behind.
            ++recordCounter;
            Record(stack, index, recordBuffer.data());
            // Record may have stopped the records (the reader popped).
            if (recordBuffer.empty())
                return;
        }
    }
}
