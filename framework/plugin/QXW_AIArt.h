// One host art object for the length of an operation, with the host's last
// error.
#pragma once

#include <stdint.h>

#include "platform/hostapi/handles.h"
#include "platform/hostapi/sptypes.h"

class QXW_AIArt {
public:
    explicit QXW_AIArt(AIArtHandle art) : fArt(art), fLastError(0) {}
    virtual ~QXW_AIArt() {}

    // The art's user attribute bits within `mask`; the host's answer becomes
    // the last error. 0 without art suite or art (last error unchanged).
    int32_t GetUserAttr(int32_t mask);

    // Sets the attribute bits within `mask` to those of `value`; the host's
    // answer, also kept as the last error (1 without art suite or art).
    ASErr SetUserAttr(int32_t mask, int32_t value);

    AIArtHandle GetHandle() const { return fArt; }
    ASErr GetLastError() const { return fLastError; }

protected:
    AIArtHandle fArt;
    ASErr fLastError;
};
