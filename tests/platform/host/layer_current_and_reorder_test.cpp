// The stand-in's current layer, layer look-up by title, placed-image
// dimming, and art moved into another group or layer by the art suite.
#include <gtest/gtest.h>

#include "platform/host/documentbuilder.h"
#include "platform/hostapi/aiart.h"
#include "platform/hostapi/ailayer.h"
#include "platform/hostapi/aiunicodestring.h"
#include "support/host_suites.h"

namespace {

using standin::Art;
using standin::Document;
using standin::DocumentBuilder;
using standin::HandleOf;
using standin::Host;
using standin::Layer;

TEST(LayerCurrentSuites, CurrentLayerTitleLookUpAndDimming)
{
    Host host;
    Document& doc = standin::NewDocument(host);
    auto* layers = testsupport::HostSuite<AILayerSuite>(host, kAILayerSuite, 1011);
    auto* strings = testsupport::HostSuite<AIUnicodeStringSuite>(host, kAIUnicodeStringSuite, 1006);
    ASSERT_TRUE(layers && strings);

    AILayerHandle current = HandleOf(static_cast<Layer*>(nullptr));
    EXPECT_EQ(0, layers->GetCurrentLayer(&current));
    EXPECT_EQ(nullptr, current) << "no layers, no current layer";

    DocumentBuilder b(doc);
    Layer* first = b.AddLayer("Artwork");
    Layer* second = b.AddLayer("Design");
    Layer* sub = b.AddLayer("Main Design", standin::kLayerDefaultFlags, second);
    Layer* deep = b.AddLayer("Deep", standin::kLayerDefaultFlags, sub);
    Layer* later = b.AddLayer("Deep");
    EXPECT_EQ(0, layers->GetCurrentLayer(&current));
    EXPECT_EQ(HandleOf(first), current) << "the first top-level layer by default";
    EXPECT_EQ(0, layers->SetCurrentLayer(HandleOf(sub)));
    EXPECT_EQ(0, layers->GetCurrentLayer(&current));
    EXPECT_EQ(HandleOf(sub), current);
    EXPECT_NE(0, layers->SetCurrentLayer(reinterpret_cast<AILayerHandle>(&doc)));
    EXPECT_EQ(sub, doc.currentLayer) << "a bad handle changes nothing";

    struct Case {
        const char* title;
        Layer* expected;
    };
    const Case cases[] = {{"Deep", deep}, {"Main Design", sub}, {"Artwork", first}, {"Nothing", nullptr}};
    for (const Case& c : cases) {
        AIUnicodeStringRef title = nullptr;
        ASSERT_EQ(0, strings->NewFromUTF8(c.title, &title));
        AILayerHandle found = HandleOf(later);
        EXPECT_EQ(0, layers->GetLayerByTitle(&found, title));
        EXPECT_EQ(HandleOf(c.expected), found) << c.title;
        strings->Dispose(title);
    }

    ASBoolean dim = true;
    EXPECT_EQ(0, layers->GetLayerDimPlacedImages(HandleOf(second), &dim));
    EXPECT_FALSE(dim);
    EXPECT_EQ(0, layers->SetLayerDimPlacedImages(HandleOf(second), true));
    EXPECT_EQ(0, layers->GetLayerDimPlacedImages(HandleOf(second), &dim));
    EXPECT_TRUE(dim);
    EXPECT_EQ(0, layers->SetLayerDimPlacedImages(HandleOf(second), false));
    EXPECT_EQ(0u, second->flags & standin::kLayerDimPlacedImages);

    // The current layer deleted: the first top-level layer again.
    EXPECT_EQ(0, layers->SetCurrentLayer(HandleOf(later)));
    EXPECT_EQ(0, layers->DeleteLayer(HandleOf(later)));
    EXPECT_EQ(0, layers->GetCurrentLayer(&current));
    EXPECT_EQ(HandleOf(first), current);
}

TEST(LayerCurrentSuites, ArtMovesIntoAnotherGroupOrStays)
{
    Host host;
    Document& doc = standin::NewDocument(host);
    auto* arts = testsupport::HostSuite<AIArtSuite>(host, kAIArtSuite, 1015);
    ASSERT_NE(nullptr, arts);
    DocumentBuilder b(doc);
    Layer* from = b.AddLayer("From");
    Layer* to = b.AddLayer("To");
    Art* group = b.Group(from->group, "Group");
    Art* inside = b.Path(group, "Inside");
    Art* target = b.Group(to->group, "Target");
    Art* existing = b.Path(target, "Existing");

    EXPECT_EQ(0, arts->ReorderArt(HandleOf(group), kPlaceInsideOnBottom, HandleOf(target)));
    EXPECT_EQ(target, group->parent);
    EXPECT_EQ(existing->next, group) << "at the bottom of the target";
    EXPECT_EQ(nullptr, from->group->firstChild);
    EXPECT_EQ(to, group->layer);
    EXPECT_EQ(to, inside->layer) << "what the art holds moves with it";

    EXPECT_EQ(0, arts->ReorderArt(HandleOf(existing), kPlaceBelow, HandleOf(group)));
    EXPECT_EQ(target->firstChild, group);
    EXPECT_EQ(target->lastChild, existing) << "just below its prep: after it";

    // Refused moves leave the art where it was.
    struct Refusal {
        Art* art;
        int16_t order;
        Art* prep;
    };
    const Refusal refusals[] = {{group, kPlaceInsideOnTop, inside},     // into itself
                                {inside, kPlaceInsideOnTop, existing},  // a path holds nothing
                                {to->group, kPlaceInsideOnTop, from->group},
                                {group, 99, target}};
    for (const Refusal& r : refusals) {
        Art* parent = r.art->parent;
        Art* next = r.art->next;
        EXPECT_NE(0, arts->ReorderArt(HandleOf(r.art), r.order, HandleOf(r.prep))) << r.art->name;
        EXPECT_EQ(parent, r.art->parent) << r.art->name;
        EXPECT_EQ(next, r.art->next) << r.art->name;
    }
}

}  // namespace
