// The stand-in's calls a design import leans on: sublayers inserted at the
// top or bottom of a layer and deleted with their art, a layer's placed-image
// dimming, art moved into another layer's group, the page size set through
// the document setup, and notifications a plug-in sends, logged by the host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_plugin.h"
#include "platform/host/documentbuilder.h"
#include "platform/hostapi/aiart.h"
#include "platform/hostapi/aidocument.h"
#include "platform/hostapi/ailayer.h"
#include "platform/hostapi/ainotifier.h"
#include "support/host_suites.h"

namespace {

using standin::Art;
using standin::Document;
using standin::DocumentBuilder;
using standin::HandleOf;
using standin::Host;
using standin::Layer;

TEST(SublayerSuites, InsertedOnTopOrBottomAndDeletedWithTheirArt)
{
    Host host;
    Document& doc = standin::NewDocument(host);
    DocumentBuilder b(doc);
    Layer* data = b.AddLayer("Data");
    Layer* old = b.AddLayer("Old", standin::kLayerDefaultFlags, data);
    Art* oldPath = b.Path(old->group, "old path");
    auto* layers = testsupport::HostSuite<AILayerSuite>(host, kAILayerSuite, 1011);

    AILayerHandle top = nullptr, bottom = nullptr;
    ASSERT_EQ(0, layers->InsertLayer(HandleOf(data), kPlaceInsideOnTop, &top));
    ASSERT_EQ(0, layers->InsertLayer(HandleOf(data), kPlaceInsideOnBottom, &bottom));
    ASSERT_EQ(3u, data->sublayers.size());
    EXPECT_EQ(reinterpret_cast<Layer*>(top), data->sublayers[0]);
    EXPECT_EQ(old, data->sublayers[1]);
    EXPECT_EQ(reinterpret_cast<Layer*>(bottom), data->sublayers[2]);
    // The groups are stacked as the layers are: the first child is on top.
    EXPECT_EQ(data->sublayers[0]->group, data->group->firstChild);
    EXPECT_EQ(data->sublayers[2]->group, data->group->lastChild);
    EXPECT_EQ(reinterpret_cast<Layer*>(top), data->sublayers[0]->group->layer);
    EXPECT_EQ(1u, doc.TopLayers().size());

    // Getting the first child and walking siblings sees the new order.
    AILayerHandle child = nullptr, next = nullptr;
    ASSERT_EQ(0, layers->GetLayerFirstChild(HandleOf(data), &child));
    EXPECT_EQ(top, child);
    ASSERT_EQ(0, layers->GetNextLayerSibling(child, &next));
    EXPECT_EQ(HandleOf(old), next);

    // A sublayer goes with its art; the others stay.
    ASSERT_EQ(0, layers->DeleteLayer(HandleOf(old)));
    EXPECT_TRUE(oldPath->disposed);
    EXPECT_EQ(nullptr, doc.LayerOf(HandleOf(old)));
    ASSERT_EQ(2u, data->sublayers.size());
    EXPECT_EQ(data->sublayers[0]->group->next, data->sublayers[1]->group);
    EXPECT_EQ(kSPUnknownHandleError, layers->DeleteLayer(HandleOf(old)));

    // Dimming placed images is a flag of its own.
    ASBoolean dim = true;
    ASSERT_EQ(0, layers->SetLayerDimPlacedImages(top, true));
    ASSERT_EQ(0, layers->GetLayerDimPlacedImages(top, &dim));
    EXPECT_TRUE(dim);
    ASSERT_EQ(0, layers->SetLayerDimPlacedImages(top, false));
    ASSERT_EQ(0, layers->GetLayerDimPlacedImages(top, &dim));
    EXPECT_FALSE(dim);
}

TEST(SublayerSuites, ArtMovesIntoAnotherLayersGroup)
{
    Host host;
    Document& doc = standin::NewDocument(host);
    DocumentBuilder b(doc);
    Layer* from = b.AddLayer("From");
    Layer* to = b.AddLayer("To");
    Art* group = b.Add(from->group, kAIGroupArt, "group");
    Art* inner = b.Path(group, "inner");
    Art* resident = b.Path(to->group, "resident");
    auto* art = testsupport::HostSuite<AIArtSuite>(host, kAIArtSuite, 1015);

    ASSERT_EQ(0, art->ReorderArt(HandleOf(group), kPlaceInsideOnBottom, HandleOf(to->group)));
    EXPECT_EQ(nullptr, from->group->firstChild);
    EXPECT_EQ(resident, to->group->firstChild);
    EXPECT_EQ(group, to->group->lastChild);
    EXPECT_EQ(to, group->layer);
    EXPECT_EQ(to, inner->layer);  // what it holds goes with it

    // Nothing moves into itself, and a layer's own group stays.
    EXPECT_EQ(kSPBadParameterError, art->ReorderArt(HandleOf(group), kPlaceInsideOnTop, HandleOf(inner)));
    EXPECT_EQ(group, inner->parent);
    EXPECT_EQ(kSPBadParameterError,
              art->ReorderArt(HandleOf(to->group), kPlaceInsideOnTop, HandleOf(from->group)));
    // Beside a layer's group is no place for art.
    EXPECT_EQ(kSPBadParameterError, art->ReorderArt(HandleOf(resident), kPlaceAbove, HandleOf(from->group)));
    EXPECT_EQ(to->group, resident->parent);
    EXPECT_EQ(resident, to->group->firstChild);
}

TEST(SublayerSuites, DocumentSetupSetsThePageSize)
{
    Host host;
    Document& doc = standin::NewDocument(host);
    auto* document = testsupport::HostSuite<AIDocumentSuite>(host, kAIDocumentSuite, 1012);
    AIDocumentSetup setup{};
    ASSERT_EQ(0, document->GetDocumentSetup(&setup));
    EXPECT_EQ(612.0f, setup.width);
    EXPECT_EQ(792.0f, setup.height);
    setup.width = 300.5f;
    setup.height = 200.25f;
    ASSERT_EQ(0, document->SetDocumentSetup(&setup));
    EXPECT_EQ(300.5, doc.pageSize.h);
    EXPECT_EQ(200.25, doc.pageSize.v);
    setup.width = 0;
    EXPECT_EQ(kSPBadParameterError, document->SetDocumentSetup(&setup));
    EXPECT_EQ(300.5, doc.pageSize.h);
}

TEST(SublayerSuites, PluginNotificationsAreLoggedAndDelivered)
{
    Host host;
    fakeplugin::Reset();
    ASSERT_TRUE(fakeplugin::Load(host, "Sender").loaded);
    SPPluginRef self = fakeplugin::state().self;
    AINotifierHandle listener = nullptr;
    ASSERT_EQ(0, host.AddNotifier(self, "listener", "Kv Test Tags", &listener));
    AIToolHandle tool = nullptr;
    AIAddToolData data{};
    data.title = "T";
    data.sameGroupAs = kAIToolNewGroup;
    data.sameToolsetAs = kAIToolNewGroup;
    ASSERT_EQ(0, host.AddTool(self, "sending tool", &data, 0, &tool));
    auto* notifier = testsupport::HostSuite<AINotifierSuite>(host, kAINotifierSuite, 1002);
    fakeplugin::state().onTool = [&](const std::string&) {
        return notifier->Notify("Kv Test Tags", nullptr);
    };

    ASSERT_EQ(0, host.ToolMessage(tool, kAIMouseDownSelector));
    ASSERT_EQ(1u, host.BroadcastLog().size());
    EXPECT_EQ("Sender", host.BroadcastLog()[0].plugin);
    EXPECT_EQ("Kv Test Tags", host.BroadcastLog()[0].type);
    EXPECT_EQ(1, fakeplugin::Count(kAINotifierCaller, listener));

    // A failing call sends nothing and logs nothing.
    host.FailCall("Notify", kvFourCC("Fail"), 1);
    EXPECT_EQ(kvFourCC("Fail"), host.ToolMessage(tool, kAIMouseDownSelector));
    EXPECT_EQ(1u, host.BroadcastLog().size());
    EXPECT_EQ(1, fakeplugin::Count(kAINotifierCaller, listener));
    host.Quit();
}

}  // namespace
