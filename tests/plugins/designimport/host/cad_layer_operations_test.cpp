// The import plug-in's layer operations run inside host messages to an
// in-process test plug-in over stand-in documents: which layers count as
// design layers, locking, relocking, selecting and moving their design art,
// bleed bounds, the locked stroke of each line type, the sublayer look-up,
// closed paths, layer counts and the proposed "Layer %d" title.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "plugins/designimport/host/HandleListPairImport.h"
#include "framework/plugin/QXW_AINotifier.h"
#include "framework/plugin/QXW_AISuiteManager.h"
#include "plugins/designimport/host/QX_CadLayerOperations.h"
#include "platform/host/document.h"
#include "platform/host/documentbuilder.h"
#include "support/product_fixture.h"

namespace cadlayerops {

using standin::Art;
using standin::Document;
using standin::DocumentBuilder;
using standin::HandleOf;
using standin::Layer;

constexpr const char* kCallNotification = "Kv Cad Layer Test Call";

class CallNotifier : public QXW_AINotifier {
public:
    CallNotifier(QXW_AIPlugin* plugin, std::function<void()> body)
        : QXW_AINotifier(plugin, "Kv Cad Layer Test Call", kCallNotification), fBody(std::move(body))
    {}
    ASErr Notify(AINotifierMessage*) override
    {
        fBody();
        return 0;
    }

private:
    std::function<void()> fBody;
};

class CadLayerOps : public fwtest::ProductTest {
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        for (const char* name : {kAITagSuite, kAITransformArtSuite, kAIArtSetSuite})
            suites.push_back(name);
        plugin_ = StartProduct();
        ASSERT_NE(nullptr, plugin_);
        doc_ = &standin::NewDocument(host);
    }
    // Runs `body` inside a host message to the plug-in.
    void InMessage(std::function<void()> body)
    {
        bool ran = false;
        auto* notifier = new CallNotifier(plugin_, [&] {
            body();
            ran = true;
        });
        plugin_->AddNotifier(notifier);
        host.Broadcast(kCallNotification);
        delete notifier;
        EXPECT_TRUE(ran) << "the host sent no message";
    }
    // A layer typed `type` (null: untyped) holding one path tagged as CAD
    // art, or untagged.
    Layer* TypedLayer(const std::string& title, const char* type, bool cadArt = true, Layer* parent = nullptr)
    {
        DocumentBuilder b(*doc_);
        Layer* layer = b.AddLayer(title, standin::kLayerDefaultFlags, parent);
        if (type)
            b.Tag(layer->group, kQPF_LayerTypeTag, type);
        Art* path = b.PathThrough(layer->group, title + " path", {{0, 0}, {10, 0}, {10, 10}});
        if (cadArt)
            b.Tag(path, kQX_ArtTypeTag, "cut");
        return layer;
    }
    static Art* FirstPath(Layer* layer)
    {
        for (Art* art = layer->group->firstChild; art; art = art->next)
            if (art->type == kAIPathArt)
                return art;
        return nullptr;
    }
    static bool Editable(const Layer* layer) { return (layer->flags & standin::kLayerEditable) != 0; }

    QXW_AIPlugin* plugin_ = nullptr;
    Document* doc_ = nullptr;
    QX_CadLayerOperations cad_;
};

// ---- Which layers the operations touch --------------------------------------------

struct LayerKindCase {
    const char* type;  // null: untyped
    bool cadArt;
    bool isCad;     // IsCadLayer
    bool lockable;  // SetCadLayersEditable / RelockCadLayers act on it
    bool relocked;  // RelockCadLayers locks it again
    bool selected;  // SelectCadArt selects its art
    bool moved;     // MoveCadArt moves its art
};

TEST_F(CadLayerOps, LayerKindsDecideWhatIsLockedSelectedAndMoved)
{
    const std::vector<LayerKindCase> cases = {
        {"CAD Structure", true, true, true, true, true, true},
        {"QX_3DGuideLayer", true, false, false, false, false, false},
        {nullptr, true, false, false, false, false, false},
        {"Varnish", true, true, true, false, true, true},
        {"CAD Structure", false, true, false, false, false, false},
    };
    for (const LayerKindCase& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "untyped");
        doc_ = &standin::NewDocument(host);
        Layer* layer = TypedLayer("Layer", c.type, c.cadArt);
        Art* path = FirstPath(layer);
        InMessage([&] {
            EXPECT_EQ(c.isCad, cad_.IsCadLayer(HandleOf(layer)));

            EXPECT_EQ(0, cad_.SetCadLayersEditable(false));
            EXPECT_EQ(!c.lockable, Editable(layer)) << "unlocked or left";
            EXPECT_EQ(0, cad_.SetCadLayersEditable(true));
            EXPECT_TRUE(Editable(layer));

            bool found = false;
            EXPECT_EQ(0, cad_.RelockCadLayers(&found));
            EXPECT_EQ(c.relocked, !Editable(layer));
            EXPECT_EQ(c.relocked, !found) << "the flag is cleared only for a relocked layer";
            EXPECT_EQ(0, cad_.SetCadLayersEditable(true));
            doc_->currentLayer = nullptr;

            EXPECT_EQ(0, cad_.SelectCadArt(true));
            EXPECT_EQ(c.selected, (path->attributes & kAIArtSelected) != 0);
            EXPECT_EQ(0, cad_.SelectCadArt(false));
            EXPECT_EQ(0, path->attributes & kAIArtSelected);

            double left = 0, bottom = 0, right = 0, top = 0;
            AIRealRect before{};
            standin::ArtBounds(path, nullptr, &before);
            EXPECT_EQ(0, cad_.MoveCadArt(5, -3));
            AIRealRect after{};
            standin::ArtBounds(path, nullptr, &after);
            EXPECT_FLOAT_EQ(before.left + (c.moved ? 5 : 0), after.left);
            EXPECT_FLOAT_EQ(before.top + (c.moved ? -3 : 0), after.top);
            (void)left, (void)bottom, (void)right, (void)top;
        });
    }
}

TEST_F(CadLayerOps, TypedSublayerMakesItsParentADesignLayer)
{
    Layer* data = TypedLayer("Design", nullptr, false);
    Layer* sub = TypedLayer("Main Design", "CAD Structure", true, data);
    Layer* plain = TypedLayer("Artwork", nullptr, false);
    InMessage([&] {
        EXPECT_TRUE(cad_.IsCadLayer(HandleOf(data)));
        EXPECT_TRUE(cad_.IsCadLayer(HandleOf(sub)));
        EXPECT_FALSE(cad_.IsCadLayer(HandleOf(plain)));
        // Locking reaches the typed sublayer under an untyped layer.
        EXPECT_EQ(0, cad_.SetCadLayersEditable(false));
        EXPECT_FALSE(Editable(sub));
        EXPECT_TRUE(Editable(data));
        EXPECT_TRUE(Editable(plain));
    });
}

TEST_F(CadLayerOps, TransformMovesEachCadArtOnceAndLeavesUntaggedArt)
{
    DocumentBuilder b(*doc_);
    Layer* data = TypedLayer("Design", "MorvexCAD", false);
    Layer* sub = TypedLayer("Main Design", "CAD Structure", true, data);
    Art* plain = b.PathThrough(sub->group, "untagged", {{0, 0}, {1, 1}});
    Art* tagged = FirstPath(sub);
    InMessage([&] {
        AIRealMatrix quarter{0, 1, -1, 0, 0, 0};
        EXPECT_EQ(0, cad_.TransformCadArt(quarter));
    });
    AIRealRect bounds{};
    ASSERT_TRUE(standin::ArtBounds(tagged, nullptr, &bounds));
    // (0,0)-(10,10) turned a quarter about the origin: x from -10 to 0.
    EXPECT_NEAR(bounds.left, -10, 1e-4);
    EXPECT_NEAR(bounds.right, 0, 1e-4);
    ASSERT_TRUE(standin::ArtBounds(plain, nullptr, &bounds));
    EXPECT_NEAR(bounds.right, 1, 1e-4) << "untagged art stays";
}

// ---- Bleed bounds ------------------------------------------------------------------------

TEST_F(CadLayerOps, BleedBoundsUniteBleedArtOfBleedLayers)
{
    DocumentBuilder b(*doc_);
    Layer* data = TypedLayer("Design", "MorvexCAD", false);
    Layer* bleed = b.AddLayer("Bleed Outline", standin::kLayerDefaultFlags, data);
    b.Tag(bleed->group, kQPF_LayerTypeTag, kQX_BleedLayerType);
    InMessage([&] {
        double l = 1, bt = 1, r = 1, t = 1;
        EXPECT_EQ(0, cad_.GetAllBleedBounds(&l, &bt, &r, &t));
        EXPECT_EQ(0, l);
        EXPECT_EQ(0, bt);
        EXPECT_EQ(0, r);
        EXPECT_EQ(0, t) << "no bleed art: zeros";
    });
    b.Tag(b.PathThrough(bleed->group, "bleed 1", {{-5, -6}, {20, 30}}), kQX_ArtTypeTag, kQX_BleedArtType);
    b.Tag(b.PathThrough(bleed->group, "bleed 2", {{10, 40}, {50, 45}}), kQX_ArtTypeTag, kQX_BleedArtType);
    b.Tag(b.PathThrough(bleed->group, "cut", {{-100, -100}, {200, 200}}), kQX_ArtTypeTag, "cut");
    // Bleed art on a layer of another type does not count.
    Layer* other = TypedLayer("Main", "CAD Structure", false, data);
    b.Tag(b.PathThrough(other->group, "stray", {{-300, 0}, {0, 0}}), kQX_ArtTypeTag, kQX_BleedArtType);
    InMessage([&] {
        double l = 0, bt = 0, r = 0, t = 0;
        EXPECT_EQ(0, cad_.GetAllBleedBounds(&l, &bt, &r, &t));
        EXPECT_DOUBLE_EQ(-5, l);
        EXPECT_DOUBLE_EQ(-6, bt);
        EXPECT_DOUBLE_EQ(50, r);
        EXPECT_DOUBLE_EQ(45, t);
    });
}

// ---- Locked line styles ------------------------------------------------------------------

TEST(CadLockedLineStyle, ColourAndDashByLineType)
{
    struct Case {
        int32_t type;
        bool blue;
        bool dashed;
    };
    const std::vector<Case> cases = {
        {2, true, true},     {8, true, true},     {16, true, true},    {223, true, true},
        {224, true, true},   {0, true, false},    {1, true, false},    {3, true, false},
        {7, true, false},    {9, true, false},    {11, true, false},   {13, true, false},
        {15, true, false},   {17, true, false},   {19, true, false},   {20, true, false},
        {85, true, false},   {207, true, false},  {213, true, false},  {12, false, false},
        {18, false, false},  {21, false, false},  {41, false, false},  {84, false, false},
        {86, false, false},  {206, false, false}, {214, false, false}, {222, false, false},
        {225, false, false}, {-1, false, false},
    };
    for (const Case& c : cases) {
        QX_CadLayerOperations::LockedLineStyle s = QX_CadLayerOperations::GetLockedLineStyle(c.type);
        EXPECT_EQ(c.blue ? 0.0f : 1.0f, s.red) << c.type;
        EXPECT_EQ(0.0f, s.green) << c.type;
        EXPECT_EQ(c.blue ? 1.0f : 0.0f, s.blue) << c.type;
        EXPECT_EQ(1.0f, s.width) << c.type;
        EXPECT_EQ(c.dashed ? 2 : 0, s.dashCount) << c.type;
        if (c.dashed) {
            EXPECT_EQ(10.0f, s.dash[0]);
            EXPECT_EQ(10.0f, s.dash[1]);
        }
    }
}

// ---- Look-ups ------------------------------------------------------------------------------

TEST_F(CadLayerOps, FindTypedLayerTakesATopLevelLayerBeforeAnySublayer)
{
    Layer* data = TypedLayer("Design", "MorvexCAD", false);
    Layer* sub = TypedLayer("Main Design", "CAD Structure", true, data);
    Layer* deep = TypedLayer("Deep", "CAD Structure", true, sub);
    Layer* top = TypedLayer("Main Design", "CAD Structure", true);
    InMessage([&] {
        AILayerHandle found = nullptr;
        EXPECT_EQ(0, cad_.FindTypedLayer("Main Design", "CAD Structure", &found));
        EXPECT_EQ(HandleOf(sub), found) << "the first top-level layer's sublayer comes before a later layer";
        EXPECT_EQ(0, cad_.FindTypedLayer("Main Design", "Manufacturing", &found));
        EXPECT_EQ(nullptr, found) << "title and type both count";
        EXPECT_EQ(0, cad_.FindTypedLayer("Deep", "CAD Structure", &found));
        EXPECT_EQ(nullptr, found) << "only direct sublayers are searched";
    });
    // With the sublayer gone from the first layer, the later top-level one.
    sub->title = "Renamed";
    InMessage([&] {
        AILayerHandle found = nullptr;
        EXPECT_EQ(0, cad_.FindTypedLayer("Main Design", "CAD Structure", &found));
        EXPECT_EQ(HandleOf(top), found);
    });
    // A top-level layer is found before its own sublayer of that title.
    Layer* parent = TypedLayer("Same", "CAD Bleed", false);
    TypedLayer("Same", "CAD Bleed", false, parent);
    InMessage([&] {
        AILayerHandle found = nullptr;
        EXPECT_EQ(0, cad_.FindTypedLayer("Same", "CAD Bleed", &found));
        EXPECT_EQ(HandleOf(parent), found);
    });
    (void)deep;
}

TEST_F(CadLayerOps, ClosedPathsNeedMoreThanTwoSegmentsMeeting)
{
    DocumentBuilder b(*doc_);
    Layer* layer = b.AddLayer("Paths");
    struct Case {
        Art* path;
        bool closed;
    };
    const std::vector<Case> cases = {
        {b.PathThrough(layer->group, "back to its start", {{0, 0}, {10, 0}, {0, 0}}), true},
        {b.PathThrough(layer->group, "within the tolerance",
                       {{0, 0}, {10, 0}, {10, 10}, {0.00005, -0.00005}}),
         true},
        {b.PathThrough(layer->group, "just apart", {{0, 0}, {10, 0}, {10, 10}, {0.001, 0}}), false},
        {b.PathThrough(layer->group, "two segments", {{0, 0}, {0, 0}}), false},
        {b.PathThrough(layer->group, "open", {{0, 0}, {10, 0}, {10, 10}}), false},
    };
    InMessage([&] {
        for (size_t i = 0; i < cases.size(); ++i)
            EXPECT_EQ(cases[i].closed, HandleListPairImport::IsPathClosed(HandleOf(cases[i].path)))
                << cases[i].path->name;
    });
}

TEST_F(CadLayerOps, NewLayerNameCountsEveryLayerAndSkipsTakenTitles)
{
    DocumentBuilder b(*doc_);
    Layer* first = b.AddLayer("Artwork");
    Layer* second = b.AddLayer("Design");
    Layer* sub = b.AddLayer("Main Design", standin::kLayerDefaultFlags, second);
    b.AddLayer("Bleed", standin::kLayerDefaultFlags, second);
    b.AddLayer("Deeper", standin::kLayerDefaultFlags, sub);
    HandleListPairImport lists;
    InMessage([&] {
        EXPECT_EQ(5, lists.CountLayers());
        EXPECT_EQ(3, lists.CountSublayers(HandleOf(second)));
        char name[64];
        EXPECT_EQ(0, lists.NewLayerName(name, sizeof name));
        EXPECT_STREQ("Layer 6", name);
    });
    first->title = "Layer 6";
    InMessage([&] {
        char name[64];
        EXPECT_EQ(0, lists.NewLayerName(name, sizeof name));
        EXPECT_STREQ("Layer 7", name);
    });
    // A title taken deep in the tree counts as well.
    b.AddLayer("Layer 7", standin::kLayerDefaultFlags, sub);
    InMessage([&] {
        char name[64];
        EXPECT_EQ(0, lists.NewLayerName(name, sizeof name));
        EXPECT_STREQ("Layer 8", name) << "six layers now, 7 taken";
    });
}

TEST_F(CadLayerOps, EnsureEditableCurrentLayerMovesOffALockedLayer)
{
    DocumentBuilder b(*doc_);
    Layer* locked = b.AddLayer("Design", standin::kLayerDefaultFlags & ~standin::kLayerEditable);
    Layer* alsoLocked = b.AddLayer("Bleed", standin::kLayerDefaultFlags & ~standin::kLayerEditable);
    Layer* editable = b.AddLayer("Artwork");
    HandleListPairImport lists;
    doc_->currentLayer = alsoLocked;
    InMessage([&] { EXPECT_EQ(0, lists.EnsureEditableCurrentLayer()); });
    EXPECT_EQ(editable, doc_->currentLayer);
    // An editable current layer stays, even when an earlier one is editable.
    locked->flags |= standin::kLayerEditable;
    InMessage([&] { EXPECT_EQ(0, lists.EnsureEditableCurrentLayer()); });
    EXPECT_EQ(editable, doc_->currentLayer);
    // No editable layer at all: nothing changes.
    for (Layer* layer : {locked, editable})
        layer->flags &= ~standin::kLayerEditable;
    doc_->currentLayer = alsoLocked;
    InMessage([&] { EXPECT_EQ(0, lists.EnsureEditableCurrentLayer()); });
    EXPECT_EQ(alsoLocked, doc_->currentLayer);
}

// ---- Texts -----------------------------------------------------------------------------------

TEST(CadImportTexts, PascalStringsAndRealNumbers)
{
    unsigned char buffer[256];
    struct Case {
        std::string text;
        bool fits;
    };
    const std::vector<Case> cases = {
        {"", true}, {"Main Design", true}, {std::string(255, 'x'), true}, {std::string(256, 'x'), false}};
    for (const Case& c : cases) {
        unsigned char* result = ToPascalString(c.text.c_str(), buffer);
        if (!c.fits) {
            EXPECT_EQ(nullptr, result) << c.text.size();
            continue;
        }
        ASSERT_EQ(buffer, result);
        EXPECT_EQ(c.text.size(), buffer[0]);
        EXPECT_EQ(c.text, std::string(reinterpret_cast<char*>(buffer + 1), buffer[0]));
    }
    EXPECT_EQ(nullptr, ToPascalString(nullptr, buffer));

    char text[64];
    HandleListPairImport::FormatReal(-28.346457, text, sizeof text);
    EXPECT_STREQ("-28.346457", text);
    HandleListPairImport::FormatReal(0.5, text, sizeof text);
    EXPECT_STREQ("0.500000", text);
}

}  // namespace cadlayerops
