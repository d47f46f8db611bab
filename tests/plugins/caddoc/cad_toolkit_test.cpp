// The toolkit's document operations on a placed design in a stand-in host:
// the encoding of design texts and their conversion, the placed design's
// path, line-type colours and swatches, and the selection and layer helpers.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include <string>
#include <vector>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QXW_CustomColor.h"
#include "plugins/caddoc/QX_CadDocumentToolkit.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/pathstyle.h"
#include "platform/host/preferences.h"
#include "support/product_fixture.h"

namespace {

using standin::Art;
using standin::Document;
using standin::DocumentBuilder;
using standin::HandleOf;
using standin::Layer;

class CadToolkit : public fwtest::ProductTest {
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        for (const char* name : {kAITagSuite, kAIArtSetSuite, kAIPreferenceSuite, kAICustomColorSuite,
                                 kAISwatchListSuite, kAIColorConversionSuite})
            suites.push_back(name);
        ASSERT_NE(nullptr, StartProduct());
        doc_ = &standin::NewDocument(host);
        QX_CadDocumentToolkit::SetSystemLanguage("en_US");
    }
    void TearDown() override
    {
        QX_CadDocumentToolkit::SetSystemLanguage(nullptr);
        ProductTest::TearDown();
    }
    // The data layer of a placed design, its keys on the layer's art.
    Layer* PlaceDesign(const std::vector<std::pair<std::string, std::string>>& keys)
    {
        DocumentBuilder b(*doc_);
        Layer* data = b.AddLayer("Data");
        b.Tag(data->group, kQPF_LayerTypeTag, "MorvexCAD");
        for (const auto& [key, value] : keys)
            b.Tag(data->group, key, value);
        return data;
    }
    void Preferences(int method, int codePage)
    {
        if (method >= 0)
            standin::SetIntegerPreference(host, "QX_MvdPreferences", "ENCODING_METHOD", method);
        if (codePage >= 0)
            standin::SetIntegerPreference(host, "QX_MvdPreferences", "ENCODING_CODEPAGE", codePage);
    }

    Document* doc_ = nullptr;
    QX_CadDocumentToolkit cad_;
};

TEST_F(CadToolkit, EncodingOfDesignTextsByMethod)
{
    struct Case {
        const char* name;
        int method, codePage;  // -1: not stored
        const char* tag;       // the placed design's code page tag, null: none
        const char* language;
        TextEncoding expected;
    };
    const Case cases[] = {
        {"method 0, tag 1253", 0, -1, "1253", "en_US", kTextEncodingWindowsGreek},
        {"nothing stored reads as method 0", -1, -1, "1251", "en_US", kTextEncodingWindowsCyrillic},
        {"method 0, tag not in the table", 0, -1, "437", "ru_RU", kTextEncodingWindowsCyrillic},
        {"method 0, tag not a number", 0, -1, "12x", "el_GR", kTextEncodingWindowsGreek},
        {"method 0, no tag", 0, -1, nullptr, "ja_JP", kTextEncodingDOSJapanese},
        {"method 1", 1, 1251, "1253", "pl_PL", kTextEncodingWindowsLatin2},
        {"method 1, a language of no row", 1, -1, "1253", "de_DE", kTextEncodingWindowsLatin1},
        {"method 2, 1251", 2, 1251, "1253", "ja_JP", kTextEncodingWindowsCyrillic},
        {"method 2, 437", 2, 437, "1253", "ja_JP", kTextEncodingWindowsLatin1},
        {"method 2, nothing stored", 2, -1, "1253", "ja_JP", kTextEncodingWindowsLatin1},
        {"method 7", 7, 1251, "1253", "ru_RU", kTextEncodingWindowsLatin1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::CloseDocument(host, doc_);
        doc_ = &standin::NewDocument(host);
        if (c.tag)
            PlaceDesign({{"QPF_CG_CodePage", c.tag}});
        standin::SetIntegerPreference(host, "QX_MvdPreferences", "ENCODING_METHOD",
                                      c.method < 0 ? 0 : c.method);
        standin::SetIntegerPreference(host, "QX_MvdPreferences", "ENCODING_CODEPAGE",
                                      c.codePage < 0 ? 1252 : c.codePage);
        QX_CadDocumentToolkit::SetSystemLanguage(c.language);
        EXPECT_EQ(c.expected, cad_.GetCodePageEncoding());
    }
}

TEST_F(CadToolkit, SystemEncodingByLanguage)
{
    struct Case {
        const char* language;
        TextEncoding expected;
    };
    const Case cases[] = {
        {"ru", kTextEncodingWindowsCyrillic},      {"ru_RU", kTextEncodingWindowsCyrillic},
        {"pl_PL", kTextEncodingWindowsLatin2},     {"el_GR", kTextEncodingWindowsGreek},
        {"tr_TR", kTextEncodingWindowsLatin5},     {"he_IL", kTextEncodingWindowsHebrew},
        {"vi_VN", kTextEncodingWindowsVietnamese}, {"ko_KR", kTextEncodingWindowsKoreanJohab},
        {"th_TH", kTextEncodingDOSThai},           {"zh_TW", kTextEncodingDOSChineseTrad},
        {"zh-HK", kTextEncodingDOSChineseTrad},    {"zh_CN", kTextEncodingDOSChineseSimplif},
        {"zh", kTextEncodingDOSChineseSimplif},    {"ja_JP", kTextEncodingDOSJapanese},
        {"ar_EG", kTextEncodingWindowsArabic},     {"fr_FR", kTextEncodingWindowsLatin1},
        {"", kTextEncodingWindowsLatin1},          {"C", kTextEncodingWindowsLatin1},
    };
    for (const Case& c : cases) {
        QX_CadDocumentToolkit::SetSystemLanguage(c.language);
        EXPECT_EQ(c.expected, QX_CadDocumentToolkit::SystemEncoding()) << c.language;
    }
    // Without an injected language, the process locale's.
    fwtest::SavedEnvironment saved({"LC_ALL", "LC_MESSAGES"});
    setenv("LC_ALL", "el_GR.UTF-8", 1);
    QX_CadDocumentToolkit::SetSystemLanguage(nullptr);
    EXPECT_EQ(kTextEncodingWindowsGreek, QX_CadDocumentToolkit::SystemEncoding());
}

TEST_F(CadToolkit, DesignTextsToUtf8)
{
    Preferences(2, 1251);
    char out[64];
    EXPECT_EQ(0, cad_.ToUTF8("\xCF\xF0\xE8\xE2\xE5\xF2", out, sizeof out));
    EXPECT_STREQ("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", out);  // "Привет"

    // Four bytes hold one two-byte character and its NUL, never half of one.
    char small[4];
    EXPECT_EQ(0, cad_.ToUTF8("\xCF\xF0\xE8", small, sizeof small));
    EXPECT_STREQ("\xD0\x9F", small);

    // Shift-JIS: two three-byte characters into four bytes keep the first.
    Preferences(2, 932);
    EXPECT_EQ(0, cad_.ToUTF8("\x82\xA0\x82\xA2", small, sizeof small));
    EXPECT_STREQ("\xE3\x81\x82", small);

    // A byte that is no character of the code page: an error, nothing kept.
    strcpy(out, "stale");
    EXPECT_NE(0, cad_.ToUTF8("ok\x82", out, sizeof out));
    EXPECT_STREQ("", out);
}

TEST_F(CadToolkit, DesignPath)
{
    char path[64] = "stale";
    EXPECT_EQ(kQX_NoCadError, cad_.GetDesignPath(path, sizeof path));
    EXPECT_STREQ("", path);

    Layer* data = PlaceDesign({});
    strcpy(path, "stale");
    EXPECT_EQ(kAIBadTagError, cad_.GetDesignPath(path, sizeof path));
    EXPECT_STREQ("", path);

    data->group->tags["QPF_CG_MvdSpec"] = "/designs/Box A.box";
    EXPECT_EQ(0, cad_.GetDesignPath(path, sizeof path));
    EXPECT_STREQ("/designs/Box A.box", path);

    // A path that does not fit is not cut into another file's name.
    char small[8] = "stale";
    EXPECT_NE(0, cad_.GetDesignPath(small, sizeof small));
    EXPECT_STREQ("", small);
}

TEST_F(CadToolkit, DeleteSelectedUntaggedArtKeepsTaggedArt)
{
    DocumentBuilder b(*doc_);
    Layer* layer = b.AddLayer("Artwork");
    Art* drawn = b.Path(layer->group, "Drawn", kAIArtSelected);
    Art* die = b.Tag(b.Path(layer->group, "Die", kAIArtSelected), "QPF_CG_MvdType", "die");
    Art* emptyType = b.Tag(b.Path(layer->group, "EmptyType", kAIArtSelected), "QPF_CG_MvdType", "");
    Art* group = b.Group(layer->group, "Group", kAIArtSelected);
    b.Path(group, "Inside", kAIArtSelected);
    Art* unselected = b.Path(layer->group, "Unselected");

    EXPECT_EQ(0, cad_.DeleteSelectedUntaggedArt());
    EXPECT_TRUE(drawn->disposed);
    EXPECT_TRUE(emptyType->disposed);
    EXPECT_TRUE(group->disposed);
    EXPECT_FALSE(die->disposed);
    EXPECT_FALSE(unselected->disposed);
    EXPECT_EQ(0u, standin::LiveArtSets(host));
}

TEST_F(CadToolkit, DeselectAll)
{
    DocumentBuilder b(*doc_);
    Layer* layer = b.AddLayer("Artwork");
    Art* group = b.Group(layer->group, "Group", kAIArtSelected);
    Art* inside = b.Path(group, "Inside", kAIArtSelected);
    Art* path = b.Path(layer->group, "Path", kAIArtSelected | 0x100);
    EXPECT_EQ(0, cad_.DeselectAll());
    for (Art* art : {group, inside, path})
        EXPECT_EQ(0, art->attributes & kAIArtSelected) << art->name;
    EXPECT_EQ(0x100, path->attributes);  // other attributes stay
    EXPECT_EQ(0u, standin::LiveArtSets(host));
}

TEST_F(CadToolkit, TypedNonGuideLayers)
{
    DocumentBuilder b(*doc_);
    struct Case {
        const char* type;  // null: untyped
        bool flag;
        bool error;
    };
    const Case cases[] = {
        {"QX_3DGuideLayer", false, false},
        {"CAD Structure", true, false},
        {"MorvexCAD", true, false},
        {"", false, false},
        {nullptr, false, true},
    };
    for (const Case& c : cases) {
        Layer* layer = b.AddLayer(c.type ? c.type : "untyped");
        if (c.type)
            b.Tag(layer->group, kQPF_LayerTypeTag, c.type);
        bool flag = !c.flag;
        ASErr error = IsTypedNonGuideLayer(HandleOf(layer), &flag);
        EXPECT_EQ(c.error, error != 0) << (c.type ? c.type : "untyped");
        EXPECT_EQ(c.flag, flag) << (c.type ? c.type : "untyped");
    }
}

// The named swatches of the document.
std::vector<std::string> SwatchNames(const Document& doc)
{
    std::vector<std::string> names;
    for (const auto& swatch : doc.swatches)
        names.push_back(swatch->name);
    return names;
}

TEST_F(CadToolkit, LineTypeSwatchOnTwoPaths)
{
    DocumentBuilder b(*doc_);
    Layer* layer = b.AddLayer("Artwork");
    Art* first = b.Path(layer->group, "First");
    Art* second = b.Path(layer->group, "Second");

    EXPECT_TRUE(cad_.CreateLineTypeSwatch(HandleOf(first), 2));
    size_t swatches = doc_->swatches.size();
    EXPECT_TRUE(cad_.CreateLineTypeSwatch(HandleOf(second), 2));

    ASSERT_EQ(1u, doc_->customColors.size());
    const standin::CustomColor& crease = *doc_->customColors[0];
    EXPECT_EQ("Crease", crease.name);
    // Red in CMYK: no cyan, full magenta and yellow, no black.
    EXPECT_FLOAT_EQ(0, crease.color.cyan);
    EXPECT_FLOAT_EQ(1, crease.color.magenta);
    EXPECT_FLOAT_EQ(1, crease.color.yellow);
    EXPECT_FLOAT_EQ(0, crease.color.black);
    for (Art* art : {first, second}) {
        SCOPED_TRACE(art->name);
        EXPECT_TRUE(art->strokePaint);
        EXPECT_EQ(kAICustomColor, art->stroke.kind);
        EXPECT_EQ(reinterpret_cast<AICustomColorHandle>(doc_->customColors[0].get()), art->stroke.custom);
        EXPECT_FLOAT_EQ(0, art->stroke.tint);
        EXPECT_FLOAT_EQ(1, art->strokeWidth);
        EXPECT_EQ(0, art->dash.length);
        EXPECT_FALSE(art->fillPaint);
    }
    // The second path adds no swatch; one swatch carries the line type's name.
    EXPECT_EQ(swatches, doc_->swatches.size());
    std::vector<std::string> names = SwatchNames(*doc_);
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "Crease"));
}

TEST_F(CadToolkit, LineTypeSwatchWithDashesAndWithoutArt)
{
    DocumentBuilder b(*doc_);
    Art* perf = b.Path(b.AddLayer("Artwork")->group, "Perf");
    EXPECT_TRUE(cad_.CreateLineTypeSwatch(HandleOf(perf), 3));
    EXPECT_EQ(6, perf->dash.length);
    EXPECT_EQ(std::vector<float>({50, 5, 5, 5, 5, 5}),
              std::vector<float>(perf->dash.array, perf->dash.array + 6));

    EXPECT_TRUE(cad_.EnsureLineTypeSwatch(45));
    std::vector<std::string> names = SwatchNames(*doc_);
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "Special Rule"));
    AISwatchListRef list = nullptr;
    ASSERT_EQ(0, sAISwatchList->GetSwatchList(nullptr, &list));
    AISwatchRef found = FindSwatchByName(list, "Special Rule");
    ASSERT_NE(nullptr, found);
    char name[8];
    EXPECT_EQ(0, GetSwatchName(found, name, sizeof name));
    EXPECT_STREQ("Special", name);
}

TEST_F(CadToolkit, FailedColourConversionMakesNothing)
{
    DocumentBuilder b(*doc_);
    Art* path = b.Path(b.AddLayer("Artwork")->group, "Path");
    host.FailCall("ConvertSampleColor", kvFourCC("CNV!"), 1);
    AICustomColorHandle color = reinterpret_cast<AICustomColorHandle>(1);
    EXPECT_EQ(kvFourCC("CNV!"), cad_.GetOrCreateCustomColor(1, 0, 0, "Crease", &color));
    EXPECT_EQ(nullptr, color);
    EXPECT_TRUE(doc_->customColors.empty());
    EXPECT_TRUE(doc_->swatches.empty());

    host.FailCall("ConvertSampleColor", kvFourCC("CNV!"), 1);
    EXPECT_FALSE(cad_.CreateLineTypeSwatch(HandleOf(path), 2));
    EXPECT_TRUE(doc_->customColors.empty());
    EXPECT_FALSE(path->strokePaint);

    // An existing colour is answered with the conversion's result.
    ASSERT_EQ(0, cad_.GetOrCreateCustomColor(1, 0, 0, "Crease", &color));
    AICustomColorHandle again = nullptr;
    host.FailCall("ConvertSampleColor", kvFourCC("CNV!"), 1);
    EXPECT_EQ(kvFourCC("CNV!"), cad_.GetOrCreateCustomColor(0, 1, 0, "Crease", &again));
    EXPECT_EQ(color, again);
    EXPECT_EQ(1u, doc_->customColors.size());
}

TEST_F(CadToolkit, CurrentPathStyleRefusedMakesNothing)
{
    DocumentBuilder b(*doc_);
    Art* path = b.Path(b.AddLayer("Artwork")->group, "Path");
    host.FailCall("GetCurrentPathStyle", kvFourCC("STY!"), 1);
    EXPECT_FALSE(cad_.CreateLineTypeSwatch(HandleOf(path), 2));
    EXPECT_TRUE(doc_->customColors.empty());
    // The style starts from the current one: its overprint stays.
    host.Extension<standin::CurrentPathStyle>().style.strokeOverprint = 1;
    EXPECT_TRUE(cad_.CreateLineTypeSwatch(HandleOf(path), 2));
    EXPECT_TRUE(path->strokeOverprint);
}

}  // namespace
