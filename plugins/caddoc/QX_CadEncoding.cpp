// The text encoding of design texts: the code page a placed design names,
// the system script's, or one the preferences fix, and the conversion of
// design texts to UTF-8 for the host.
#include "plugins/caddoc/QX_CadDocumentToolkit.h"

#include <stdlib.h>
#include <string.h>

#include <string>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"

namespace {

// The code pages of design texts, the encoding each is read in, and the
// languages whose script it is (the system script stands for them).
struct CodePageRow {
    int32_t codePage;
    TextEncoding encoding;
    const char* languages;  // space-separated; a region names a variant
};

const CodePageRow kCodePages[] = {
    {1252, kTextEncodingWindowsLatin1, ""},
    {1250, kTextEncodingWindowsLatin2, "pl cs sk hu ro hr sl bs sq"},
    {1253, kTextEncodingWindowsGreek, "el"},
    {1251, kTextEncodingWindowsCyrillic, "ru uk be bg mk sr kk"},
    {1254, kTextEncodingWindowsLatin5, "tr az"},
    {1255, kTextEncodingWindowsHebrew, "he iw yi"},
    {1258, kTextEncodingWindowsVietnamese, "vi"},
    {1361, kTextEncodingWindowsKoreanJohab, "ko"},
    {874, kTextEncodingDOSThai, "th"},
    {950, kTextEncodingDOSChineseTrad, "zh_TW zh_HK zh_MO"},
    {936, kTextEncodingDOSChineseSimplif, "zh"},
    {932, kTextEncodingDOSJapanese, "ja"},
    {1256, kTextEncodingWindowsArabic, "ar fa ur"},
};

constexpr int32_t kDefaultCodePage = 1252;

std::string sSystemLanguage;
bool sSystemLanguageSet = false;

// The locale's language as POSIX names it ("ru_RU.UTF-8" -> "ru_RU").
std::string ProcessLanguage()
{
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = getenv(name);
        if (value && *value) {
            std::string language = value;
            size_t cut = language.find_first_of(".@");
            return language.substr(0, cut);
        }
    }
    return "";
}

// Whether the space-separated list holds the language, or the language
// alone when the list names it without region ("zh" holds "zh_CN").
bool ListsLanguage(const char* languages, const std::string& language, bool withRegion)
{
    std::string wanted = language;
    if (!withRegion)
        wanted = language.substr(0, language.find_first_of("_-"));
    std::string list = std::string(" ") + languages + " ";
    return !wanted.empty() && list.find(" " + wanted + " ") != std::string::npos;
}

}  // namespace

void QX_CadDocumentToolkit::SetSystemLanguage(const char* language)
{
    sSystemLanguageSet = language != nullptr;
    sSystemLanguage = language ? language : "";
}

bool QX_CadDocumentToolkit::EncodingOfCodePage(int32_t codePage, TextEncoding* encoding)
{
    for (const CodePageRow& row : kCodePages) {
        if (row.codePage == codePage) {
            *encoding = row.encoding;
            return true;
        }
    }
    return false;
}

TextEncoding QX_CadDocumentToolkit::SystemEncoding()
{
    std::string language = sSystemLanguageSet ? sSystemLanguage : ProcessLanguage();
    for (char& c : language)
        if (c == '-')
            c = '_';
    // A language with its region first (Chinese in Taiwan is not Chinese).
    for (bool withRegion : {true, false})
        for (const CodePageRow& row : kCodePages)
            if (ListsLanguage(row.languages, language, withRegion))
                return row.encoding;
    return kTextEncodingWindowsLatin1;
}

TextEncoding QX_CadDocumentToolkit::GetCodePageEncoding()
{
    int32_t method = 0;
    int32_t codePage = kDefaultCodePage;
    if (sAIPreference) {
        sAIPreference->GetIntegerPreference(kQX_MvdPreferences, kQX_EncodingMethodKey, &method);
        sAIPreference->GetIntegerPreference(kQX_MvdPreferences, kQX_EncodingCodePageKey, &codePage);
    }
    TextEncoding encoding = kTextEncodingWindowsLatin1;
    switch (method) {
    case 0: {
        AIArtHandle art = nullptr;
        char text[32];
        if (DataArt(&art) != 0 || !art || ReadKey(art, kQX_CodePageKey, text, sizeof text) != 0)
            return SystemEncoding();
        char* end = nullptr;
        long number = strtol(text, &end, 10);
        if (end == text || *end != '\0' || !EncodingOfCodePage(static_cast<int32_t>(number), &encoding))
            return SystemEncoding();
        return encoding;
    }
    case 1:
        return SystemEncoding();
    case 2:
        return EncodingOfCodePage(codePage, &encoding) ? encoding : kTextEncodingWindowsLatin1;
    default:
        return kTextEncodingWindowsLatin1;
    }
}

int QX_CadDocumentToolkit::ToUTF8(const char* text, char* out, size_t size)
{
    if (!out || size == 0)
        return kEncErrOutputFull;
    out[0] = '\0';
    if (!text)
        return 0;
    size_t written = 0;
    int error =
        encConvert(text, strlen(text), GetCodePageEncoding(), out, size - 1, &written, kTextEncodingUTF8);
    // A full buffer holds whole characters only: the text is cut, as asked.
    if (error != 0 && error != kEncErrOutputFull) {
        out[0] = '\0';
        return error;
    }
    out[written] = '\0';
    return 0;
}
