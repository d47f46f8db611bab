// Box design file reader: block cache, directories, the item stream with its
// drawing state, and the walk that hands out elements, group starts and group
// ends in file order. The opening that builds a Design, the fold engine and
// the import plug-in sit on top of it; the variables side is dvarfile.cpp.
//
// Files are outside input. Every address taken from a file is checked against
// the file's blocks before use (below 1024 or beyond the file is "missing"),
// every record must lie inside its block with a known length, and the walk
// ends instead of repeating a record or running past a group boundary that
// the records never meet.
#include "designlib/boxfile/dsgnread.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>

#include "designlib/annot/dimtext.h"
#include "designlib/doc/dvar.h"
#include "designlib/core/geom.h"
#include "designlib/objfile/objimport.h"
#include "designlib/runtime/sys.h"
#include "designlib/annot/text.h"
#include "designlib/core/xform.h"

// The positions of the key last opened with; every reader uses them.
static BoxKeyPositions dsgnKeyPos = {DSGN_ROOT_DIR_ADDRESS, DSGN_ROOT_ENTRY_ID, 0, 0};

namespace {

const char kBoxMagic[] = "I-code ";
const int kBlock = DSGN_BLOCK_SIZE;
// Start value of text height, frame word and angle: "not set yet".
const float kUnsetTextValue = -100.0f;
// Pen weight 255 is a 1.5 pen drawn 0.5334 mm wide; others 0.014 in apiece.
const float kWidePenWidth = 0.5334f;
const float kPenUnitMm = 25.4f * 0.014f;
// A counted record whose length is this continues in text continuation
// records.
const int kChainLength = 255;

int16_t be16(const uint8_t *p)
{
    return static_cast<int16_t>((p[0] << 8) | p[1]);
}

uint32_t beU32(const uint8_t *p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}

int32_t be32(const uint8_t *p)
{
    return static_cast<int32_t>(beU32(p));
}

float beFloat(const uint8_t *p)
{
    uint32_t bits = beU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

uint32_t floatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool finite2(float a, float b)
{
    return std::isfinite(a) && std::isfinite(b);
}

// True when address may end an area: 1024 up to one past the file's last byte.
bool endInFile(const DesignReader *r, int32_t address)
{
    return address >= kBlock && static_cast<int64_t>(address) - kBlock <= r->fileSize;
}

void clearText(char *text, int32_t *length)
{
    text[0] = '\0';
    *length = 0;
}

void copyText(const char *source, int32_t length, char *text, int32_t *textLength)
{
    if (length > DSGN_TEXT_MAX)
        length = DSGN_TEXT_MAX;
    std::memcpy(text, source, static_cast<size_t>(length));
    text[length] = '\0';
    *textLength = length;
}

void groupStartResets(DsgnDrawState *d)
{
    d->attrSize = 0.0f;
    d->spacing = 0.0f;
    d->widthFactor = 1.0f;
    d->groupType = 0;
    d->attrCode = 0;
    d->dimSizeCode = 0;
    d->dimWord7 = 0;
    d->dimWord8 = 0;
    d->arrowStyle = 0;
    d->state216 = 0;
    d->state220 = 0;
    d->dimWords456[0] = d->dimWords456[1] = d->dimWords456[2] = 0;
    clearText(d->lastText, &d->lastTextLength);
}

void drawStateStart(DsgnDrawState *d)
{
    d->current.x = 0.0f;
    d->current.y = 0.0f;
    d->lineType = 0;
    d->penWeight = 0;
    d->itemNumber = 0;
    d->textHeight = kUnsetTextValue;
    d->frameWord = kUnsetTextValue;
    d->textAngle = kUnsetTextValue;
    groupStartResets(d);
}

float lineWidthOf(int16_t penWeight)
{
    if (penWeight == ELEM_PEN_WEIGHT_1_5)
        return kWidePenWidth;
    return static_cast<float>(penWeight) * kPenUnitMm;
}

// The byte at address, or null when it lies outside the file.
const uint8_t *byteAt(DesignReader *r, int32_t address)
{
    if (!dsgnAddressInFile(r, address))
        return nullptr;
    const uint8_t *block = dsgnGetBlock(r, address / kBlock);
    return block ? block + address % kBlock : nullptr;
}

// The table cursor's entry lies wholly inside [start, end) and in the file.
bool tableEntryInside(const DesignReader *r, int32_t start, int32_t end)
{
    int64_t address = static_cast<int64_t>(r->tableBlock) * kBlock + r->tableOffset;
    return address >= start && address + r->tableEntrySize <= end &&
           dsgnAddressInFile(r, static_cast<int32_t>(address)) &&
           r->tableOffset + r->tableEntrySize <= kBlock;
}

// Makes the group-table entry after the last one used the pending one (the
// walk's group rules, further down).
void pendNextGroup(DesignReader *reader);

// Reads the next record when the cursor is still inside the item area, else
// marks the area as ended at its end address.
void advance(DesignReader *r)
{
    if (r->cursor < r->itemEnd) {
        if (!dsgnReadRecord(r))
            r->walkEnded = true;
        return;
    }
    r->recordAddress = r->itemEnd;
    r->record.type = 0;
    r->areaEnded = true;
}

// The order key of the current item number. A file without item-number
// records counts up by 100 an item, past the 16 bits of the key from its
// 328th element and past the key walks' "no further item" from its 301st:
// the key stops at the last one the layer numbering hands out, so that the
// later elements share it and keep file order.
int16_t orderKeyOf(int32_t itemNumber)
{
    return static_cast<int16_t>(itemNumber > LAYER_KEY_MAX ? LAYER_KEY_MAX : itemNumber);
}

void startElement(DesignReader *r, int kind)
{
    std::memset(&r->element, 0, sizeof r->element);
    r->element.kind = kind;
    r->element.orderKey = orderKeyOf(r->draw.itemNumber);
    r->element.lineType = r->draw.lineType;
}

void setLastText(DesignReader *r, const char *text, int32_t length)
{
    copyText(text, length, r->draw.lastText, &r->draw.lastTextLength);
}

bool lineElement(DesignReader *r)
{
    const float *f = r->record.f;
    if (!finite2(f[0], f[1]))
        return false;
    Point2 start = r->draw.current;
    float length = geomDistance(start.x, start.y, f[0], f[1]);
    if (!std::isfinite(length))
        return false;
    startElement(r, ELEM_LINE);
    ElemLine *line = &r->element.line;
    line->penWeight = r->draw.penWeight;
    line->seg.start = start;
    line->seg.end.x = f[0];
    line->seg.end.y = f[1];
    line->seg.radius = -1.0f;
    line->seg.length = length;
    r->lineWidth = lineWidthOf(r->draw.penWeight);
    r->draw.current = line->seg.end;
    return true;
}

bool arcElement(DesignReader *r)
{
    const float *f = r->record.f;
    if (!finite2(f[0], f[1]) || !std::isfinite(f[2]))
        return false;
    Point2 start = r->draw.current;
    Point2 centre = {f[0], f[1]};
    float sweep = f[2];
    float radius = 0.0f;
    float startAngle = 0.0f;
    geomPolar(start.x - centre.x, start.y - centre.y, &radius, &startAngle);
    Segment seg;
    std::memset(&seg, 0, sizeof seg);
    seg.start = start;
    if (radius == 0.0f) {
        // The centre on the current point leaves no circle: a point-long line.
        seg.radius = -1.0f;
        seg.end = start;
    } else {
        double angle = static_cast<double>(startAngle) + sweep;
        seg.radius = radius;
        seg.centre = centre;
        seg.sweep = sweep;
        seg.end.x = static_cast<float>(centre.x + radius * std::cos(angle));
        seg.end.y = static_cast<float>(centre.y + radius * std::sin(angle));
        seg.length = std::fabs(sweep) * radius;
    }
    if (!std::isfinite(radius) || !finite2(seg.end.x, seg.end.y) || !std::isfinite(seg.length))
        return false;
    startElement(r, ELEM_LINE);
    r->element.line.penWeight = r->draw.penWeight;
    r->element.line.seg = seg;
    r->lineWidth = lineWidthOf(r->draw.penWeight);
    r->draw.current = seg.end;
    return true;
}

bool bezierElement(DesignReader *r)
{
    const float *f = r->record.f;
    bool moves = r->version >= DSGN_VERSION_BEZIER_MOVES;
    int count = moves ? 6 : 8;
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(f[i]))
            return false;
    startElement(r, ELEM_BEZIER);
    ElemBezier *bez = &r->element.bezier;
    bez->penWeight = r->draw.penWeight;
    if (moves) {
        bez->p[0] = r->draw.current;
        for (int i = 0; i < 3; ++i)
            bez->p[i + 1] = Point2{f[2 * i], f[2 * i + 1]};
        r->draw.current = bez->p[3];
        r->lineWidth = lineWidthOf(r->draw.penWeight);
    } else {
        for (int i = 0; i < 4; ++i)
            bez->p[i] = Point2{f[2 * i], f[2 * i + 1]};
        r->lineWidth = 0.0f;
    }
    return true;
}

void fillFrame(const DesignReader *r, TextFrame *frame)
{
    frame->height = r->draw.textHeight;
    frame->angle = r->draw.textAngle;
    frame->word = floatBits(r->draw.frameWord);
    frame->pos.x = r->record.f[0];
    frame->pos.y = r->record.f[1];
}

bool textElement(DesignReader *r)
{
    if (!finite2(r->record.f[0], r->record.f[1]))
        return false;
    startElement(r, ELEM_TEXT);
    ElemText *text = &r->element.text;
    text->just = static_cast<int16_t>(r->record.value);
    fillFrame(r, &text->frame);
    text->spacing = r->draw.spacing;
    text->widthFactor = r->draw.widthFactor;
    int32_t length = 0;
    copyText(r->record.text, r->record.textLength, r->elementText, &length);
    text->charCount = length;
    text->text = r->elementText;
    textMeasure(text->spacing, r->elementText, length, &text->frame, &text->frame.width,
                &text->frame.blockHeight);
    setLastText(r, r->elementText, length);
    return true;
}

bool arrowElement(DesignReader *r, bool withStyleWord)
{
    const float *f = r->record.f;
    for (int i = 0; i < (withStyleWord ? 5 : 4); ++i)
        if (!std::isfinite(f[i]))
            return false;
    startElement(r, ELEM_ARROW);
    ElemArrow *arrow = &r->element.arrow;
    arrow->a = Point2{f[0], f[1]};
    arrow->b = Point2{f[2], f[3]};
    arrow->headLength = r->draw.textHeight;
    arrow->size2 = r->version >= DSGN_VERSION_ATTR_SIZE ? r->draw.attrSize : 0.0f;
    arrow->sweep = withStyleWord ? f[4] : 0.0f;
    arrow->style = static_cast<int16_t>(r->draw.arrowStyle);
    return true;
}

bool dimensionElement(DesignReader *r)
{
    const float *f = r->record.f;
    for (int i = 0; i < 13; ++i)
        if (!std::isfinite(f[i]))
            return false;
    int form = r->record.value;
    // Forms 0..3 are the four dimension kinds; any other form must not land
    // on a real kind (form 6 would otherwise read as a Bezier).
    startElement(r, form <= 3 ? ELEM_DIM_LINEAR + form : ELEM_KIND_COUNT + form);
    ElemDim *dim = &r->element.dim;
    dim->value = f[12];
    dim->primaryFormat = r->record.s[0];
    dim->secondaryFormat = r->draw.dimWords456[0];
    dim->unitsMode = r->draw.dimWords456[1];
    dim->placementMode = r->draw.dimWords456[2];
    dim->rounding = static_cast<int16_t>(r->draw.dimWord7);
    dim->markStyle = static_cast<int16_t>(r->draw.dimWord8);
    fillFrame(r, &dim->frame);
    dim->dimKind = r->element.kind;
    dim->p1 = Point2{f[2], f[3]};
    dim->p2 = Point2{f[4], f[5]};
    dim->p3 = Point2{f[6], f[7]};
    dim->p4 = Point2{f[8], f[9]};
    dim->l1 = f[10];
    dim->l2 = f[11];
    dim->l3 = r->version >= DSGN_VERSION_ATTR_SIZE ? r->draw.attrSize : 0.0f;
    dim->arrowStyle = static_cast<int16_t>(r->draw.arrowStyle);
    dim->textSizeCode = static_cast<int16_t>(r->draw.dimSizeCode);
    int32_t userLength = r->record.textLength;
    if (userLength > ELEM_DIM_USER_TEXT_MAX)
        userLength = ELEM_DIM_USER_TEXT_MAX;
    std::memcpy(dim->userText, r->record.text, static_cast<size_t>(userLength));
    dim->userText[userLength] = '\0';
    dim->userTextLen = static_cast<int16_t>(userLength);
    char shown[DIM_TEXT_BUFFER];
    int shownLength = 0;
    dimFormatText(&r->element, shown, sizeof shown, &shownLength);
    textMeasure(0.0f, shown, shownLength, &dim->frame, &dim->frame.width, &dim->frame.blockHeight);
    setLastText(r, dim->userText, userLength);
    return true;
}

// ---- The record types ------------------------------------------------------
//
// Every pass over the item stream (length, decode, the drawing state, the
// elements) reads a record's type through the one table below, so that a
// type is described in one row and the passes cannot disagree about it.

// A copy of a table value with one field changed: the table's rows are
// written as a base value and a chain of such changes.
template <typename Row, typename Field, typename Value>
constexpr Row with(Row row, Field Row::*field, Value value)
{
    row.*field = static_cast<Field>(value);
    return row;
}

// Where a record's fields lie (byte offsets from the type byte); -1: none.
struct DsgnDecode {
    int8_t valueAt = -1;  // into value: a byte, or 16 bits when valueWide
    bool valueWide = false;
    int8_t floatsAt = -1;  // floatCount floats into f[0..]
    int8_t floatCount = 0;
    int8_t moreFloatsAt = -1;  // moreFloatCount floats after those
    int8_t moreFloatCount = 0;
    int8_t wordAt = -1;       // 16 bits into s[0]
    int8_t byteWordsAt = -1;  // two bytes into s[1] and s[2]
    int8_t textAt = -1;       // the rest of the record into text

    constexpr DsgnDecode byteValue(int at) const { return with(*this, &DsgnDecode::valueAt, at); }
    constexpr DsgnDecode wordValue(int at) const { return with(byteValue(at), &DsgnDecode::valueWide, true); }
    constexpr DsgnDecode floats(int at, int count) const
    {
        return with(with(*this, &DsgnDecode::floatsAt, at), &DsgnDecode::floatCount, count);
    }
    // As many floats as the record's length holds: a layout whose length
    // changes with the version says so by its length alone.
    constexpr DsgnDecode floatsToEnd(int at) const { return floats(at, kToEnd); }
    constexpr DsgnDecode moreFloats(int at, int count) const
    {
        return with(with(*this, &DsgnDecode::moreFloatsAt, at), &DsgnDecode::moreFloatCount, count);
    }
    constexpr DsgnDecode word(int at) const { return with(*this, &DsgnDecode::wordAt, at); }
    constexpr DsgnDecode byteWords(int at) const { return with(*this, &DsgnDecode::byteWordsAt, at); }
    constexpr DsgnDecode text(int at) const { return with(*this, &DsgnDecode::textAt, at); }

    static constexpr int8_t kToEnd = -1;
};

constexpr DsgnDecode kNoFields{};
constexpr DsgnDecode kByte = DsgnDecode().byteValue(1);
constexpr DsgnDecode kWord = DsgnDecode().wordValue(1);
constexpr DsgnDecode kFloat = DsgnDecode().floats(1, 1);
// A placed text: its point, justification and text.
constexpr DsgnDecode kPlacedText = DsgnDecode().floats(2, 2).byteValue(10).text(11);

// What interpreting a record does.
enum class DsgnRole : uint8_t {
    Ignored,    // nothing
    Placement,  // nothing: taken by the group that opens at it, which it places
    State,      // changes the drawing state through apply (none: values unused)
    Element,    // makes an element through make; the item number steps on
    ItemStep,   // a record the reader does not use that still takes an item number
};

// From version since on, a fixed record has this length. A row holds at
// most two steps, in version order.
struct DsgnLengthStep {
    int32_t since;  // kNoStep: no version reaches it
    int8_t length;
};

constexpr int32_t kNoStep = INT32_MAX;

constexpr int8_t kCounted = -1;  // the byte after the type is the length
constexpr int8_t kNoLength = 0;  // only the file's record-type table knows it

using DsgnApply = void (*)(DsgnDrawState *, const DsgnRecord *);
using DsgnMake = bool (*)(DesignReader *);

struct DsgnRecordKind {
    uint8_t type;
    int8_t length;  // fixed length before any step, kCounted or kNoLength
    DsgnLengthStep steps[2];
    uint8_t minCounted;  // counted: the shortest length that holds the fixed fields
    DsgnDecode decode;
    DsgnRole role;
    DsgnApply apply;  // State: when the record is interpreted
    DsgnMake make;    // Element
    // When the record is read, before the walk looks at it: a group that
    // opens at the record's address resets what this set.
    DsgnApply atRead;
    bool chainsText;  // a length of 255 continues the text in kTextContinuation records

    constexpr DsgnRecordKind since(int version, int later) const
    {
        DsgnRecordKind k = *this;
        k.steps[k.steps[0].since == kNoStep ? 0 : 1] = {version, static_cast<int8_t>(later)};
        return k;
    }
    constexpr DsgnRecordKind minimum(int shortest) const
    {
        return with(*this, &DsgnRecordKind::minCounted, shortest);
    }
    constexpr DsgnRecordKind onRead(DsgnApply at) const { return with(*this, &DsgnRecordKind::atRead, at); }
    constexpr DsgnRecordKind chained() const { return with(*this, &DsgnRecordKind::chainsText, true); }
};

constexpr DsgnRecordKind kindOf(int type, int length, DsgnDecode decode, DsgnRole role, DsgnApply apply,
                                DsgnMake make)
{
    return {static_cast<uint8_t>(type),
            static_cast<int8_t>(length),
            {{kNoStep, 0}, {kNoStep, 0}},
            2,
            decode,
            role,
            apply,
            make,
            nullptr,
            false};
}
constexpr DsgnRecordKind state(int type, int length, DsgnDecode decode, DsgnApply apply = nullptr)
{
    return kindOf(type, length, decode, DsgnRole::State, apply, nullptr);
}
constexpr DsgnRecordKind element(int type, int length, DsgnDecode decode, DsgnMake make)
{
    return kindOf(type, length, decode, DsgnRole::Element, nullptr, make);
}
constexpr DsgnRecordKind itemStep(int type, int length)
{
    return kindOf(type, length, kNoFields, DsgnRole::ItemStep, nullptr, nullptr);
}
constexpr DsgnRecordKind ignored(int type, int length, DsgnDecode decode = kNoFields)
{
    return kindOf(type, length, decode, DsgnRole::Ignored, nullptr, nullptr);
}

// The state records' apply functions. The common ones store the record's
// value or first float in one field of the drawing state; those carrying a
// number that is not finite change nothing, so the drawing state only ever
// holds finite values.
template <int32_t DsgnDrawState::*field>
void storeValue(DsgnDrawState *d, const DsgnRecord *r)
{
    d->*field = r->value;
}
template <int16_t DsgnDrawState::*field>
void storeShort(DsgnDrawState *d, const DsgnRecord *r)
{
    d->*field = static_cast<int16_t>(r->value);
}
template <float DsgnDrawState::*field>
void storeFinite(DsgnDrawState *d, const DsgnRecord *r)
{
    if (std::isfinite(r->f[0]))
        d->*field = r->f[0];
}
void setAttrCode(DsgnDrawState *d, const DsgnRecord *r)
{
    d->attrCode = r->value > 20 ? r->value % 10 + 10 : r->value;
}
void setSpacing(DsgnDrawState *d, const DsgnRecord *r)
{
    if (finite2(r->f[0], r->f[1])) {
        d->spacing = r->f[0];
        d->widthFactor = r->f[1];
    }
}
void setCurrentPoint(DsgnDrawState *d, const DsgnRecord *r)
{
    if (finite2(r->f[0], r->f[1]))
        d->current = Point2{r->f[0], r->f[1]};
}
void takeDimWords(DsgnDrawState *d, const DsgnRecord *r)
{
    for (int i = 0; i < 3; ++i)
        d->dimWords456[i] = r->s[i];
}

bool arrowWithSweep(DesignReader *r)
{
    return arrowElement(r, true);
}
bool arrowWithoutSweep(DesignReader *r)
{
    return arrowElement(r, false);
}

constexpr int kFirstRecordType = 210;
// The record that carries on the text of a chained record.
constexpr int kTextContinuation = 223;

// One row per type from 210 on, in type order.
constexpr DsgnRecordKind kRecordKinds[] = {
    state(210, 2, kByte, storeValue<&DsgnDrawState::dimSizeCode>),
    state(211, 5, kFloat),
    state(212, 17, DsgnDecode().floats(1, 4)),
    state(213, kCounted, DsgnDecode().byteValue(2).floats(3, 2).text(11)).minimum(11),
    state(214, 2, kByte, storeValue<&DsgnDrawState::dimWord8>),
    state(215, 2, kByte, storeValue<&DsgnDrawState::dimWord7>),
    state(216, 2, kByte, storeValue<&DsgnDrawState::state216>),
    state(217, 3, kWord),
    itemStep(218, 35).since(DSGN_VERSION_LONG_RECORDS, 78),
    ignored(219, 34),
    state(220, 2, kByte, storeValue<&DsgnDrawState::state220>),
    state(221, kCounted, DsgnDecode().text(2)),
    state(222, kCounted, DsgnDecode().text(2)),
    state(223, kCounted, DsgnDecode().text(2)),
    element(224, kCounted, kPlacedText, textElement).minimum(11).chained(),
    state(225, 5, DsgnDecode().word(1).byteWords(3)).onRead(takeDimWords),
    itemStep(226, 17),
    state(227, 2, kByte, storeValue<&DsgnDrawState::arrowStyle>),
    element(228, 21, DsgnDecode().floats(1, 5), arrowWithSweep),
    state(229, 2, kByte, storeValue<&DsgnDrawState::groupType>),
    state(230, 1, kNoFields),
    state(231, 2, kByte, setAttrCode),
    state(232, 2, kByte, storeShort<&DsgnDrawState::lineType>),
    state(233, 2, kByte, storeShort<&DsgnDrawState::penWeight>),
    state(234, 2, kByte),
    state(235, 3, kWord, storeValue<&DsgnDrawState::itemNumber>),
    state(236, 3, kWord, storeValue<&DsgnDrawState::groupType>),
    state(237, 5, kFloat, storeFinite<&DsgnDrawState::textHeight>),
    state(238, 5, kFloat, storeFinite<&DsgnDrawState::frameWord>),
    state(239, 5, kFloat, storeFinite<&DsgnDrawState::textAngle>),
    state(240, 5, kFloat, storeFinite<&DsgnDrawState::attrSize>),
    state(241, 5, kFloat),
    state(242, 9, DsgnDecode().floats(1, 2), setSpacing),
    state(243, 9, DsgnDecode().floats(1, 2), setCurrentPoint),
    element(244, 9, DsgnDecode().floats(1, 2), lineElement),
    ignored(245, kNoLength),
    element(246, 13, DsgnDecode().floats(1, 3), arcElement),
    itemStep(247, 35).since(DSGN_VERSION_LONG_RECORDS, 71).since(DSGN_VERSION_ITEM_SHORT, 73),
    element(248, 17, DsgnDecode().floats(1, 4), arrowWithoutSweep),
    itemStep(249, 17),
    itemStep(250, 17),
    element(251, 33, DsgnDecode().floatsToEnd(1), bezierElement).since(DSGN_VERSION_BEZIER_MOVES, 25),
    itemStep(252, 25),
    kindOf(253, 26, DsgnDecode().byteValue(1).floats(2, 6), DsgnRole::Placement, nullptr, nullptr),
    element(254, kCounted, kPlacedText, textElement).minimum(11),
    element(255, kCounted, DsgnDecode().floats(2, 2).byteValue(10).moreFloats(11, 11).word(55).text(57),
            dimensionElement)
        .minimum(57),
};

constexpr bool rowsInTypeOrder()
{
    int type = kFirstRecordType;
    for (const DsgnRecordKind &kind : kRecordKinds)
        if (kind.type != type++)
            return false;
    return type == 256;
}
static_assert(rowsInTypeOrder(), "one row per record type from 210 to 255, in order");

// The byte after the last fixed field that decode reads from a record of
// this length.
constexpr int fieldsEnd(const DsgnDecode &d, int length)
{
    int end = 1;
    if (d.valueAt >= 0)
        end = std::max(end, d.valueAt + (d.valueWide ? 2 : 1));
    int count = d.floatCount == DsgnDecode::kToEnd ? (length - d.floatsAt) / 4 : d.floatCount;
    if (d.floatsAt >= 0)
        end = std::max(end, d.floatsAt + 4 * count);
    if (d.moreFloatsAt >= 0)
        end = std::max(end, d.moreFloatsAt + 4 * d.moreFloatCount);
    if (d.wordAt >= 0)
        end = std::max(end, d.wordAt + 2);
    if (d.byteWordsAt >= 0)
        end = std::max(end, d.byteWordsAt + 2);
    if (d.textAt >= 0)
        end = std::max(end, static_cast<int>(d.textAt));
    return end;
}

// Every field lies inside the record: a fixed record at each of its
// lengths, a counted one at its shortest. A counted record is counted in
// every version (the reader asks only the row's first length).
constexpr bool rowsConsistent()
{
    for (const DsgnRecordKind &kind : kRecordKinds) {
        const DsgnDecode &d = kind.decode;
        if (d.floatCount + d.moreFloatCount > 16)
            return false;
        if (d.floatCount == DsgnDecode::kToEnd && (kind.length - d.floatsAt) / 4 + d.moreFloatCount > 16)
            return false;
        if (kind.length == kCounted) {
            if (kind.steps[0].since != kNoStep || d.floatCount == DsgnDecode::kToEnd ||
                fieldsEnd(d, kind.minCounted) > kind.minCounted)
                return false;
            continue;
        }
        if (kind.length == kNoLength)
            continue;
        if (d.textAt >= 0 || fieldsEnd(d, kind.length) > kind.length)
            return false;
        for (const DsgnLengthStep &step : kind.steps)
            if (step.since != kNoStep && fieldsEnd(d, step.length) > step.length)
                return false;
    }
    return true;
}
static_assert(rowsConsistent(), "every row's fields lie inside its records");

// Types below 210: no known length, so only the record-type table can say
// how to step over them, and the record is then skipped.
constexpr DsgnRecordKind kUnknownKind = ignored(0, kNoLength);

constexpr size_t kRowCount = std::size(kRecordKinds);

// Rows 0..kRowCount-1 are the table's, the row after them the unknown kind.
constexpr const DsgnRecordKind &kindAt(size_t row)
{
    return row < kRowCount ? kRecordKinds[row] : kUnknownKind;
}

size_t rowOf(int type)
{
    return type >= kFirstRecordType && type <= 255 ? static_cast<size_t>(type - kFirstRecordType) : kRowCount;
}

const DsgnRecordKind *recordKind(int type)
{
    return &kindAt(rowOf(type));
}

// Reads the fields that d names into rec.
inline __attribute__((always_inline)) void decodeFields(const DsgnDecode &d, const uint8_t *bytes,
                                                        int32_t length, DsgnRecord *rec)
{
    if (d.valueAt >= 0)
        rec->value = d.valueWide ? be16(bytes + d.valueAt) : bytes[d.valueAt];
    if (d.floatsAt >= 0) {
        int count = d.floatCount;
        if (count == DsgnDecode::kToEnd)
            count = std::min((length - d.floatsAt) / 4, 16 - d.moreFloatCount);
        for (int i = 0; i < count; ++i)
            rec->f[i] = beFloat(bytes + d.floatsAt + 4 * i);
        for (int i = 0; i < d.moreFloatCount; ++i)
            rec->f[count + i] = beFloat(bytes + d.moreFloatsAt + 4 * i);
    }
    if (d.wordAt >= 0)
        rec->s[0] = be16(bytes + d.wordAt);
    if (d.byteWordsAt >= 0) {
        rec->s[1] = bytes[d.byteWordsAt];
        rec->s[2] = bytes[d.byteWordsAt + 1];
    }
    if (d.textAt >= 0)
        copyText(reinterpret_cast<const char *>(bytes + d.textAt), length - d.textAt, rec->text,
                 &rec->textLength);
}

// Interprets the current record as kind says: 1 when it made an element.
inline __attribute__((always_inline)) int interpretAs(const DsgnRecordKind &kind, DesignReader *reader)
{
    switch (kind.role) {
    case DsgnRole::State:
        if (kind.apply)
            kind.apply(&reader->draw, &reader->record);
        return 0;
    case DsgnRole::ItemStep:
        reader->draw.itemNumber += 100;
        return 0;
    case DsgnRole::Element: {
        bool made = kind.make(reader);
        reader->draw.itemNumber += 100;
        return made ? 1 : 0;
    }
    case DsgnRole::Ignored:
    case DsgnRole::Placement:
        break;
    }
    return 0;
}

// The decode and the interpretation of one row, compiled from the row: its
// offsets, counts and functions are constants there, so a record costs
// what a hand-written case for its type would (the walk spends most of its
// time in these two).
template <size_t Row>
void decodeRow(const uint8_t *bytes, int32_t length, DsgnRecord *rec)
{
    static constexpr DsgnDecode decode = kindAt(Row).decode;
    decodeFields(decode, bytes, length, rec);
}

template <size_t Row>
int interpretRow(DesignReader *reader)
{
    static constexpr DsgnRecordKind kind = kindAt(Row);
    return interpretAs(kind, reader);
}

struct DsgnRowCode {
    void (*decode)(const uint8_t *bytes, int32_t length, DsgnRecord *rec);
    int (*interpret)(DesignReader *reader);
};

template <size_t... Rows>
constexpr std::array<DsgnRowCode, sizeof...(Rows)> rowCode(std::index_sequence<Rows...>)
{
    return {{{decodeRow<Rows>, interpretRow<Rows>}...}};
}

// One entry per row and one for the unknown kind.
constexpr auto kRowCode = rowCode(std::make_index_sequence<kRowCount + 1>());

// The fixed length at version, kCounted or kNoLength.
int32_t kindLength(const DsgnRecordKind *kind, int version)
{
    int32_t length = kind->length;
    for (const DsgnLengthStep &step : kind->steps)
        if (version >= step.since)
            length = step.length;
    return length;
}

}  // namespace

// ---- Reader lifecycle ------------------------------------------------------

void dsgnResetReader(DesignReader *reader)
{
    std::memset(reader, 0, sizeof *reader);
    reader->unitScale = 1.0f;
    drawStateStart(&reader->draw);
}

void dsgnInitReader(DesignReader *reader)
{
    dsgnResetReader(reader);
    xformInitIdentity();
}

int dsgnGetStateMark(const DesignReader *reader)
{
    return reader->stateMark;
}

void dsgnClose(DesignReader *reader)
{
    if (reader->file) {
        std::fclose(reader->file);
        reader->file = nullptr;
    }
    for (int i = 0; i < reader->chunksRead; ++i) {
        std::free(reader->chunks[i]);
        reader->chunks[i] = nullptr;
    }
    reader->chunksRead = 0;
    reader->highestBlock = 0;
    reader->shortRead = false;
    for (int i = 0; i < DSGN_LAYER_NAMES; ++i) {
        std::free(reader->layerNames[i]);
        reader->layerNames[i] = nullptr;
    }
    std::free(reader->foldTable);
    reader->foldTable = nullptr;
    reader->foldCount = 0;
    if (dsgnOwnsDesignAtOpen(reader->mode) && reader->releaseDesign != nullptr)
        reader->releaseDesign(&reader->design);
    reader->walkEnded = true;
}

void dsgnCloseReader(DesignReader *reader)
{
    dsgnClose(reader);
}

void dsgnDestroyReader(DesignReader *reader)
{
    dsgnClose(reader);
}

// ---- Block cache and raw reads ---------------------------------------------

// Chunks are read strictly in order, so asking for a late block reads every
// chunk before it; the file's size was checked at open, so this stays within
// the file's blocks for every address the reader accepts.
const uint8_t *dsgnGetBlock(DesignReader *reader, int32_t block)
{
    if (block < 1 || block > DSGN_MAX_BLOCKS)
        return nullptr;
    int32_t chunk = (block - 1) / DSGN_CHUNK_BLOCKS;
    while (reader->chunksRead <= chunk) {
        auto *bytes = static_cast<uint8_t *>(std::calloc(DSGN_CHUNK_BLOCKS, kBlock));
        if (!bytes)
            return nullptr;
        for (int i = 0; i < DSGN_CHUNK_BLOCKS && !reader->shortRead; ++i) {
            size_t got = reader->file ? std::fread(bytes + i * kBlock, 1, kBlock, reader->file) : 0;
            if (got < static_cast<size_t>(kBlock))
                reader->shortRead = true;
        }
        reader->chunks[reader->chunksRead++] = bytes;
    }
    if (block > reader->highestBlock)
        reader->highestBlock = block;
    return reader->chunks[chunk] + ((block - 1) % DSGN_CHUNK_BLOCKS) * kBlock;
}

int16_t dsgnReadShort(DesignReader *reader, int32_t block, int32_t position)
{
    if (position < 1 || position + 1 > kBlock)
        return 0;
    const uint8_t *bytes = dsgnGetBlock(reader, block);
    return bytes ? be16(bytes + position - 1) : 0;
}

int32_t dsgnReadLong(DesignReader *reader, int32_t block, int32_t position)
{
    return static_cast<int32_t>(dsgnReadULong(reader, block, position));
}

uint32_t dsgnReadULong(DesignReader *reader, int32_t block, int32_t position)
{
    if (position < 1 || position + 3 > kBlock)
        return 0;
    const uint8_t *bytes = dsgnGetBlock(reader, block);
    return bytes ? beU32(bytes + position - 1) : 0;
}

bool dsgnAddressInFile(const DesignReader *reader, int32_t address)
{
    return address >= kBlock && static_cast<int64_t>(address) - kBlock < reader->fileSize;
}

// ---- Table cursor ----------------------------------------------------------

// An entry never crosses a block, so a start too close to a block's end is
// taken as the next block's first entry, as Next and Skip assume.
void dsgnTablePosStart(int32_t address, int32_t size, int32_t *block, int32_t *offset)
{
    *block = address >= 0 ? address / kBlock : 0;
    *offset = address >= 0 ? address % kBlock : 0;
    if (*offset + size > kBlock) {
        ++*block;
        *offset = 0;
    }
    if (*block > DSGN_MAX_BLOCKS + 1)
        *block = DSGN_MAX_BLOCKS + 1;  // past any file, no overflow
}

void dsgnTablePosNext(int32_t size, int32_t *block, int32_t *offset)
{
    *offset += size;
    if (*offset + size > kBlock) {
        ++*block;
        *offset = 0;
    }
}

void dsgnTablePosSkip(int32_t size, int32_t n, int32_t *block, int32_t *offset)
{
    if (n < 1)
        return;
    int32_t left = (kBlock - *offset) / size;
    if (n <= left) {
        *offset += size * (n - 1);
    } else {
        int32_t perBlock = kBlock / size;
        int64_t skipped = *block + static_cast<int64_t>(n - left - 1) / perBlock + 1;
        *offset = size * ((n - left - 1) % perBlock);
        // Far beyond any file: the entry is simply not in the file.
        *block = static_cast<int32_t>(skipped > DSGN_MAX_BLOCKS + 1 ? DSGN_MAX_BLOCKS + 1 : skipped);
    }
}

void dsgnTableStart(DesignReader *reader, int32_t address, int32_t size)
{
    if (size < 1 || size > kBlock)
        size = kBlock;
    int32_t block = 0;
    int32_t offset = 0;
    dsgnTablePosStart(address, size, &block, &offset);
    reader->tableEntrySize = size;
    reader->tableBlock = block;
    reader->tableOffset = offset;
    reader->tableAddress = block * kBlock + offset;
    reader->tableWords = size / 4;
    reader->tableCount = 0;
    reader->tableKey = 0;
    reader->tableValue = 0;
}

void dsgnTableNext(DesignReader *reader)
{
    int32_t size = reader->tableEntrySize;
    if (reader->tableCount > 0)
        dsgnTablePosNext(size, &reader->tableBlock, &reader->tableOffset);
    ++reader->tableCount;
    reader->tableAddress = reader->tableBlock * kBlock + reader->tableOffset;
    reader->tableKey = 0;
    reader->tableValue = 0;
    if (reader->tableBlock < 1 || reader->tableBlock > reader->fileBlocks)
        return;
    int32_t position = reader->tableOffset + 1;
    if (size != 4) {
        reader->tableKey = dsgnReadShort(reader, reader->tableBlock, position);
        if (size >= 4)
            reader->tableValue = dsgnReadLong(reader, reader->tableBlock, position + 2);
    } else {
        reader->tableValue = dsgnReadLong(reader, reader->tableBlock, position);
    }
}

void dsgnTableSkip(DesignReader *reader, int32_t n)
{
    dsgnTablePosSkip(reader->tableEntrySize, n, &reader->tableBlock, &reader->tableOffset);
    reader->tableAddress = reader->tableBlock * kBlock + reader->tableOffset;
}

// ---- Format, directories, key ------------------------------------------------

int dsgnDetectFormat(DesignReader *reader)
{
    const uint8_t *block = dsgnGetBlock(reader, 1);
    if (!block)
        return DSGN_FORMAT_NONE;
    if (std::memcmp(block, kBoxMagic, 7) == 0) {
        reader->headerWord = be16(block + 10);
        reader->version = be16(block + 12);
        return be16(block + 14) == DSGN_ROOT_ENTRY_ID ? DSGN_FORMAT_BOX : DSGN_FORMAT_NONE;
    }
    return impIsObjectFile(block) ? DSGN_FORMAT_OBJECT : DSGN_FORMAT_NONE;
}

int dsgnFindSection(DesignReader *reader, int32_t address, int32_t id, int32_t *first, int32_t *second)
{
    *first = 0;
    *second = 0;
    const uint8_t *entry = byteAt(reader, address);
    if (!entry)
        return 0;
    for (int32_t offset = address % kBlock; offset + 10 <= kBlock; offset += 10, entry += 10) {
        int16_t entryId = be16(entry);
        if (entryId == id) {
            *first = be32(entry + 2);
            *second = be32(entry + 6);
            return 1;
        }
        if (entryId <= 0 || entryId >= 23)
            return 0;
    }
    return 0;
}

bool dsgnMixKey(const char *key)
{
    return boxKeyDerive(key, &dsgnKeyPos);
}

const BoxKeyPositions *dsgnKeyPositions(void)
{
    return &dsgnKeyPos;
}

// ---- Opening -----------------------------------------------------------------

int dsgnOpenFile(DesignReader *reader, const char *key, const char *path, int mode)
{
    reader->mode = mode;
    if (!dsgnMixKey(key)) {
        sysMessage("Design file not opened: the key must have %d characters\n", BOX_KEY_LENGTH);
        return DSGN_FORMAT_NONE;
    }
    if (!path || std::strlen(path) > DSGN_NAME_MAX) {
        sysMessage("Design file not opened: the path is missing or longer than %d characters\n",
                   DSGN_NAME_MAX);
        return DSGN_FORMAT_NONE;
    }
    const char *slash = std::strrchr(path, '/');
    const char *name = slash && std::strlen(slash + 1) >= 2 ? slash + 1 : path;
    std::strcpy(reader->fullPath, path);
    std::strcpy(reader->fileName, name);

    // A FIFO or device is refused by the open itself, which must not wait
    // for a writer: every plug-in opens paths a user chose through here.
    reader->file = sysOpenRegularFile(path, "rb");
    struct stat info;
    if (!reader->file || fstat(fileno(reader->file), &info) != 0 || !S_ISREG(info.st_mode)) {
        sysMessage("Cannot open design file %s\n", path);
        return DSGN_FORMAT_NONE;
    }
    if (info.st_size > static_cast<int64_t>(DSGN_MAX_BLOCKS) * kBlock) {
        sysMessage("Design file %s is larger than %d blocks\n", path, DSGN_MAX_BLOCKS);
        return DSGN_FORMAT_NONE;
    }
    reader->fileSize = info.st_size;
    reader->fileBlocks = static_cast<int32_t>((info.st_size + kBlock - 1) / kBlock);

    int format = dsgnDetectFormat(reader);
    if (format == DSGN_FORMAT_NONE) {
        sysMessage("%s is not a design file\n", path);
        return DSGN_FORMAT_NONE;
    }
    if (format == DSGN_FORMAT_OBJECT)
        return format;
    if (!dsgnStartItems(reader)) {
        sysMessage("Box design file %s has no readable item area or group table\n", path);
        return DSGN_FORMAT_NONE;
    }
    return DSGN_FORMAT_BOX;
}

// A file written with another key, or with its sections outside the file,
// fails here instead of opening as an empty design.
int dsgnStartItems(DesignReader *reader)
{
    drawStateStart(&reader->draw);
    reader->level = 0;
    reader->groupCount = 0;
    reader->walkEnded = true;
    reader->areaEnded = false;
    clearText(reader->record.text, &reader->record.textLength);
    reader->elementText[0] = '\0';
    std::memset(&reader->element, 0, sizeof reader->element);
    std::memset(&reader->groupHeader, 0, sizeof reader->groupHeader);

    const BoxKeyPositions *key = &dsgnKeyPos;
    int32_t designData = 0;
    int32_t itemsDir = 0;
    if (!dsgnFindSection(reader, key->dirAddress, key->designId, &designData, &itemsDir))
        return 0;
    if (!dsgnAddressInFile(reader, itemsDir))
        return 0;
    if (!dsgnFindSection(reader, itemsDir, key->itemsId, &reader->itemStart, &reader->itemEnd))
        return 0;
    if (!dsgnFindSection(reader, itemsDir, key->groupsId, &reader->groupStart, &reader->groupEnd))
        return 0;
    dsgnFindSection(reader, itemsDir, DSGN_EXTRA_ENTRY_ID, &reader->extraStart, &reader->extraEnd);
    if (!endInFile(reader, reader->extraStart) || !endInFile(reader, reader->extraEnd))
        reader->extraStart = reader->extraEnd = 0;

    bool itemsOk = reader->itemStart == reader->itemEnd
                       ? endInFile(reader, reader->itemStart)
                       : dsgnAddressInFile(reader, reader->itemStart) &&
                             reader->itemEnd > reader->itemStart && endInFile(reader, reader->itemEnd);
    bool groupsOk = dsgnAddressInFile(reader, reader->groupStart) && reader->groupEnd > reader->groupStart &&
                    endInFile(reader, reader->groupEnd);
    if (!itemsOk || !groupsOk)
        return 0;

    // The record-type table: none without entry 19 or outside the file; an
    // entry whose end equals its start (the writer's) is an empty table.
    dsgnFindSection(reader, DSGN_ROOT_DIR_ADDRESS, DSGN_TYPE_TABLE_ID, &reader->typeTableStart,
                    &reader->typeTableEnd);
    if (!dsgnAddressInFile(reader, reader->typeTableStart))
        reader->typeTableStart = reader->typeTableEnd = 0;

    reader->damagedGroups = 0;
    pendNextGroup(reader);
    if (reader->nextGroupEntry == 0)
        return 0;

    reader->walkEnded = false;
    reader->cursor = reader->itemStart;
    reader->recordAddress = reader->itemStart;
    advance(reader);
    return 1;
}

// ---- Records -----------------------------------------------------------------

int32_t dsgnRecordLength(DesignReader *reader, int32_t block, int32_t position)
{
    const uint8_t *bytes = dsgnGetBlock(reader, block);
    if (!bytes || position < 1 || position > kBlock)
        return -1;
    int32_t length = kindLength(recordKind(bytes[position - 1]), reader->version);
    if (length != kCounted)
        return length;
    if (position + 1 > kBlock)
        return -1;  // the length byte lies in the next block
    return bytes[position];
}

// Walks the record-type table; it ends at a type byte 0, at the table's end
// address (when it has one) and at the file's end.
int32_t dsgnLookupRecordLength(DesignReader *reader, int32_t block, int32_t position, int32_t *type)
{
    int32_t sought = *type;
    *type = 0;
    if (reader->typeTableStart == 0 || reader->typeTableEnd == reader->typeTableStart)
        return 0;
    int64_t limit = static_cast<int64_t>(reader->fileSize) + kBlock;
    if (reader->typeTableEnd > reader->typeTableStart && reader->typeTableEnd < limit)
        limit = reader->typeTableEnd;
    int64_t address = static_cast<int64_t>(reader->typeTableStart) + 2;
    while (address + 2 <= limit) {
        const uint8_t *entry = byteAt(reader, static_cast<int32_t>(address));
        const uint8_t *lengthByte = byteAt(reader, static_cast<int32_t>(address + 1));
        if (!entry || !lengthByte || *entry == 0)
            return 0;
        if (*entry == sought) {
            if (*lengthByte != 0)
                return *lengthByte;
            const uint8_t *bytes = dsgnGetBlock(reader, block);
            return bytes && position + 1 <= kBlock ? bytes[position] : 0;
        }
        address += 2;
        while (address < limit) {
            const uint8_t *c = byteAt(reader, static_cast<int32_t>(address));
            ++address;
            if (!c || *c == 0)
                break;
        }
    }
    return 0;
}

// Appends the texts of the continuation records that follow; the chain ends with
// the first one shorter than 255. A record that is no continuation is left
// for the walk. Beyond DSGN_TEXT_MAX characters the chain is read through
// and its text dropped.
void dsgnReadTextContinuation(DesignReader *reader, char *text, int32_t *length)
{
    while (reader->cursor < reader->itemEnd) {
        int32_t address = reader->cursor;
        const uint8_t *type = byteAt(reader, address);
        if (type && *type == 0) {
            address = (address / kBlock + 1) * kBlock;
            type = address < reader->itemEnd ? byteAt(reader, address) : nullptr;
        }
        int32_t offset = address % kBlock;
        if (!type || *type != kTextContinuation || offset + 1 >= kBlock)
            return;
        int32_t count = type[1];
        if (count < 2 || offset + count > kBlock)
            return;
        int32_t take = count - 2;
        if (take > DSGN_TEXT_MAX - *length)
            take = DSGN_TEXT_MAX - *length;
        std::memcpy(text + *length, type + 2, static_cast<size_t>(take));
        *length += take;
        text[*length] = '\0';
        reader->cursor = address + count;
        if (count != kChainLength)
            return;
    }
}

// Decodes the record at the item cursor. Returns 0 when it cannot be read:
// outside the file, unknown length, or crossing its block's end; the walk
// then ends. A counted record too short for its fixed fields is ignored.
int dsgnReadRecord(DesignReader *reader)
{
    DsgnRecord *rec = &reader->record;
    reader->recordAddress = reader->cursor;
    int32_t address = reader->cursor;
    const uint8_t *bytes = byteAt(reader, address);
    if (!bytes)
        return 0;
    if (*bytes == 0) {
        address = (address / kBlock + 1) * kBlock;
        if (address >= reader->itemEnd) {
            reader->cursor = address;
            reader->recordAddress = reader->itemEnd;
            rec->type = 0;
            reader->areaEnded = true;
            return 1;
        }
        bytes = byteAt(reader, address);
        if (!bytes)
            return 0;
    }
    int32_t block = address / kBlock;
    int32_t offset = address % kBlock;
    int32_t type = *bytes;
    int32_t length = dsgnRecordLength(reader, block, offset + 1);
    if (length == 0)
        length = dsgnLookupRecordLength(reader, block, offset + 1, &type);
    if (length < 1 || offset + length > kBlock)
        return 0;
    const DsgnRecordKind *kind = recordKind(type);
    if (kind->length == kCounted && length < kind->minCounted) {
        type = 0;
        kind = recordKind(type);
    }

    rec->type = type;
    rec->length = length;
    rec->value = 0;
    rec->s[0] = rec->s[1] = rec->s[2] = 0;
    kRowCode[rowOf(type)].decode(bytes, length, rec);
    if (kind->atRead)
        kind->atRead(&reader->draw, rec);
    reader->cursor = address + length;
    if (kind->chainsText && length == kChainLength)
        dsgnReadTextContinuation(reader, rec->text, &rec->textLength);
    return 1;
}

// ---- Drawing state and interpretation --------------------------------------

void dsgnApplyStateRecord(DesignReader *reader)
{
    const DsgnRecordKind *kind = recordKind(reader->record.type);
    if (kind->apply)
        kind->apply(&reader->draw, &reader->record);
}

int dsgnInterpretRecord(DesignReader *reader)
{
    return kRowCode[rowOf(reader->record.type)].interpret(reader);
}

// ---- Groups and the walk -------------------------------------------------------
//
// One rule for a damaged group-table entry (a start outside the item area or
// behind records already read, an end before its start or beyond the group
// that holds it): its group is dropped, its records belong to the group
// around it, the entries after it still count, and damagedGroups tells the
// caller. The outermost entry always spans the item area; when it says
// otherwise the area's bounds stand in for it. A group end that lies inside
// a record is met only once the record is read: the group closes behind
// that record, counted the same way.

namespace {

// Entry number (from 1) of the group table: its name, start and end; false
// when the entry does not lie wholly inside the table.
bool readGroupEntry(DesignReader *reader, int32_t number, int32_t *start, int32_t *end, const uint8_t **name)
{
    dsgnTableStart(reader, reader->groupStart, DSGN_GROUP_ENTRY_SIZE);
    dsgnTableSkip(reader, number);
    if (!tableEntryInside(reader, reader->groupStart, reader->groupEnd))
        return false;
    const uint8_t *block = dsgnGetBlock(reader, reader->tableBlock);
    if (!block)
        return false;
    const uint8_t *entry = block + reader->tableOffset;
    *start = be32(entry + 27);
    *end = be32(entry + 31);
    if (name)
        *name = entry + 1;
    return true;
}

// Said once per file: a damaged table tends to be damaged in many entries.
void noteDroppedGroup(DesignReader *reader)
{
    if (reader->damagedGroups++ == 0)
        sysMessage("Box design file %s: damaged group table; the groups of its damaged entries are dropped\n",
                   reader->fileName);
}

// Makes the entry after the last one used (opened or dropped) the pending
// one: none when the table has no further entry.
void pendNextGroup(DesignReader *reader)
{
    int32_t number = reader->groupCount + 1;
    int32_t start = 0;
    int32_t end = 0;
    if (!readGroupEntry(reader, number, &start, &end, nullptr)) {
        reader->nextGroupEntry = 0;
        reader->nextGroupAddress = 0;
        reader->nextGroupEnd = 0;
        return;
    }
    if (number == 1 && (start != reader->itemStart || end != reader->itemEnd)) {
        noteDroppedGroup(reader);
        start = reader->itemStart;
        end = reader->itemEnd;
    }
    reader->nextGroupEntry = number;
    reader->nextGroupAddress = start;
    reader->nextGroupEnd = end;
}

// The end of the innermost open group, or of the item area at level 0.
int32_t enclosingEnd(const DesignReader *reader)
{
    return reader->level > 0 ? reader->levelEnd[reader->level] : reader->itemEnd;
}

}  // namespace

int dsgnNextGroup(DesignReader *reader)
{
    int32_t number = reader->nextGroupEntry;
    int32_t start = 0;
    int32_t end = 0;
    const uint8_t *name = nullptr;
    if (number < 1 || !readGroupEntry(reader, number, &start, &end, &name))
        return 0;
    ++reader->groupCount;
    if (reader->level + 1 > DSGN_MAX_LEVEL)
        return 0;
    ++reader->level;
    reader->levelEnd[reader->level] = reader->nextGroupEnd;

    DesignElement *header = &reader->groupHeader;
    std::memset(header, 0, sizeof *header);
    header->kind = ELEM_GROUP;
    header->orderKey = orderKeyOf(reader->draw.itemNumber);
    std::memcpy(header->group.name, name, ELEM_GROUP_NAME_LEN);

    pendNextGroup(reader);

    if (recordKind(reader->record.type)->role == DsgnRole::Placement && !reader->areaEnded) {
        header->group.instance = 1;
        advance(reader);
    } else {
        header->group.attr.code = static_cast<int16_t>(reader->draw.attrCode);
        header->group.attr.size = reader->draw.attrSize;
    }
    header->lineType = static_cast<int16_t>(reader->draw.groupType);
    groupStartResets(&reader->draw);
    std::memcpy(&reader->element, header, sizeof reader->element);
    return 1;
}

int dsgnNextElement(DesignReader *reader)
{
    while (!reader->walkEnded) {
        int32_t here = reader->recordAddress;
        if (reader->nextGroupEntry > 0) {
            int32_t start = reader->nextGroupAddress;
            int32_t end = reader->nextGroupEnd;
            bool drop = start < here || start > reader->itemEnd || end < start;
            if (!drop && start == here) {
                if (end <= enclosingEnd(reader)) {
                    if (dsgnNextGroup(reader))
                        return 1;
                    reader->walkEnded = true;
                    return 0;
                }
                // Too long for the open group: fine once that group has
                // closed, if it ends here; else it can never fit.
                drop = reader->level == 0 || here < reader->levelEnd[reader->level];
            }
            if (drop) {
                noteDroppedGroup(reader);
                ++reader->groupCount;
                pendNextGroup(reader);
                continue;
            }
        }
        if (reader->level > 0 && here >= reader->levelEnd[reader->level]) {
            // Past the end: it lay inside the record just read.
            if (here > reader->levelEnd[reader->level])
                noteDroppedGroup(reader);
            int before = reader->level--;
            std::memset(&reader->element, 0, sizeof reader->element);
            reader->element.kind = ELEM_GROUP_END;
            if (reader->level == 0)
                reader->walkEnded = true;
            return before;
        }
        if (reader->areaEnded)
            break;
        int made = dsgnInterpretRecord(reader);
        advance(reader);
        if (made)
            return 1;
    }
    reader->walkEnded = true;
    return 0;
}

DesignElement *dsgnElementCopy(const DesignReader *reader)
{
    int kind = reader->element.kind;
    bool buildable = kind == ELEM_LINE || kind == ELEM_GROUP || kind == ELEM_BEZIER ||
                     (kind >= ELEM_TEXT && kind <= ELEM_DIM_DIAMETER);
    if (!buildable)
        return nullptr;
    DesignElement *copy = elemCopy(&reader->element);
    if (copy)
        copy->next = nullptr;
    return copy;
}
