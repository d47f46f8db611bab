// Structural line types read from the swatch names of art colours in a
// stand-in document: which art and colours name a line type (paths by their
// stroke, texts by their runs' fill and stroke, other art by its style's
// stroke), the " Locked" suffix of imported colours, and what answers the
// caller's default.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/caddoc/QX_CadDocumentToolkit.h"
#include "platform/host/artstyle.h"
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
        for (const char* name : {kAICustomColorSuite, kAISwatchListSuite, kAIArtStyleParserSuite,
                                 kAITextFrameSuite, kATETextRangeSuite, kATECharFeaturesSuite,
                                 kATETextRunsIteratorSuite, kATEApplicationPaintSuite, kAIATEPaintSuite})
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

    // A point text of runs, each `length` characters with the fill and
    // stroke given (null: unassigned).
    struct RunPaint {
        int32_t length;
        const AIColor* fill;
        const AIColor* stroke;
    };
    Art* Text(Art* parent, const std::string& name, std::initializer_list<RunPaint> runs)
    {
        Art* text = DocumentBuilder(*doc_).Add(parent, kAITextFrameArt, name);
        for (const RunPaint& paint : runs) {
            standin::TextRun run;
            run.start = static_cast<int32_t>(text->text.size());
            run.length = paint.length;
            run.fillAssigned = paint.fill != nullptr;
            if (paint.fill)
                run.fill = *paint.fill;
            run.strokeAssigned = paint.stroke != nullptr;
            if (paint.stroke)
                run.stroke = *paint.stroke;
            text->text.append(static_cast<size_t>(paint.length), u'x');
            text->textRuns.push_back(run);
        }
        return text;
    }

    Document* doc_ = nullptr;
    QX_CadDocumentToolkit cad_;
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
    // Art other than paths and texts goes by the stroke of its art style.
    Art* strokedGroup = Stroked(b.Group(layer, "stroked group"), "inner cut", cut)->parent;
    strokedGroup->strokePaint = true;
    strokedGroup->stroke = crease;
    Art* posterGroup = b.Group(layer, "poster group");
    posterGroup->strokePaint = true;
    posterGroup->stroke = poster;
    Art* compound = b.CompoundPath(layer, "compound");
    compound->strokePaint = true;
    compound->stroke = cut;
    Art* unstrokedCompound = b.CompoundPath(layer, "unstroked compound");
    unstrokedCompound->stroke = cut;
    const AIColor grey1{kAIGrayColor, nullptr, nullptr, 1};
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
        {"text frame without characters", textFrame, false, 77},
        {"text filled with a line-type colour", Text(layer, "t1", {{3, &crease, nullptr}}), true, 2},
        {"text: a later run's fill", Text(layer, "t2", {{2, &poster, nullptr}, {2, &cut, nullptr}}), true, 1},
        {"text: the first run that names one",
         Text(layer, "t3", {{1, &grey1, nullptr}, {2, &bleed, &crease}, {2, &cut, nullptr}}), true, 11},
        {"text: a run's stroke when its fill names none", Text(layer, "t4", {{2, &poster, &crease}}), true,
         2},
        {"text: stroke without fill", Text(layer, "t5", {{4, nullptr, &imported}}), true, 4},
        {"text of colours that name none",
         Text(layer, "t6", {{2, &poster, &noSwatch}, {1, &cutTint, nullptr}}), false, 77},
        {"text without assigned colours", Text(layer, "t7", {{5, nullptr, nullptr}}), false, 77},
        {"group whose style strokes a crease", strokedGroup, true, 2},
        {"group whose style strokes no line type", posterGroup, false, 77},
        {"compound path stroked cut", compound, true, 1},
        {"compound path not stroked", unstrokedCompound, false, 77},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t lineType = -5;
        EXPECT_EQ(c.found, cad_.GetArtLineType(HandleOf(c.art), &lineType, 77));
        EXPECT_EQ(c.lineType, lineType);
    }
    // Every text range, run, feature, paint and parser went back.
    EXPECT_EQ(0u, standin::LiveTextObjects(host));
    EXPECT_EQ(0u, standin::LiveStyleParsers(host));
}

TEST_F(ArtLineTypeFixture, HostErrorsAnswerTheDefault)
{
    DocumentBuilder b(*doc_);
    Art* path = Stroked(b.AddLayer("Artwork")->group, "cut", Colour("Cut", "Cut"));
    const AIColor colourOfCrease = Colour("Crease", "Crease");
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
    // Texts and styled art: every failing host call answers the default and
    // leaves no host object behind.
    Art* text = Text(path->parent, "text", {{2, nullptr, &colourOfCrease}});
    Art* group = b.Group(path->parent, "group");
    group->strokePaint = true;
    group->stroke = colourOfCrease;
    struct Failing {
        Art* art;
        const char* call;
    };
    for (const Failing& f :
         {Failing{text, "GetArtType"}, Failing{text, "GetATETextRange"}, Failing{group, "GetArtStyle"},
          Failing{group, "NewParser"}, Failing{group, "ParseStyle"}, Failing{group, "GetStroke"},
          Failing{group, "GetSwatchName"}}) {
        SCOPED_TRACE(f.call);
        lineType = -1;
        ASSERT_TRUE(cad_.GetArtLineType(HandleOf(f.art), &lineType, 0));
        ASSERT_EQ(2, lineType);
        host.FailCall(f.call, kvFourCC("ERR!"), 1);
        lineType = -1;
        EXPECT_FALSE(cad_.GetArtLineType(HandleOf(f.art), &lineType, 3));
        EXPECT_EQ(3, lineType);
    }
    EXPECT_EQ(0u, standin::LiveTextObjects(host));
    EXPECT_EQ(0u, standin::LiveStyleParsers(host));

    // A handle of no art in the document.
    lineType = -1;
    EXPECT_FALSE(cad_.GetArtLineType(reinterpret_cast<AIArtHandle>(&lineType), &lineType, 3));
    EXPECT_EQ(3, lineType);
}

}  // namespace
