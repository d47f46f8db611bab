// The stand-in's point texts (made, filled in, their runs of features read
// and set, outlined, turned and measured), top-level layers inserted and
// deleted (sublayers: sublayer_art_suites_test.cpp), art taken out of sets, and the labels of the next alert's
// buttons.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/host/admhost.h"
#include "platform/host/documentbuilder.h"
#include "platform/hostapi/admbasic.h"
#include "platform/hostapi/aiart.h"
#include "platform/hostapi/aiartset.h"
#include "platform/hostapi/ailayer.h"
#include "platform/hostapi/aitextframe.h"
#include "platform/hostapi/aitransformart.h"
#include "support/host_suites.h"

namespace {

using standin::Art;
using standin::Document;
using standin::DocumentBuilder;
using standin::HandleOf;
using standin::Host;

struct TextSuites {
    explicit TextSuites(Host& host)
        : frame(testsupport::HostSuite<AITextFrameSuite>(host, kAITextFrameSuite, 1002)),
          range(testsupport::HostSuite<ATETextRangeSuite>(host, kATETextRangeSuite, 1)),
          features(testsupport::HostSuite<ATECharFeaturesSuite>(host, kATECharFeaturesSuite, 101)),
          runs(testsupport::HostSuite<ATETextRunsIteratorSuite>(host, kATETextRunsIteratorSuite, 1)),
          paint(testsupport::HostSuite<AIATEPaintSuite>(host, kAIATEPaintSuite, 1001)),
          release(testsupport::HostSuite<ATEApplicationPaintSuite>(host, kATEApplicationPaintSuite, 1))
    {}
    const AITextFrameSuite* frame;
    const ATETextRangeSuite* range;
    const ATECharFeaturesSuite* features;
    const ATETextRunsIteratorSuite* runs;
    const AIATEPaintSuite* paint;
    const ATEApplicationPaintSuite* release;
};

std::u16string Units(const char16_t* text)
{
    return std::u16string(text);
}

TEST(TextSuites, PointTextRunsFeaturesAndOutlines)
{
    Host host;
    Document& doc = standin::NewDocument(host);
    Art* layer = DocumentBuilder(doc).AddLayer("L")->group;
    TextSuites s(host);

    AIArtHandle text = nullptr;
    ASSERT_EQ(0, s.frame->NewPointText(kPlaceInsideOnTop, HandleOf(layer), kHorizontalTextOrientation,
                                       {10, 20}, &text));
    ASSERT_EQ(layer->firstChild, reinterpret_cast<Art*>(text));
    TextRangeRef range = nullptr;
    ASSERT_EQ(0, s.frame->GetATETextRange(text, &range));
    std::u16string chars = Units(u"A B");
    ASSERT_EQ(0, s.range->InsertAfter(range, reinterpret_cast<const ASUnicode*>(chars.c_str()), 3));
    int32_t size = 0;
    ASSERT_EQ(0, s.range->GetSize(range, &size));
    EXPECT_EQ(3, size);

    // Size 10 and a fill on the whole text: one run.
    AIColor red{};
    red.kind = kAICustomColor;
    red.tint = 0.25f;
    ApplicationPaintRef paint = nullptr;
    ASSERT_EQ(0, s.paint->CreateATEApplicationPaint(&red, &paint));
    CharFeaturesRef features = nullptr;
    ASSERT_EQ(0, s.features->Initialize(&features));
    ASSERT_EQ(0, s.features->SetFontSize(features, 10));
    ASSERT_EQ(0, s.features->SetFillColor(features, paint));
    ASBoolean assigned = true, overprint = true;
    ASSERT_EQ(0, s.features->GetFillOverPrint(features, &assigned, &overprint));
    EXPECT_FALSE(assigned) << "nothing assigned in new features";
    ASSERT_EQ(0, s.features->SetFillOverPrint(features, true));
    ASSERT_EQ(0, s.range->SetLocalCharFeatures(range, features));
    s.features->Release(features);
    Art* record = reinterpret_cast<Art*>(text);
    ASSERT_EQ(1u, record->textRuns.size());
    EXPECT_EQ(10, record->textRuns[0].fontSize);
    EXPECT_TRUE(record->textRuns[0].fillAssigned);
    EXPECT_TRUE(record->textRuns[0].fillOverprint);
    CharFeaturesRef unique = nullptr;
    ASSERT_EQ(0, s.range->GetUniqueCharFeatures(range, &unique));
    ASSERT_EQ(0, s.features->GetFillOverPrint(unique, &assigned, &overprint));
    EXPECT_TRUE(assigned);
    EXPECT_TRUE(overprint);
    s.features->Release(unique);

    TextRunsIteratorRef runs = nullptr;
    ASSERT_EQ(0, s.range->GetTextRunsIterator(range, &runs));
    ASBoolean more = false;
    ASSERT_EQ(0, s.runs->IsNotDone(runs, &more));
    ASSERT_TRUE(more);
    TextRangeRef run = nullptr;
    ASSERT_EQ(0, s.runs->Item(runs, &run));
    ASSERT_EQ(0, s.range->GetSize(run, &size));
    EXPECT_EQ(3, size);
    s.range->Release(run);
    ASSERT_EQ(0, s.runs->Next(runs));
    ASSERT_EQ(0, s.runs->IsNotDone(runs, &more));
    EXPECT_FALSE(more);
    s.runs->Release(runs);

    // Outlines: one closed four-corner path per visible character, filled
    // as its run, above the text, inside the text's bounds.
    AIArtHandle outline = nullptr;
    ASSERT_EQ(0, s.frame->CreateOutline(text, &outline));
    Art* group = reinterpret_cast<Art*>(outline);
    EXPECT_EQ(kAIGroupArt, group->type);
    EXPECT_EQ(record->previous, group);
    std::vector<Art*> paths;
    for (Art* child = group->firstChild; child; child = child->next)
        paths.push_back(child);
    ASSERT_EQ(2u, paths.size());
    AIRealRect bounds{};
    ASSERT_TRUE(standin::ArtBounds(record, nullptr, &bounds));
    EXPECT_FLOAT_EQ(10, bounds.left);
    EXPECT_FLOAT_EQ(20, bounds.bottom);
    EXPECT_FLOAT_EQ(10 + 3 * 6, bounds.right);
    EXPECT_FLOAT_EQ(20 + 7, bounds.top);
    for (Art* path : paths) {
        EXPECT_TRUE(path->closed);
        EXPECT_TRUE(path->fillPaint);
        EXPECT_TRUE(path->fillOverprint) << "as its run";
        EXPECT_FLOAT_EQ(0.25f, path->fillTint);
        ASSERT_EQ(4u, path->segments.size());
        for (const standin::PathSegment& segment : path->segments) {
            EXPECT_GE(segment.p.h, bounds.left);
            EXPECT_LE(segment.p.h, bounds.right);
        }
    }
    EXPECT_FLOAT_EQ(10, paths[0]->segments[0].p.h);
    EXPECT_FLOAT_EQ(10 + 12, paths[1]->segments[0].p.h);  // the blank between them is skipped

    // Turned a quarter about its anchor, the outlines turn with it.
    const AIRealMatrix quarter{0, 1, -1, 0, 10 + 20, 20 - 10};
    auto* transform = testsupport::HostSuite<AITransformArtSuite>(host, kAITransformArtSuite, 1001);
    ASSERT_EQ(0, transform->TransformArt(text, &quarter, 1, kTransformObjects));
    AIArtHandle turned = nullptr;
    ASSERT_EQ(0, s.frame->CreateOutline(text, &turned));
    const standin::PathSegment& corner = reinterpret_cast<Art*>(turned)->firstChild->segments[1];
    EXPECT_NEAR(10, corner.p.h, 1e-4);  // (10 + 5, 20) turned about (10, 20)
    EXPECT_NEAR(25, corner.p.v, 1e-4);

    s.release->Release(paint);
    s.range->Release(range);
    EXPECT_EQ(0u, standin::LiveTextObjects(host));
    EXPECT_EQ(kSPUnknownHandleError, s.range->Release(range));
}

TEST(TextSuites, RunsSplitWhereFeaturesChange)
{
    Host host;
    Document& doc = standin::NewDocument(host);
    Art* layer = DocumentBuilder(doc).AddLayer("L")->group;
    TextSuites s(host);
    AIArtHandle text = nullptr;
    ASSERT_EQ(0, s.frame->NewPointText(kPlaceInsideOnTop, HandleOf(layer), kHorizontalTextOrientation, {0, 0},
                                       &text));
    TextRangeRef whole = nullptr;
    ASSERT_EQ(0, s.frame->GetATETextRange(text, &whole));
    std::u16string chars = Units(u"abcd");
    ASSERT_EQ(0, s.range->InsertAfter(whole, reinterpret_cast<const ASUnicode*>(chars.c_str()), 4));
    // Fill on the middle two characters: runs of 1, 2 and 1.
    Art* record = reinterpret_cast<Art*>(text);
    record->textRuns = {{0, 1}, {1, 2}, {3, 1}};
    record->textRuns[1].fillAssigned = true;
    record->textRuns[1].fill.kind = kAICustomColor;
    std::vector<int> sizes;
    std::vector<bool> filled;
    TextRunsIteratorRef runs = nullptr;
    ASSERT_EQ(0, s.range->GetTextRunsIterator(whole, &runs));
    for (ASBoolean more = false; s.runs->IsNotDone(runs, &more) == 0 && more; s.runs->Next(runs)) {
        TextRangeRef run = nullptr;
        ASSERT_EQ(0, s.runs->Item(runs, &run));
        int32_t size = 0;
        s.range->GetSize(run, &size);
        sizes.push_back(size);
        CharFeaturesRef features = nullptr;
        ASSERT_EQ(0, s.range->GetUniqueCharFeatures(run, &features));
        ASBoolean assigned = false;
        ApplicationPaintRef paint = nullptr;
        ASSERT_EQ(0, s.features->GetFillColor(features, &assigned, &paint));
        filled.push_back(assigned);
        if (paint) {
            AIColor color{};
            ASSERT_EQ(0, s.paint->GetAIColor(paint, &color));
            EXPECT_EQ(kAICustomColor, color.kind);
            s.release->Release(paint);
        }
        s.features->Release(features);
        s.range->Release(run);
    }
    s.runs->Release(runs);
    EXPECT_EQ((std::vector<int>{1, 2, 1}), sizes);
    EXPECT_EQ((std::vector<bool>{false, true, false}), filled);

    // Text appended after the fill's run takes the last run's features.
    std::u16string more = Units(u"e");
    ASSERT_EQ(0, s.range->InsertAfter(whole, reinterpret_cast<const ASUnicode*>(more.c_str()), 1));
    ASSERT_EQ(3u, record->textRuns.size());
    EXPECT_EQ(2, record->textRuns[2].length);
    EXPECT_EQ(u"abcde", record->text);
    CharFeaturesRef big = nullptr;
    ASSERT_EQ(0, s.features->Initialize(&big));
    EXPECT_EQ(kSPBadParameterError, s.features->SetFontSize(big, 0));
    s.features->Release(big);
    s.range->Release(whole);
    EXPECT_EQ(0u, standin::LiveTextObjects(host));

    // Text suites refuse art that is no text.
    TextRangeRef none = nullptr;
    EXPECT_EQ(kSPBadParameterError, s.frame->GetATETextRange(HandleOf(layer), &none));
}

TEST(LayerInsertion, LayersInsertedWhereAskedAndDeletedWithTheirArt)
{
    Host host;
    Document& doc = standin::NewDocument(host);
    DocumentBuilder b(doc);
    standin::Layer* first = b.AddLayer("First");
    standin::Layer* second = b.AddLayer("Second");
    Art* path = b.Path(second->group, "P");
    auto* layers = testsupport::HostSuite<AILayerSuite>(host, kAILayerSuite, 1011);

    AILayerHandle front = nullptr, below = nullptr;
    ASSERT_EQ(0, layers->InsertLayer(nullptr, kPlaceAbove, &front));
    ASSERT_EQ(0, layers->InsertLayer(HandleOf(first), kPlaceBelow, &below));
    ASSERT_EQ(4u, doc.TopLayers().size());
    EXPECT_EQ(reinterpret_cast<standin::Layer*>(front), doc.TopLayers()[0]);
    EXPECT_EQ(first, doc.TopLayers()[1]);
    EXPECT_EQ(reinterpret_cast<standin::Layer*>(below), doc.TopLayers()[2]);
    EXPECT_EQ(standin::kLayerDefaultFlags, doc.TopLayers()[0]->flags);
    EXPECT_EQ(kSPBadParameterError, layers->InsertLayer(HandleOf(first), 7, &below));

    ASSERT_EQ(0, layers->DeleteLayer(HandleOf(second)));
    EXPECT_EQ(3u, doc.TopLayers().size());
    EXPECT_TRUE(path->disposed);
    EXPECT_EQ(nullptr, doc.LayerOf(HandleOf(second)));
    EXPECT_EQ(kSPUnknownHandleError, layers->DeleteLayer(HandleOf(second)));
}

TEST(ArtSetRemoval, RemovesOnlyWhatIsThere)
{
    Host host;
    Document& doc = standin::NewDocument(host);
    DocumentBuilder b(doc);
    Art* layer = b.AddLayer("L")->group;
    Art* a = b.Path(layer, "A");
    Art* c = b.Path(layer, "C");
    auto* sets = testsupport::HostSuite<AIArtSetSuite>(host, kAIArtSetSuite, 1006);
    AIArtSet set = nullptr;
    ASSERT_EQ(0, sets->NewArtSet(&set));
    sets->AddArtToArtSet(set, HandleOf(a));
    sets->AddArtToArtSet(set, HandleOf(c));
    ASSERT_EQ(0, sets->RemoveArtFromArtSet(set, HandleOf(a)));
    ASSERT_EQ(0, sets->RemoveArtFromArtSet(set, HandleOf(a)));
    size_t count = 0;
    sets->CountArtSet(set, &count);
    ASSERT_EQ(1u, count);
    AIArtHandle left = nullptr;
    sets->IndexArtSet(set, 0, &left);
    EXPECT_EQ(HandleOf(c), left);
    // Added again after removal, it comes last.
    sets->AddArtToArtSet(set, HandleOf(a));
    sets->IndexArtSet(set, 1, &left);
    EXPECT_EQ(HandleOf(a), left);
    sets->DisposeArtSet(&set);
}

TEST(AlertLabels, LabelTheNextAlertOnly)
{
    Host host;
    standin::DialogManager& dialogs = standin::Dialogs(host);
    auto* basic = testsupport::HostSuite<ADMBasicSuite>(host, kADMBasicSuite, 8);
    const std::u16string yes = u"Replace", no = u"Cancel", text = u"Replace it?";
    basic->SetAlertButtonText(reinterpret_cast<const ASUnicode*>(yes.c_str()),
                              reinterpret_cast<const ASUnicode*>(no.c_str()));
    dialogs.QueueAlertAnswer(1);
    dialogs.QueueAlertAnswer(0);
    EXPECT_TRUE(basic->YesNoAlert(reinterpret_cast<const ASUnicode*>(text.c_str())));
    EXPECT_FALSE(basic->YesNoAlert(reinterpret_cast<const ASUnicode*>(text.c_str())));
    ASSERT_EQ(2u, dialogs.Alerts().size());
    EXPECT_EQ((std::vector<std::u16string>{yes, no}), dialogs.Alerts()[0].buttons);
    EXPECT_TRUE(dialogs.Alerts()[1].buttons.empty());
}

}  // namespace
