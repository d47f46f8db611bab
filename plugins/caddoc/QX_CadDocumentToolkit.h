// The CAD document as the box toolkit and the design import use it: line
// types and their colours and swatches, the encoding of design texts, the
// placed design's path, and the selection helpers of the check-and-fold
// palette. Compiled once for every host generation; it reaches the host only
// through the framework. Like the placement data it extends, it keeps no
// state of its own.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "framework/plugin/QX_CadDocument.h"
#include "platform/hostapi/aicustomcolor.h"
#include "platform/hostapi/aipathstyle.h"
#include "platform/hostapi/handles.h"
#include "platform/system/encoding.h"

class QX_CadDocumentToolkit : public QX_CadDocument {
public:
    // The name of a line-type code: "Special Rule" for 41 to 79, the first
    // table row with the code, else "Unknown"; cut to `size` bytes.
    static void GetLineTypeName(int32_t code, char* out, size_t size);
    // The code of a line-type name (letter case ignored; a name holding
    // "morvex" is read after it and one separator); false and code 1 when
    // the name is not known.
    static bool GetLineTypeCode(const char* name, int32_t* code);
    // How a line type is drawn: RGB from 0 to 1, the width, and a new dash
    // array (delete[] by the caller; null and count 0 for a solid line).
    static void GetLineTypeStyle(int32_t code, float* red, float* green, float* blue, float** dash,
                                 int32_t* dashCount, float* width);
    // The document's custom colour of that name, or a new one of that RGB
    // colour (made in CMYK, with a swatch at the end of the swatch list).
    // 0 or a host error; 1 when the colour cannot be made. A failed colour
    // conversion makes nothing.
    ASErr GetOrCreateCustomColor(float red, float green, float blue, const char* name,
                                 AICustomColorHandle* color);
    // Strokes the art (none: nobody) in the line type's custom colour, width
    // and dashes, unfilled, and makes sure a swatch of the line type's name
    // exists. True when that succeeded.
    bool CreateLineTypeSwatch(AIArtHandle art, int32_t code);
    bool EnsureLineTypeSwatch(int32_t code) { return CreateLineTypeSwatch(nullptr, code); }

    // The structural line type of the art, read from the name of the swatch
    // of its stroke colour (" Locked" and what follows it ignored): true and
    // the code, or false and `defaultType` when the art is not stroked with a
    // line-type swatch's colour. A path is classified by its stroke; any
    // other art answers the default.
    static bool GetArtLineType(AIArtHandle art, int32_t* lineType, int32_t defaultType);
    // The line type named by the document's first swatch of exactly that
    // colour; false and `defaultType` without such a swatch or when the name
    // is no line type.
    static bool ClassifyColor(const AIColor& color, int32_t* lineType, int32_t defaultType);

    // The encoding design texts are read in, chosen by the preferences.
    TextEncoding GetCodePageEncoding();
    // The encoding of the system's script: the row of the locale's language.
    static TextEncoding SystemEncoding();
    // The language SystemEncoding reads ("ru", "zh_TW", ...); null goes back
    // to the process locale (LC_ALL, LC_MESSAGES, LANG).
    static void SetSystemLanguage(const char* language);
    // The encoding of a Windows code page of the table; false when the table
    // does not hold it.
    static bool EncodingOfCodePage(int32_t codePage, TextEncoding* encoding);
    // The design text as UTF-8, cut at a character boundary to `size` bytes
    // with its NUL: 0. A text that cannot be converted leaves the buffer
    // empty and answers the converter's error.
    int ToUTF8(const char* text, char* out, size_t size);

    // The placed design file's path: 0 and the text, or the error ('!CAD'
    // without data layer) and an empty text.
    ASErr GetDesignPath(char* out, size_t size);
    // Clears the selected attribute of every selected art, with
    // `withChildren` also of everything inside each (a group selected as a
    // whole leaves nothing selected inside it). The first host error stops it.
    static ASErr DeselectAll(bool withChildren = false);
    // Deletes every selected whole object without a design art type.
    ASErr DeleteSelectedUntaggedArt();
};
