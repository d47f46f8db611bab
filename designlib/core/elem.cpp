// Element store: creation, copying and freeing of DesignElements through
// per-kind record pools (core/pool.h), and the plain list operations on
// element chains. Splitting, querying and folding create and drop elements by
// the thousand; the pools turn that traffic into pops and pushes. Only this
// module allocates element records.
//
// Each record is allocated with the size of its kind's payload, so that the
// many lines of a design do not pay for the large group and dimension
// layouts. Kinds 5 to 8 share one list and one size.
#include "designlib/core/elem.h"

#include <cstdlib>
#include <cstring>

#include "designlib/core/pool.h"

#define ELEM_HEADER_SIZE offsetof(DesignElement, line)
#define ELEM_LINE_RECORD_SIZE (ELEM_HEADER_SIZE + sizeof(ElemLine))

// Nine pools: kinds 0 to 4, the dimensions 5 to 8 together, 9 to 11, each
// of its kinds' one record size. Each carves its own blocks, so elements made
// one after another lie next to each other, as do the tree nodes that hold
// them.
#define ELEM_POOL_COUNT 9
#define ELEM_POOL(payload) RECORD_POOL_INIT(ELEM_HEADER_SIZE + (payload), offsetof(DesignElement, next))

static RecordPool g_pools[ELEM_POOL_COUNT] = {ELEM_POOL(0),
                                              ELEM_POOL(sizeof(ElemLine)),
                                              ELEM_POOL(sizeof(ElemGroup)),
                                              ELEM_POOL(sizeof(ElemText)),
                                              ELEM_POOL(sizeof(ElemArrow)),
                                              ELEM_POOL(sizeof(ElemDim)),
                                              ELEM_POOL(sizeof(ElemGuide)),
                                              ELEM_POOL(sizeof(ElemRect)),
                                              ELEM_POOL(sizeof(ElemBezier))};

static bool elemKindValid(int kind)
{
    return kind >= 0 && kind < ELEM_KIND_COUNT;
}

static int elemPoolIndex(int kind)
{
    if (kind <= ELEM_ARROW)
        return kind;
    if (kind <= ELEM_DIM_DIAMETER)
        return 5;
    return kind - 3;
}

size_t elemRecordSize(int kind)
{
    switch (kind) {
    case ELEM_GROUP_END:
        return ELEM_HEADER_SIZE;
    case ELEM_LINE:
        return ELEM_HEADER_SIZE + sizeof(ElemLine);
    case ELEM_GROUP:
        return ELEM_HEADER_SIZE + sizeof(ElemGroup);
    case ELEM_TEXT:
        return ELEM_HEADER_SIZE + sizeof(ElemText);
    case ELEM_ARROW:
        return ELEM_HEADER_SIZE + sizeof(ElemArrow);
    case ELEM_DIM_LINEAR:
    case ELEM_DIM_ANGULAR:
    case ELEM_DIM_RADIUS:
    case ELEM_DIM_DIAMETER:
        return ELEM_HEADER_SIZE + sizeof(ElemDim);
    case ELEM_GUIDE:
        return ELEM_HEADER_SIZE + sizeof(ElemGuide);
    case ELEM_RECT:
        return ELEM_HEADER_SIZE + sizeof(ElemRect);
    case ELEM_BEZIER:
        return ELEM_HEADER_SIZE + sizeof(ElemBezier);
    default:
        return 0;
    }
}

// Every record handed out is zeroed whole, reused or new: a caller that
// forgets a field then reads 0, never another element's leftovers (an old
// dimension's user text, a text's freed string pointer).
void elemNew(DesignElement **slot, int kind)
{
    if (slot == nullptr)
        return;
    if (!elemKindValid(kind)) {
        *slot = nullptr;
        return;
    }
    DesignElement *e;
    if (kind == ELEM_LINE) {
        // The common record: a clear of known size is a few stores.
        e = static_cast<DesignElement *>(poolTakeUncleared(&g_pools[ELEM_LINE]));
        std::memset(e, 0, ELEM_LINE_RECORD_SIZE);
    } else {
        e = static_cast<DesignElement *>(poolTake(&g_pools[elemPoolIndex(kind)]));
    }
    e->kind = kind;
    *slot = e;
}

// A record whose kind was overwritten goes back to the list whose blocks
// it was carved from (its kind no longer tells which); anything else is
// not ours and is left alone rather than put on a list of the wrong size.
void elemFree(DesignElement **slot)
{
    if (slot == nullptr || *slot == nullptr)
        return;
    DesignElement *e = *slot;
    *slot = nullptr;
    int pool = -1;
    if (elemKindValid(e->kind)) {
        pool = elemPoolIndex(e->kind);
    } else {
        for (int i = 0; i < ELEM_POOL_COUNT && pool < 0; i++)
            if (poolOwns(&g_pools[i], e))
                pool = i;
        if (pool < 0)
            return;
    }
    if (e->kind == ELEM_TEXT) {
        std::free(e->text.text);
        e->text.text = nullptr;
    }
    poolGive(&g_pools[pool], e);
}

void elemFreeList(DesignElement **head)
{
    if (head == nullptr)
        return;
    DesignElement *e = *head;
    *head = nullptr;
    while (e != nullptr) {
        DesignElement *next = e->next;
        elemFree(&e);
        e = next;
    }
}

static char *elemDupString(const char *s)
{
    if (s == nullptr)
        return nullptr;
    size_t n = std::strlen(s) + 1;
    char *copy = static_cast<char *>(std::malloc(n));
    if (copy == nullptr)
        std::abort();
    std::memcpy(copy, s, n);
    return copy;
}

// A copy of the same kind with order key, line type and payload; a text's
// string is duplicated. next is null. An invalid kind gives null.
DesignElement *elemCopy(const DesignElement *element)
{
    if (element == nullptr || !elemKindValid(element->kind))
        return nullptr;
    // The header has no padding, so copying the record whole and clearing
    // the link gives the bytes a cleared record with the payload, key and
    // line type copied in would hold.
    static_assert(ELEM_HEADER_SIZE == sizeof(DesignElement *) + sizeof(int32_t) + 2 * sizeof(int16_t),
                  "the element header has padding");
    const int kind = element->kind;
    DesignElement *copy;
    if (kind == ELEM_LINE) {
        copy = static_cast<DesignElement *>(poolTakeUncleared(&g_pools[ELEM_LINE]));
        std::memcpy(copy, element, ELEM_LINE_RECORD_SIZE);
    } else {
        copy = static_cast<DesignElement *>(poolTakeUncleared(&g_pools[elemPoolIndex(kind)]));
        std::memcpy(copy, element, elemRecordSize(kind));
    }
    copy->next = nullptr;
    if (kind == ELEM_TEXT)
        copy->text.text = elemDupString(element->text.text);
    return copy;
}

DesignElement *elemCopyList(const DesignElement *head)
{
    DesignElement *first = nullptr;
    DesignElement *tail = nullptr;
    for (const DesignElement *e = head; e != nullptr; e = e->next) {
        DesignElement *copy = elemCopy(e);
        if (copy == nullptr)
            continue;
        elemAppendTail(copy, &first, &tail);
    }
    return first;
}

void elemAppend(DesignElement **head, DesignElement *element)
{
    if (element == nullptr)
        return;
    element->next = nullptr;
    DesignElement **link = head;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = element;
}

void elemPush(DesignElement **head, DesignElement *element)
{
    if (element == nullptr)
        return;
    element->next = *head;
    *head = element;
}

// For lists kept with a tail pointer; the element's own next is left as it
// is, so a caller appending a whole chain keeps it.
void elemAppendTail(DesignElement *element, DesignElement **head, DesignElement **tail)
{
    if (*head == nullptr || *tail == nullptr)
        *head = element;
    else
        (*tail)->next = element;
    *tail = element;
}

void elemConcat(DesignElement *list, DesignElement **head)
{
    DesignElement **link = head;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = list;
}

// Removes the element from the list without freeing it. An element that is
// not in the list leaves list and element unchanged.
void elemUnlink(DesignElement *element, DesignElement **head)
{
    if (element == nullptr)
        return;
    for (DesignElement **link = head; *link != nullptr; link = &(*link)->next) {
        if (*link == element) {
            *link = element->next;
            element->next = nullptr;
            return;
        }
    }
}

void elemDelete(DesignElement **head, DesignElement **element)
{
    if (element == nullptr || *element == nullptr)
        return;
    elemUnlink(*element, head);
    elemFree(element);
}

void elemFreeFirst(DesignElement **head)
{
    DesignElement *e = *head;
    if (e == nullptr)
        return;
    *head = e->next;
    elemFree(&e);
}

void elemFreeLast(DesignElement **head)
{
    if (*head == nullptr)
        return;
    DesignElement **link = head;
    while ((*link)->next != nullptr)
        link = &(*link)->next;
    elemFree(link);  // clears the link that pointed to it
}

DesignElement *elemLast(DesignElement *head, DesignElement **out)
{
    DesignElement *e = head;
    if (e != nullptr)
        while (e->next != nullptr)
            e = e->next;
    if (out != nullptr)
        *out = e;
    return e;
}

// Start and end of a curve element; other kinds leave p unchanged.
void elemStart(const DesignElement *element, Point2 *p)
{
    if (element->kind == ELEM_LINE)
        *p = element->line.seg.start;
    else if (element->kind == ELEM_BEZIER)
        *p = element->bezier.p[0];
}

void elemEnd(const DesignElement *element, Point2 *p)
{
    if (element->kind == ELEM_LINE)
        *p = element->line.seg.end;
    else if (element->kind == ELEM_BEZIER)
        *p = element->bezier.p[3];
}

void chainEnds(const DesignElement *head, Point2 *start, Point2 *end)
{
    if (head == nullptr)
        return;
    elemStart(head, start);
    const DesignElement *last = head;
    while (last->next != nullptr)
        last = last->next;
    elemEnd(last, end);
}

void elemReverseSeg(DesignElement *element)
{
    if (element->kind == ELEM_LINE)
        geomSegReverse(&element->line.seg);
}

void elemSegUpdate(DesignElement *element)
{
    if (element->kind == ELEM_LINE)
        geomSegUpdate(&element->line.seg);
}

// Sets line type on every element and pen weight (clearing the aux type) on
// the lines, arcs and Bezier curves, the kinds that carry a pen. The pen
// weight comes first, as in every caller; both are int16, so mind the order.
void elemSetStyle(DesignElement *head, int16_t penWeight, int16_t lineType)
{
    for (DesignElement *e = head; e != nullptr; e = e->next) {
        e->lineType = lineType;
        if (e->kind == ELEM_LINE) {
            e->line.penWeight = penWeight;
            e->line.auxType = 0;
        } else if (e->kind == ELEM_BEZIER) {
            e->bezier.penWeight = penWeight;
            e->bezier.auxType = 0;
        }
    }
}

// Frees the untyped elements of a list, and with alsoPenless the lines, arcs
// and Bezier curves of pen weight 0 (other kinds have no pen weight).
void elemDropUntyped(bool alsoPenless, DesignElement **head)
{
    DesignElement **link = head;
    while (*link != nullptr) {
        DesignElement *e = *link;
        bool drop = e->lineType == 0;
        if (!drop && alsoPenless) {
            if (e->kind == ELEM_LINE)
                drop = e->line.penWeight == 0;
            else if (e->kind == ELEM_BEZIER)
                drop = e->bezier.penWeight == 0;
        }
        if (drop) {
            *link = e->next;
            elemFree(&e);
        } else {
            link = &e->next;
        }
    }
}

DesignElement *elemNewGroup(void)
{
    DesignElement *g;
    elemNew(&g, ELEM_GROUP);
    std::memset(g->group.name, ' ', ELEM_GROUP_NAME_LEN);
    geomBBoxEmpty(&g->group.box);
    return g;
}

// A list whose records are not all back keeps its blocks (and its free
// list): its live records sit in them.
void elemReleasePools(void)
{
    for (RecordPool &pool : g_pools)
        poolReleaseAll(&pool);
}

int elemPoolCount(int kind)
{
    if (!elemKindValid(kind))
        return 0;
    return poolWaiting(&g_pools[elemPoolIndex(kind)]);
}
