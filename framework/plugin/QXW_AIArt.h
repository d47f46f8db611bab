// One host art object for the length of an operation, with the host's last
// error: every helper stores the host's answer there (1 when there is no
// art or no art suite to ask).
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
    // Sets the attribute bits of `mask` to those of `value`; the host error.
    ASErr SetUserAttr(int32_t mask, int32_t value);
    // The host art type; -1 without art or art suite.
    int16_t GetType();
    // Tree links; null when there is none.
    AIArtHandle GetFirstChild();
    AIArtHandle GetNextSibling();
    // Sets or clears the selected attribute, with `withChildren` also of
    // everything inside the art, at every depth.
    void SetSelected(bool select, bool withChildren);
    // The selected attribute of every child, from the first through its
    // siblings, and of their children in turn.
    void SetChildrenSelected(bool select);

    AIArtHandle GetHandle() const { return fArt; }
    ASErr GetLastError() const { return fLastError; }

protected:
    AIArtHandle fArt;
    ASErr fLastError;
};
