// Board materials, crease filters, the current item and its layer filter.
#include "designlib/fold/foldmat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "designlib/doc/dvar.h"
#include "designlib/doc/query.h"
#include "support/layer_fixture.h"
#include "support/piece_builder.h"

namespace {

class FoldMatTest : public layerfix::PoolTest {
protected:
    void SetUp() override
    {
        layerfix::PoolTest::SetUp();
        design = piecefix::newDesign();
    }
    void TearDown() override
    {
        piecefix::freeDesign(&design);
        foldReleasePools();
        layerfix::PoolTest::TearDown();
    }
    Design *design = nullptr;
};

TEST_F(FoldMatTest, ColoursScaleChannelByChannel)
{
    struct Case {
        int32_t colour;
        float factor;
        int32_t expected;
    } cases[] = {
        {0x102030, 0.5f, 0x081018}, {0xC8C8C8, 0.3f, 0x3C3C3C}, {0xFFFFFF, 0.5f, 0x7F7F7F},
        {0x0000FF, 1.0f, 0x0000FF}, {0xA9E6FE, 0.0f, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(foldScaleColour(c.colour, c.factor), c.expected) << std::hex << c.colour;
}

TEST_F(FoldMatTest, MaterialsTakeAmbientAndHighlight)
{
    FoldMaterial m = {};
    foldMaterialFromColour(0xC8C8C8, &m);
    EXPECT_EQ(m.colour, 0xC8C8C8);
    EXPECT_EQ(m.ambient, 0x3C3C3C);
    EXPECT_EQ(m.specular, 0);
    foldMaterialUpdatePercent(&m);
    EXPECT_EQ(m.specularPercent, 0.0f);

    FoldMaterial h = {};
    h.specularPercent = 50;
    foldMaterialWithHighlight(0x102030, &h);
    EXPECT_EQ(h.ambient, foldScaleColour(0x102030, 0.3f));
    EXPECT_EQ(h.specular, 0x7F7F7F);
    foldMaterialUpdatePercent(&h);
    EXPECT_NEAR(h.specularPercent, 127 / 2.55, 1e-4);
}

TEST_F(FoldMatTest, PieceMaterialsFromBoardVariablesFluteOrDefaults)
{
    struct Case {
        const char *what;
        bool board;
        const char *flute;
        int16_t outsideClass, insideClass;
        int32_t outside, inside;
    } cases[] = {
        {"defaults", false, "", 0, 0, 0xC8C8C8, 0xB3BFC6},
        {"fluted", false, "E", 0, 0, 0xA9E6FE, 0xA9E6FE},
        {"board variables", true, "E", 0, 0, 0x112233, 0x445566},
        {"printed outside", false, "", 1001, 0, 0xC0C0C0, 0xB3BFC6},
        {"printed both", true, "", 1001, 1002, 0xC0C0C0, 0xC0C0C0},
    };
    for (const Case &c : cases) {
        Design *d = piecefix::newDesign();
        if (c.board) {
            dvarSetNumber(d, "BRD.OCOL", 0x112233);
            dvarSetNumber(d, "BRD.OSPEC", 0x336699);
            dvarSetNumber(d, "BRD.ICOL", 0x445566);
            dvarSetNumber(d, "BRD.IAMB", NAN);
            dvarSetNumber(d, "BRD.TRANSP", 0.25f);
        }
        FoldStructure *s = fstructNew();
        fstructPieceMaterials(d, s, c.flute, c.outsideClass, c.insideClass);
        EXPECT_EQ(s->outsideMaterial.colour, c.outside) << c.what;
        EXPECT_EQ(s->insideMaterial.colour, c.inside) << c.what;
        if (c.board && c.outsideClass == 0) {
            EXPECT_EQ(s->outsideMaterial.specular, 0x336699) << c.what;
            EXPECT_NEAR(s->outsideMaterial.specularPercent, 0x99 / 2.55, 1e-3) << c.what;
            EXPECT_EQ(s->insideMaterial.ambient, 0) << "a NaN colour reads 0";
            EXPECT_EQ(s->transparency, 0.25f);
        }
        if (!c.board && c.outsideClass == 0) {
            EXPECT_EQ(s->outsideMaterial.ambient, foldScaleColour(c.outside, 0.3f)) << c.what;
        }
        fstructRelease(&s);
        piecefix::freeDesign(&d);
    }
}

TEST_F(FoldMatTest, CreaseFiltersSelectTheirLineTypes)
{
    struct Case {
        int set;
        int lineType;
        bool passes;
    } cases[] = {{1, 2, true}, {1, 1, false},  {1, 100, false}, {1, 224, true}, {1, 7, false},
                 {2, 1, true}, {2, 100, true}, {2, 15, true},   {2, 14, false}, {0, 205, true}};
    for (const Case &c : cases) {
        QueryFilter f;
        foldCreaseFilter(c.set, &f);
        EXPECT_EQ(f.layerMode, 2);
        DesignElement *e = layerfix::line(0, 0, 5, 0, 100, c.lineType);
        EXPECT_EQ(filterTestElement(false, &f, e), c.passes) << c.set << " " << c.lineType;
        elemFree(&e);
        filterReset(&f);
    }
}

void setItems(Design *d, const std::vector<float> &ids)
{
    for (size_t k = 0; k < ids.size(); k++) {
        char name[32];
        std::snprintf(name, sizeof name, "TYPES.I%d.ID", static_cast<int>(k + 1));
        dvarSetNumber(d, name, ids[k]);
    }
}

TEST_F(FoldMatTest, CurrentItemFallsBackToOne)
{
    struct Case {
        const char *what;
        bool hasCount;
        float count;
        bool hasCurrent;
        float current;
        std::vector<float> ids;
        int expected;
    } cases[] = {
        {"CITEM 2.4 rounds to item 2", true, 2, true, 2.4f, {1, 2}, 2},
        {"no NITEMS", false, 0, true, 2, {1, 2}, 1},
        {"no CITEM", true, 2, false, 0, {1, 2}, 1},
        {"item not there", true, 2, true, 7, {1, 2}, 1},
        {"NITEMS 0.4", true, 0.4f, true, 2, {1, 2}, 1},
        {"NaN CITEM", true, 2, true, NAN, {1, 2}, 1},
        {"huge CITEM", true, 2, true, 1e30f, {1, 2}, 1},
        {"third item", true, 3, true, 9, {4, 5, 9}, 9},
    };
    for (const Case &c : cases) {
        Design *d = piecefix::newDesign();
        if (c.hasCount)
            dvarSetNumber(d, "TYPES.NITEMS", c.count);
        if (c.hasCurrent)
            dvarSetNumber(d, "TYPES.CITEM", c.current);
        setItems(d, c.ids);
        EXPECT_EQ(foldCurrentItem(d), c.expected) << c.what;
        piecefix::freeDesign(&d);
    }
    setItems(design, {4, 5, 9});
    EXPECT_EQ(foldItemIndex(design, 9), 3);
    EXPECT_EQ(foldItemIndex(design, 6), 0);
}

std::vector<int> filterKeys(const QueryFilter &f)
{
    std::vector<int> keys;
    if (f.criteria == nullptr)
        return keys;
    EXPECT_EQ(f.criteria->code, CRIT_ANY);
    EXPECT_EQ(f.criteria->nextCrit, nullptr);
    for (const QueryCriterion *c = f.criteria; c != nullptr; c = c->nextRange) {
        EXPECT_EQ(c->range.low, c->range.high);
        keys.push_back(c->range.low);
    }
    return keys;
}

TEST_F(FoldMatTest, ItemFilterCollectsOverlayThenRootLayerKeys)
{
    struct Case {
        const char *what;
        const char *overlay;
        bool sLayer;
        std::vector<int> expected;
    } cases[] = {
        {"S first, 3 not repeated", "3 5", true, {300, 500, 300, 8000}},
        {"without S", "3  5", false, {300, 500, 8000}},
        {"a key past 29999 is skipped", "400 2", false, {200, 8000}},
        {"a 30-digit run is skipped", "123456789012345678901234567890 7", false, {700, 8000}},
        {"other characters end the text", "1 x 2", false, {100, 8000}},
        {"no overlay", "", true, {300, 8000}},
    };
    for (const Case &c : cases) {
        Design *d = piecefix::newDesign();
        setItems(d, {1, 4});
        dvarSetString(d, "TYPES.I2.OV$", c.overlay);
        if (c.sLayer)
            layerfix::sublayer(d->root, "S", 300);
        layerfix::sublayer(d->root, "FAR", 10200);
        layerfix::sublayer(d->root, "LOW", 40);
        layerfix::sublayer(d->root, "C80", 8000);
        layerfix::insert(d->root, layerfix::line(0, 0, 1, 0, 9000));
        QueryFilter f;
        foldItemFilter(d, 4, &f);
        EXPECT_EQ(filterKeys(f), c.expected) << c.what;
        filterReset(&f);
        piecefix::freeDesign(&d);
    }
}

TEST_F(FoldMatTest, ItemFilterEmptyForBadIdsOrTooManyKeys)
{
    setItems(design, {1});
    std::string many;
    for (int i = 1; i <= 101; i++)
        many += std::to_string(i) + " ";
    dvarSetString(design, "TYPES.I1.OV$", many.c_str());
    QueryFilter f;
    foldItemFilter(design, 1, &f);
    EXPECT_EQ(f.criteria, nullptr) << "101 keys drop the collection";
    filterReset(&f);

    many.clear();
    for (int i = 1; i <= 100; i++)
        many += std::to_string(i) + " ";
    dvarSetString(design, "TYPES.I1.OV$", many.c_str());
    foldItemFilter(design, 1, &f);
    EXPECT_EQ(filterKeys(f).size(), 100u);
    filterReset(&f);

    foldItemFilter(design, 0, &f);
    EXPECT_EQ(f.criteria, nullptr);
    filterReset(&f);
}

// The filter limits a level query to the item's first-level layers.
TEST_F(FoldMatTest, ItemFilterDrivesALevelQuery)
{
    setItems(design, {1});
    dvarSetString(design, "TYPES.I1.OV$", "2");
    LayerNode *a = layerfix::sublayer(design->root, "A", 200);
    layerfix::insert(a, layerfix::line(0, 0, 1, 0, 100));
    LayerNode *b = layerfix::sublayer(design->root, "B", 20000);
    layerfix::insert(b, layerfix::line(0, 0, 2, 0, 100));
    a = layerFind(design, design->root, "A");
    QueryFilter f;
    foldItemFilter(design, 1, &f);
    filterSetAllKinds(&f);
    LayerScope scope;
    scopeInit(design, design->root, &scope);
    ElementQuery *q = nullptr;
    queryOpen(&scope, nullptr, 0.005f, &f, 1, nullptr, false, &q);
    q->markerMode = 0;
    std::vector<float> lengths;
    DesignElement *e;
    while ((q = queryNext(&q, &e)) != nullptr)
        if (e != nullptr && e->kind == ELEM_LINE)
            lengths.push_back(e->line.seg.length);
    EXPECT_EQ(lengths, std::vector<float>({1.0f}));
    filterReset(&f);
}

}  // namespace
