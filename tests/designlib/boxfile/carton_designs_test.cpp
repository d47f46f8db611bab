// The carton die lines of the test support, read back through the design
// reader (open in DSGN_OPEN_FOLD, build): each design's layers, its cut, crease and
// print lines, the crease keys the fold engine names creases by, the
// fold-table variables and the outline of the first piece must be what the
// writer's description says, so that fold tests built on them test the
// engine and not the fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "designlib/boxfile/boxkey.h"
#include "designlib/boxfile/dsgnopen.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/layer.h"
#include "support/carton_designs.h"
#include "support/temp_dir.h"

namespace {

struct CartonReadLayer {
    std::string name;
    int layerType = 0;
    int attrCode = 0;
    int cuts = 0, creases = 0, prints = 0, others = 0;
    std::map<int, int> creaseKeys;  // order key -> count
    std::vector<DesignElement*> lines;
};

std::string cartonLayerName(const LayerInfo* info)
{
    std::string name(info->name, LAYER_NAME_LEN);
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// Collects every layer of the tree (the root included, as "") with its line
// elements by role.
void cartonWalk(LayerNode* node, CartonReadLayer* current, std::vector<CartonReadLayer>* layers)
{
    if (node == nullptr)
        return;
    if (node->type == NODE_LEAF) {
        DesignElement* e = node->element;
        if (e == nullptr || current == nullptr)
            return;
        if (e->kind != ELEM_LINE) {
            current->others++;
            return;
        }
        current->lines.push_back(e);
        if (e->lineType == 1)
            current->cuts++;
        else if (e->lineType == 2 || e->lineType == 8) {
            current->creases++;
            current->creaseKeys[e->orderKey]++;
        } else if (e->lineType == 20)
            current->prints++;
        else
            current->others++;
        return;
    }
    if (node->info != nullptr) {
        layers->push_back({});
        size_t at = layers->size() - 1;
        (*layers)[at].name = cartonLayerName(node->info);
        (*layers)[at].layerType = node->info->layerType;
        (*layers)[at].attrCode = node->info->attrCode;
        // Children push further layers: keep counting by index.
        std::vector<CartonReadLayer> inner;
        CartonReadLayer self = (*layers)[at];
        cartonWalk(node->left, &self, &inner);
        cartonWalk(node->right, &self, &inner);
        (*layers)[at] = self;
        layers->insert(layers->end(), inner.begin(), inner.end());
        return;
    }
    cartonWalk(node->left, current, layers);
    cartonWalk(node->right, current, layers);
}

class CartonDesignsRead : public ::testing::Test {
protected:
    void TearDown() override { dsgnFreeDesign(&design_); }
    // Writes and builds the file; the layers found go to layers_.
    void read(const cartons::CartonDesign& d)
    {
        dsgnFreeDesign(&design_);
        std::string path = dir_.file("design.box");
        testsupport::WriteFile(path, d.bytes);
        DesignReader reader;
        dsgnInitReader(&reader);
        ASSERT_EQ(1, dsgnOpen(&reader, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_FOLD));
        dsgnBuildDesign(&reader);
        design_ = reader.design;
        reader.design = nullptr;
        dsgnClose(&reader);
        ASSERT_NE(nullptr, design_);
        layers_.clear();
        cartonWalk(design_->root, nullptr, &layers_);
    }
    const CartonReadLayer* layer(const std::string& name) const
    {
        for (const CartonReadLayer& l : layers_)
            if (l.name == name)
                return &l;
        return nullptr;
    }
    std::string text(const char* name)
    {
        char value[512] = {0};
        if (!dvarGetString(design_, name, value, sizeof value))
            return "<missing>";
        return value;
    }
    // Totals over every layer but the root.
    void expectTotals(const cartons::CartonDesign& d)
    {
        int cuts = 0, creases = 0, prints = 0, others = 0, groups = 0, printGroups = 0;
        for (const CartonReadLayer& l : layers_) {
            cuts += l.cuts;
            creases += l.creases;
            prints += l.prints;
            others += l.others;
            if (l.name.empty())
                continue;
            groups++;
            if (l.layerType == 1001) {
                printGroups++;
                EXPECT_EQ(1, l.attrCode) << l.name;
                EXPECT_EQ(0, l.cuts + l.creases) << l.name;
            }
        }
        EXPECT_EQ(d.cutLines, cuts);
        EXPECT_EQ(d.creaseLines, creases);
        EXPECT_EQ(d.printLines, prints);
        EXPECT_EQ(0, others);
        EXPECT_EQ(d.groupLayers, groups);
        EXPECT_EQ(d.printGroups, printGroups);
    }
    // Every crease of the die layer keyed 100 k lies on panel hinge k.
    void expectCreasesOnHinges(const cartons::CartonDesign& d, const CartonReadLayer& die)
    {
        int found = 0;
        for (const DesignElement* e : die.lines) {
            if (e->lineType != 2 && e->lineType != 8)
                continue;
            ASSERT_EQ(0, e->orderKey % 100);
            int entry = e->orderKey / 100;
            const cartons::PanelPlan* panel = nullptr;
            for (const cartons::PanelPlan& p : d.panels)
                if (p.crease == entry)
                    panel = &p;
            ASSERT_NE(nullptr, panel) << "crease key " << e->orderKey;
            EXPECT_NEAR(panel->hingeStart.x, e->line.seg.start.x, 1e-4);
            EXPECT_NEAR(panel->hingeStart.y, e->line.seg.start.y, 1e-4);
            EXPECT_NEAR(panel->hingeEnd.x, e->line.seg.end.x, 1e-4);
            EXPECT_NEAR(panel->hingeEnd.y, e->line.seg.end.y, 1e-4);
            EXPECT_EQ(panel->reversed ? 8 : 2, e->lineType);
            EXPECT_LT(e->line.seg.radius, 0) << "a crease must be straight";
            found++;
        }
        EXPECT_EQ(static_cast<int>(d.creaseNames.size()), found);
    }
    // The fold table names crease k "(layer,k.00)" and lists the base words.
    void expectFoldTable(const cartons::CartonDesign& d, const std::string& baseWords)
    {
        float folds = 0;
        ASSERT_TRUE(dvarGetNumber(design_, "FOLDA.NFOLDS", &folds));
        ASSERT_EQ(static_cast<float>(d.creaseNames.size()), folds);
        for (size_t k = 1; k <= d.creaseNames.size(); ++k) {
            std::string n = std::to_string(k);
            EXPECT_EQ("(" + d.layerName + "," + n + ".00)", text(("FOLDA.I" + n + "$").c_str()));
            float radians = 0;
            ASSERT_TRUE(dvarGetNumber(design_, ("FOLDA.A" + n).c_str(), &radians));
            EXPECT_NEAR(M_PI / 2, radians, 1e-6);
        }
        EXPECT_EQ(baseWords, text("FOLDA.BASEF$"));
    }

    testsupport::TempDir dir_;
    Design* design_ = nullptr;
    std::vector<CartonReadLayer> layers_;
};

// Sum of the cut lines' signed areas (shoelace over each line): the closed
// outline and windows give the die's area with holes subtracted when the
// windows run the other way; here both run counter-clockwise, so the
// expected value is outline + windows.
double cartonCutArea(const CartonReadLayer& l)
{
    double area = 0;
    for (const DesignElement* e : l.lines)
        if (e->lineType == 1)
            area += 0.5 * (static_cast<double>(e->line.seg.start.x) * e->line.seg.end.y -
                           static_cast<double>(e->line.seg.end.x) * e->line.seg.start.y);
    return area;
}

double cartonPolygonArea(const std::vector<cartons::FlatPoint>& poly)
{
    double area = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const cartons::FlatPoint& a = poly[i];
        const cartons::FlatPoint& b = poly[(i + 1) % poly.size()];
        area += 0.5 * (a.x * b.y - b.x * a.y);
    }
    return area;
}

TEST_F(CartonDesignsRead, TrayAndTuckEndHoldTheirPanelsCreasesAndFoldTables)
{
    struct Case {
        const char* what;
        cartons::CartonDesign design;
        int panels, cuts, creases;
        double dieArea;  // area inside the cut outline, windows included
        const char* baseWords;
    };
    cartons::TrayOptions window;
    window.window = true;
    cartons::TrayOptions printed;
    printed.printPolygons = 12;
    cartons::TuckEndOptions printedCarton;
    printedCarton.printPolygons = 40;
    const Case cases[] = {
        {"tray", cartons::trayDesign(), 5, 12, 4, 100 * 60 + 2 * 100 * 30 + 2 * 60 * 30, "1 2 3 4"},
        {"window", cartons::trayDesign(window), 5, 16, 4, 100 * 60 + 2 * 100 * 30 + 2 * 60 * 30, "1 2 3 4"},
        {"printed tray", cartons::trayDesign(printed), 5, 12, 4, 100 * 60 + 2 * 100 * 30 + 2 * 60 * 30,
         "1 2 3 4"},
        // 195 x 100 body less the glue flap's corners, lids with their slants,
        // tongues, four dust flaps.
        {"tuck-end", cartons::tuckEndDesign(), 13, 28, 12, 0, "1 2"},
        {"printed tuck-end", cartons::tuckEndDesign(printedCarton), 13, 28, 12, 0, "1 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        read(c.design);
        expectTotals(c.design);
        EXPECT_EQ(c.panels, static_cast<int>(c.design.panels.size()));
        EXPECT_EQ(c.cuts, c.design.cutLines);
        EXPECT_EQ(c.creases, c.design.creaseLines);
        const CartonReadLayer* die = layer(c.design.layerName);
        ASSERT_NE(nullptr, die);
        EXPECT_EQ(0, die->layerType);
        EXPECT_EQ(c.cuts, die->cuts);
        expectCreasesOnHinges(c.design, *die);
        expectFoldTable(c.design, c.baseWords);
        // The panels tile the die: their areas (windows out) add up to the
        // area the cut lines enclose (windows counted in, since every loop
        // is written counter-clockwise).
        double panels = 0, windows = 0;
        for (const cartons::PanelPlan& p : c.design.panels) {
            EXPECT_GT(cartonPolygonArea(p.outline), 0) << p.name << " must run counter-clockwise";
            panels += cartonPolygonArea(p.outline);
            for (const auto& h : p.holes) {
                panels -= cartonPolygonArea(h);
                windows += cartonPolygonArea(h);
            }
        }
        EXPECT_NEAR(cartonCutArea(*die), panels + 2 * windows, 0.05);
        if (c.dieArea > 0) {
            EXPECT_NEAR(c.dieArea - windows, panels, 1e-6);
        }
    }
}

TEST_F(CartonDesignsRead, PrintOctagonsLieInsideTheirPanels)
{
    cartons::TuckEndOptions o;
    o.printPolygons = 100;
    cartons::CartonDesign d = cartons::tuckEndDesign(o);
    read(d);
    EXPECT_EQ(100 * cartons::kPrintSides, d.printLines);
    int checked = 0;
    for (const CartonReadLayer& l : layers_) {
        if (l.layerType != 1001)
            continue;
        ASSERT_EQ(0, l.name.compare(0, 3, "ART"));
        const cartons::PanelPlan& panel = d.panels.at(std::stoul(l.name.substr(3)) - 1);
        for (const DesignElement* e : l.lines) {
            for (const Point2& q : {e->line.seg.start, e->line.seg.end}) {
                EXPECT_GE(q.x, panel.printX0 - 1e-3) << panel.name;
                EXPECT_LE(q.x, panel.printX1 + 1e-3) << panel.name;
                EXPECT_GE(q.y, panel.printY0 - 1e-3) << panel.name;
                EXPECT_LE(q.y, panel.printY1 + 1e-3) << panel.name;
            }
            checked++;
        }
    }
    EXPECT_EQ(d.printLines, checked);
}

TEST_F(CartonDesignsRead, ManyUpSheetsPutTraysInTheirLayers)
{
    struct Case {
        const char* what;
        cartons::ManyUpOptions options;
        int sheetTrays, repeatTrays;
    };
    cartons::ManyUpOptions six;
    cartons::ManyUpOptions repeats;
    repeats.trays = 5;
    repeats.repeatsOutsideFilter = true;
    repeats.foldTable.write = true;
    repeats.foldTable.baseWords = {1, 2, 3, 4};
    cartons::ManyUpOptions printed;
    printed.trays = 9;
    printed.printPolygonsPerTray = 4;
    const Case cases[] = {
        {"six in one layer", six, 6, 0},
        {"five repeats outside the filter", repeats, 1, 5},
        {"printed sheet", printed, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cartons::CartonDesign d = cartons::manyUpDesign(c.options);
        read(d);
        expectTotals(d);
        const CartonReadLayer* sheet = layer("SHEET");
        ASSERT_NE(nullptr, sheet);
        EXPECT_EQ(12 * c.sheetTrays, sheet->cuts);
        EXPECT_EQ(4 * c.sheetTrays, sheet->creases);
        // Every tray's creases are keyed 100..400: keys repeat per tray.
        for (int k = 1; k <= 4; ++k)
            EXPECT_EQ(c.sheetTrays, sheet->creaseKeys.count(100 * k) ? sheet->creaseKeys.at(100 * k) : 0);
        const CartonReadLayer* repeat = layer("REPEAT");
        if (c.repeatTrays == 0) {
            EXPECT_EQ(nullptr, repeat);
        } else {
            ASSERT_NE(nullptr, repeat);
            EXPECT_EQ(12 * c.repeatTrays, repeat->cuts);
            expectFoldTable(d, "1 2 3 4");
        }
        EXPECT_EQ(c.options.printPolygonsPerTray * cartons::kPrintSides * (c.sheetTrays + c.repeatTrays),
                  d.printLines);
        // The sheet's trays stand on a grid of 200 x 150 in as many columns
        // as the square root of the count rounded up.
        int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(c.sheetTrays))));
        int rows = (c.sheetTrays + columns - 1) / columns;
        float minX = 1e9f, maxX = -1e9f, maxY = -1e9f;
        for (const DesignElement* e : sheet->lines)
            if (e->lineType == 1) {
                minX = std::min({minX, e->line.seg.start.x, e->line.seg.end.x});
                maxX = std::max({maxX, e->line.seg.start.x, e->line.seg.end.x});
                maxY = std::max({maxY, e->line.seg.start.y, e->line.seg.end.y});
            }
        EXPECT_FLOAT_EQ(-30, minX);
        EXPECT_FLOAT_EQ(200.0f * (columns - 1) + 130, maxX);
        EXPECT_FLOAT_EQ(150.0f * (rows - 1) + 90, maxY);
    }
}

TEST_F(CartonDesignsRead, GapSettingsAndShortCreaseAreWritten)
{
    cartons::TrayOptions o;
    o.extendCreases = 4;
    o.closeGaps = 1;
    o.shortFront = 5;
    o.reversedFront = true;
    cartons::CartonDesign d = cartons::trayDesign(o);
    read(d);
    float extend = 0, close = 0;
    ASSERT_TRUE(dvarGetNumber(design_, "FOLDA.EXTCR", &extend));
    ASSERT_TRUE(dvarGetNumber(design_, "FOLDA.FIXGAP", &close));
    EXPECT_FLOAT_EQ(4, extend);
    EXPECT_FLOAT_EQ(1, close);
    const CartonReadLayer* die = layer("TRAY");
    ASSERT_NE(nullptr, die);
    const DesignElement* front = nullptr;
    for (const DesignElement* e : die->lines)
        if (e->orderKey == 100 && e->lineType == 8)
            front = e;
    ASSERT_NE(nullptr, front);
    EXPECT_FLOAT_EQ(95, front->line.seg.end.x);
    EXPECT_FLOAT_EQ(0, front->line.seg.start.x);
}

}  // namespace
