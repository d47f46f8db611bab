// Localisation module: the current language, the merged string table and
// its lookups, the missing-keys log, localised printf patterns, and the
// per-language shared object. The plug-in framework points LOCALE_PATH at
// its resources folder, sets LANG to "Bundle", registers its tables and
// looks texts up; the date and time formatters are in locdate.cpp.
//
// Table files, the missing-keys file and translated patterns are outside
// input: lookups never trust their shape, and a translated printf pattern is
// used only when its conversions take exactly the arguments the program's
// own pattern takes.
#include "designlib/runtime/loc.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "designlib/runtime/sys.h"
#include "platform/system/bundle.h"

static char* locLanguageName = nullptr;
static int locInitialised = 0;
static ResDatabase* locTable = nullptr;
static ResDatabase* locInverted = nullptr;
static ResDatabase* locMissing = nullptr;
static char** locTableNames = nullptr;
static int locTableCount = 0;
static char* locReverseResult = nullptr;
static char locTextBuffer[kLocBufferSize];

static const LocaleHooks locDefaultHooks = {
    "JQ_LOCALE",       1,
    nullptr,           locFormat,
    locReverseLookup,  locFormatShortDate,
    locFormatLongDate, locFormatShortTime,
    locFormatLongTime, locDefaultDate,
    locDefaultTime,
};
static LocaleHooks locHooks = locDefaultHooks;

const LocaleHooks* locActiveHooks(void)
{
    return &locHooks;
}
const char* locLanguage(void)
{
    return locLanguageName;
}

// Copies `text` into a result buffer of kLocBufferSize bytes, cut after the
// last whole UTF-8 character that fits.
void locCopyBounded(char* buffer, const char* text)
{
    sysUtf8CopyCut(buffer, kLocBufferSize, text);
}

static char* locJoin(const char* a, const char* b, const char* c)
{
    std::string joined;
    if (a)
        joined += a;
    if (b)
        joined += b;
    if (c)
        joined += c;
    return strdup(joined.c_str());
}

static void locDropTables(void)
{
    if (locTable)
        resDestroy(locTable);
    if (locInverted)
        resDestroy(locInverted);
    if (locMissing)
        resDestroy(locMissing);
    locTable = locInverted = locMissing = nullptr;
}

// Frees every piece of module state; the next use starts again from LANG.
// Called when the library is unloaded, and between tests.
void locReset(void)
{
    locDropTables();
    free(locLanguageName);
    locLanguageName = nullptr;
    for (int i = 0; i < locTableCount; ++i)
        free(locTableNames[i]);
    free(locTableNames);
    locTableNames = nullptr;
    locTableCount = 0;
    free(locReverseResult);
    locReverseResult = nullptr;
    locHooks = locDefaultHooks;
    locInitialised = 0;
}

// On the first call, loads the language named by LANG ("C" when unset).
int locEnsureInit(void)
{
    if (!locInitialised) {
        locInitialised = 1;
        const char* language = getenv("LANG");
        locSetLanguage(language && *language ? language : "C");
    }
    return 1;
}

// --- Paths ---------------------------------------------------------------------

// A malloc'd copy of `text` in upper case (`upper` set) or lower case.
char* locCaseString(const char* text, int upper)
{
    char* copy = text ? strdup(text) : nullptr;
    if (!copy)
        return nullptr;
    return upper ? sysStrUpper(copy) : sysStrLower(copy);
}

char* locBundleResourceURL(const char* bundleFolder, const char* name, const char* type)
{
    return bundleResourcePath(bundleFolder, name, type);
}

// The path of the resource `name` of the bundle that contains `folder`: the
// name as given, upper-cased, lower-cased, each with type "asc", "ASC" and
// any type. Malloc'd, or null when there is none.
char* locBundleResourcePath(const char* folder, const char* name)
{
    if (!folder || !name || !*name)
        return nullptr;
    char* bundle = bundleFolderOf(folder);
    if (!bundle)
        return nullptr;
    struct stat info;
    if (stat(bundle, &info) != 0 || !S_ISDIR(info.st_mode)) {
        free(bundle);
        return nullptr;
    }
    char* variants[3] = {strdup(name), locCaseString(name, 1), locCaseString(name, 0)};
    static const char* const types[3] = {"asc", "ASC", nullptr};
    char* found = nullptr;
    for (int v = 0; v < 3 && !found; ++v) {
        if (!variants[v])
            continue;
        for (int t = 0; t < 3 && !found; ++t)
            found = locBundleResourceURL(bundle, variants[v], types[t]);
    }
    for (char* variant : variants)
        free(variant);
    free(bundle);
    if (!found)
        return nullptr;
    // The caller's buffer size of name + folder + 32; a resource path always
    // fits it, but a path that did not would be no path at all, never an
    // empty one (which callers would extend into a path from the root).
    if (strlen(found) + 1 > strlen(name) + strlen(folder) + 32) {
        free(found);
        return nullptr;
    }
    return found;
}

// The path of a localisation file. With a language: for "Bundle" the bundle
// resource `name` of the folder LOCALE_PATH, for any other language none.
// Without: LOCALE_PATH/name[.extension]. Malloc'd, or null.
char* locPath(const char* language, const char* name, const char* extension)
{
    const char* folder = getenv("LOCALE_PATH");
    if (!name)
        return nullptr;
    if (language) {
        if (strcmp(language, "Bundle") == 0 && folder)
            return locBundleResourcePath(folder, name);
        return nullptr;
    }
    if (!folder)
        return nullptr;
    std::string path = folder;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    if (extension && *extension) {
        if (*extension != '.')
            path += '.';
        path += extension;
    }
    return strdup(path.c_str());
}

// The localised resource (file or folder) of that name, malloc'd for the
// caller, or null when it does not exist.
char* locFindPath(const char* name)
{
    char* path = locLanguageName ? locPath(locLanguageName, name, nullptr) : nullptr;
    if (path)
        return path;
    path = locPath(nullptr, name, nullptr);
    if (path && access(path, F_OK) != 0) {
        free(path);
        return nullptr;
    }
    return path;
}

// --- Tables --------------------------------------------------------------------

// Loads the table `name` (the plain file, then the current language's one,
// whose entries win) and merges it into the current table. Returns 1, or 0
// when memory runs out. Missing files add nothing.
int locLoadTable(const char* name)
{
    ResDatabase* loaded = resCreate();
    if (!loaded)
        return 0;
    char* path = locPath(nullptr, name, ".asc");
    if (path)
        resReadText(loaded, path);
    free(path);
    path = locLanguageName ? locPath(locLanguageName, name, ".asc") : nullptr;
    if (path)
        resReadText(loaded, path);
    free(path);
    if (locInverted) {
        ResDatabase* inverted = resInvert(loaded);
        if (inverted) {
            resMerge(locInverted, inverted);
            resDestroy(inverted);
        }
    }
    if (locTable) {
        resMerge(locTable, loaded);
        resDestroy(loaded);
    } else {
        locTable = loaded;
    }
    return 1;
}

// A language name that can only name a file directly in the locale folder.
static bool locPlainFileName(const char* name)
{
    return name && *name && *name != '.' && !strchr(name, '/');
}

// Loads the per-language object LOCALE_PATH/<language> when it is a regular
// file lying directly in that folder (symbolic links resolved), and takes
// over the operations its hooks table sets. Anything else keeps the
// defaults: LANG comes from outside and must never reach another file.
static void locLoadLanguageObject(const char* language)
{
    if (!locPlainFileName(language))
        return;
    const char* folder = getenv("LOCALE_PATH");
    char* path = locPath(nullptr, language, nullptr);
    if (!folder || !path) {
        free(path);
        return;
    }
    char resolvedFolder[PATH_MAX];
    char resolvedPath[PATH_MAX];
    bool inFolder = false;
    struct stat info;
    if (realpath(folder, resolvedFolder) && realpath(path, resolvedPath) && stat(resolvedPath, &info) == 0 &&
        S_ISREG(info.st_mode) && access(resolvedPath, R_OK) == 0) {
        const char* slash = strrchr(resolvedPath, '/');
        size_t folderLength = strlen(resolvedFolder);
        // The root folder resolves to "/" and its files to "/name".
        size_t parentLength = slash == resolvedPath ? 1 : static_cast<size_t>(slash - resolvedPath);
        inFolder = parentLength == folderLength && strncmp(resolvedPath, resolvedFolder, folderLength) == 0;
    }
    free(path);
    if (!inFolder)
        return;
    if (sysPutEnv("JQ_LOCALE_SO", resolvedPath) != 0)
        return;
    const LocaleHooks* node =
        static_cast<const LocaleHooks*>(sysLoadSymbol("JQ_LOCALE_SO", "LocalizationNode"));
    if (!node || memcmp(node->tag, locDefaultHooks.tag, sizeof node->tag) != 0 || node->version == 0)
        return;
    if (node->format)
        locHooks.format = node->format;
    if (node->reverseLookup)
        locHooks.reverseLookup = node->reverseLookup;
    if (node->formatShortDate)
        locHooks.formatShortDate = node->formatShortDate;
    if (node->formatLongDate)
        locHooks.formatLongDate = node->formatLongDate;
    if (node->formatShortTime)
        locHooks.formatShortTime = node->formatShortTime;
    if (node->formatLongTime)
        locHooks.formatLongTime = node->formatLongTime;
    if (node->parseDate)
        locHooks.parseDate = node->parseDate;
    if (node->parseTime)
        locHooks.parseTime = node->parseTime;
    if (node->accept && node->accept() == 0)
        locHooks = locDefaultHooks;
}

// Switches to `language`: drops the tables, reads the missing-keys file,
// loads "jq" and every registered table again, and resets the formatters
// (then takes those of the language's object, if any).
void locSetLanguage(const char* language)
{
    if (!language)
        return;
    if (locLanguageName && strcmp(locLanguageName, language) == 0)
        return;
    if (!locEnsureInit())
        return;
    if (locLanguageName && strcmp(locLanguageName, language) == 0)
        return;  // set by the first use
    char* copy = strdup(language);
    free(locLanguageName);
    locLanguageName = copy;
    locDropTables();
    locHooks = locDefaultHooks;
    if (!copy)
        return;
    const char* missingPath = getenv("LOCALE_MISSING");
    if (missingPath && *missingPath) {
        locMissing = resCreate();
        if (locMissing)
            resReadText(locMissing, missingPath);
    }
    locLoadTable("jq");
    for (int i = 0; i < locTableCount; ++i)
        locLoadTable(locTableNames[i]);
    locLoadLanguageObject(language);
}

// Registers a table once (names compared ignoring case) and loads it.
// Returns the load's result (1, or 0 when memory runs out), or 0 when it
// was registered before or its name cannot be kept.
int locAddTable(const char* name)
{
    if (!name || !locEnsureInit())
        return 0;
    for (int i = 0; i < locTableCount; ++i)
        if (strcasecmp(locTableNames[i], name) == 0)
            return 0;
    char* copy = strdup(name);
    char** names =
        copy ? static_cast<char**>(realloc(locTableNames, (locTableCount + 1) * sizeof(char*))) : nullptr;
    if (!names) {
        free(copy);
        return 0;
    }
    locTableNames = names;
    locTableNames[locTableCount++] = copy;
    return locLoadTable(copy);
}

// --- Missing keys ----------------------------------------------------------------

// The key text as a quoted key token of the text form that reads back as the
// same key parts: quotes and line breaks escaped, escapes that only make a
// plain character literal dropped (the reader would turn "\1" or "\n" into
// other bytes).
static std::string locQuoteKey(const char* key)
{
    std::string out = "\"";
    for (const char* c = key; *c; ++c) {
        if (*c == '\\') {
            char next = c[1];
            if (!next)
                break;
            ++c;
            if (next == '.' || next == '*' || next == '\\' || next == '"')
                out += '\\', out += next;
            else if (next == '\n')
                out += "\\n";
            else if (next == '\r')
                out += "\\r";
            else if (next == '\t')
                out += "\\t";
            else
                out += next;
        } else if (*c == '"') {
            out += "\\\"";
        } else if (*c == '\n') {
            out += "\\n";
        } else if (*c == '\r') {
            out += "\\r";
        } else {
            out += *c;
        }
    }
    return out + "\"";
}

static std::string locQuoteValue(const char* value)
{
    std::string out = "\"";
    for (const char* c = value; *c; ++c) {
        if (*c == '\\' || *c == '"')
            out += '\\', out += *c;
        else if (*c == '\n')
            out += "\\n";
        else if (*c == '\r')
            out += "\\r";
        else
            out += *c;
    }
    return out + "\"";
}

// The text of the last part of a key, or empty.
static std::string locLastComponent(const char* key)
{
    ResKey parts;
    if (!key || !resParseKey(key, &parts) || parts.count == 0)
        return std::string();
    std::string last = parts.parts[parts.count - 1].text;
    resFreeKey(&parts);
    return last;
}

// Records the key a + b + c (parts that are null are left out) as missing,
// once: in the missing table and as a line appended to the LOCALE_MISSING
// file. The recorded value is the last component of c, else of b.
void locLogMissing(const char* a, const char* b, const char* c)
{
    const char* missingPath = getenv("LOCALE_MISSING");
    bool logging = missingPath && *missingPath;
    if (logging && !locMissing) {
        locMissing = resCreate();
        if (locMissing)
            resReadText(locMissing, missingPath);
    }
    if (!locMissing && !logging)
        return;
    char* key = locJoin(a, b, c);
    if (!key)
        return;
    if (locMissing) {
        char* known = resGetString(locMissing, key);
        if (known) {
            free(known);
            free(key);
            return;
        }
    }
    std::string value = c ? locLastComponent(c) : b ? locLastComponent(b) : std::string();
    if (value.empty()) {
        free(key);
        return;
    }
    if (logging) {
        FILE* file = fopen(missingPath, "a");
        if (file) {
            std::string line = "\n" + locQuoteKey(key) + " : " + locQuoteValue(value.c_str());
            fwrite(line.data(), 1, line.size(), file);
            fclose(file);
        }
    }
    if (locMissing)
        resSetString(locMissing, key, value.c_str());
    free(key);
}

// --- Lookups ---------------------------------------------------------------------

static char* locFind(ResDatabase* table, const char* a, const char* b, const char* c)
{
    if (!table)
        return nullptr;
    char* key = locJoin(a, b, c);
    if (!key)
        return nullptr;
    char* text = resGetString(table, key);
    free(key);
    return text;
}

// The lookup with fallback; `escapePrefix` is off for callers whose prefix
// is a key part already.
char* locLookupEscaped(ResDatabase* table, const char* prefix, const char* name, int escapePrefix)
{
    ResDatabase* searched = table ? table : locTable;
    char* escaped = nullptr;
    if (prefix && escapePrefix) {
        escaped = resEscapeKey(prefix);
        if (!escaped)
            return nullptr;
        prefix = escaped;
    }
    char* text = nullptr;
    if (prefix || name) {
        text = locFind(searched, prefix, name, nullptr);
        if (!text) {
            if (!table)
                locLogMissing(nullptr, prefix, name);
            text = locFind(searched, "Defaults.", prefix, name);
        }
    }
    free(escaped);
    return text;
}

// The localised text of prefix + name in `table` (the current table when
// null), else of "Defaults." + prefix + name; misses in the current table
// are recorded. The prefix is escaped into one key part; the name is used as
// a key text. Malloc'd for the caller, or null.
char* locLookup(ResDatabase* table, const char* prefix, const char* name)
{
    return locLookupEscaped(table, prefix, name, 1);
}

char* locGetText(const char* prefix, const char* name)
{
    locEnsureInit();
    return locLookup(nullptr, prefix, name);
}

// The localised text of a full key in the module's text buffer (valid until
// the next lookup), or null.
const char* locGetString(const char* key)
{
    locEnsureInit();
    char* text = locLookup(nullptr, nullptr, key);
    if (!text)
        return nullptr;
    locCopyBounded(locTextBuffer, text);
    free(text);
    return locTextBuffer;
}

// The key whose text is `text` (module-owned, valid until the next call), or
// null. Works on the tables already loaded.
const char* locReverseLookup(const char* text)
{
    free(locReverseResult);
    locReverseResult = nullptr;
    if (!text || !locTable)
        return nullptr;
    char* escaped = resEscapeKey(text);
    if (!escaped)
        return nullptr;
    if (!locInverted)
        locInverted = resInvert(locTable);
    if (locInverted)
        locReverseResult = locLookupEscaped(locInverted, escaped, "", 0);
    free(escaped);
    return locReverseResult;
}

// --- printf patterns ---------------------------------------------------------------

// The argument types a printf pattern consumes, one letter each, in order.
// False for a pattern that cannot be checked or must not be used: %n,
// positional arguments, unknown conversions, a '%' at the end.
static bool locPatternSignature(const char* pattern, std::string* signature)
{
    signature->clear();
    for (const char* p = pattern; *p; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p && strchr("-+ #0'I", *p))
            ++p;
        if (*p == '*') {
            *signature += 'i';
            ++p;
        } else {
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        if (*p == '$')
            return false;
        if (*p == '.') {
            ++p;
            if (*p == '*') {
                *signature += 'i';
                ++p;
            } else {
                while (*p >= '0' && *p <= '9')
                    ++p;
            }
        }
        std::string length;
        while (*p && strchr("hlLqjzZt", *p))
            length += *p++;
        if (length.size() > 2)
            return false;
        char conversion = *p;
        if (!conversion)
            return false;
        if (strchr("diouxX", conversion)) {
            if (length.empty() || length == "h" || length == "hh")
                *signature += 'i';
            else if (length == "l")
                *signature += 'l';
            else if (length == "ll" || length == "q" || length == "L")
                *signature += 'L';
            else if (length == "j")
                *signature += 'j';
            else if (length == "z" || length == "Z")
                *signature += 'z';
            else if (length == "t")
                *signature += 't';
            else
                return false;
        } else if (strchr("eEfFgGaA", conversion)) {
            if (length.empty() || length == "l")
                *signature += 'd';
            else if (length == "L")
                *signature += 'D';
            else
                return false;
        } else if (conversion == 'c' || conversion == 'C') {
            if (!length.empty() && length != "l")
                return false;
            *signature += (conversion == 'C' || length == "l") ? 'w' : 'i';
        } else if (conversion == 's' || conversion == 'S') {
            if (!length.empty() && length != "l")
                return false;
            *signature += (conversion == 'S' || length == "l") ? 'S' : 's';
        } else if (conversion == 'p') {
            if (!length.empty())
                return false;
            *signature += 'p';
        } else if (conversion == 'm') {
            // strerror(errno): takes no argument
        } else {
            return false;  // %n among them
        }
    }
    return true;
}

bool locSameArguments(const char* translated, const char* original)
{
    std::string theirs, own;
    return translated && original && locPatternSignature(translated, &theirs) &&
           locPatternSignature(original, &own) && theirs == own;
}

// Formats the arguments with the localised pattern of `patternKey`, or with
// the key itself when there is no translation or the translation's
// conversions differ from the key's own. Returns the text buffer.
const char* locFormat(const char* patternKey, va_list args)
{
    locEnsureInit();
    if (!patternKey) {
        locTextBuffer[0] = '\0';
        return locTextBuffer;
    }
    std::string own;
    if (!locPatternSignature(patternKey, &own)) {
        // Not even the program's own pattern is safe to run: show it as it is.
        locCopyBounded(locTextBuffer, patternKey);
        return locTextBuffer;
    }
    char* translated = locGetText(patternKey, nullptr);
    const char* pattern = locSameArguments(translated, patternKey) ? translated : patternKey;
    vsnprintf(locTextBuffer, sizeof locTextBuffer, pattern, args);
    free(translated);
    return locTextBuffer;
}
