// Art styles and their parser in the stand-in host: art that looks alike
// shares one style, a style keeps the look it was taken from, parsing tells
// the stroke, and parsers and styles of no live object or of another
// document are refused.
#include <gtest/gtest.h>

#include "platform/host/artstyle.h"
#include "platform/host/documentbuilder.h"
#include "platform/hostapi/aiartstyle.h"
#include "platform/hostapi/aiartstyleparser.h"

namespace {

using namespace standin;

AIColor CustomStroke(Document& doc, const char* name)
{
    doc.customColors.push_back(std::make_unique<CustomColor>(CustomColor{name, {}}));
    return AIColor{kAICustomColor, nullptr,
                   reinterpret_cast<AICustomColorHandle>(doc.customColors.back().get()), 0};
}

TEST(ArtStyleParser, StylesAreSharedKeptAndParsedForTheirStroke)
{
    Host host;
    for (int32_t version : {1004, 1005, 1006})
        EXPECT_NE(nullptr, host.FindSuite(kAIArtStyleParserSuite, version)) << version;
    auto* styles = static_cast<const AIArtStyleSuite*>(host.FindSuite(kAIArtStyleSuite, 1005));
    auto* parsers = static_cast<const AIArtStyleParserSuite*>(host.FindSuite(kAIArtStyleParserSuite, 1006));
    ASSERT_NE(nullptr, styles);
    ASSERT_NE(nullptr, parsers);

    Document& doc = NewDocument(host);
    DocumentBuilder b(doc);
    Layer* layer = b.AddLayer("L");
    const AIColor crease = CustomStroke(doc, "Crease");
    const AIColor cut = CustomStroke(doc, "Cut");
    Art* first = b.Path(layer->group, "first");
    Art* second = b.Group(layer->group, "second");
    Art* plain = b.Path(layer->group, "plain");
    for (Art* art : {first, second}) {
        art->strokePaint = true;
        art->stroke = crease;
    }
    AIArtStyleHandle firstStyle = nullptr, secondStyle = nullptr, plainStyle = nullptr;
    ASSERT_EQ(0, styles->GetArtStyle(HandleOf(first), &firstStyle));
    ASSERT_EQ(0, styles->GetArtStyle(HandleOf(second), &secondStyle));
    ASSERT_EQ(0, styles->GetArtStyle(HandleOf(plain), &plainStyle));
    EXPECT_NE(nullptr, firstStyle);
    EXPECT_EQ(firstStyle, secondStyle);
    EXPECT_NE(firstStyle, plainStyle);

    AIStyleParser parser = nullptr;
    ASSERT_EQ(0, parsers->NewParser(&parser));
    EXPECT_EQ(1u, LiveStyleParsers(host));
    ASBoolean stroked = true;
    AIColor color{};
    EXPECT_NE(0, parsers->GetStroke(parser, &stroked, &color));  // nothing parsed yet

    // The style keeps the look it was taken from.
    first->stroke = cut;
    ASSERT_EQ(0, parsers->ParseStyle(parser, firstStyle));
    ASSERT_EQ(0, parsers->GetStroke(parser, &stroked, &color));
    EXPECT_TRUE(stroked);
    EXPECT_EQ(crease.custom, color.custom);
    AIArtStyleHandle changed = nullptr;
    ASSERT_EQ(0, styles->GetArtStyle(HandleOf(first), &changed));
    EXPECT_NE(firstStyle, changed);

    color = cut;
    ASSERT_EQ(0, parsers->ParseStyle(parser, plainStyle));
    ASSERT_EQ(0, parsers->GetStroke(parser, &stroked, &color));
    EXPECT_FALSE(stroked);
    EXPECT_EQ(cut.custom, color.custom);  // left as it was

    // Handles of nothing, and styles of a document no longer current.
    EXPECT_EQ(kSPUnknownHandleError, parsers->ParseStyle(parser, reinterpret_cast<AIArtStyleHandle>(&color)));
    NewDocument(host);
    EXPECT_EQ(kSPUnknownHandleError, parsers->ParseStyle(parser, firstStyle));
    EXPECT_NE(0, styles->GetArtStyle(HandleOf(first), &changed));
    EXPECT_EQ(nullptr, changed);

    EXPECT_EQ(0, parsers->DisposeParser(parser));
    EXPECT_EQ(0u, LiveStyleParsers(host));
    EXPECT_EQ(kSPUnknownHandleError, parsers->GetStroke(parser, &stroked, &color));
    EXPECT_EQ(kSPUnknownHandleError, parsers->DisposeParser(parser));
}

}  // namespace
