// Custom colours of the current document and the names of swatches: the
// host's description of a colour to make, a wrapper of one custom colour
// handle, and the swatch-name texts that cross the swatch list suite as host
// Unicode strings.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "platform/hostapi/aicustomcolor.h"
#include "platform/hostapi/aiswatchlist.h"
#include "platform/hostapi/sptypes.h"

// What a custom colour is made from; `handle` receives the colour made (0
// until made, and after a failure).
struct QXW_CustomColorSpec {
    int32_t kind;  // kAICustomFourColor
    float components[4];
    int32_t flag;
    char name[259];
    AICustomColorHandle handle;
};

// One host custom colour. Going out of scope leaves the colour in the
// document.
class QXW_AICustomColorHandle {
public:
    // Makes the colour from the description and stores the handle back into it.
    explicit QXW_AICustomColorHandle(QXW_CustomColorSpec& colour);
    // Finds the document's colour of that name (0 when there is none).
    explicit QXW_AICustomColorHandle(const char* name);
    virtual ~QXW_AICustomColorHandle() {}
    QXW_AICustomColorHandle(const QXW_AICustomColorHandle&) = delete;
    QXW_AICustomColorHandle& operator=(const QXW_AICustomColorHandle&) = delete;

    AICustomColorHandle GetHandle() const { return fHandle; }
    // The host's answer when the colour was made or looked up (1 without the
    // custom colour suite).
    ASErr GetError() const { return fError; }

private:
    AICustomColorHandle fHandle;
    ASErr fError;
};

// The swatch's name as UTF-8 text, cut at a character boundary to `size`
// bytes with its NUL; empty on any error, which is returned.
ASErr GetSwatchName(AISwatchRef swatch, char* text, size_t size);
ASErr SetSwatchName(AISwatchRef swatch, const char* text);
// The list's first swatch of that name; null when none (or on an error).
AISwatchRef FindSwatchByName(AISwatchListRef list, const char* text);
