// Resource databases: trees of dotted keys with one-level wildcards ("*")
// and loose bindings ("..", any number of levels) holding typed,
// reference-counted values. Read from a text form or a big-endian binary
// form, merged, inverted and queried; the localisation keeps its string
// tables in them. Status and the type-name table are process-wide statics;
// the table is made with the first database and freed with the last one.
// One thread only.
#pragma once

#include <stddef.h>

struct ResValue {
    int refCount;
    int type;     // index into the type-name table
    size_t size;  // bytes of data; strings include their NUL
    void* data;
};

enum {
    kResBucketCount = 258,
    kResWildcardBucket = 256,
    kResLooseBucket = 257
};

struct ResNode {
    char* name;
    int bucket;  // 0..255 by name hash, 256 wildcard, 257 loose binding
    ResNode* parent;
    ResNode* next;  // in the parent's bucket chain
    ResNode* prev;
    int childCount;
    ResNode** buckets;  // kResBucketCount chain heads, made with the first child
    ResValue* value;
};

struct ResDatabase {
    char tag[8];  // "-JQRDB-" while alive, "FREED" once destroyed
    ResNode root;
};

// One part of a parsed key.
struct ResKeyPart {
    int bucket;
    char* text;
};

struct ResKey {
    int count;
    ResKeyPart* parts;
};

enum {
    kResOk = 0,
    kResNoMemory = 1,
    kResNotDatabase = 2,
    kResNoMemorySplit = 3,
    kResReadError = 4,
    kResBadBinary = 5,
    kResBadVersion = 6,
    kResBadType = 7,
    kResKeyTooDeep = 8,  // a key of more than kResMaxDepth parts: not stored
};

enum {
    kResTypeNone = 0,
    kResTypeString = 1
};

// Keys deeper than this are not stored: every walk over a tree recurses once
// per level, and outside files must not be able to exhaust the stack.
enum {
    kResMaxDepth = 256
};

int resStatus(void);
int resInit(void);
int resInitString(void);
int resTypeIndex(const char* name, size_t length);
unsigned resHash(const char* text);

int resParseKey(const char* key, ResKey* out);
void resFreeKey(ResKey* key);
char* resEscapeKey(const char* text);

ResDatabase* resCreate(void);
void resDestroy(ResDatabase* database);
int resIsDatabase(const void* handle);

ResNode* resInsertPath(ResNode* node, const ResKey* key);
ResNode* resFindNode(ResNode* node, const ResKey* key);

void resSetValue(ResDatabase* database, const char* key, int type, size_t size, const void* data);
int resGetValue(ResDatabase* database, const char* key, int* type, size_t* size, void** data);
void resSetString(ResDatabase* database, const char* key, const char* text);
char* resGetString(ResDatabase* database, const char* key);

void resMerge(ResDatabase* target, ResDatabase* source);
ResDatabase* resInvert(ResDatabase* database);

void resReadText(ResDatabase* database, const char* path);
ResDatabase* resReadBinary(const char* path);

// --- Shared by the module's own sources ------------------------------------

void resSetStatus(int status);
ResNode* resNewChild(ResNode* parent, const char* name, size_t nameLength, int bucket);
void resReleaseValue(ResValue* value);
ResValue* resNewValue(int type, size_t size, const void* data);
