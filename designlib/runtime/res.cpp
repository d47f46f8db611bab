// Resource database: the tree, its keys, lookup, merge and inversion. The
// localisation module keeps its string tables here; the readers of the text
// and binary forms are in resread.cpp.
//
// A node's children sit in 258 hash chains: 256 by name hash, one for the
// wildcard "*" and one for the loose binding. Values are shared between
// databases by reference count, so merging and copying never copy data.
#include "designlib/runtime/res.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <functional>
#include <new>
#include <unordered_set>
#include <utility>

#include "designlib/runtime/sys.h"

static const char resTag[8] = "-JQRDB-";

static int resStatusWord = kResOk;

// The type-name table: index 0 the empty name, 1 "string", then names met in
// binary files. Capped so that a stream of files cannot grow it without end.
// Only values in databases hold type indices, so the table lives as long as
// some database does: it goes with the last one. A plug-in links its own
// copy of this module, and a table left behind when the plug-in is unloaded
// would be lost memory in the host.
enum {
    kResMaxTypes = 4096
};
static char** resTypeNames = nullptr;
static size_t* resTypeLengths = nullptr;
static int resTypeCount = 0;
static int resLiveDatabases = 0;

static void resFreeTypeNames(void)
{
    for (int i = 0; i < resTypeCount; ++i)
        free(resTypeNames[i]);
    free(resTypeNames);
    free(resTypeLengths);
    resTypeNames = nullptr;
    resTypeLengths = nullptr;
    resTypeCount = 0;
}

int resStatus(void)
{
    return resStatusWord;
}
void resSetStatus(int status)
{
    resStatusWord = status;
}

// Adds a type name; returns its index or -1 when memory or the cap runs out.
static int resAddTypeName(const char* name, size_t length)
{
    if (resTypeCount >= kResMaxTypes)
        return -1;
    char** names = static_cast<char**>(realloc(resTypeNames, (resTypeCount + 1) * sizeof(char*)));
    if (!names)
        return -1;
    resTypeNames = names;
    size_t* lengths = static_cast<size_t*>(realloc(resTypeLengths, (resTypeCount + 1) * sizeof(size_t)));
    if (!lengths)
        return -1;
    resTypeLengths = lengths;
    char* copy = static_cast<char*>(malloc(length + 1));
    if (!copy)
        return -1;
    if (length)
        memcpy(copy, name, length);
    copy[length] = '\0';
    resTypeNames[resTypeCount] = copy;
    resTypeLengths[resTypeCount] = length;
    return resTypeCount++;
}

// Builds the type table once (the empty name and "string", so that strings
// are type 1 whatever a binary file brings) and clears the status. Returns 1,
// or 0 with status 1 when memory runs out.
int resInit(void)
{
    resStatusWord = kResOk;
    if (resTypeCount == 0 && resAddTypeName("", 0) < 0) {
        resStatusWord = kResNoMemory;
        return 0;
    }
    if (resTypeCount == 1 && resAddTypeName("string", 6) < 0) {
        resStatusWord = kResNoMemory;
        return 0;
    }
    return 1;
}

int resInitString(void)
{
    return resInit();
}

// Index of a type name in the table, appended when new; -1 when the table is
// full or memory runs out.
int resTypeIndex(const char* name, size_t length)
{
    if (!resInit())
        return -1;
    for (int i = 0; i < resTypeCount; ++i)
        if (resTypeLengths[i] == length && memcmp(resTypeNames[i], name, length) == 0)
            return i;
    return resAddTypeName(name, length);
}

unsigned resHash(const char* text)
{
    unsigned hash = 0;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c)
        hash = (hash * 91 + *c) % 256;
    return hash;
}

// --- Keys ------------------------------------------------------------------

void resFreeKey(ResKey* key)
{
    if (!key)
        return;
    for (int i = 0; i < key->count; ++i)
        free(key->parts[i].text);
    free(key->parts);
    key->parts = nullptr;
    key->count = 0;
}

static bool resAddPart(ResKey* key, int* capacity, int bucket, char* text)
{
    if (!text)
        return false;
    if (key->count == *capacity) {
        int grown = *capacity ? *capacity * 2 : 8;
        ResKeyPart* parts = static_cast<ResKeyPart*>(realloc(key->parts, grown * sizeof(ResKeyPart)));
        if (!parts) {
            free(text);
            return false;
        }
        key->parts = parts;
        *capacity = grown;
    }
    key->parts[key->count].bucket = bucket;
    key->parts[key->count].text = text;
    ++key->count;
    return true;
}

// Splits a key text into parts: names (escapes removed, bucket by hash), "*"
// wildcards and ".." loose bindings. Returns 1, or 0 with status 1 when memory
// runs out (the key is then empty).
int resParseKey(const char* key, ResKey* out)
{
    out->count = 0;
    out->parts = nullptr;
    if (!key)
        return 1;
    int capacity = 0;
    const char* p = key;
    // One leading '.' is dropped; "..." loses one; exactly ".." stays a loose
    // binding.
    if (p[0] == '.' && !(p[1] == '.' && p[2] != '.'))
        ++p;
    size_t length = strlen(p);
    while (*p) {
        if (p[0] == '.' && (p[1] == '.' || p[1] == '\0')) {
            ++p;
            while (*p == '.')
                ++p;
            if (!resAddPart(out, &capacity, kResLooseBucket, strdup(".")))
                goto fail;
            continue;
        }
        if (p[0] == '*' && (p[1] == '.' || p[1] == '\0')) {
            p += p[1] ? 2 : 1;
            if (!resAddPart(out, &capacity, kResWildcardBucket, strdup("*")))
                goto fail;
            continue;
        }
        char* text = static_cast<char*>(malloc(length + 1));
        if (!text)
            goto fail;
        size_t used = 0;
        bool first = true;
        while (*p) {
            if (*p == '\\') {
                if (p[1])
                    text[used++] = p[1];
                p += p[1] ? 2 : 1;
            } else if (*p == '.' && !first) {
                ++p;
                break;
            } else {
                text[used++] = *p++;
            }
            first = false;
        }
        text[used] = '\0';
        if (!resAddPart(out, &capacity, static_cast<int>(resHash(text)), text))
            goto fail;
    }
    return 1;
fail:
    resFreeKey(out);
    resStatusWord = kResNoMemory;
    return 0;
}

// A copy of `text` usable as one key part: a backslash before each '\', '.',
// '*', '"', line feed and carriage return. Null with status 1 when memory
// runs out.
char* resEscapeKey(const char* text)
{
    if (!text)
        return nullptr;
    size_t length = 0;
    for (const char* c = text; *c; ++c)
        length += strchr("\\.*\"\n\r", *c) ? 2 : 1;
    char* escaped = static_cast<char*>(malloc(length + 1));
    if (!escaped) {
        resStatusWord = kResNoMemory;
        return nullptr;
    }
    char* out = escaped;
    for (const char* c = text; *c; ++c) {
        if (strchr("\\.*\"\n\r", *c))
            *out++ = '\\';
        *out++ = *c;
    }
    *out = '\0';
    return escaped;
}

// --- Nodes and values --------------------------------------------------------

ResValue* resNewValue(int type, size_t size, const void* data)
{
    ResValue* value = static_cast<ResValue*>(malloc(sizeof(ResValue)));
    if (!value)
        return nullptr;
    value->data = malloc(size ? size : 1);
    if (!value->data) {
        free(value);
        return nullptr;
    }
    if (size)
        memcpy(value->data, data, size);
    value->refCount = 1;
    value->type = type;
    value->size = size;
    return value;
}

void resReleaseValue(ResValue* value)
{
    if (!value || --value->refCount > 0)
        return;
    free(value->data);
    free(value);
}

// A new child at the head of its chain in `parent`; null with status 1 when
// memory runs out.
ResNode* resNewChild(ResNode* parent, const char* name, size_t nameLength, int bucket)
{
    if (!parent->buckets) {
        parent->buckets = static_cast<ResNode**>(calloc(kResBucketCount, sizeof(ResNode*)));
        if (!parent->buckets) {
            resStatusWord = kResNoMemory;
            return nullptr;
        }
    }
    ResNode* child = static_cast<ResNode*>(calloc(1, sizeof(ResNode)));
    char* copy = static_cast<char*>(malloc(nameLength + 1));
    if (!child || !copy) {
        free(child);
        free(copy);
        resStatusWord = kResNoMemory;
        return nullptr;
    }
    if (nameLength)
        memcpy(copy, name, nameLength);
    copy[nameLength] = '\0';
    child->name = copy;
    child->bucket = bucket;
    child->parent = parent;
    child->next = parent->buckets[bucket];
    if (child->next)
        child->next->prev = child;
    parent->buckets[bucket] = child;
    ++parent->childCount;
    return child;
}

static ResNode* resFindChild(const ResNode* node, int bucket, const char* name)
{
    if (!node->buckets || bucket < 0 || bucket >= kResBucketCount)
        return nullptr;
    for (ResNode* child = node->buckets[bucket]; child; child = child->next)
        if (strcmp(child->name, name) == 0)
            return child;
    return nullptr;
}

// Frees everything below `node` and its value; the node itself stays.
static void resFreeChildren(ResNode* node)
{
    if (node->buckets) {
        for (int bucket = 0; bucket < kResBucketCount; ++bucket) {
            ResNode* child = node->buckets[bucket];
            while (child) {
                ResNode* next = child->next;
                resFreeChildren(child);
                free(child->name);
                free(child);
                child = next;
            }
        }
        free(node->buckets);
        node->buckets = nullptr;
    }
    node->childCount = 0;
    resReleaseValue(node->value);
    node->value = nullptr;
}

// --- Databases ---------------------------------------------------------------

ResDatabase* resCreate(void)
{
    if (!resInit())
        return nullptr;
    ResDatabase* database = static_cast<ResDatabase*>(calloc(1, sizeof(ResDatabase)));
    char* rootName = strdup("JQRDB");
    if (!database || !rootName) {
        free(database);
        free(rootName);
        if (resLiveDatabases == 0)
            resFreeTypeNames();
        resStatusWord = kResNoMemory;
        return nullptr;
    }
    memcpy(database->tag, resTag, sizeof resTag);
    database->root.name = rootName;
    ++resLiveDatabases;
    return database;
}

int resIsDatabase(const void* handle)
{
    return handle && memcmp(handle, resTag, sizeof resTag) == 0 ? 1 : 0;
}

void resDestroy(ResDatabase* database)
{
    if (!resIsDatabase(database)) {
        resStatusWord = kResNotDatabase;
        return;
    }
    resFreeChildren(&database->root);
    free(database->root.name);
    memset(database->tag, 0, sizeof database->tag);
    memcpy(database->tag, "FREED", 6);
    free(database);
    if (resLiveDatabases > 0 && --resLiveDatabases == 0)
        resFreeTypeNames();
}

// Follows the key's parts from `node`, creating the nodes that are missing.
// Returns the node of the last part, or null with status 1 (the nodes made
// so far stay).
ResNode* resInsertPath(ResNode* node, const ResKey* key)
{
    for (int i = 0; i < key->count && node; ++i) {
        const ResKeyPart& part = key->parts[i];
        ResNode* child = resFindChild(node, part.bucket, part.text);
        node = child ? child : resNewChild(node, part.text, strlen(part.text), part.bucket);
    }
    return node;
}

namespace {

struct ResVisit {
    const ResNode* node;
    int position;
    bool operator==(const ResVisit& other) const { return node == other.node && position == other.position; }
};

struct ResVisitHash {
    size_t operator()(const ResVisit& visit) const
    {
        return std::hash<const void*>()(visit.node) * 31 + static_cast<size_t>(visit.position);
    }
};

// (node, part position) pairs already searched without a match. Every search
// from the same pair ends the same way, so loose bindings never search one
// twice: the work is bounded by nodes x parts instead of growing with the
// number of ways the bindings can split the key.
typedef std::unordered_set<ResVisit, ResVisitHash> ResFailures;

ResNode* resFindFrom(ResNode* node, const ResKey* key, int position, ResFailures* failures)
{
    if (position == key->count)
        return node->value ? node : nullptr;
    if (!node->buckets)
        return nullptr;
    ResVisit visit = {node, position};
    if (failures->count(visit))
        return nullptr;
    const ResKeyPart& part = key->parts[position];
    if (ResNode* exact = resFindChild(node, part.bucket, part.text))
        if (ResNode* match = resFindFrom(exact, key, position + 1, failures))
            return match;
    for (ResNode* wildcard = node->buckets[kResWildcardBucket]; wildcard; wildcard = wildcard->next)
        if (ResNode* match = resFindFrom(wildcard, key, position + 1, failures))
            return match;
    for (int from = position; from < key->count; ++from)
        for (ResNode* loose = node->buckets[kResLooseBucket]; loose; loose = loose->next)
            if (ResNode* match = resFindFrom(loose, key, from, failures))
                return match;
    ResNode* trailing = node->buckets[kResLooseBucket];
    if (trailing && trailing->value)
        return trailing;
    try {
        failures->insert(visit);
    } catch (const std::bad_alloc&) {
        // Not remembering only costs time.
    }
    return nullptr;
}

}  // namespace

// The first node holding a value that the key matches: exact names before
// wildcards before loose bindings, a loose binding swallowing as few parts as
// possible first. Null when nothing matches.
ResNode* resFindNode(ResNode* node, const ResKey* key)
{
    if (!node || !key)
        return nullptr;
    try {
        ResFailures failures;
        return resFindFrom(node, key, 0, &failures);
    } catch (const std::bad_alloc&) {
        resStatusWord = kResNoMemory;
        return nullptr;
    }
}

// Stores a copy of `size` bytes of `data` under the key with the type, making
// the nodes on the way; null data or size 0 removes the value of the node at
// that key. Keys deeper than kResMaxDepth are not stored: status
// kResKeyTooDeep, so that no caller takes the value for stored.
void resSetValue(ResDatabase* database, const char* key, int type, size_t size, const void* data)
{
    if (!resInit())
        return;
    if (!resIsDatabase(database)) {
        resStatusWord = kResNotDatabase;
        return;
    }
    ResKey parts;
    if (!resParseKey(key, &parts))
        return;
    if (parts.count > kResMaxDepth) {
        resFreeKey(&parts);
        resStatusWord = kResKeyTooDeep;
        return;
    }
    if (!data || size == 0) {
        ResNode* node = &database->root;
        for (int i = 0; i < parts.count && node; ++i)
            node = resFindChild(node, parts.parts[i].bucket, parts.parts[i].text);
        if (node) {
            resReleaseValue(node->value);
            node->value = nullptr;
        }
        resFreeKey(&parts);
        return;
    }
    ResNode* node = resInsertPath(&database->root, &parts);
    resFreeKey(&parts);
    if (!node)
        return;
    ResValue* value = resNewValue(type, size, data);
    if (!value) {
        resStatusWord = kResNoMemory;
        return;
    }
    resReleaseValue(node->value);
    node->value = value;
}

// On a match: 1, with a malloc'd copy of the value's data, its type and size
// (the caller frees the data). Otherwise 0 with the outputs cleared.
int resGetValue(ResDatabase* database, const char* key, int* type, size_t* size, void** data)
{
    if (type)
        *type = 0;
    if (size)
        *size = 0;
    if (data)
        *data = nullptr;
    if (!resInit())
        return 0;
    if (!resIsDatabase(database)) {
        resStatusWord = kResNotDatabase;
        return 0;
    }
    ResKey parts;
    if (!resParseKey(key, &parts))
        return 0;
    ResNode* node = resFindNode(&database->root, &parts);
    resFreeKey(&parts);
    if (!node)
        return 0;
    if (data) {
        *data = malloc(node->value->size ? node->value->size : 1);
        if (!*data) {
            resStatusWord = kResNoMemory;
            return 0;
        }
        memcpy(*data, node->value->data, node->value->size);
    }
    if (type)
        *type = node->value->type;
    if (size)
        *size = node->value->size;
    return 1;
}

void resSetString(ResDatabase* database, const char* key, const char* text)
{
    if (!resInitString())
        return;
    resSetValue(database, key, kResTypeString, text ? strlen(text) + 1 : 0, text);
}

// A malloc'd copy of the string under the key, always terminated (a string
// from a binary file may lack its NUL); null when nothing matches, the value
// is no string or an error occurred.
char* resGetString(ResDatabase* database, const char* key)
{
    if (!resInitString())
        return nullptr;
    int type;
    size_t size;
    void* data;
    if (!resGetValue(database, key, &type, &size, &data))
        return nullptr;
    if (type != kResTypeString || resStatusWord != kResOk) {
        free(data);
        return nullptr;
    }
    char* text = static_cast<char*>(malloc(size + 1));
    if (!text) {
        free(data);
        resStatusWord = kResNoMemory;
        return nullptr;
    }
    memcpy(text, data, size);
    text[size] = '\0';
    free(data);
    return text;
}

// --- Merge and inversion -------------------------------------------------------

// Adds to `parent` a copy of `source` and everything below it, values shared.
static void resAddCopy(ResNode* parent, const ResNode* source)
{
    ResNode* copy = resNewChild(parent, source->name, strlen(source->name), source->bucket);
    if (!copy)
        return;
    if (source->value) {
        copy->value = source->value;
        ++copy->value->refCount;
    }
    if (!source->buckets)
        return;
    for (int bucket = 0; bucket < kResBucketCount && resStatusWord == kResOk; ++bucket)
        for (const ResNode* child = source->buckets[bucket]; child && resStatusWord == kResOk;
             child = child->next)
            resAddCopy(copy, child);
}

static void resMergeNode(ResNode* target, const ResNode* source)
{
    if (source->value && source->value != target->value) {
        resReleaseValue(target->value);
        target->value = source->value;
        ++target->value->refCount;
    }
    if (!source->buckets)
        return;
    for (int bucket = 0; bucket < kResBucketCount && resStatusWord == kResOk; ++bucket)
        for (const ResNode* child = source->buckets[bucket]; child && resStatusWord == kResOk;
             child = child->next) {
            if (ResNode* same = resFindChild(target, bucket, child->name))
                resMergeNode(same, child);
            else
                resAddCopy(target, child);
        }
}

// Merges the source's entries into the target; the source's values replace
// the target's under the same key.
void resMerge(ResDatabase* target, ResDatabase* source)
{
    if (!resInit())
        return;
    if (!resIsDatabase(target) || !resIsDatabase(source)) {
        resStatusWord = kResNotDatabase;
        return;
    }
    if (target == source)
        return;
    resMergeNode(&target->root, &source->root);
}

// `path` holds the `depth` ancestors of `node` below the root, outermost
// first.
static void resInvertNode(ResDatabase* inverted, const ResNode* node, ResKey* path, int depth)
{
    if (resStatusWord != kResOk)
        return;
    const ResValue* value = node->value;
    if (value && value->type == kResTypeString && value->size > 0) {
        size_t length = strnlen(static_cast<const char*>(value->data), value->size);
        char* text = static_cast<char*>(malloc(length + 1));
        if (!text) {
            resStatusWord = kResNoMemory;
            return;
        }
        memcpy(text, value->data, length);
        text[length] = '\0';
        path->parts[depth].bucket = static_cast<int>(resHash(text));
        path->parts[depth].text = text;
        path->count = depth + 1;
        ResNode* entry = resInsertPath(&inverted->root, path);
        free(text);
        path->count = depth;
        if (!entry)
            return;
        ResValue* name = resNewValue(kResTypeString, strlen(node->name) + 1, node->name);
        if (!name) {
            resStatusWord = kResNoMemory;
            return;
        }
        resReleaseValue(entry->value);
        entry->value = name;
        return;
    }
    if (!node->buckets)
        return;
    int childDepth = depth;
    if (node->parent) {  // the root is no part of any key
        path->parts[depth].bucket = node->bucket;
        path->parts[depth].text = node->name;
        childDepth = depth + 1;
    }
    for (int bucket = 0; bucket < kResBucketCount; ++bucket)
        for (const ResNode* child = node->buckets[bucket]; child; child = child->next) {
            resInvertNode(inverted, child, path, childDepth);
            if (resStatusWord != kResOk)
                return;
        }
}

static int resTreeDepth(const ResNode* node)
{
    int deepest = 0;
    if (node->buckets)
        for (int bucket = 0; bucket < kResBucketCount; ++bucket)
            for (const ResNode* child = node->buckets[bucket]; child; child = child->next) {
                int depth = resTreeDepth(child) + 1;
                if (depth > deepest)
                    deepest = depth;
            }
    return deepest;
}

// A new database of the string entries with key and value swapped per entry:
// Menu.Open = Ouvrir becomes Menu.Ouvrir = Open. Null on failure (status 2
// for a bad handle).
ResDatabase* resInvert(ResDatabase* database)
{
    if (!resInit())
        return nullptr;
    if (!resIsDatabase(database)) {
        resStatusWord = kResNotDatabase;
        return nullptr;
    }
    ResDatabase* inverted = resCreate();
    if (!inverted)
        return nullptr;
    ResKey path;
    path.count = 0;
    path.parts = static_cast<ResKeyPart*>(malloc((resTreeDepth(&database->root) + 1) * sizeof(ResKeyPart)));
    if (!path.parts) {
        resStatusWord = kResNoMemory;
        resDestroy(inverted);
        return nullptr;
    }
    resInvertNode(inverted, &database->root, &path, 0);
    free(path.parts);  // the texts belong to the source's nodes
    if (resStatusWord != kResOk) {
        int status = resStatusWord;
        resDestroy(inverted);
        resStatusWord = status;
        return nullptr;
    }
    return inverted;
}
