// The palette's cut and crease tools on documents built by code, in a
// product started in process: which anchors are corners, how selected paths
// come apart, which art is left whole, the line-type tests over groups and
// compound paths, and selecting every cut and crease path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "framework/plugin/QXW_AISuiteManager.h"
#include "platform/host/document.h"
#include "platform/host/documentbuilder.h"
#include "plugins/boxtoolkit/ui/CutCreaseSelection.h"
#include "support/product_fixture.h"

namespace {

using standin::Art;
using standin::DocumentBuilder;
using standin::HandleOf;
using standin::Layer;
using standin::PathSegment;

AIPathSegment CutCreaseAnchor(AIFloatPoint p, AIFloatPoint in, AIFloatPoint out)
{
    return AIPathSegment{p, in, out, 0};
}

TEST(CutCreaseCorner, CornersByTheirHandles)
{
    struct Case {
        const char* name;
        AIFloatPoint in, out;  // the point is (0, 0)
        bool corner;
    };
    const Case cases[] = {
        {"no handles", {0, 0}, {0, 0}, true},
        {"only an out handle", {0, 0}, {1, 1}, true},
        {"only an in handle", {-1, -1}, {0, 0}, true},
        {"one line, opposite", {-2, -2}, {1, 1}, false},
        {"one line within the tolerance", {-1, -1.005f}, {1, 1}, false},
        {"in handle steeper", {-1, -2}, {1, 1}, true},
        {"in handle flatter", {-2, -1}, {1, 1}, true},
        {"cusp: both the same way", {2, 2}, {1, 1}, true},
        {"vertical, opposite", {0, -3}, {0, 1}, false},
        {"vertical, the same way", {0, 2}, {0, 1}, true},
        {"horizontal, opposite", {4, 0}, {-1, 0}, false},
        {"horizontal, the same way", {-4, 0}, {-1, 0}, true},
        {"out handle vertical only", {-1, -1}, {0, 1}, true},
        {"out handle horizontal only", {-1, -1}, {1, 0}, true},
        {"in handle vertical only", {0, -1}, {1, 1}, true},
        // A signed ratio test would split a turn but keep its mirror image
        // (the same turn across the line y = x) whole.
        {"a turn: the in handle steeper", {-1, -1.5f}, {1, 1}, true},
        {"its mirror image: the in handle flatter", {-1.5f, -1}, {1, 1}, true},
        // Same-way handles on one slanted line: the ratios agree.
        {"cusp of unequal handles on a slant", {3, 1.5f}, {2, 1}, true},
        // The ratios' difference scales with the handles' length ratio: the
        // test is made both ways round.
        {"short in handle just off the line", {-0.505f, -0.5f}, {1, 1}, true},
        {"the same anchor drawn the other way", {1, 1}, {-0.505f, -0.5f}, true},
        {"long in handle within the tolerance both ways", {-2, -2.008f}, {1, 1}, false},
        {"tiny in handle on the horizontal", {-0.001f, 0}, {1, 1}, true},
        {"the same anchor drawn the other way", {1, 1}, {-0.001f, 0}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.corner, IsCornerAnchor(CutCreaseAnchor({0, 0}, c.in, c.out))) << c.name;
    // Away from the origin the same.
    EXPECT_FALSE(IsCornerAnchor(CutCreaseAnchor({10, 20}, {8, 18}, {11, 21})));
    EXPECT_TRUE(IsCornerAnchor(CutCreaseAnchor({10, 20}, {12, 22}, {11, 21})));
}

// An anchor is a corner or not whichever way the path runs (in and out
// handles swapped) and in an outline's mirror images: over random anchors
// built to reach every branch, handles on the axis lines, on one line
// through the point and just off it, of equal and unequal lengths.
TEST(CutCreaseCorner, TheSameAnchorWhicheverWayTheOutlineIsDrawn)
{
    std::mt19937 random(20261225);
    std::uniform_int_distribution<int> kind(0, 5);
    std::uniform_real_distribution<float> coordinate(-50, 50);
    std::uniform_real_distribution<float> scale(-4, 4);
    std::uniform_real_distribution<float> noise(-0.02f, 0.02f);
    auto handle = [&](const AIFloatPoint& p, const AIFloatPoint& other) -> AIFloatPoint {
        switch (kind(random)) {
        case 0: return p;
        case 1: return {p.h, p.v + coordinate(random)};
        case 2: return {p.h + coordinate(random), p.v};
        case 3: {
            // On the line through the point and the other handle.
            float k = scale(random);
            return {p.h + k * (other.h - p.h), p.v + k * (other.v - p.v)};
        }
        case 4: {
            float k = scale(random);
            return {p.h + k * (other.h - p.h) + noise(random), p.v + k * (other.v - p.v) + noise(random)};
        }
        default: return {p.h + coordinate(random), p.v + coordinate(random)};
        }
    };
    int corners = 0, smooth = 0;
    for (int n = 0; n < 20000; ++n) {
        const AIFloatPoint p{std::round(coordinate(random)), std::round(coordinate(random))};
        const AIFloatPoint out{p.h + coordinate(random), p.v + coordinate(random)};
        const AIFloatPoint in = handle(p, out);
        const bool corner = IsCornerAnchor(CutCreaseAnchor(p, in, out));
        (corner ? corners : smooth)++;
        const auto mirrored = [](AIFloatPoint a) { return AIFloatPoint{a.v, a.h}; };
        const auto flipped = [](AIFloatPoint a) { return AIFloatPoint{a.h, -a.v}; };
        ASSERT_EQ(corner, IsCornerAnchor(CutCreaseAnchor(p, out, in)))
            << "reversed: p " << p.h << "," << p.v << " in " << in.h << "," << in.v << " out " << out.h << ","
            << out.v;
        ASSERT_EQ(corner, IsCornerAnchor(CutCreaseAnchor(mirrored(p), mirrored(in), mirrored(out))))
            << "across y = x: p " << p.h << "," << p.v << " in " << in.h << "," << in.v << " out " << out.h
            << "," << out.v;
        ASSERT_EQ(corner, IsCornerAnchor(CutCreaseAnchor(flipped(p), flipped(in), flipped(out))))
            << "upside down: p " << p.h << "," << p.v << " in " << in.h << "," << in.v << " out " << out.h
            << "," << out.v;
    }
    // Both answers were reached often.
    EXPECT_GT(corners, 1000);
    EXPECT_GT(smooth, 1000);
}

class CutCreaseTools : public fwtest::ProductTest {
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        for (const char* name : {kAIArtSetSuite, kAITagSuite, kAICustomColorSuite, kAISwatchListSuite})
            suites.push_back(name);
        ASSERT_NE(nullptr, StartProduct());
        doc_ = &standin::NewDocument(host);
        cut_ = Colour("Cut");
        crease_ = Colour("Crease Locked");
        other_ = Colour("Poster Red");
        layer_ = DocumentBuilder(*doc_).AddLayer("Die");
    }
    AIColor Colour(const std::string& name) { return standin::DocumentBuilder(*doc_).SwatchColour(name); }
    Art* Stroke(Art* art, const AIColor& color)
    {
        art->strokePaint = true;
        art->stroke = color;
        return art;
    }
    // A cut path through the points (corner anchors), selected.
    Art* Polyline(Art* parent, const std::string& name, std::initializer_list<AIRealPoint> points,
                  bool closed = false, int32_t attributes = kAIArtSelected)
    {
        Art* path = DocumentBuilder(*doc_).PathThrough(parent, name, points, closed);
        path->attributes = attributes;
        return Stroke(path, cut_);
    }
    // The selected paths the split made in the group: new, unnamed.
    std::vector<Art*> Pieces(Art* parent)
    {
        std::vector<Art*> pieces;
        for (Art* child = parent->firstChild; child; child = child->next)
            if (child->type == kAIPathArt && child->name.empty())
                pieces.push_back(child);
        return pieces;
    }
    static std::vector<std::vector<double>> Anchors(const Art* path)
    {
        std::vector<std::vector<double>> anchors;
        for (const PathSegment& s : path->segments)
            anchors.push_back({s.p.h, s.p.v, s.in.h, s.in.v, s.out.h, s.out.v});
        return anchors;
    }
    static std::vector<std::vector<double>> Anchors(const Art* path, std::initializer_list<int> indices)
    {
        std::vector<std::vector<double>> all = Anchors(path), chosen;
        for (int index : indices)
            chosen.push_back(all[size_t(index)]);
        return chosen;
    }

    standin::Document* doc_ = nullptr;
    Layer* layer_ = nullptr;
    AIColor cut_{}, crease_{}, other_{};
};

TEST_F(CutCreaseTools, SelectedPathsComeApartAtCorners)
{
    DocumentBuilder b(*doc_);
    struct Case {
        const char* name;
        std::function<Art*(Art*)> make;
        // Anchor indices of the original in each piece, in the order made.
        std::vector<std::vector<int>> pieces;
    };
    const std::vector<Case> cases = {
        {"open polyline of four straight segments",
         [&](Art* g) {
             return Polyline(g, "polyline", {{0, 0}, {10, 0}, {10, 10}, {20, 10}, {20, 20}});
         },
         {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
        {"closed rectangle",
         [&](Art* g) {
             return Polyline(g, "rectangle", {{0, 0}, {40, 0}, {40, 20}, {0, 20}}, true);
         },
         {{0, 1}, {1, 2}, {2, 3}, {3, 0}}},
        {"smooth S curve, slanted handles",
         [&](Art* g) {
             Art* s = Polyline(g, "S", {{0, 0}, {50, 50}, {100, 100}});
             s->segments[0].out = {30, 0};
             s->segments[1].in = {40, 30};
             s->segments[1].out = {60, 70};
             s->segments[2].in = {70, 100};
             return s;
         },
         {{0, 1, 2}}},
        {"closed circle of four smooth anchors",
         [&](Art* g) {
             Art* c = Polyline(g, "circle", {{10, 0}, {0, 10}, {-10, 0}, {0, -10}}, true);
             const double k = 5.5;
             c->segments[0].in = {10, -k}, c->segments[0].out = {10, k};
             c->segments[1].in = {k, 10}, c->segments[1].out = {-k, 10};
             c->segments[2].in = {-10, k}, c->segments[2].out = {-10, -k};
             c->segments[3].in = {-k, -10}, c->segments[3].out = {k, -10};
             return c;
         },
         {{0, 1, 2, 3, 0}}},
        {"in handle flatter than the out handle",
         [&](Art* g) {
             Art* p = Polyline(g, "flatter", {{-5, -5}, {0, 0}, {5, 5}});
             p->segments[1].in = {-2, -1};
             p->segments[1].out = {1, 1};
             return p;
         },
         {{0, 1}, {1, 2}}},
        {"cusp",
         [&](Art* g) {
             Art* p = Polyline(g, "cusp", {{-5, 0}, {0, 0}, {5, 0}});
             p->segments[1].in = {1, 3};
             p->segments[1].out = {2, 6};
             return p;
         },
         {{0, 1}, {1, 2}}},
        {"closed path smooth at its last anchor keeps the closing stretch with it",
         [&](Art* g) {
             Art* p = Polyline(g, "teardrop", {{0, 0}, {10, 0}, {5, 5}}, true);
             p->segments[2].in = {8, 5};
             p->segments[2].out = {2, 5};
             return p;
         },
         {{0, 1}, {1, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Art* group = b.Group(layer_->group, std::string("group of ") + c.name);
        Art* original = c.make(group);
        std::vector<std::vector<std::vector<double>>> expected;
        for (const std::vector<int>& indices : c.pieces) {
            std::vector<std::vector<double>> piece;
            for (int index : indices)
                piece.push_back(Anchors(original)[size_t(index)]);
            expected.push_back(piece);
        }
        SplitSelectedPaths();
        EXPECT_TRUE(original->disposed);
        std::vector<Art*> pieces = Pieces(group);
        ASSERT_EQ(expected.size(), pieces.size());
        // Each piece goes directly above the path: below the pieces made
        // before it, so the group lists them in the order they were made.
        for (size_t i = 0; i < pieces.size(); ++i) {
            const Art* piece = pieces[i];
            EXPECT_EQ(expected[i], Anchors(piece)) << "piece " << i;
            EXPECT_FALSE(piece->closed);
            EXPECT_EQ(kAIArtSelected, piece->attributes & kAIArtSelected);
            EXPECT_TRUE(piece->strokePaint);
            EXPECT_EQ(cut_.custom, piece->stroke.custom);
        }
        // Done with this case: its pieces leave the selection.
        for (Art* piece : pieces)
            piece->attributes = 0;
    }
    EXPECT_EQ(0u, standin::LiveArtSets(host));
}

// The same outline drawn the other way round comes apart into the same
// pieces: an anchor with only an in handle, one with only an out handle, a
// short in handle just off the line of the out handle, a smooth anchor and
// a cusp.
TEST_F(CutCreaseTools, AReversedPathGivesTheSamePieces)
{
    DocumentBuilder b(*doc_);
    struct Handles {
        AIRealPoint p, in, out;
    };
    const std::vector<Handles> drawn = {
        {{0, 0}, {0, 0}, {10, 10}},
        {{50, 0}, {40, 5}, {50, 0}},
        {{100, 0}, {100, 0}, {110, 5}},
        {{150, 0}, {144.95, -5}, {160, 10}},
        {{200, 0}, {190, -10}, {210, 10}},
        {{250, 0}, {260, 5}, {255, 2.5}},
        {{300, 0}, {290, 0}, {300, 0}},
    };
    // Each piece as the list of its anchors run from left to right.
    auto split = [&](bool reversed) {
        Art* group = b.Group(layer_->group, reversed ? "drawn right to left" : "drawn left to right");
        std::vector<AIRealPoint> points;
        for (const Handles& h : drawn)
            points.push_back(h.p);
        Art* path = DocumentBuilder(*doc_).PathThrough(group, "outline", {{0, 0}, {1, 1}}, false);
        path->attributes = kAIArtSelected;
        Stroke(path, cut_);
        path->segments.clear();
        for (size_t k = 0; k < drawn.size(); ++k) {
            const Handles& h = drawn[reversed ? drawn.size() - 1 - k : k];
            PathSegment segment{};
            segment.p = h.p;
            segment.in = reversed ? h.out : h.in;
            segment.out = reversed ? h.in : h.out;
            path->segments.push_back(segment);
        }
        SplitSelectedPaths();
        EXPECT_TRUE(path->disposed);
        std::vector<std::vector<std::vector<double>>> pieces;
        for (Art* piece : Pieces(group)) {
            std::vector<std::vector<double>> anchors;
            for (const PathSegment& s : piece->segments) {
                const AIRealPoint& in = reversed ? s.out : s.in;
                const AIRealPoint& out = reversed ? s.in : s.out;
                anchors.push_back({s.p.h, s.p.v, in.h, in.v, out.h, out.v});
            }
            if (reversed)
                std::reverse(anchors.begin(), anchors.end());
            pieces.push_back(anchors);
            piece->attributes = 0;
        }
        std::sort(pieces.begin(), pieces.end());
        return pieces;
    };
    const auto forward = split(false);
    const auto backward = split(true);
    ASSERT_EQ(5u, forward.size()) << "corners at the anchors 1, 2, 3 and 5";
    EXPECT_EQ(forward, backward);
}

TEST_F(CutCreaseTools, ArtThatIsKeptWhole)
{
    DocumentBuilder b(*doc_);
    Layer* locked = b.AddLayer("Locked", standin::kLayerVisible | standin::kLayerPreview);
    Layer* hidden = b.AddLayer("Hidden", standin::kLayerEditable | standin::kLayerPreview);
    Layer* inner = b.AddLayer("Inner", standin::kLayerDefaultFlags, locked);
    Art* lockedGroup = b.Group(layer_->group, "locked group", kAIArtLocked);
    Art* hiddenGroup = b.Group(layer_->group, "hidden group", kAIArtHidden);
    std::initializer_list<AIRealPoint> corners = {{0, 0}, {10, 0}, {10, 10}};
    std::vector<Art*> kept = {
        Polyline(layer_->group, "locked", corners, false, kAIArtSelected | kAIArtLocked),
        Polyline(layer_->group, "hidden", corners, false, kAIArtSelected | kAIArtHidden),
        Polyline(lockedGroup, "in a locked group", corners),
        Polyline(hiddenGroup, "in a hidden group", corners),
        Polyline(locked->group, "on a locked layer", corners),
        Polyline(hidden->group, "on a hidden layer", corners),
        Polyline(inner->group, "on a sublayer of a locked layer", corners),
        b.Tag(Polyline(layer_->group, "placed design line", corners), "QPF_CG_MvdType", "line"),
        Polyline(layer_->group, "one anchor", {{3, 3}}),
    };
    Art* split = Polyline(layer_->group, "split", corners);
    size_t artBefore = doc_->ArtCount();

    SplitSelectedPaths();
    for (Art* art : kept) {
        SCOPED_TRACE(art->name);
        EXPECT_FALSE(art->disposed);
        EXPECT_EQ(art->name == "one anchor" ? 1u : 3u, art->segments.size());
    }
    EXPECT_TRUE(split->disposed);
    EXPECT_EQ(artBefore + 2, doc_->ArtCount()) << "two pieces of the one path split, nothing else";
}

TEST_F(CutCreaseTools, RefusedPieceKeepsThePath)
{
    Art* path = Polyline(layer_->group, "path", {{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // The second piece cannot be made: the first goes again, the path stays.
    host.FailCall("NewArt", kvFourCC("NEW!"), 1, 1);
    SplitSelectedPaths();
    EXPECT_FALSE(path->disposed);
    EXPECT_EQ(4u, path->segments.size());
    std::vector<Art*> left = Pieces(layer_->group);
    EXPECT_TRUE(left.empty());
    EXPECT_EQ(0u, standin::LiveArtSets(host));
}

TEST_F(CutCreaseTools, LineTypeTestsOverContainers)
{
    DocumentBuilder b(*doc_);
    Art* root = layer_->group;
    auto stroked = [&](Art* parent, const char* name, const AIColor& color) {
        return Stroke(b.Path(parent, name), color);
    };
    Art* cutAndText = b.Group(root, "cut and text");
    stroked(cutAndText, "cut", cut_);
    b.Add(cutAndText, kAITextFrameArt, "text");
    Art* empty = b.Group(root, "empty");
    Art* emptyCompound = b.CompoundPath(root, "empty compound");
    Art* cutsDeep = b.Group(root, "cuts at every depth");
    stroked(cutsDeep, "cut 1", cut_);
    Art* nested = b.Group(cutsDeep, "nested");
    stroked(nested, "cut 2", cut_);
    Art* compound = b.CompoundPath(nested, "compound");
    stroked(compound, "cut 3", cut_);
    stroked(compound, "cut 4", cut_);
    Art* mixed = b.Group(root, "cut and crease");
    stroked(mixed, "cut", cut_);
    stroked(mixed, "crease", crease_);
    Art* creaseCompound = b.CompoundPath(root, "crease compound");
    stroked(creaseCompound, "crease", crease_);
    Art* otherInside = b.Group(root, "cut and a poster colour");
    stroked(otherInside, "cut", cut_);
    Art* deepCompound = b.CompoundPath(b.Group(otherInside, "inner"), "compound");
    stroked(deepCompound, "poster", other_);
    Art* unstroked = b.Path(root, "unstroked");
    Art* text = b.Add(root, kAITextFrameArt, "text alone");

    struct Case {
        Art* art;
        bool nonCutCrease, allCut, allCrease;
    };
    const Case cases[] = {
        {cutAndText, true, false, false},   {empty, false, true, true},
        {emptyCompound, false, true, true}, {cutsDeep, false, true, false},
        {mixed, false, false, false},       {creaseCompound, false, false, true},
        {otherInside, true, false, false},  {unstroked, true, false, false},
        {text, true, false, false},         {stroked(root, "lone cut", cut_), false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.art->name);
        EXPECT_EQ(c.nonCutCrease, HasNonCutCreaseArt(HandleOf(c.art)));
        EXPECT_EQ(c.allCut, IsAllOfLineType(HandleOf(c.art), 1));
        EXPECT_EQ(c.allCrease, IsAllOfLineType(HandleOf(c.art), 2));
    }
}

TEST_F(CutCreaseTools, SelectEveryCutAndCrease)
{
    DocumentBuilder b(*doc_);
    Layer* second = b.AddLayer("Second");
    auto stroked = [&](Art* parent, const char* name, const AIColor& color, int32_t attributes = 0) {
        Art* path = Stroke(b.Path(parent, name), color);
        path->attributes = attributes;
        return path;
    };
    std::vector<Art*> chosen = {
        stroked(layer_->group, "cut on the first layer", cut_),
        stroked(second->group, "cut on the second layer", cut_),
        stroked(b.Group(second->group, "group"), "crease in a group", crease_),
    };
    Art* compound = b.CompoundPath(layer_->group, "compound");
    chosen.push_back(stroked(compound, "cut in a compound path", cut_));
    std::vector<Art*> left = {
        stroked(layer_->group, "poster, selected before", other_, kAIArtSelected),
        b.Path(second->group, "unstroked"),
        b.Add(second->group, kAITextFrameArt, "text"),
        compound,
    };
    SelectAllCutsAndCreases();
    for (Art* art : chosen)
        EXPECT_EQ(kAIArtSelected, art->attributes & kAIArtSelected) << art->name;
    for (Art* art : left)
        EXPECT_EQ(0, art->attributes & kAIArtSelected) << art->name;

    // Clearing leaves other selected art alone.
    left[0]->attributes = kAIArtSelected;
    SelectCutAndCreasePaths(HandleOf(second->group), false);
    EXPECT_EQ(kAIArtSelected, chosen[0]->attributes & kAIArtSelected);
    EXPECT_EQ(0, chosen[1]->attributes & kAIArtSelected);
    EXPECT_EQ(0, chosen[2]->attributes & kAIArtSelected);
    EXPECT_EQ(kAIArtSelected, left[0]->attributes & kAIArtSelected);
}

}  // namespace
