// The stand-in's suites for placed designs: string tags, art sets in
// document order, matrix composition, views, the document's page and
// dictionary, opacity masks and transforms (refused on locked or hidden
// layers), the layer setters and the recording borders fake.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/bordersfake.h"
#include "platform/host/documentbuilder.h"
#include "platform/hostapi/aiart.h"
#include "platform/hostapi/aiartset.h"
#include "platform/hostapi/aidictionary.h"
#include "platform/hostapi/aidocument.h"
#include "platform/hostapi/aidocumentview.h"
#include "platform/hostapi/ailayer.h"
#include "platform/hostapi/aimask.h"
#include "platform/hostapi/airealmath.h"
#include "platform/hostapi/aitag.h"
#include "platform/hostapi/aitransformart.h"
#include "support/host_suites.h"

namespace {

using namespace standin;

TEST(CadSuites, TagsAreStringsAndAMissingKeyIsTheTagError)
{
    Host host;
    Document& doc = NewDocument(host);
    Art* art = DocumentBuilder(doc).Path(DocumentBuilder(doc).AddLayer("L")->group, "P");
    auto* tags = testsupport::HostSuite<AITagSuite>(host, kAITagSuite, 1002);
    ASSERT_EQ(0, tags->SetTag(HandleOf(art), "key", "string", "value"));
    const char* value = nullptr;
    ASSERT_EQ(0, tags->GetTag(HandleOf(art), "key", "string", &value));
    EXPECT_STREQ("value", value);
    EXPECT_EQ(kAIBadTagError, tags->GetTag(HandleOf(art), "other", "string", &value));
    EXPECT_EQ(kAIBadTagError, tags->GetTag(HandleOf(art), "key", "integer", &value));
    EXPECT_EQ(kSPUnknownHandleError, tags->GetTag(nullptr, "key", "string", &value));
    host.FailCall("GetTag", 7, 1);
    EXPECT_EQ(7, tags->GetTag(HandleOf(art), "key", "string", &value));
}

TEST(CadSuites, SelectedArtInDocumentOrderEachOnce)
{
    Host host;
    Document& doc = NewDocument(host);
    DocumentBuilder b(doc);
    Layer* first = b.AddLayer("First");
    Layer* sub = b.AddLayer("Sub", kLayerDefaultFlags, first);
    b.Path(first->group, "A", kAIArtSelected);
    b.Path(sub->group, "B", kAIArtSelected);
    Art* g = b.Group(b.AddLayer("Second")->group, "G", kAIArtSelected);
    b.Path(g, "C");
    b.Path(g, "D", kAIArtSelected);
    auto* sets = testsupport::HostSuite<AIArtSetSuite>(host, kAIArtSetSuite, 1006);
    AIArtSet set = nullptr;
    ASSERT_EQ(0, sets->NewArtSet(&set));
    ASSERT_EQ(0, sets->AddArtToArtSet(set, HandleOf(doc.FindArt("C"))));
    ASSERT_EQ(0, sets->SelectedArtSet(set));                              // empties the set first
    ASSERT_EQ(0, sets->AddArtToArtSet(set, HandleOf(doc.FindArt("A"))));  // already there
    size_t count = 0;
    ASSERT_EQ(0, sets->CountArtSet(set, &count));
    std::string names;
    for (size_t i = 0; i < count; ++i) {
        AIArtHandle art = nullptr;
        ASSERT_EQ(0, sets->IndexArtSet(set, i, &art));
        names += doc.ArtOf(art)->name;
    }
    EXPECT_EQ("BAGD", names);  // the sublayer's group comes first in its parent
    AIArtHandle art = nullptr;
    EXPECT_EQ(kSPBadParameterError, sets->IndexArtSet(set, count, &art));
    ASSERT_EQ(0, sets->DisposeArtSet(&set));
    EXPECT_EQ(nullptr, set);
    EXPECT_EQ(kSPUnknownHandleError, sets->CountArtSet(set, &count));
    EXPECT_EQ(0u, LiveArtSets(host));
}

TEST(CadSuites, MatrixAppendsApplyAfterWhatIsThere)
{
    Host host;
    auto* math = testsupport::HostSuite<AIRealMathSuite>(host, kAIRealMathSuite, 1001);
    AIRealMatrix m;
    math->AIRealMatrixSetTranslate(&m, 10, 0);
    math->AIRealMatrixConcatScale(&m, 2, 3);
    math->AIRealMatrixConcatRotate(&m, 1.5707963267948966);
    AIRealPoint p{1, 1}, q{0, 0};
    math->AIRealMatrixXformPoint(&m, &p, &q);
    // (1, 1) + (10, 0) = (11, 1); scaled (22, 3); turned a quarter (-3, 22).
    EXPECT_NEAR(-3, q.h, 1e-5);
    EXPECT_NEAR(22, q.v, 1e-5);
    AIRealMatrix inverse = m;
    ASSERT_EQ(0, math->AIRealMatrixInvert(&inverse));
    AIRealPoint back{0, 0};
    math->AIRealMatrixXformPoint(&inverse, &q, &back);
    EXPECT_NEAR(1, back.h, 1e-5);
    EXPECT_NEAR(1, back.v, 1e-5);
    AIRealMatrix flat = {1, 2, 2, 4, 0, 0};
    EXPECT_EQ(1, math->AIRealMatrixInvert(&flat));
}

TEST(CadSuites, TransformsMoveArtChildrenAndLinkedMasksOnlyOnEditableLayers)
{
    Host host;
    Document& doc = NewDocument(host);
    DocumentBuilder b(doc);
    Layer* layer = b.AddLayer("L");
    Art* group = b.Group(layer->group, "G");
    Art* path = b.PathThrough(group, "P", {{1, 2}});
    b.Mask(group, b.PathThrough(nullptr, "Linked", {{5, 5}}), true);
    b.Mask(path, b.PathThrough(nullptr, "Unlinked", {{7, 7}}), false);
    auto* transform = testsupport::HostSuite<AITransformArtSuite>(host, kAITransformArtSuite, 1001);
    const AIRealMatrix shift = {1, 0, 0, 1, 10, 20};
    const int32_t options = kTransformObjects | kTransformChildren | kTransformLinkedMasks;
    ASSERT_EQ(0, transform->TransformArt(HandleOf(group), &shift, 1, options));
    EXPECT_EQ(11, path->segments[0].p.h);
    EXPECT_EQ(22, path->segments[0].p.v);
    EXPECT_EQ(15, doc.FindArt("Linked")->segments[0].p.h);
    EXPECT_EQ(7, doc.FindArt("Unlinked")->segments[0].p.h);
    // Without the children bit only the group's own geometry would move.
    ASSERT_EQ(0, transform->TransformArt(HandleOf(group), &shift, 1, kTransformObjects));
    EXPECT_EQ(11, path->segments[0].p.h);

    for (uint32_t flags : {kLayerDefaultFlags & ~kLayerEditable, kLayerDefaultFlags & ~kLayerVisible}) {
        layer->flags = flags;
        EXPECT_EQ(kAIArtLockedLayerError, transform->TransformArt(HandleOf(path), &shift, 1, options));
        EXPECT_EQ(11, path->segments[0].p.h);
    }
    // A sublayer of a locked layer is locked too.
    layer->flags = kLayerDefaultFlags & ~kLayerEditable;
    Art* inner = b.PathThrough(b.AddLayer("Sub", kLayerDefaultFlags, layer)->group, "I", {{0, 0}});
    EXPECT_EQ(kAIArtLockedLayerError, transform->TransformArt(HandleOf(inner), &shift, 1, options));
}

TEST(CadSuites, BoundsMasksAndLayerGroups)
{
    Host host;
    Document& doc = NewDocument(host);
    DocumentBuilder b(doc);
    Layer* layer = b.AddLayer("L");
    Art* group = b.Group(layer->group, "G");
    b.PathThrough(group, "A", {{0, 10}, {5, -3}});
    b.PathThrough(group, "B", {{20, 4}});
    b.Group(group, "Empty");
    auto* art = testsupport::HostSuite<AIArtSuite>(host, kAIArtSuite, 1015);
    AIRealRect r{1, 1, 1, 1};
    ASSERT_EQ(0, art->GetArtTransformBounds(HandleOf(group), nullptr, kVisibleBounds, &r));
    EXPECT_EQ(0, r.left);
    EXPECT_EQ(10, r.top);
    EXPECT_EQ(20, r.right);
    EXPECT_EQ(-3, r.bottom);
    ASSERT_EQ(0, art->GetArtTransformBounds(HandleOf(doc.FindArt("Empty")), nullptr, 0, &r));
    EXPECT_EQ(0, r.left + r.top + r.right + r.bottom);
    ASBoolean answer = false;
    ASSERT_EQ(0, art->IsArtLayerGroup(HandleOf(layer->group), &answer));
    EXPECT_TRUE(answer);
    ASSERT_EQ(0, art->IsArtLayerGroup(HandleOf(group), &answer));
    EXPECT_FALSE(answer);

    auto* masks = testsupport::HostSuite<AIMaskSuite>(host, kAIMaskSuite, 1003);
    AIMaskRef mask = reinterpret_cast<AIMaskRef>(1);
    ASSERT_EQ(0, masks->GetMask(HandleOf(group), &mask));
    EXPECT_EQ(nullptr, mask);
    b.Mask(group, b.Path(nullptr, "M"), false);
    ASSERT_EQ(0, masks->GetMask(HandleOf(group), &mask));
    ASSERT_NE(nullptr, mask);
    EXPECT_FALSE(masks->GetLinked(mask));
    ASSERT_EQ(0, masks->SetLinked(mask, true));
    EXPECT_TRUE(group->maskLinked);
}

TEST(CadSuites, DocumentPageViewsAndDictionary)
{
    Host host;
    auto* docs = testsupport::HostSuite<AIDocumentSuite>(host, kAIDocumentSuite, 1012);
    AIDocumentHandle handle = nullptr;
    EXPECT_EQ(kAINoDocumentError, docs->GetDocument(&handle));
    Document& doc = NewDocument(host);
    DocumentBuilder b(doc);
    b.PageSize(600, 800);
    b.RulerOrigin(5, 6);
    ASSERT_EQ(0, docs->GetDocument(&handle));
    EXPECT_EQ(HandleOf(&doc), handle);
    AIRealPoint p{0, 0};
    ASSERT_EQ(0, docs->GetDocumentPageSize(&p));
    EXPECT_EQ(800, p.v);
    ASSERT_EQ(0, docs->GetDocumentRulerOrigin(&p));
    EXPECT_EQ(5, p.h);

    auto* dict = testsupport::HostSuite<AIDictionarySuite>(host, kAIDictionarySuite, 1006);
    AIDictionaryRef ref = nullptr;
    ASSERT_EQ(0, docs->GetDictionary(&ref));
    ASSERT_NE(nullptr, ref);
    EXPECT_EQ(dict->Key("k"), dict->Key(std::string("k").c_str()));
    int32_t value = 0;
    EXPECT_EQ(kAIDictKeyNotFoundError, dict->GetIntegerEntry(ref, dict->Key("k"), &value));
    ASSERT_EQ(0, dict->SetIntegerEntry(ref, dict->Key("k"), 90));
    ASSERT_EQ(0, dict->GetIntegerEntry(ref, dict->Key("k"), &value));
    EXPECT_EQ(90, value);
    EXPECT_EQ(1, doc.dictionaryReferences);
    ASSERT_EQ(0, dict->Release(ref));
    EXPECT_EQ(kSPBadParameterError, dict->Release(ref));  // released twice
    doc.hasDictionary = false;
    ASSERT_EQ(0, docs->GetDictionary(&ref));
    EXPECT_EQ(nullptr, ref);

    auto* views = testsupport::HostSuite<AIDocumentViewSuite>(host, kAIDocumentViewSuite, 1010);
    AIDocumentViewHandle view = nullptr;
    EXPECT_EQ(kSPBadParameterError, views->GetNthDocumentView(0, &view));
    b.AddView(2, {100, 500}, {300, 400});
    ASSERT_EQ(0, views->GetNthDocumentView(0, &view));
    AIRealPoint artwork{110, 480}, out{0, 0};
    ASSERT_EQ(0, views->ArtworkPointToViewPoint(view, &artwork, &out));
    EXPECT_EQ(20, out.h);
    EXPECT_EQ(40, out.v);  // y down
    AIRealPoint centre{1, 2};
    ASSERT_EQ(0, views->SetDocumentViewCenter(view, &centre));
    ASSERT_EQ(0, views->GetDocumentViewCenter(view, &out));
    EXPECT_EQ(2, out.v);
}

TEST(CadSuites, SublayerWalkAndSetters)
{
    Host host;
    Document& doc = NewDocument(host);
    DocumentBuilder b(doc);
    Layer* top = b.AddLayer("Top");
    Layer* s1 = b.AddLayer("S1", kLayerDefaultFlags, top);
    Layer* s2 = b.AddLayer("S2", kLayerDefaultFlags, top);
    Layer* next = b.AddLayer("Next");
    auto* layers = testsupport::HostSuite<AILayerSuite>(host, kAILayerSuite, 1011);
    AILayerHandle h = nullptr;
    ASSERT_EQ(0, layers->GetLayerFirstChild(HandleOf(top), &h));
    EXPECT_EQ(HandleOf(s1), h);
    ASSERT_EQ(0, layers->GetNextLayerSibling(h, &h));
    EXPECT_EQ(HandleOf(s2), h);
    ASSERT_EQ(0, layers->GetNextLayerSibling(h, &h));
    EXPECT_EQ(nullptr, h);
    ASSERT_EQ(0, layers->GetNextLayerSibling(HandleOf(top), &h));
    EXPECT_EQ(HandleOf(next), h);
    ASSERT_EQ(0, layers->SetLayerEditable(HandleOf(s1), false));
    ASSERT_EQ(0, layers->SetLayerVisible(HandleOf(s1), false));
    EXPECT_EQ(kLayerDefaultFlags & ~(kLayerEditable | kLayerVisible), s1->flags);
    EXPECT_EQ(2, s1->setterCalls);
    // An injected failure after one that passes.
    host.FailCall("SetLayerVisible", 9, 1, 1);
    EXPECT_EQ(0, layers->SetLayerVisible(HandleOf(s1), true));
    EXPECT_EQ(9, layers->SetLayerVisible(HandleOf(s1), true));
    EXPECT_EQ(0, layers->SetLayerVisible(HandleOf(s1), true));
}

TEST(CadSuites, BordersFakeIsAbsentUntilInstalledAndRecords)
{
    Host host;
    EXPECT_EQ(nullptr, host.FindSuite(kVUBordersSuite, kVUBordersSuiteVersion));
    BordersFake& fake = InstallBordersFake(host);
    auto* borders = testsupport::HostSuite<VUBordersSuite>(host, kVUBordersSuite, kVUBordersSuiteVersion);
    fake.rect = {1, 2, 3, 4};
    VUBordersRect r{0, 0, 0, 0};
    VUBordersSides s{0, 0, 0, 0};
    ASSERT_EQ(0, borders->Get(nullptr, &r, &s, 0));
    EXPECT_EQ(3, r.right);
    fake.setAnswer = kVUNoBordersError;
    r.right = 30;
    EXPECT_EQ(kVUNoBordersError, borders->Set(nullptr, &r, &s, 0));
    EXPECT_EQ(3, fake.rect.right);
    ASSERT_EQ(2u, fake.calls.size());
    EXPECT_EQ("Set", fake.calls[1].operation);
    EXPECT_EQ(30, fake.calls[1].rect.right);
}

}  // namespace
