// Design variables: the named values of a Design ("SIDE", "UNI$",
// "FOLDA.NFOLDS", "TYPES.TP3.NAME$"), their packed names, the tree of
// DesignVarNodes that hangs from the Design, and the file side: loading the
// tree from an open box design file and looking one variable up directly in
// the file without loading the tree.
//
// A name is a dotted path of one to six parts; a part holds at most six
// characters, a trailing '.' (group) or '$' (string) included, and packs into
// one positive 32-bit key whose value modulo 39 tells its kind.
#pragma once

#include <cstdint>
#include <vector>

struct Design;
struct DesignReader;

#define DVAR_MAX_PARTS 6
#define DVAR_PART_MAX 6
// Longest joined text of a split string variable.
#define DVAR_TEXT_MAX 4095

enum {
    DVAR_NUMBER = 0,
    DVAR_STRING = 1,
    DVAR_GROUP = 2
};

// Character codes of a packed part.
#define DVAR_CODE_DOLLAR 37
#define DVAR_CODE_DOT 38

struct DesignVarName {
    int32_t keys[DVAR_MAX_PARTS];  // 0 beyond partCount
    int32_t partCount;             // 1..6
    int32_t kind;                  // kind of the last part
};

// One node of the variables tree. The root is a group with key 0.
// Members are held by value in a growable array: a pointer to a member stays
// valid only until a member is added to the same group.
struct DesignVarNode {
    int32_t key;
    int32_t kind;            // DVAR_NUMBER, DVAR_STRING or DVAR_GROUP
    float value;             // number
    int32_t count;           // string: its length; group: its member count
    int32_t capacity;        // group: members allocated
    char *text;              // string: owned, terminated; null when empty
    DesignVarNode *members;  // group: owned array of count nodes
};

// ---- Names -----------------------------------------------------------------

// Packs name into *out. Returns 1, or 0 for an invalid name (*out is then
// not to be used).
int dvarPackName(const char *name, DesignVarName *out);
// 0, 1 or 2 from |key| modulo 39.
int dvarKindOfKey(int32_t key);

// ---- Nodes -----------------------------------------------------------------

// A new root: key 0, group, no members. Null only when memory runs out.
DesignVarNode *dvarNewTree(void);
// The node of the name below node, starting with name part first (1-based);
// the last of several members with one key wins. Null when missing.
DesignVarNode *dvarFind(DesignVarNode *node, const DesignVarName *name, int first);
// Like dvarFind, but appends the missing members (groups on the way, the
// name's kind last). Null only when memory runs out or node is no group.
DesignVarNode *dvarInsert(DesignVarNode *node, const DesignVarName *name, int first);
// Frees what the node owns (members recursively, or its text); the node
// itself stays, emptied.
void dvarFreeNode(DesignVarNode *node);
// dvarFreeNode, then the node itself. A null node does nothing.
void dvarFreeTree(DesignVarNode *node);

// ---- A Design's variables --------------------------------------------------

// 1 and the value when the number exists, else 0 and 0.0.
int dvarGetNumber(Design *design, const char *name, float *value);
// 1 and the text (cut to size - 1 characters) when the string exists, else
// 0 and the empty text. Nothing is written when size < 1.
int dvarGetString(Design *design, const char *name, char *text, int size);
// Create the variable (and its groups) when missing, then set it. A design
// without a tree gets one. 1, or 0 for an invalid name (nothing changes).
int dvarSetNumber(Design *design, const char *name, float value);
// Keeps a copy of text cut to DVAR_TEXT_MAX characters; an empty or null
// text is stored as no text, length 0.
int dvarSetString(Design *design, const char *name, const char *text);
// Creates the variable when missing, leaving an existing value alone; 0.
int dvarEnsure(Design *design, const char *name);
// Creates "TYPES." when missing and sets "TYPES.NTYPE" to 0.
void dvarResetTypes(Design *design);

// ---- The variables of an open box design file (dvarfile.cpp) ---------------

// Direct lookups. A number: 1 and the value when the file holds it, else 0
// and 0.0; an invalid name gives 0 and leaves *value untouched. A string:
// 1 and the text (split parts joined, cut to size - 1), else 0 and "".
int dsgnGetNumber(DesignReader *reader, const char *name, float *value);
int dsgnGetString(DesignReader *reader, const char *name, char *text, int size);

// A new tree holding the file's variables; an empty tree when it has none.
// Null only when memory runs out.
DesignVarNode *dsgnLoadVariables(DesignReader *reader);

// The variables cursor. It is the reader's own, apart from the item cursor,
// so lookups and an item walk do not disturb each other.
int dsgnStartVariables(DesignReader *reader);
// The absolute value of the next non-zero key, or 0 at the area's end.
int32_t dsgnNextVarKey(DesignReader *reader);
// Each reads the entry payload at the cursor and moves behind it; 0 when it
// would pass the area's end (the cursor then stands at the end).
int dsgnReadVarString(DesignReader *reader, char *text, int *length);
int dsgnReadVarNumber(DesignReader *reader, float *value);
int dsgnReadVarCount(DesignReader *reader, int32_t *count);
// Loads up to count entries into parent's members; level 1 is the top.
void dsgnLoadVarGroup(DesignReader *reader, int level, int32_t count, DesignVarNode *parent);
// Searches count entries for the target of the running direct lookup.
void dsgnScanVariables(DesignReader *reader, int level, int32_t count);

// One entry of the file's fold group as the direct lookups of
// "FOLDA.A%d" and "FOLDA.I%d$" would find it.
struct DsgnFoldVar {
    float angle;
    char name[132];  // cut to 131 characters
    bool hasAngle;
    bool hasName;
};
// Reads every "FOLDA.A%d" and "FOLDA.I%d$" with n in 1..limit in one pass of
// the variables area; (*out)[n - 1] gets what dsgnGetNumber and dsgnGetString
// would give for n (the first entry of a name stored twice, split strings
// joined), for n up to the highest one found (the others cleared). 0 when
// the file has no variables area, else 1.
int dsgnReadFoldVars(DesignReader *reader, std::vector<DsgnFoldVar> *out, int limit);
