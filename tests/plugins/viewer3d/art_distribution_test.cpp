// "Distribute Selection" on the test's flap model: copies, tags, names and
// numbers, the refusals and their messages, copies that miss their panels,
// opacity masks, and runs that fail part-way.
#include <gtest/gtest.h>

#include <algorithm>

#include <climits>

#include "distribution_fixture.h"
#include "framework/plugin/QXW_Resources.h"

namespace distributiontest {
namespace {

TEST(ArtDistribution, OneObjectGetsOneCopyForTwoPanelsOfOnePlacement)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    standin::Art* master = world.Rect("p", 10, 10, 20, 20);
    const std::vector<standin::PathSegment> before(master->segments.begin(), master->segments.end());

    EXPECT_EQ(0, world.distributor.Distribute());

    std::vector<standin::Art*> tagged = world.Distributed();
    ASSERT_EQ(2u, tagged.size());
    standin::Art* copy = tagged[0] == master ? tagged[1] : tagged[0];
    EXPECT_EQ("0", DistributionWorld::TagOf(copy, kQX3DDistributionNumberKey));
    EXPECT_EQ("2:2,3", DistributionWorld::TagOf(copy, kQX3DDistributionPanelsKey));
    EXPECT_EQ(Translate("Distribution"), copy->name);
    EXPECT_EQ("p", DistributionWorld::TagOf(copy, kQX3DOriginalNameKey));
    EXPECT_EQ("0", DistributionWorld::TagOf(master, kQX3DDistributionNumberKey));
    EXPECT_EQ("1:1", DistributionWorld::TagOf(master, kQX3DDistributionPanelsKey));
    EXPECT_EQ("p", DistributionWorld::TagOf(master, kQX3DOriginalNameKey));
    EXPECT_EQ(Translate("Distribution"), master->name);
    EXPECT_EQ(0, world.distributor.GetBaseNumber());

    // The copy is the master carried 60 mm to the right, in the
    // placement's own arithmetic (single-precision host matrices allowed
    // 0.01 pt).
    ASSERT_EQ(before.size(), copy->segments.size());
    size_t i = 0;
    for (const standin::PathSegment& segment : copy->segments) {
        const AIRealPoint expected = Placed(before[i++].p, {0, 60, 0});
        EXPECT_NEAR(expected.h, segment.p.h, 0.01);
        EXPECT_NEAR(expected.v, segment.p.v, 0.01);
    }
    // Copies go on top of the master's layer; nothing is left selected.
    EXPECT_EQ(world.artwork->group->firstChild, copy);
    EXPECT_EQ(0, master->attributes & kAIArtSelected);
    EXPECT_EQ(0, copy->attributes & kAIArtSelected);
    EXPECT_TRUE(world.AlertTexts().empty());
}

TEST(ArtDistribution, HalfTurnPlacementMovesEveryPoint)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    world.distributor.model->selectedFlap = &world.model.q;
    standin::Art* master = world.Rect("on q", 5, 110, 30, 140);
    const std::vector<standin::PathSegment> before(master->segments.begin(), master->segments.end());
    EXPECT_EQ(0, world.distributor.Distribute());
    std::vector<standin::Art*> copies;
    for (standin::Art* art : world.Distributed("0"))
        if (art != master)
            copies.push_back(art);
    ASSERT_EQ(2u, copies.size());
    // Document order: the later group's copy was put on top last.
    standin::Art* turned =
        DistributionWorld::TagOf(copies[0], kQX3DDistributionPanelsKey) == "1:8" ? copies[0] : copies[1];
    EXPECT_EQ("1:8", DistributionWorld::TagOf(turned, kQX3DDistributionPanelsKey));
    size_t i = 0;
    for (const standin::PathSegment& segment : turned->segments) {
        const AIRealPoint expected = Placed(before[i++].p, {kPi, 170, 250});
        EXPECT_NEAR(expected.h, segment.p.h, 0.01);
        EXPECT_NEAR(expected.v, segment.p.v, 0.01);
    }
}

TEST(ArtDistribution, NumbersFollowSelectionOrderAndRunsContinue)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    standin::Art* first = world.Rect("A", 5, 5, 10, 10);
    standin::Art* second = world.Rect("B", 20, 5, 25, 10);
    ASSERT_EQ(0, world.distributor.Distribute());
    EXPECT_EQ("0", DistributionWorld::TagOf(first, kQX3DDistributionNumberKey));
    EXPECT_EQ("1", DistributionWorld::TagOf(second, kQX3DDistributionNumberKey));
    EXPECT_EQ(2u, world.Distributed("0").size());
    EXPECT_EQ(2u, world.Distributed("1").size());

    standin::Art* third = world.Rect("C", 30, 5, 35, 10);
    ASSERT_EQ(0, world.distributor.Distribute());
    EXPECT_EQ(2, world.distributor.GetBaseNumber());
    EXPECT_EQ("2", DistributionWorld::TagOf(third, kQX3DDistributionNumberKey));
}

TEST(ArtDistribution, CopiesOutsideTheirPanelsAreDropped)
{
    // [10,20] x [40,48] lies above 35 mm: its copy misses a and b.
    {
        DistributionWorld world;
        ASSERT_NE(nullptr, world.doc);
        standin::Art* high = world.Rect("high", 10, 40, 20, 48);
        const std::string before = world.Snapshot();
        EXPECT_EQ(0, world.distributor.Distribute());
        EXPECT_TRUE(world.Distributed().empty());
        high->attributes |= kAIArtSelected;  // only the selection changed
        EXPECT_EQ(before, world.Snapshot());
    }
    {
        DistributionWorld world;
        ASSERT_NE(nullptr, world.doc);
        standin::Art* low = world.Rect("low", 10, 10, 20, 20);
        standin::Art* high = world.Rect("high", 10, 40, 20, 48);
        EXPECT_EQ(0, world.distributor.Distribute());
        EXPECT_EQ("0", DistributionWorld::TagOf(low, kQX3DDistributionNumberKey));
        EXPECT_EQ("1", DistributionWorld::TagOf(high, kQX3DDistributionNumberKey));
        EXPECT_EQ(2u, world.Distributed("0").size());
        EXPECT_EQ(1u, world.Distributed("1").size());
    }
}

TEST(ArtDistribution, UnlinkedOpacityMaskMovesWithTheCopy)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    standin::DocumentBuilder b(*world.doc);
    standin::Art* master = world.Rect("masked", 10, 10, 20, 20);
    standin::Art* maskArt = b.PathThrough(nullptr, "mask", {{30, 30}, {50, 50}});
    b.Mask(master, maskArt, false);
    ASSERT_EQ(0, world.distributor.Distribute());
    std::vector<standin::Art*> tagged = world.Distributed("0");
    ASSERT_EQ(2u, tagged.size());
    standin::Art* copy = tagged[0] == master ? tagged[1] : tagged[0];
    ASSERT_NE(nullptr, copy->mask);
    EXPECT_FALSE(copy->maskLinked);
    EXPECT_FALSE(master->maskLinked);
    const AIRealPoint expected = Placed({30, 30}, {0, 60, 0});
    EXPECT_NEAR(expected.h, copy->mask->segments.begin()->p.h, 0.01);
    EXPECT_NEAR(expected.v, copy->mask->segments.begin()->p.v, 0.01);
    EXPECT_EQ(30, maskArt->segments.begin()->p.h);  // the master's mask stays
}

TEST(ArtDistribution, RefusalsTellTheUserAndChangeNothing)
{
    struct Case {
        const char* name;
        bool select;
        int panel;  // 0: none selected
        double u0, v0;
        ASErr result;
        const char* message;
    };
    const Case cases[] = {
        {"nothing selected", false, 1, 10, 10, 1,
         "No objects are selected in the document window.  Please select the ones that should be "
         "distributed."},
        {"no panel", true, 0, 10, 10, 0,
         "The selected objects could not be distributed because there is no corresponding panel selected.  "
         "Please select a panel that overlaps with the selected objects."},
        {"no overlap", true, 1, 300, 300, 1,
         "There is no overlap between the selected objects and the selected panel.  Please select a panel "
         "that "
         "overlaps with the selected objects."},
        {"alone", true, 9, 210, 10, 1, "There are no coplanar panels to distribute to."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DistributionWorld world;
        ASSERT_NE(nullptr, world.doc);
        world.Rect("x", c.u0, c.v0, c.u0 + 10, c.v0 + 10, c.select);
        world.distributor.model->selectedFlap =
            c.panel ? world.distributor.model->FindFlap(c.panel) : nullptr;
        const std::string before = world.Snapshot();
        EXPECT_EQ(c.result, world.distributor.Distribute());
        EXPECT_EQ(std::vector<std::string>{c.message}, world.AlertTexts());
        EXPECT_EQ(before, world.Snapshot());
    }
}

TEST(ArtDistribution, TouchingBoundsOverlap)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    // Right edge exactly on p's left edge (u = 0).
    world.Rect("touching", -10, 10, 0, 20);
    QX_ArtSetHolder selected;
    ASSERT_EQ(0, sAIArtSet->SelectedArtSet(selected.set));
    bool overlap = false;
    EXPECT_EQ(0, world.distributor.OverlapsPanel(selected.set, 1, &overlap));
    EXPECT_TRUE(overlap);
    EXPECT_EQ(1, world.distributor.OverlapsPanel(selected.set, 4, &overlap));  // no panel 4
}

TEST(ArtDistribution, LastNumberInTheDocumentRefusesTheRun)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    standin::Art* old = world.Rect("old", 200, 200, 210, 210, false);
    old->tags[kQX3DDistributionNumberKey] = "2147483647";
    world.Rect("new", 10, 10, 20, 20);
    const std::string before = world.Snapshot();
    EXPECT_EQ(kQX3DNumbersExhausted, world.distributor.Distribute());
    EXPECT_EQ(before, world.Snapshot());
    EXPECT_EQ(std::vector<std::string>{"No more tag numbers are free in this document, so nothing was "
                                       "distributed."},
              world.AlertTexts());
    int32_t next = 0;
    EXPECT_FALSE(world.distributor.FindNextNumber(&next));
}

TEST(ArtDistribution, FailurePartWayLeavesTheDocumentAsItWas)
{
    // Each call named fails once after `skip` calls passed: the second
    // duplicate (each checks its art and its place), the second copy's
    // transform, the second copy's bounds (after the two objects' bounds of
    // the overlap test).
    const struct {
        const char* call;
        int skip;
    } cases[] = {{"DuplicateArt", 2}, {"TransformArt", 1}, {"GetArtTransformBounds", 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        DistributionWorld world;
        ASSERT_NE(nullptr, world.doc);
        standin::DocumentBuilder b(*world.doc);
        standin::Art* first = world.Rect("A", 5, 5, 10, 10);
        world.Rect("B", 20, 5, 25, 10);
        b.Mask(first, b.PathThrough(nullptr, "mask", {{1, 1}, {2, 2}}), false);
        const std::string before = world.Snapshot();
        world.w.host.FailCall(c.call, kSPBadParameterError, 1, c.skip);
        EXPECT_EQ(kSPBadParameterError, world.distributor.Distribute());
        EXPECT_EQ(before, world.Snapshot());
    }
}

TEST(ArtDistribution, AGroupWithoutTargetsGetsNoCopyAndTheOthersTheirs)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    SidesModelWithEmptyGroup model;
    model.selectedFlap = &model.q;
    world.distributor.model = &model;
    ASSERT_EQ(3u, model.GroupFlapsByPlacement(&model.q).size());
    standin::Art* master = world.Rect("m", 10, 110, 20, 120);
    EXPECT_EQ(0, world.distributor.Distribute());
    std::vector<std::string> lists;
    for (standin::Art* art : world.Distributed("0"))
        if (art != master)
            lists.push_back(DistributionWorld::TagOf(art, kQX3DDistributionPanelsKey));
    std::sort(lists.begin(), lists.end());
    EXPECT_EQ((std::vector<std::string>{"1:7", "1:8"}), lists);
    EXPECT_EQ("1:6", DistributionWorld::TagOf(master, kQX3DDistributionPanelsKey));
    EXPECT_TRUE(world.AlertTexts().empty());
}

TEST(ArtDistribution, FailureAfterAGroupWithoutTargetsLeavesTheDocumentAsItWas)
{
    // The second group's duplicate fails (each checks its art and its
    // place) after the first group's copy and the group without targets.
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    SidesModelWithEmptyGroup model;
    model.selectedFlap = &model.q;
    world.distributor.model = &model;
    world.Rect("m", 10, 110, 20, 120);
    const std::string before = world.Snapshot();
    world.w.host.FailCall("DuplicateArt", kSPBadParameterError, 1, 2);
    EXPECT_EQ(kSPBadParameterError, world.distributor.Distribute());
    EXPECT_EQ(before, world.Snapshot());
}

// --- Stored panel lists -------------------------------------------------------------

TEST(DistributionTags, PanelListsAreReadAsOutsideData)
{
    struct Case {
        const char* text;
        int result;
        std::vector<int32_t> panels;
    };
    const Case cases[] = {
        {"3:4,7,9", 0, {4, 7, 9}},
        {"0:", 0, {}},
        {"x", 1, {}},
        {"-5:", 1, {}},
        {"1000000000:1", 0, {1}},
        {"3:4", 0, {4}},
        {"2:99999999999,1", 1, {}},
        {"2:1,99999999999", 1, {}},
        {"1:5,6", 0, {5}},
        {"7", 1, {}},
        {"3:", 0, {}},
        {"", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<int32_t> panels{42};
        EXPECT_EQ(c.result, QX_ParsePanelList(c.text, &panels));
        EXPECT_EQ(c.panels, panels);
        // A stated count never sizes anything.
        EXPECT_LT(panels.capacity(), 64u);
    }
    const int32_t ids[] = {4, 7, 9};
    EXPECT_EQ("3:4,7,9", QX_FormatPanelList(ids, 3));
    EXPECT_EQ("0:", QX_FormatPanelList(nullptr, 0));

    int32_t number = -1;
    EXPECT_TRUE(QX_ParseDistributionNumber(" 12", &number));
    EXPECT_EQ(12, number);
    EXPECT_FALSE(QX_ParseDistributionNumber("2147483648", &number));
    EXPECT_FALSE(QX_ParseDistributionNumber("", &number));
    EXPECT_EQ(12, number);
}

TEST(ArtDistribution, PanelListMatchingReadsTheLastNumberOnly)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    standin::Art* art = world.Rect("a", 0, 0, 1, 1, false);
    const int32_t wanted[] = {7, 9};
    const struct {
        const char* list;
        bool matches;
    } cases[] = {{"2:7,8", false}, {"2:8,9", true}, {"0:", false}, {"x", false}, {"1:9", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        art->tags[kQX3DDistributionPanelsKey] = c.list;
        EXPECT_EQ(c.matches, world.distributor.PanelListMatches(standin::HandleOf(art), wanted, 2));
    }
}

}  // namespace
}  // namespace distributiontest
