// The move tool of each generation's build, loaded from a plug-ins folder
// by the host of that generation: the build for 15 hands the cursor to the
// host's snap call by pointer, those for 14 and 13 by value, so a build
// that passed it the other way would snap a point it never had. With smart
// targets on, a press beside an anchor snaps onto it, the outlines follow
// the drag, and the release moves the design from the snapped press.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "mvd_plugin_fixture.h"
#include "platform/host/cursorsnap.h"
#include "platform/host/documentbuilder.h"
#include "platform/host/window.h"

namespace movetoolbuilds {

class MoveToolBuildsTest : public ::testing::TestWithParam<int> {};

TEST_P(MoveToolBuildsTest, EachBuildSnapsThePressAndMovesTheDesignFromThere)
{
    mvdtest::MvdWorld world(mvdtest::MvdOptions{GetParam(), GetParam(), true});
    ASSERT_TRUE(world.Start());
    std::optional<standin::ToolInfo> tool = world.host.FindTool("Move Structural Design");
    ASSERT_TRUE(tool.has_value());
    ASSERT_TRUE(world.host.SelectTool("Move Structural Design"));

    standin::Document& doc = standin::NewDocument(world.host);
    standin::DocumentBuilder b(doc);
    b.AddView(1, {0, 400}, {160, 280});
    standin::Layer* data = b.AddLayer("design.box");
    b.Tag(data->group, "QPF_CG_LayerType", "MorvexCAD");
    standin::Layer* main = b.AddLayer("Main Design", standin::kLayerDefaultFlags, data);
    b.Tag(main->group, "QPF_CG_LayerType", "CAD Structure");
    standin::Art* die = b.PathThrough(main->group, "die", {{100, 300}, {200, 300}, {200, 350}});
    b.Tag(die, "QPF_CG_MvdType", "die");
    main->flags &= ~standin::kLayerEditable;

    standin::CursorSnap(world.host).smartTargets = true;
    ASSERT_EQ(0, world.host.ToolMessage(tool->handle, "AI Mouse Down", {101.5, 298.75}));
    ASSERT_EQ(0, world.host.ToolMessage(tool->handle, "AI Mouse Drag", {131.5, 250.5}));
    ASSERT_EQ(2u, standin::CursorSnap(world.host).calls.size());
    const standin::SnapCall& press = standin::CursorSnap(world.host).calls[0];
    EXPECT_EQ(101.5, press.location.h) << "the cursor reached the host whole";
    EXPECT_EQ(298.75, press.location.v);
    EXPECT_EQ(100, press.result.h);
    EXPECT_EQ(300, press.result.v);
    EXPECT_EQ("ATFGP v i o f", press.control);

    ASSERT_EQ(0, world.host.Redraw());
    size_t lines = 0;
    for (const standin::WindowDrawRecord& record : standin::Window(world.host).records)
        lines += record.kind == standin::WindowDrawRecord::kLine;
    EXPECT_EQ(2u, lines);

    ASSERT_EQ(0, world.host.ToolMessage(tool->handle, "AI Mouse Up", {0, 0}));
    EXPECT_NEAR(131.5, die->segments[0].p.h, 1e-3);
    EXPECT_NEAR(250.5, die->segments[0].p.v, 1e-3);
    EXPECT_NEAR(231.5, die->segments[1].p.h, 1e-3);
    EXPECT_FALSE(main->flags & standin::kLayerEditable);
}

INSTANTIATE_TEST_SUITE_P(HostGenerations, MoveToolBuildsTest, ::testing::Values(15, 14, 13));

}  // namespace movetoolbuilds
