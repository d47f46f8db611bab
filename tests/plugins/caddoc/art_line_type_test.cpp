// Structural line types read from the swatch names of art colours in a
// stand-in document: which art and colours name a line type, the " Locked"
// suffix of imported colours, and what answers the caller's default.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "framework/plugin/QX_CadDocument.h"
#include "platform/host/documentbuilder.h"
#include "support/product_fixture.h"

namespace {

using standin::Art;
using standin::Document;
using standin::DocumentBuilder;
using standin::HandleOf;

class ArtLineTypeFixture : public fwtest::ProductTest {
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        for (const char* name : {kAICustomColorSuite, kAISwatchListSuite})
            suites.push_back(name);
        ASSERT_NE(nullptr, StartProduct());
        doc_ = &standin::NewDocument(host);
    }
    // A custom colour of the document, with a swatch of that name unless
    // `swatchName` is null.
    AIColor Colour(const std::string& colourName, const char* swatchName, float tint = 0)
    {
        auto colour = std::make_unique<standin::CustomColor>();
        colour->name = colourName;
        AIColor color{};
        color.kind = kAICustomColor;
        color.custom = reinterpret_cast<AICustomColorHandle>(colour.get());
        color.tint = tint;
        doc_->customColors.push_back(std::move(colour));
        if (swatchName) {
            auto swatch = std::make_unique<standin::Swatch>();
            swatch->name = swatchName;
            swatch->color = color;
            doc_->swatches.push_back(std::move(swatch));
        }
        return color;
    }
    Art* Stroked(Art* parent, const std::string& name, const AIColor& color)
    {
        Art* path = DocumentBuilder(*doc_).Path(parent, name);
        path->strokePaint = true;
        path->stroke = color;
        return path;
    }

    Document* doc_ = nullptr;
    QX_CadDocument cad_;
};

TEST_F(ArtLineTypeFixture, PathsByTheirStrokeSwatch)
{
    DocumentBuilder b(*doc_);
    Art* layer = b.AddLayer("Artwork")->group;
    const AIColor cut = Colour("Cut", "Cut");
    const AIColor crease = Colour("Crease Locked", "Crease Locked");
    const AIColor bleed = Colour("Outside Bleed Locked extra", "Outside Bleed Locked extra");
    const AIColor imported = Colour("JQ morvex_Partial cut", "JQ morvex_Partial cut");
    const AIColor lowerCase = Colour("cut and crease", "generic CUT AND CREASE");
    const AIColor poster = Colour("Poster Red", "Poster Red");
    const AIColor noSwatch = Colour("Crease", nullptr);
    // A tint of the cut colour is not the cut swatch's colour.
    AIColor cutTint = cut;
    cutTint.tint = 0.5f;
    // A swatch that names no line type hides a later one of the same colour:
    // the first swatch of a colour is its swatch.
    const AIColor shadowed = Colour("Shadowed", "Shadowed");
    doc_->swatches.push_back(std::make_unique<standin::Swatch>(standin::Swatch{"Cut", shadowed}));

    struct Case {
        const char* name;
        Art* art;
        bool found;
        int32_t lineType;  // with default 77
    };
    Art* unstroked = Stroked(layer, "unstroked", cut);
    unstroked->strokePaint = false;
    Art* grey = Stroked(layer, "grey", AIColor{kAIGrayColor, nullptr, nullptr, 1});
    Art* group = b.Group(layer, "group");
    Stroked(group, "cut inside", cut);
    Art* textFrame = b.Add(layer, kAITextFrameArt, "text");
    const Case cases[] = {
        {"cut", Stroked(layer, "cut", cut), true, 1},
        {"crease, imported suffix", Stroked(layer, "crease", crease), true, 2},
        {"suffix cut in the middle", Stroked(layer, "bleed", bleed), true, 11},
        {"morvex prefix", Stroked(layer, "imported", imported), true, 4},
        {"letter case", Stroked(layer, "lower", lowerCase), true, 5},
        {"swatch names no line type", Stroked(layer, "poster", poster), false, 77},
        {"colour without swatch", Stroked(layer, "no swatch", noSwatch), false, 77},
        {"tint of a line-type colour", Stroked(layer, "tint", cutTint), false, 77},
        {"first swatch of the colour", Stroked(layer, "shadowed", shadowed), false, 77},
        {"not stroked", unstroked, false, 77},
        {"grey stroke, no grey swatch", grey, false, 77},
        {"group of a cut path", group, false, 77},
        {"text frame", textFrame, false, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t lineType = -5;
        EXPECT_EQ(c.found, cad_.GetArtLineType(HandleOf(c.art), &lineType, 77));
        EXPECT_EQ(c.lineType, lineType);
    }
}

TEST_F(ArtLineTypeFixture, HostErrorsAnswerTheDefault)
{
    DocumentBuilder b(*doc_);
    Art* path = Stroked(b.AddLayer("Artwork")->group, "cut", Colour("Cut", "Cut"));
    int32_t lineType = -1;
    ASSERT_TRUE(cad_.GetArtLineType(HandleOf(path), &lineType, 0));
    ASSERT_EQ(1, lineType);

    for (const char* call :
         {"GetArtType", "GetPathStyle", "GetSwatchList", "CountSwatches", "GetAIColor", "GetSwatchName"}) {
        SCOPED_TRACE(call);
        host.FailCall(call, kvFourCC("ERR!"), 1);
        lineType = -1;
        EXPECT_FALSE(cad_.GetArtLineType(HandleOf(path), &lineType, 3));
        EXPECT_EQ(3, lineType);
    }
    // A handle of no art in the document.
    lineType = -1;
    EXPECT_FALSE(cad_.GetArtLineType(reinterpret_cast<AIArtHandle>(&lineType), &lineType, 3));
    EXPECT_EQ(3, lineType);
}

}  // namespace
