// "Update Copies", "Undistribute" and "Expand" on the test's flap model:
// rebuilding in place, masters alone or off their panels, deleted and
// pasted copies, what each command keeps, failures part-way, and the cost
// of the menus' selection test.
#include <gtest/gtest.h>

#include <algorithm>

#include "distribution_fixture.h"
#include "framework/plugin/QXW_Resources.h"

namespace distributiontest {
namespace {

constexpr char kConflictMessage[] = "There are two objects with the same distribution tags.  Please expand "
                                    "the object that does not belong to a "
                                    "distribution.";

void MoveBy(standin::Art* art, double du, double dv)
{
    for (standin::PathSegment& segment : art->segments) {
        segment.p.h += du * double(kPointsPerMm);
        segment.p.v += dv * double(kPointsPerMm);
        segment.in = segment.out = segment.p;
    }
}

void SelectOnly(DistributionWorld& world, std::initializer_list<standin::Art*> arts)
{
    world.distributor.DeselectAll();
    for (standin::Art* art : arts)
        art->attributes |= kAIArtSelected;
}

std::vector<standin::Art*> CopiesOf(DistributionWorld& world, standin::Art* master, const std::string& number)
{
    std::vector<standin::Art*> copies;
    for (standin::Art* art : world.Distributed(number))
        if (art != master)
            copies.push_back(art);
    return copies;
}

TEST(DistributionMaintenance, LoneMasterGetsItsNameBack)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    standin::Art* master = world.Rect("Ébauche à façon", 10, 10, 20, 20);
    ASSERT_EQ(0, world.distributor.Distribute());
    for (standin::Art* copy : CopiesOf(world, master, "0")) {
        ASSERT_EQ(0, sAIArt->DisposeArt(standin::HandleOf(copy)));
    }
    SelectOnly(world, {master});
    EXPECT_EQ(0, world.distributor.UpdateCopies());
    EXPECT_EQ("Ébauche à façon", master->name);
    EXPECT_EQ("<none>", DistributionWorld::TagOf(master, kQX3DDistributionNumberKey));
    EXPECT_EQ("<none>", DistributionWorld::TagOf(master, kQX3DDistributionPanelsKey));
    EXPECT_TRUE(world.Distributed().empty());
}

TEST(DistributionMaintenance, FormerNamesAreStoredAsPlatformTextCutByWholeCharacters)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    std::string accents;
    for (int i = 0; i < 600; ++i)
        accents += "é";  // two bytes of UTF-8, one of platform text
    standin::Art* longName = world.Rect(accents, 0, 0, 1, 1, false);
    const int32_t panel = 1;
    EXPECT_EQ(0, world.distributor.AddDistributionTags(standin::HandleOf(longName), 3, &panel, 1));
    EXPECT_EQ(600u, DistributionWorld::TagOf(longName, kQX3DOriginalNameKey).size());
    EXPECT_EQ(0, world.distributor.RemoveDistributionTags(standin::HandleOf(longName)));
    EXPECT_EQ(accents, longName->name);

    std::string longer;
    for (int i = 0; i < 1100; ++i)
        longer += "é";
    longName->name = longer;
    EXPECT_EQ(0, world.distributor.AddDistributionTags(standin::HandleOf(longName), 3, &panel, 1));
    EXPECT_EQ(1023u, DistributionWorld::TagOf(longName, kQX3DOriginalNameKey).size());

    // A name the platform text cannot hold is told as a failure.
    standin::Art* foreign = world.Rect("名前", 0, 0, 1, 1, false);
    EXPECT_NE(0, world.distributor.AddDistributionTags(standin::HandleOf(foreign), 4, &panel, 1));
    EXPECT_EQ("4", DistributionWorld::TagOf(foreign, kQX3DDistributionNumberKey));
}

TEST(DistributionMaintenance, MovedMasterRebuildsCopiesInTheirStackingPlaces)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    standin::Art* master = world.Rect("m", 10, 5, 20, 15);
    ASSERT_EQ(0, world.distributor.Distribute());
    std::vector<standin::Art*> old = CopiesOf(world, master, "0");
    ASSERT_EQ(1u, old.size());
    // Art the user drew above the copy since.
    standin::Art* above = world.Rect("above", 200, 200, 210, 210, false);
    world.doc->Unlink(above);
    world.doc->Place(above, kPlaceAbove, old[0]);
    const int place = DistributionWorld::ChildIndex(old[0]);
    MoveBy(master, 5, 3);
    SelectOnly(world, {master});

    EXPECT_EQ(0, world.distributor.UpdateCopies());
    EXPECT_TRUE(old[0]->disposed);
    std::vector<standin::Art*> rebuilt = CopiesOf(world, master, "0");
    ASSERT_EQ(1u, rebuilt.size());
    EXPECT_EQ(place, DistributionWorld::ChildIndex(rebuilt[0]));
    EXPECT_EQ(above->next, rebuilt[0]);
    EXPECT_EQ("2:2,3", DistributionWorld::TagOf(rebuilt[0], kQX3DDistributionPanelsKey));
    auto from = master->segments.begin();
    for (const standin::PathSegment& segment : rebuilt[0]->segments) {
        const AIRealPoint expected = Placed((from++)->p, {0, 60, 0});
        EXPECT_NEAR(expected.h, segment.p.h, 0.01);
        EXPECT_NEAR(expected.v, segment.p.v, 0.01);
    }
    EXPECT_EQ(0, master->attributes & kAIArtSelected);
    EXPECT_EQ(0, rebuilt[0]->attributes & kAIArtSelected);
}

TEST(DistributionMaintenance, GroupWhoseCopyWasDeletedGetsNone)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    world.distributor.model->selectedFlap = &world.model.q;
    standin::Art* master = world.Rect("m", 10, 110, 20, 120);
    ASSERT_EQ(0, world.distributor.Distribute());
    std::vector<standin::Art*> copies = CopiesOf(world, master, "0");
    ASSERT_EQ(2u, copies.size());
    for (standin::Art* copy : copies) {
        if (DistributionWorld::TagOf(copy, kQX3DDistributionPanelsKey) == "1:8") {
            ASSERT_EQ(0, sAIArt->DisposeArt(standin::HandleOf(copy)));
        }
    }
    SelectOnly(world, {master});
    EXPECT_EQ(0, world.distributor.UpdateCopies());
    std::vector<standin::Art*> rebuilt = CopiesOf(world, master, "0");
    ASSERT_EQ(1u, rebuilt.size());
    EXPECT_EQ("1:7", DistributionWorld::TagOf(rebuilt[0], kQX3DDistributionPanelsKey));
}

TEST(DistributionMaintenance, AGroupWithoutTargetsLeavesNoOldCopyBehind)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    world.distributor.model->selectedFlap = &world.model.q;
    standin::Art* master = world.Rect("m", 10, 110, 20, 120);
    ASSERT_EQ(0, world.distributor.Distribute());
    const std::vector<standin::Art*> old = CopiesOf(world, master, "0");
    ASSERT_EQ(2u, old.size());
    // The update meets a group without targets between the two groups.
    SidesModelWithEmptyGroup model;
    world.distributor.model = &model;
    MoveBy(master, 2, 2);
    SelectOnly(world, {master});
    EXPECT_EQ(0, world.distributor.UpdateCopies());
    for (standin::Art* copy : old)
        EXPECT_TRUE(copy->disposed);
    std::vector<std::string> lists;
    for (standin::Art* copy : CopiesOf(world, master, "0"))
        lists.push_back(DistributionWorld::TagOf(copy, kQX3DDistributionPanelsKey));
    std::sort(lists.begin(), lists.end());
    EXPECT_EQ((std::vector<std::string>{"1:7", "1:8"}), lists) << "each panel served once";
}

TEST(DistributionMaintenance, FailureAfterAGroupWithoutTargetsKeepsTheOldCopies)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    world.distributor.model->selectedFlap = &world.model.q;
    standin::Art* master = world.Rect("m", 10, 110, 20, 120);
    ASSERT_EQ(0, world.distributor.Distribute());
    SidesModelWithEmptyGroup model;
    world.distributor.model = &model;
    MoveBy(master, 2, 2);
    SelectOnly(world, {master});
    const std::string before = world.Snapshot();
    world.w.host.FailCall("DuplicateArt", kSPBadParameterError, 1, 2);
    EXPECT_EQ(kSPBadParameterError, world.distributor.UpdateCopies());
    EXPECT_EQ(before, world.Snapshot());
}

TEST(DistributionMaintenance, FailureAtTheSecondGroupKeepsTheOldCopies)
{
    // The second group's duplicate (each checks its art and its place) or
    // its transform fails.
    const struct {
        const char* call;
        int skip;
    } cases[] = {{"DuplicateArt", 2}, {"TransformArt", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        DistributionWorld world;
        ASSERT_NE(nullptr, world.doc);
        world.distributor.model->selectedFlap = &world.model.q;
        standin::Art* master = world.Rect("m", 10, 110, 20, 120);
        standin::DocumentBuilder b(*world.doc);
        b.Mask(master, b.PathThrough(nullptr, "mask", {{1, 1}, {2, 2}}), false);
        ASSERT_EQ(0, world.distributor.Distribute());
        MoveBy(master, 2, 2);
        SelectOnly(world, {master});
        const std::string before = world.Snapshot();
        world.w.host.FailCall(c.call, kSPBadParameterError, 1, c.skip);
        EXPECT_EQ(kSPBadParameterError, world.distributor.UpdateCopies());
        EXPECT_EQ(before, world.Snapshot());
    }
}

TEST(DistributionMaintenance, MasterOffItsPanelIsShownBehindLockedAndHiddenLayers)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    standin::DocumentBuilder b(*world.doc);
    standin::Layer* outer = b.AddLayer("Outer");
    standin::Layer* inner = b.AddLayer("Inner", standin::kLayerDefaultFlags, outer);
    standin::Art* master = world.Rect("m", 10, 10, 20, 20, true, inner);
    ASSERT_EQ(0, world.distributor.Distribute());
    world.distributor.model->selectedFlap = nullptr;
    MoveBy(master, 300, 0);
    inner->flags &= ~standin::kLayerEditable;
    outer->flags &= ~standin::kLayerVisible;
    master->attributes |= kAIArtSelected;
    const std::vector<standin::Art*> copies = CopiesOf(world, master, "0");
    standin::Dialogs(world.w.host).QueueAlertAnswer(1);
    standin::Dialogs(world.w.host).QueueAlertAnswer(1);

    EXPECT_EQ(0, world.distributor.UpdateCopies());
    EXPECT_EQ(copies, CopiesOf(world, master, "0"));
    EXPECT_NE(0, master->attributes & kAIArtSelected);
    EXPECT_NE(0u, inner->flags & standin::kLayerEditable);
    EXPECT_NE(0u, outer->flags & standin::kLayerVisible);
    EXPECT_EQ(&world.model.p, world.distributor.model->selectedFlap);
    EXPECT_EQ(1, world.distributor.redraws);
    EXPECT_EQ(
        (std::vector<std::string>{
            "A distributed object is on the locked layer with name \"Inner\".  Do you wish to unlock this "
            "layer now?",
            "A distributed object is on the invisible layer with name \"Inner\".  Do you wish to make this "
            "layer visible now?",
            "There is no overlap between the selected distributed object and the corresponding panel."}),
        world.AlertTexts());
}

TEST(DistributionMaintenance, PastedCopyIsRefusedAndBothAreLeftSelected)
{
    for (bool undistribute : {false, true}) {
        SCOPED_TRACE(undistribute ? "undistribute" : "update");
        DistributionWorld world;
        ASSERT_NE(nullptr, world.doc);
        standin::Art* master = world.Rect("m", 10, 10, 20, 20);
        ASSERT_EQ(0, world.distributor.Distribute());
        standin::Art* copy = CopiesOf(world, master, "0").at(0);
        AIArtHandle pasted = nullptr;
        ASSERT_EQ(
            0, sAIArt->DuplicateArt(standin::HandleOf(copy), kPlaceAbove, standin::HandleOf(copy), &pasted));
        SelectOnly(world, {master});
        const size_t arts = world.Distributed().size();
        EXPECT_EQ(0, undistribute ? world.distributor.Undistribute() : world.distributor.UpdateCopies());
        EXPECT_EQ(std::vector<std::string>{kConflictMessage}, world.AlertTexts());
        EXPECT_EQ(arts, world.Distributed().size());
        EXPECT_EQ(0, master->attributes & kAIArtSelected);
        EXPECT_NE(0, copy->attributes & kAIArtSelected);
        EXPECT_NE(0, world.doc->ArtOf(pasted)->attributes & kAIArtSelected);
    }
}

TEST(DistributionMaintenance, TwoSelectedMembersOfOneDistributionAreRefused)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    standin::Art* master = world.Rect("m", 10, 10, 20, 20);
    ASSERT_EQ(0, world.distributor.Distribute());
    SelectOnly(world, {master, CopiesOf(world, master, "0").at(0)});
    const std::string before = world.Snapshot();
    EXPECT_EQ(1, world.distributor.UpdateCopies());
    EXPECT_EQ(
        std::vector<std::string>{"The selection contains copies of the same distribution.  Please select "
                                 "only one copy of a distribution."},
        world.AlertTexts());
    EXPECT_EQ(before, world.Snapshot());
}

TEST(DistributionMaintenance, UndistributeKeepsTheSelectedMembersOnly)
{
    for (bool withMaster : {false, true}) {
        SCOPED_TRACE(withMaster ? "master and copy" : "copy");
        DistributionWorld world;
        ASSERT_NE(nullptr, world.doc);
        world.distributor.model->selectedFlap = &world.model.q;
        standin::Art* master = world.Rect("m", 10, 110, 20, 120);
        ASSERT_EQ(0, world.distributor.Distribute());
        std::vector<standin::Art*> copies = CopiesOf(world, master, "0");
        ASSERT_EQ(2u, copies.size());
        if (withMaster)
            SelectOnly(world, {master, copies[0]});
        else
            SelectOnly(world, {copies[0]});
        EXPECT_EQ(0, world.distributor.Undistribute());
        EXPECT_TRUE(world.Distributed().empty());
        EXPECT_FALSE(copies[0]->disposed);
        EXPECT_EQ("m", copies[0]->name);  // the copy's former name
        EXPECT_TRUE(copies[1]->disposed);
        EXPECT_EQ(!withMaster, master->disposed);
        if (withMaster) {
            EXPECT_EQ("m", master->name);
        }
    }
}

TEST(DistributionMaintenance, ExpandDeletesNothing)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    standin::Art* master = world.Rect("m", 10, 10, 20, 20);
    ASSERT_EQ(0, world.distributor.Distribute());
    standin::Art* copy = CopiesOf(world, master, "0").at(0);
    SelectOnly(world, {copy});
    EXPECT_EQ(0, world.distributor.Expand());
    EXPECT_FALSE(copy->disposed);
    EXPECT_FALSE(master->disposed);
    EXPECT_EQ("<none>", DistributionWorld::TagOf(copy, kQX3DDistributionNumberKey));
    EXPECT_EQ("0", DistributionWorld::TagOf(master, kQX3DDistributionNumberKey));
    EXPECT_EQ("m", copy->name);
    // Plain again, the expanded copy is offered for distributing.
    bool distributed = true;
    EXPECT_EQ(0, world.distributor.SelectionHasDistribution(&distributed));
    EXPECT_FALSE(distributed);
    // Without a stored name the art is named after the command.
    copy->tags[kQX3DDistributionNumberKey] = "5";
    copy->tags.erase(kQX3DOriginalNameKey);
    EXPECT_EQ(0, world.distributor.Expand());
    EXPECT_EQ(Translate("distribution_expanded"), copy->name);
}

TEST(DistributionMaintenance, SelectionTestReadsOnlyTheSelectedArt)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    standin::DocumentBuilder b(*world.doc);
    for (int i = 0; i < 10000; ++i)
        b.PathThrough(world.artwork->group, "", {{double(i), 0}, {double(i), 1}});
    for (double u : {1.0, 2.0, 3.0})
        world.Rect("picked", u, u, u + 1, u + 1);
    world.w.host.CountCalls("GetTag");
    bool distributed = true;
    EXPECT_EQ(0, world.distributor.SelectionHasDistribution(&distributed));
    EXPECT_FALSE(distributed);
    EXPECT_EQ(3, world.w.host.CallCount("GetTag"));
}

TEST(DistributionMaintenance, OneDocumentWalkPerCommand)
{
    DistributionWorld world;
    ASSERT_NE(nullptr, world.doc);
    standin::DocumentBuilder b(*world.doc);
    for (int i = 0; i < 500; ++i)
        b.PathThrough(world.artwork->group, "", {{double(i), 0}, {double(i), 1}});
    for (double u : {1.0, 12.0, 24.0})
        world.Rect("m", u, 5, u + 5, 10);
    ASSERT_EQ(0, world.distributor.Distribute());
    std::vector<standin::Art*> masters;
    for (standin::Art* art : world.Distributed())
        if (DistributionWorld::TagOf(art, kQX3DDistributionPanelsKey) == "1:1")
            masters.push_back(art);
    ASSERT_EQ(3u, masters.size());
    SelectOnly(world, {masters[0], masters[1], masters[2]});
    world.w.host.CountCalls("MatchingArtSet");
    EXPECT_EQ(0, world.distributor.UpdateCopies());
    EXPECT_EQ(1, world.w.host.CallCount("MatchingArtSet"));
    EXPECT_EQ(6u, world.Distributed().size());
}

}  // namespace
}  // namespace distributiontest
