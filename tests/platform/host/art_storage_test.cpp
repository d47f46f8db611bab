// How the stand-in keeps art in memory: a path's anchors (inside the art
// record while few, in a heap block beyond that) must read back as written
// through any run of edits, and the records of one top-level layer (its
// groups in one run, the rest in another) must lie together however their
// making was interleaved with other layers', while handle checks, look-ups
// by name and the tree itself stay as they were.
#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host/documentbuilder.h"
#include "platform/hostapi/aiart.h"
#include "platform/hostapi/aipath.h"

namespace {

using namespace standin;

PathSegment StorageSegment(double n)
{
    return {{n, -n}, {n + 0.25, -n}, {n - 0.25, -n}, static_cast<int64_t>(n) % 3 != 0};
}

bool SameSegment(const PathSegment& a, const PathSegment& b)
{
    return a.p.h == b.p.h && a.p.v == b.p.v && a.in.h == b.in.h && a.in.v == b.in.v && a.out.h == b.out.h &&
           a.out.v == b.out.v && a.corner == b.corner;
}

// The list against a std::vector that went through the same edits.
::testing::AssertionResult StorageMatches(const std::vector<PathSegment>& model, const SegmentList& list)
{
    if (model.size() != list.size())
        return ::testing::AssertionFailure() << "size " << list.size() << ", expected " << model.size();
    size_t i = 0;
    for (const PathSegment& s : list) {
        if (!SameSegment(model[i], s))
            return ::testing::AssertionFailure() << "anchor " << i << " differs";
        ++i;
    }
    return ::testing::AssertionSuccess();
}

TEST(ArtStorage, SegmentListFollowsEveryEditOfAVector)
{
    // A fixed pseudo-random run of appends, inserts and erases that crosses
    // the inline capacity many times in both directions.
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    std::vector<PathSegment> model;
    SegmentList list;
    double n = 0;
    for (int step = 0; step < 3000; ++step) {
        uint32_t op = next(10);
        if (op < 4 || model.empty()) {
            PathSegment s = StorageSegment(++n);
            model.push_back(s);
            list.push_back(s);
        } else if (op < 7) {
            size_t at = next(uint32_t(model.size() + 1));
            std::vector<PathSegment> added;
            for (uint32_t k = next(6); k > 0; --k)
                added.push_back(StorageSegment(++n));
            model.insert(model.begin() + at, added.begin(), added.end());
            auto where = list.insert(list.begin() + at, added.begin(), added.end());
            ASSERT_EQ(list.begin() + at, where);
        } else {
            size_t first = next(uint32_t(model.size()));
            size_t count = next(uint32_t(model.size() - first + 1));
            // Erasing mostly shrinks the list back towards the inline size.
            if (op == 9)
                count = model.size() - first;
            model.erase(model.begin() + first, model.begin() + first + count);
            auto after = list.erase(list.begin() + first, list.begin() + first + count);
            ASSERT_EQ(list.begin() + first, after);
        }
        ASSERT_TRUE(StorageMatches(model, list)) << "after step " << step;
    }
}

TEST(ArtStorage, SegmentListCopiesAndMovesInlineAndHeapAnchors)
{
    struct Case {
        size_t count;
        bool onHeap;
    };
    for (const Case& c : {Case{0, false}, Case{SegmentList::kInline, false},
                          Case{SegmentList::kInline + 1, true}, Case{40, true}}) {
        SCOPED_TRACE(c.count);
        std::vector<PathSegment> model;
        SegmentList list;
        for (size_t i = 0; i < c.count; ++i) {
            model.push_back(StorageSegment(double(i)));
            list.push_back(model.back());
        }
        EXPECT_EQ(c.onHeap, list.OnHeap());

        SegmentList copy(list);
        EXPECT_TRUE(StorageMatches(model, copy));
        if (!model.empty()) {
            copy[0].p.h = 1e6;  // a copy, not shared
            EXPECT_TRUE(StorageMatches(model, list));
        }
        SegmentList assigned;
        assigned.push_back(StorageSegment(99));
        assigned = list;
        EXPECT_TRUE(StorageMatches(model, assigned));

        SegmentList moved(std::move(assigned));
        EXPECT_TRUE(StorageMatches(model, moved));
        EXPECT_TRUE(assigned.empty());
        assigned.push_back(StorageSegment(7));  // a moved-from list is usable
        EXPECT_EQ(1u, assigned.size());

        SegmentList target;
        for (int i = 0; i < 9; ++i)
            target.push_back(StorageSegment(-i));
        target = std::move(moved);
        EXPECT_TRUE(StorageMatches(model, target));
    }
}

TEST(ArtStorage, SegmentListAppendsItsOwnAnchorWhenItMustGrow)
{
    // The anchor passed in lives in the storage the list leaves when it grows.
    SegmentList list;
    for (int i = 0; i < int(SegmentList::kInline); ++i)
        list.push_back(StorageSegment(i + 1));
    list.push_back(list[0]);
    list.insert(list.begin(), list.back());
    ASSERT_EQ(SegmentList::kInline + 2, list.size());
    EXPECT_TRUE(SameSegment(StorageSegment(1), list[0]));
    EXPECT_TRUE(SameSegment(StorageSegment(1), list.back()));
    while (list.size() < 16)
        list.push_back(list.back());
    EXPECT_TRUE(SameSegment(StorageSegment(1), list[15]));
}

class ArtStorageSuites : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = &NewDocument(host);
        art = static_cast<const AIArtSuite*>(host.FindSuite(kAIArtSuite, 1015));
        path = static_cast<const AIPathSuite*>(host.FindSuite(kAIPathSuite, 1009));
        ASSERT_TRUE(art && path);
    }

    Host host;
    Document* doc = nullptr;
    const AIArtSuite* art = nullptr;
    const AIPathSuite* path = nullptr;
};

TEST_F(ArtStorageSuites, PathAnchorsRoundTripThroughManyInsertsAndDeletes)
{
    DocumentBuilder b(*doc);
    Art* p = b.PathThrough(b.AddLayer("L")->group, "P", {{0, 0}, {10, 0}});
    AIArtHandle h = HandleOf(p);
    std::vector<AIPathSegment> model = {{{0, 0}, {0, 0}, {0, 0}, true}, {{10, 0}, {10, 0}, {10, 0}, true}};
    auto segment = [](int i) {
        float f = float(i);
        return AIPathSegment{{f, f / 2}, {f - 1, f / 2}, {f + 1, f / 2}, i % 2 == 0};
    };
    auto check = [&](int round) {
        int16_t count = 0;
        ASSERT_EQ(0, path->GetPathSegmentCount(h, &count));
        ASSERT_EQ(model.size(), size_t(count)) << "round " << round;
        std::vector<AIPathSegment> got(model.size());
        if (count > 0) {
            ASSERT_EQ(0, path->GetPathSegments(h, 0, count, got.data()));
        }
        for (size_t i = 0; i < model.size(); ++i) {
            EXPECT_EQ(model[i].p.h, got[i].p.h) << "round " << round << " anchor " << i;
            EXPECT_EQ(model[i].in.h, got[i].in.h) << "round " << round << " anchor " << i;
            EXPECT_EQ(model[i].out.v, got[i].out.v) << "round " << round << " anchor " << i;
            EXPECT_EQ(model[i].corner, got[i].corner) << "round " << round << " anchor " << i;
        }
    };
    // Grow well past the anchors a record holds, shrink back below, grow again.
    int made = 100;
    for (int round = 0; round < 30; ++round) {
        std::vector<AIPathSegment> added;
        for (int k = 0; k < 3; ++k)
            added.push_back(segment(made++));
        int16_t after = int16_t(round % (model.size() + 1)) - 1;
        ASSERT_EQ(0, path->InsertPathSegments(h, after, int16_t(added.size()), added.data()));
        model.insert(model.begin() + (after + 1), added.begin(), added.end());
        if (round % 4 == 3) {
            int16_t first = int16_t(round % 5), count = int16_t(model.size() - first - 1);
            ASSERT_EQ(0, path->DeletePathSegments(h, first, count));
            model.erase(model.begin() + first, model.begin() + first + count);
        }
        AIPathSegment changed = segment(-round);
        int16_t at = int16_t(model.size() / 2);
        ASSERT_EQ(0, path->SetPathSegments(h, at, 1, &changed));
        model[size_t(at)] = changed;
        check(round);
    }
}

TEST_F(ArtStorageSuites, ALayersArtLiesTogetherWhenLayersAreDrawnOnInTurn)
{
    DocumentBuilder b(*doc);
    Layer* a = b.AddLayer("A");
    Layer* other = b.AddLayer("B");
    Layer* sub = b.AddLayer("A sub", kLayerDefaultFlags, a);
    for (int g = 0; g < 30; ++g) {
        Art* layerGroup = (g % 3 == 0 ? other : g % 3 == 1 ? a : sub)->group;
        Art* group = b.Group(layerGroup, "G" + std::to_string(g));
        for (int p = 0; p < 4; ++p)
            b.PathThrough(group, "P", {{double(p), 0}, {double(p), 1}});
    }
    // Each top-level layer's groups, its sublayer's included, are consecutive
    // records in the order they were made, and so is the art they hold.
    auto records = [](Layer* layer, bool groups) {
        std::vector<Art*> all;
        std::vector<Art*> stack = {layer->group};
        while (!stack.empty()) {
            Art* art = stack.back();
            stack.pop_back();
            if ((art->type == kAIGroupArt) == groups)
                all.push_back(art);
            for (Art* child = art->firstChild; child; child = child->next)
                stack.push_back(child);
        }
        std::sort(all.begin(), all.end(), std::less<Art*>());
        return all;
    };
    auto inOrder = [](const std::vector<Art*>& all) {
        std::string names;
        for (size_t i = 0; i < all.size(); ++i) {
            if (i > 0 && all[i - 1] + 1 != all[i])
                return "a gap before " + std::to_string(i);
            if (all[i]->name != "P")
                names += (names.empty() ? "" : " ") + all[i]->name;
        }
        return names;
    };
    EXPECT_EQ("A A sub G1 G2 G4 G5 G7 G8 G10 G11 G13 G14 G16 G17 G19 G20 G22 G23 G25 G26 G28 G29",
              inOrder(records(a, true)));
    EXPECT_EQ("B G0 G3 G6 G9 G12 G15 G18 G21 G24 G27", inOrder(records(other, true)));
    EXPECT_EQ(80u, records(a, false).size());
    EXPECT_EQ("", inOrder(records(a, false)));
    EXPECT_EQ(40u, records(other, false).size());
    EXPECT_EQ("", inOrder(records(other, false)));
    // The tree holds them as built.
    auto children = [](Art* parent) {
        std::string names;
        for (Art* child = parent->firstChild; child; child = child->next)
            names += (names.empty() ? "" : " ") + child->name;
        return names;
    };
    EXPECT_EQ("A sub G1 G4 G7 G10 G13 G16 G19 G22 G25 G28", children(a->group));
    EXPECT_EQ("G2 G5 G8 G11 G14 G17 G20 G23 G26 G29", children(sub->group));
    EXPECT_EQ("G0 G3 G6 G9 G12 G15 G18 G21 G24 G27", children(other->group));
    EXPECT_EQ(2u + 1u + 30u * 5u, doc->ArtCount());
}

TEST_F(ArtStorageSuites, ArtMadeBySuitesLiesWithTheLayerItGoesTo)
{
    DocumentBuilder b(*doc);
    Layer* a = b.AddLayer("A");
    Layer* other = b.AddLayer("B");
    Art* onA = b.Path(a->group, "on A");
    Art* onB = b.Path(other->group, "on B");
    Art* lastOfA = b.Path(a->group, "last of A");

    AIArtHandle made = nullptr;
    ASSERT_EQ(0, art->NewArt(kAIPathArt, kPlaceAbove, HandleOf(onB), &made));
    EXPECT_EQ(onB + 1, doc->ArtOf(made));
    // Groups lie with the layer's groups.
    ASSERT_EQ(0, art->NewArt(kAIGroupArt, kPlaceInsideOnTop, HandleOf(a->group), &made));
    Art* newOnA = doc->ArtOf(made);
    EXPECT_EQ(a->group + 1, newOnA);
    EXPECT_EQ(a->group->firstChild, newOnA);
    ASSERT_EQ(0, art->NewArt(kAIPathArt, kPlaceInsideOnTop, HandleOf(newOnA), &made));
    EXPECT_EQ(lastOfA + 1, doc->ArtOf(made));
    lastOfA = doc->ArtOf(made);

    // A duplicate goes with the layer it is placed in, not its original's.
    AIArtHandle copy = nullptr;
    ASSERT_EQ(0, art->DuplicateArt(HandleOf(onB), kPlaceBelow, HandleOf(onA), &copy));
    EXPECT_EQ(lastOfA + 1, doc->ArtOf(copy));
    EXPECT_EQ(onA->next, doc->ArtOf(copy));
    // Copied without a place, it stays with its original's layer.
    Art* loose = doc->Copy(onB);
    EXPECT_EQ(onB + 2, loose);

    // Handles are still checked slot by slot, and look-ups by name find the
    // first art made whichever layer keeps it.
    EXPECT_EQ(nullptr, doc->ArtOf(HandleOf(loose + 1)));
    EXPECT_EQ(nullptr, doc->ArtOf(reinterpret_cast<AIArtHandle>(reinterpret_cast<char*>(onA) + 8)));
    b.Path(other->group, "Twin");
    b.Path(a->group, "Twin");
    EXPECT_EQ(other, doc->FindArt("Twin")->layer);
}

}  // namespace
