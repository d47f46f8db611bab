// The art walk over stand-in documents: the collection order for each
// option the plug-ins use, the branches no plug-in reaches (one small
// fixture each), attribute masks and filters, setters after the walk, and
// host answers that would lead the walk in circles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/plugin/QXW_ArtIterator.h"
#include "platform/host/documentbuilder.h"
#include "support/product_fixture.h"

namespace {

using fwtest::ProductTest;
using standin::Art;
using standin::Document;
using standin::DocumentBuilder;
using standin::HandleOf;
using standin::Layer;

class ArtWalk : public ProductTest {
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        ASSERT_NE(nullptr, StartProduct());
        doc_ = &standin::NewDocument(host);
    }

    // The names of what the iterator hands out, space-separated.
    std::string Names(QXW_ArtIterator& iterator)
    {
        std::string names;
        AIArtHandle art = nullptr;
        while (iterator.Next(&art)) {
            Art* record = doc_->ArtOf(art);
            names += (names.empty() ? "" : " ") + (record ? record->name : std::string("?"));
        }
        return names;
    }
    std::string Walk(Art* start, uint32_t options)
    {
        QXW_ArtIterator iterator(HandleOf(start));
        iterator.SetOptions(options);
        return Names(iterator);
    }

    // LG {G1 {P1, C1 {Ca, Cb}, hidden G2 {P2}}, placed PL (content PC),
    // pattern-filled P3 (pattern art PA {PP})}
    Layer* BuildFixture()
    {
        DocumentBuilder b(*doc_);
        Layer* layer = b.AddLayer("LG");
        Art* lg = layer->group;
        Art* g1 = b.Group(lg, "G1");
        b.Path(g1, "P1");
        Art* c1 = b.CompoundPath(g1, "C1");
        b.Path(c1, "Ca");
        b.Path(c1, "Cb");
        Art* g2 = b.Group(g1, "G2", kAIArtHidden);
        b.Path(g2, "P2");
        b.Placed(lg, "PL", b.Path(nullptr, "PC"));
        Art* pa = b.Group(nullptr, "PA");
        b.Path(pa, "PP");
        b.FillWithPattern(b.Path(lg, "P3"), "Pattern", pa);
        return layer;
    }

    Document* doc_ = nullptr;
};

TEST_F(ArtWalk, OptionsDecideWhatIsCollectedAndInWhichOrder)
{
    Layer* layer = BuildFixture();
    struct Case {
        uint32_t options;
        const char* expected;
    };
    const Case cases[] = {
        {0, "P1 C1 P2 PL P3"},
        // 0x400 alone is 1024 and stands for everything; bit 1 has no effect
        // and shows what 0x400 itself does.
        {0x401, "LG G1 P1 C1 G2 P2 PL P3"},
        {4, "G1 PL P3"},
        {1026, "LG G1 P1 C1 Ca Cb G2 P2 PL P3"},
        {1024, "LG G1 P1 C1 Ca Cb G2 P2 PL PC P3 PA PP"},
        {0x47DB, "LG G1 P1 C1 Ca Cb G2 P2 PL PC P3 PA PP"},
        {0x800 | 0x400, "LG G1 P1 C1 G2 PL P3"},
        {0x200 | 0x400, "LG G1 P1 C1 G2 P2 PL P3 PA PP"},
        {0x200, "P1 C1 P2 PL PP"},
        {0x80, "P1 C1 P2 PC P3"},
        {0x2, "P1 Ca Cb P2 PL P3"},
        {9234, "LG G1 P1 C1 Ca Cb G2 P2 PL P3"},            // 0x2412
        {10139, "LG G1 P1 C1 Ca Cb G2 P2 PL PC P3 PA PP"},  // 0x279B
    };
    for (const Case& c : cases) {
        QXW_ArtIterator fromLayer(HandleOf(layer));
        fromLayer.SetOptions(c.options);
        EXPECT_EQ(c.expected, Names(fromLayer)) << "layer, options " << c.options;
        EXPECT_EQ(c.expected, Walk(layer->group, c.options)) << "art, options " << c.options;
        QXW_ArtIterator document;
        document.SetOptions(c.options);
        EXPECT_EQ(c.expected, Names(document)) << "document, options " << c.options;
    }
    QXW_ArtIterator widened;
    widened.SetOptions(1024);
    EXPECT_EQ(0x47DBu, widened.GetOptions());
    widened.SetOptions(1026);
    EXPECT_EQ(1026u, widened.GetOptions());
}

TEST_F(ArtWalk, SettersFailOnceTheWalkRan)
{
    Layer* layer = BuildFixture();
    QXW_ArtIterator iterator(HandleOf(layer));
    AIArtHandle art = nullptr;
    ASSERT_TRUE(iterator.Next(&art));
    EXPECT_EQ("P1", doc_->ArtOf(art)->name);
    EXPECT_EQ(1, iterator.SetOptions(0x401));
    EXPECT_EQ(1, iterator.SetAttributeMasks(kAIArtHidden, 0));
    EXPECT_EQ(1, iterator.SetLayerMasks(0, kQXW_LayerVisible));
    EXPECT_EQ(1, iterator.SetLayerFilter(nullptr));
    EXPECT_EQ(1, iterator.SetAcceptFilter(nullptr, nullptr));
    EXPECT_EQ("C1 P2 PL P3", Names(iterator));
    EXPECT_FALSE(iterator.Next(&art));
    EXPECT_EQ(nullptr, art);
    EXPECT_EQ(0u, iterator.GetOptions());
    EXPECT_EQ(7, iterator.GetNextCount());  // five arts, two ends
    EXPECT_EQ(5, iterator.GetCollectedCount());
}

TEST_F(ArtWalk, AttributeMasksAndAcceptFilter)
{
    Layer* layer = BuildFixture();
    doc_->FindArt("P1")->attributes |= kAIArtSelected;
    doc_->FindArt("P3")->attributes |= kAIArtSelected | kAIArtLocked;
    doc_->FindArt("C1")->attributes |= 0x8000;  // not a tested bit
    struct Case {
        int32_t must, mustNot;
        const char* expected;
    };
    const Case cases[] = {
        {kAIArtSelected, 0, "P1 P3"},
        {kAIArtSelected, kAIArtLocked, "P1"},
        {0, kAIArtHidden, "LG G1 P1 C1 P2 PL P3"},  // hidden G2 left out, not its contents
        {0x8000, 0, "LG G1 P1 C1 G2 P2 PL P3"},     // untested bits are ignored
    };
    for (const Case& c : cases) {
        QXW_ArtIterator iterator(HandleOf(layer));
        iterator.SetOptions(0x401);
        iterator.SetAttributeMasks(c.must, c.mustNot);
        EXPECT_EQ(c.expected, Names(iterator)) << c.must << " " << c.mustNot;
    }
    static std::vector<std::string> asked;
    asked.clear();
    auto pathsOnly = [](AIArtHandle art, void* user) {
        Document* doc = static_cast<Document*>(user);
        asked.push_back(doc->ArtOf(art)->name);
        return doc->ArtOf(art)->type == kAIPathArt;
    };
    QXW_ArtIterator filtered(HandleOf(layer));
    filtered.SetOptions(0x401);
    filtered.SetAttributeMasks(0, kAIArtSelected);
    filtered.SetAcceptFilter(pathsOnly, doc_);
    EXPECT_EQ("P2", Names(filtered));
    // Asked only about art that passed the masks.
    EXPECT_EQ((std::vector<std::string>{"LG", "G1", "C1", "G2", "P2", "PL"}), asked);
}

TEST_F(ArtWalk, DocumentWalkFollowsTheLayerMasks)
{
    DocumentBuilder b(*doc_);
    Layer* shown = b.AddLayer("Shown");
    Layer* hidden = b.AddLayer("Hidden", standin::kLayerDefaultFlags & ~standin::kLayerVisible);
    Layer* sub = b.AddLayer("Sub", standin::kLayerDefaultFlags, shown);
    b.Path(shown->group, "S1");
    b.Path(hidden->group, "H1");
    Art* inner = b.Group(sub->group, "SG");
    b.Path(inner, "S2");
    b.Path(shown->group, "S3");

    QXW_ArtIterator all;
    EXPECT_EQ("S2 S1 S3 H1", Names(all));
    QXW_ArtIterator visible;
    visible.SetLayerMasks(kQXW_LayerVisible, 0);
    EXPECT_EQ("S2 S1 S3", Names(visible));
    // Option 4: the layers' own groups are walked into, a sublayer's group has
    // a parent and is collected whole.
    QXW_ArtIterator whole;
    whole.SetOptions(4);
    EXPECT_EQ("Sub S1 S3 H1", Names(whole));
    QXW_ArtIterator filtered;
    filtered.SetLayerFilter(
        [](AILayerHandle layer) { return reinterpret_cast<Layer*>(layer)->title == "Hidden"; });
    EXPECT_EQ("H1", Names(filtered));
}

TEST_F(ArtWalk, PluginArtResultAndEditArt)
{
    DocumentBuilder b(*doc_);
    Art* lg = b.AddLayer("L")->group;
    Art* plugin = b.Add(lg, kAIPluginArt, "PG");
    plugin->result = b.Group(nullptr, "R");
    b.Path(plugin->result, "R1");
    plugin->edit = b.Group(nullptr, "E");
    b.Path(plugin->edit, "E1");
    b.Add(lg, kAIPluginArt, "Empty");  // no result art
    struct Case {
        uint32_t options;
        const char* expected;
    };
    const Case cases[] = {
        {0, "PG Empty"},      {0x10, "R1"}, {0x10 | 0x2000, "E1"}, {0x10 | 0x400, "L PG R R1"},
        {0x2000, "PG Empty"},  // the edit option alone does nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Walk(lg, c.options)) << c.options;
}

TEST_F(ArtWalk, StyledArtReplacesWhatItShows)
{
    DocumentBuilder b(*doc_);
    Art* lg = b.AddLayer("L")->group;
    Art* group = b.Group(lg, "G");
    b.Path(group, "G1");
    group->styled = b.Group(nullptr, "GS");
    b.Path(group->styled, "GS1");
    Art* path = b.Path(lg, "P");
    path->styled = b.Group(nullptr, "PS");
    b.Path(path->styled, "PS1");
    Art* self = b.Path(lg, "Self");
    self->styled = self;  // its own styled art: not usable
    Art* shown = b.Group(lg, "Shown");
    shown->isStyledArt = true;  // styled art itself: its own is not used
    shown->styled = b.Path(nullptr, "Never");
    b.Path(shown, "Sh1");
    Art* other = b.Add(lg, kAIOtherArt14, "X14");
    other->styled = b.Path(nullptr, "X14S");
    Art* plugin = b.Add(lg, kAIPluginArt, "PS-art");
    plugin->isStyledArt = true;
    plugin->result = b.Path(nullptr, "PR");
    struct Case {
        uint32_t options;
        const char* expected;
    };
    const Case cases[] = {
        {0, "G1 P Self Sh1 X14 PS-art"},
        {0x40, "GS1 PS1 Self Sh1 X14S PR"},
        {0x40 | 0x400, "L G GS GS1 P PS PS1 Self Shown Sh1 X14 X14S PS-art PR"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Walk(lg, c.options)) << c.options;
}

TEST_F(ArtWalk, SymbolTextUnknownAndEnvelopeBranches)
{
    DocumentBuilder b(*doc_);
    Art* lg = b.AddLayer("L")->group;
    Art* definition = b.Group(nullptr, "D");
    b.Path(definition, "D1");
    b.SymbolInstance(lg, "SI", "Symbol", definition);
    Art* text = b.Add(lg, kAITextFrameArt, "T");
    text->styled = b.Group(nullptr, "TS");
    b.Path(text->styled, "TS1");
    Art* unknown = b.Add(lg, 0, "U");
    unknown->canHaveChildren = true;
    b.Path(unknown, "U1");
    Art* closed = b.Add(lg, 0, "Closed");  // the host says: do not look inside
    b.Path(closed, "C1");
    Art* envelope = b.Add(lg, kAIPluginArt, "EN");
    envelope->envelope = envelope->envelopeHasContents = true;
    envelope->envelopeContents = b.Group(nullptr, "EC");
    b.Path(envelope->envelopeContents, "EC1");
    Art* half = b.Add(lg, kAIPluginArt, "Half");  // only one query says envelope
    half->envelope = true;
    half->envelopeContents = b.Path(nullptr, "HC");
    b.Add(lg, 9, "Raster");  // any other type is collected
    struct Case {
        uint32_t options;
        const char* expected;
    };
    const Case cases[] = {
        {0, "SI T EN Half Raster"},
        {0x100, "D1 T EN Half Raster"},
        {0x100 | 0x400, "L SI D D1 T EN Half Raster"},
        {0x8000, "SI TS1 EN Half Raster"},
        {0x4000, "SI T U1 EN Half Raster"},
        {0x10000, "SI T EN EC1 Half Raster"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Walk(lg, c.options)) << c.options;
}

TEST_F(ArtWalk, GuidesAndLockedContainers)
{
    DocumentBuilder b(*doc_);
    Art* lg = b.AddLayer("L")->group;
    b.Path(lg, "Guide")->guide = true;
    b.Path(lg, "Line");
    Art* locked = b.Group(lg, "LK", kAIArtLocked);
    b.Path(locked, "L1");
    struct Case {
        uint32_t options;
        const char* expected;
    };
    const Case cases[] = {
        {0, "Guide Line L1"},
        {0x20, "Line L1"},
        {0x1000, "Guide Line"},
        {0x1000 | 0x400, "L Guide Line LK"},
        {0x800 | 0x400, "L Guide Line LK L1"},  // locked is not hidden
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Walk(lg, c.options)) << c.options;
}

TEST_F(ArtWalk, FailedQueriesAndLoopsInTheHostsAnswers)
{
    Layer* layer = BuildFixture();
    // A failed style query counts as no pattern: P3 is collected itself.
    host.FailCall("GetPathStyle", kvFourCC("Fail"));
    EXPECT_EQ("P1 C1 P2 PL P3", Walk(layer->group, 0x200));
    host.FailCall("GetPathStyle", 0, 0);

    // A pattern whose art is filled with the same pattern.
    DocumentBuilder b(*doc_);
    Art* tile = b.Group(nullptr, "Tile");
    Art* inner = b.Path(tile, "Inner");
    Art* outer = b.Path(layer->group, "Outer");
    standin::Pattern* pattern = b.FillWithPattern(outer, "Loop", tile);
    inner->fillPaint = true;
    inner->fillKind = kAIPatternColor;
    inner->fillPattern = pattern;
    EXPECT_EQ("LG G1 P1 C1 G2 P2 PL P3 PA PP Outer Tile Inner", Walk(layer->group, 0x200 | 0x400));

    // Art of another document, and no document at all.
    Art* stranger = standin::NewDocument(host).NewArt(kAIPathArt, "Stranger");
    standin::SetCurrentDocument(host, doc_);
    EXPECT_EQ("", Walk(stranger, 0));
    standin::CloseDocument(host, doc_);
    QXW_ArtIterator none;
    EXPECT_EQ("", Names(none));
    QXW_ArtIterator nullLayer(static_cast<AILayerHandle>(nullptr));
    AIArtHandle art = nullptr;
    EXPECT_FALSE(nullLayer.Next(&art));
}

TEST_F(ArtWalk, LoopsAndSharedPatternsFarBelowTheStart)
{
    // Forty nested groups, so that what the walk is inside reaches well past
    // the first few levels; at the bottom two paths share one pattern, and a
    // path of the pattern's art is filled with a pattern whose art is the
    // group thirty levels down, which the walk is inside when it gets there.
    DocumentBuilder b(*doc_);
    Layer* layer = b.AddLayer("Deep");
    Art* outer = b.Group(layer->group, "G0");
    Art* bottom = outer;
    Art* middle = nullptr;
    for (int level = 1; level < 40; ++level) {
        bottom = b.Group(bottom, "G");
        if (level == 30)
            middle = bottom;
    }
    Art* tile = b.Group(nullptr, "Tile");
    b.Path(tile, "Inner");
    Art* first = b.Path(bottom, "A");
    standin::Pattern* shared = b.FillWithPattern(first, "Shared", tile);
    Art* second = b.Path(bottom, "B");
    second->fillPaint = true;
    second->fillKind = kAIPatternColor;
    second->fillPattern = shared;
    b.FillWithPattern(b.Path(tile, "Back"), "Loop", middle);

    // Each path walks the shared pattern in turn; the pattern leading back
    // up is not walked again.
    std::string groups;
    for (int level = 1; level < 40; ++level)
        groups += " G";
    const std::string tileWalk = " Tile Inner Back";
    EXPECT_EQ("G0" + groups + " A" + tileWalk + " B" + tileWalk, Walk(outer, 0x200 | 0x400));
}

}  // namespace
