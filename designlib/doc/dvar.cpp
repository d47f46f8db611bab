// Design variables in memory: packing of dotted names into per-part keys and
// the DesignVarNode tree that a Design owns. The fold engine, rule types,
// opening and import read and set variables through these functions; the
// file side (loading, direct lookup) is dvarfile.cpp.
#include "designlib/doc/dvar.h"

#include <cstdlib>
#include <cstring>

#include "designlib/doc/layer.h"

namespace {

// Code of c at position index (0-based) of a part of partLength characters;
// 0 when the character is not allowed there.
int charCode(char c, int index, int partLength)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 1;
    if (c == 'a')
        return 1;
    if (c >= '0' && c <= '9')
        return index == 0 ? 0 : c - '0' + 27;
    bool last = index == partLength - 1;
    if (c == '$')
        return last ? DVAR_CODE_DOLLAR : 0;
    if (c == '.')
        return last ? DVAR_CODE_DOT : 0;
    return 0;
}

// Makes room for one more member; false when memory runs out.
bool growMembers(DesignVarNode *group)
{
    if (group->count < group->capacity)
        return true;
    int32_t capacity = group->capacity < 4 ? 4 : group->capacity * 2;
    void *members = std::realloc(group->members, sizeof(DesignVarNode) * static_cast<size_t>(capacity));
    if (!members)
        return false;
    group->members = static_cast<DesignVarNode *>(members);
    group->capacity = capacity;
    return true;
}

DesignVarNode *rootOf(Design *design, bool create)
{
    if (!design)
        return nullptr;
    if (!design->vars && create)
        design->vars = dvarNewTree();
    return design->vars;
}

DesignVarNode *lookup(Design *design, const char *name, int kind)
{
    DesignVarName packed;
    if (!dvarPackName(name, &packed) || packed.kind != kind)
        return nullptr;
    DesignVarNode *root = rootOf(design, false);
    return root ? dvarFind(root, &packed, 1) : nullptr;
}

// Every setter goes through here: a change of the rule types' group tells
// the rule table it may be out of date.
DesignVarNode *insertNamed(Design *design, const char *name)
{
    if (design && std::strncmp(name, "TYPES.", 6) == 0)
        design->typesVersion++;
    DesignVarName packed;
    if (!dvarPackName(name, &packed))
        return nullptr;
    DesignVarNode *root = rootOf(design, true);
    return root ? dvarInsert(root, &packed, 1) : nullptr;
}

}  // namespace

// Each part packs into ((((c1 37 + c2) 37 + c3) 37 + c4) 37 + c5) 39 + c6
// with a trailing '$' or '.' moved to c6, so the kind is the key modulo 39.
int dvarPackName(const char *name, DesignVarName *out)
{
    if (!name || !*name)
        return 0;
    int parts = 0;
    const char *p = name;
    int kind = DVAR_NUMBER;
    while (*p) {
        if (parts == DVAR_MAX_PARTS)
            return 0;
        const char *dot = std::strchr(p, '.');
        int length = dot ? static_cast<int>(dot - p) + 1 : static_cast<int>(std::strlen(p));
        if (length > DVAR_PART_MAX)
            return 0;
        char last = p[length - 1];
        kind = last == '.' ? DVAR_GROUP : last == '$' ? DVAR_STRING : DVAR_NUMBER;
        if (kind != DVAR_NUMBER && length < 2)
            return 0;
        int codes[DVAR_PART_MAX] = {0, 0, 0, 0, 0, 0};
        for (int i = 0; i < length; ++i) {
            codes[i] = charCode(p[i], i, length);
            if (codes[i] == 0)
                return 0;
        }
        if (kind != DVAR_NUMBER && length < DVAR_PART_MAX) {
            codes[DVAR_PART_MAX - 1] = codes[length - 1];
            codes[length - 1] = 0;
        }
        int64_t key = 0;
        for (int i = 0; i < 5; ++i)
            key = key * 37 + codes[i];
        key = key * 39 + codes[5];
        if (key == 0 || key > INT32_MAX)
            return 0;
        out->keys[parts++] = static_cast<int32_t>(key);
        p += length;
    }
    for (int i = parts; i < DVAR_MAX_PARTS; ++i)
        out->keys[i] = 0;
    out->partCount = parts;
    out->kind = kind;
    return 1;
}

int dvarKindOfKey(int32_t key)
{
    int64_t magnitude = key < 0 ? -static_cast<int64_t>(key) : key;
    int64_t code = magnitude % 39;
    return code < DVAR_CODE_DOLLAR ? DVAR_NUMBER : code == DVAR_CODE_DOLLAR ? DVAR_STRING : DVAR_GROUP;
}

DesignVarNode *dvarNewTree(void)
{
    auto *root = static_cast<DesignVarNode *>(std::calloc(1, sizeof(DesignVarNode)));
    if (root)
        root->kind = DVAR_GROUP;
    return root;
}

DesignVarNode *dvarFind(DesignVarNode *node, const DesignVarName *name, int first)
{
    for (int part = first; node && part <= name->partCount; ++part) {
        if (node->kind != DVAR_GROUP)
            return nullptr;
        DesignVarNode *found = nullptr;
        for (int32_t i = node->count - 1; i >= 0; --i) {
            if (node->members[i].key == name->keys[part - 1]) {
                found = &node->members[i];
                break;
            }
        }
        node = found;
    }
    return node;
}

DesignVarNode *dvarInsert(DesignVarNode *node, const DesignVarName *name, int first)
{
    for (int part = first; node && part <= name->partCount; ++part) {
        if (node->kind != DVAR_GROUP)
            return nullptr;
        int32_t key = name->keys[part - 1];
        DesignVarNode *found = nullptr;
        for (int32_t i = node->count - 1; i >= 0; --i) {
            if (node->members[i].key == key) {
                found = &node->members[i];
                break;
            }
        }
        if (!found) {
            if (!growMembers(node))
                return nullptr;
            found = &node->members[node->count++];
            std::memset(found, 0, sizeof *found);
            found->key = key;
            found->kind = part == name->partCount ? name->kind : DVAR_GROUP;
        }
        node = found;
    }
    return node;
}

void dvarFreeNode(DesignVarNode *node)
{
    if (!node)
        return;
    if (node->kind == DVAR_GROUP) {
        for (int32_t i = 0; i < node->count; ++i)
            dvarFreeNode(&node->members[i]);
        std::free(node->members);
        node->members = nullptr;
        node->capacity = 0;
    }
    std::free(node->text);
    node->text = nullptr;
    node->count = 0;
}

void dvarFreeTree(DesignVarNode *node)
{
    if (!node)
        return;
    dvarFreeNode(node);
    std::free(node);
}

int dvarGetNumber(Design *design, const char *name, float *value)
{
    DesignVarNode *node = lookup(design, name, DVAR_NUMBER);
    *value = node && node->kind == DVAR_NUMBER ? node->value : 0.0f;
    return node && node->kind == DVAR_NUMBER ? 1 : 0;
}

int dvarGetString(Design *design, const char *name, char *text, int size)
{
    if (size < 1)
        return 0;
    text[0] = '\0';
    DesignVarNode *node = lookup(design, name, DVAR_STRING);
    if (!node || node->kind != DVAR_STRING)
        return 0;
    if (node->text) {
        int length = node->count < size - 1 ? node->count : size - 1;
        std::memcpy(text, node->text, static_cast<size_t>(length));
        text[length] = '\0';
    }
    return 1;
}

int dvarSetNumber(Design *design, const char *name, float value)
{
    DesignVarNode *node = insertNamed(design, name);
    if (!node || node->kind != DVAR_NUMBER)
        return 0;
    node->value = value;
    return 1;
}

int dvarSetString(Design *design, const char *name, const char *text)
{
    DesignVarNode *node = insertNamed(design, name);
    if (!node || node->kind != DVAR_STRING)
        return 0;
    std::free(node->text);
    node->text = nullptr;
    node->count = 0;
    size_t length = text ? std::strlen(text) : 0;
    if (length > DVAR_TEXT_MAX)
        length = DVAR_TEXT_MAX;
    if (length > 0) {
        node->text = static_cast<char *>(std::malloc(length + 1));
        if (!node->text)
            return 0;
        std::memcpy(node->text, text, length);
        node->text[length] = '\0';
        node->count = static_cast<int32_t>(length);
    }
    return 1;
}

int dvarEnsure(Design *design, const char *name)
{
    insertNamed(design, name);
    return 0;
}

void dvarResetTypes(Design *design)
{
    dvarEnsure(design, "TYPES.");
    dvarSetNumber(design, "TYPES.NTYPE", 0.0f);
}
