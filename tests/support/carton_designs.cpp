// Writers of the carton die lines declared in carton_designs.h. Every design
// is described once as panels (outline, hinge, parent); the file's creases,
// cut lines and print are written from that description, so the description
// the tests fold against is the one the file holds.
#include "support/carton_designs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "support/box_file_builder.h"

namespace cartons {

namespace {

using testsupport::BoxFileBuilder;
using testsupport::Rec;

constexpr int kCutType = 1;
constexpr int kCreaseType = 2;
constexpr int kReversedCreaseType = 8;
constexpr int kPrintType = 20;
constexpr int kPrintLayerType = 1001;
// Print groups sit in the same group as the creases, so their keys start well above the crease
// keys, which reach 1200 for the twelve creases of the tuck-end carton.
constexpr int kFirstPrintKey = 20000;

// Builds the name from the layer and the crease's item key over 100. Entry 3 of "TRAY" has key 300
// and gives "(TRAY,3.00)". The layer must be the name passed to beginDieGroup, or the fold table
// would name creases the file does not hold. The buffer cuts names off after 63 characters.
std::string creaseName(const std::string& layer, int entry)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%s,%4.2f)", layer.c_str(), entry * 100 / 100.0);
    return text;
}

// Expects x0 < x1 and y0 < y1, since the outline is counter-clockwise only then. The print
// rectangle is the panel inset by 3 on each side, so a side has to be longer than 6 to leave room
// for print.
PanelPlan rectPanel(const std::string& name, double x0, double y0, double x1, double y1)
{
    PanelPlan p;
    p.name = name;
    p.outline = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    p.printX0 = x0 + 3;
    p.printY0 = y0 + 3;
    p.printX1 = x1 - 3;
    p.printY1 = y1 - 3;
    return p;
}

// Makes p a child of the panel at index parent. The designs below add a parent before its
// children, so one pass through the vector meets each parent first. The crease number is the
// 1-based fold-table entry and must be unique within the die line.
void hangFrom(PanelPlan& p, int parent, FlatPoint a, FlatPoint b, int crease)
{
    p.parent = parent;
    p.hingeStart = a;
    p.hingeEnd = b;
    p.crease = crease;
}

// Writes the lines of one die line into the open group: creases first, keyed
// 100 k for fold-table entry k, then the cut polylines.
struct DieLine {
    // The order matters: hinges refer to their parent by its index here.
    std::vector<PanelPlan> panels;
    std::vector<std::vector<FlatPoint>> cuts;  // closed polylines
    // Crease drawn shorter than its hinge: entry -> end point used instead.
    int shortEntry = 0;
    // In die coordinates, before the offset of the copy is added. It changes the drawn crease
    // only; the panel's hinge keeps its full length as the expected result.
    FlatPoint shortEnd{0, 0};
};

// Draws the die line moved by (dx, dy) and adds to the counts in out, so repeated calls for
// several copies sum up. The offset goes into the file only, not into the panels. Returns the
// number of lines this call wrote.
int writeDieLine(BoxFileBuilder& b, const DieLine& die, double dx, double dy, CartonDesign& out)
{
    // Sorts the hinged panels by fold-table entry, because panel order can differ from it: in the
    // tuck-end carton entry 1 belongs to panel 5. The pointers refer into die.panels, which stays
    // unchanged during the call.
    std::vector<const PanelPlan*> byEntry;
    for (const PanelPlan& p : die.panels) {
        if (p.parent < 0)
            continue;
        // Entry 0 is the default of a panel that never got a hinge entry; without this check the
        // index below would be -1.
        if (p.crease < 1)
            throw std::logic_error("hinge without fold-table entry");
        if (byEntry.size() < static_cast<size_t>(p.crease))
            byEntry.resize(static_cast<size_t>(p.crease), nullptr);
        byEntry[static_cast<size_t>(p.crease - 1)] = &p;
    }
    int lines = 0;
    for (size_t k = 0; k < byEntry.size(); ++k) {
        const PanelPlan* p = byEntry[k];
        // An entry no panel claims would shift nothing but leave the fold table naming a crease
        // that was not drawn, so a gap in the numbering stops the writer.
        if (p == nullptr)
            throw std::logic_error("fold-table entries with a hole");
        FlatPoint end = p->hingeEnd;
        // shortEntry is 0 by default and k + 1 is at least 1, so normally no crease matches.
        if (die.shortEntry == static_cast<int>(k + 1))
            end = die.shortEnd;
        b.ItemNumber(static_cast<int>(100 * (k + 1)));
        b.LineType(p->reversed ? kReversedCreaseType : kCreaseType);
        b.Move(static_cast<float>(p->hingeStart.x + dx), static_cast<float>(p->hingeStart.y + dy));
        b.Line(static_cast<float>(end.x + dx), static_cast<float>(end.y + dy));
        ++lines;
        out.creaseLines++;
    }
    b.LineType(kCutType);
    for (const std::vector<FlatPoint>& loop : die.cuts) {
        b.Move(static_cast<float>(loop[0].x + dx), static_cast<float>(loop[0].y + dy));
        // The index runs one past the last corner and wraps to the first, which closes the loop:
        // 12 corners give 12 lines. A loop needs at least one point, as loop[0] is read above.
        for (size_t i = 1; i <= loop.size(); ++i) {
            const FlatPoint& q = loop[i % loop.size()];
            b.Line(static_cast<float>(q.x + dx), static_cast<float>(q.y + dy));
            ++lines;
            out.cutLines++;
        }
    }
    return lines;
}

// One print group holding `count` octagons on a grid inside the rectangle.
void writePrintGroup(BoxFileBuilder& b, int key, const std::string& name, const PanelPlan& panel, int count,
                     double dx, double dy, CartonDesign& out)
{
    if (count <= 0)
        return;
    // The grid is square, with the smallest side that holds count cells. Five octagons get 3
    // columns and 3 rows, and the cells after the fifth stay empty.
    int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    double cellW = (panel.printX1 - panel.printX0) / columns;
    double cellH = (panel.printY1 - panel.printY0) / columns;
    // An octagon spans at most 0.7 of the smaller cell side, so neighbours never touch. Four
    // octagons on the default tray base have a print area of 94 by 54, cells of 47 by 27 and a
    // radius of 9.45.
    double radius = 0.35 * std::min(cellW, cellH);
    b.ItemNumber(key);
    b.GroupType(kPrintLayerType);
    b.Item(Rec(231).u8(1));
    b.BeginGroup(name);
    b.ItemNumber(100);
    b.LineType(kPrintType);
    for (int i = 0; i < count; ++i) {
        double cx = panel.printX0 + (i % columns + 0.5) * cellW + dx;
        double cy = panel.printY0 + (i / columns + 0.5) * cellH + dy;
        // Nine steps for eight sides: the first moves, the others draw. The modulo makes the last
        // point use the same angle as the first, so the octagon closes exactly, without rounding
        // error from a full turn.
        for (int v = 0; v <= kPrintSides; ++v) {
            double a = 2 * M_PI * (v % kPrintSides) / kPrintSides;
            float x = static_cast<float>(cx + radius * std::cos(a));
            float y = static_cast<float>(cy + radius * std::sin(a));
            if (v == 0)
                b.Move(x, y);
            else
                b.Line(x, y);
        }
    }
    b.EndGroup();
    out.printLines += count * kPrintSides;
    out.printGroups++;
    out.groupLayers++;
}

// Spreads `polygons` octagons over the panels, one print group per panel.
void writePrint(BoxFileBuilder& b, int* nextKey, const std::vector<PanelPlan>& panels, int polygons,
                double dx, double dy, CartonDesign& out)
{
    int n = static_cast<int>(panels.size());
    for (int p = 0; p < n; ++p) {
        // The first polygons % n panels take one extra octagon: 7 over 5 panels gives 2, 2, 1, 1,
        // 1. With fewer octagons than panels the later panels get none, and no group or key is
        // spent on them.
        int count = polygons / n + (p < polygons % n ? 1 : 0);
        if (count == 0)
            continue;
        writePrintGroup(b, (*nextKey)++, "ART" + std::to_string(p + 1), panels[static_cast<size_t>(p)], count,
                        dx, dy, out);
    }
}

// Writes the fold variables after the die group is closed. names sets the number of entries, and
// each entry gets the same angle, converted from degrees: 90 is stored as about 1.5708. The base
// words are written only together with the table.
void writeFoldTable(BoxFileBuilder& b, const FoldTableOptions& table, const std::vector<std::string>& names,
                    double extendCreases, double closeGaps)
{
    // The gap settings can be written without a table, so the group is left out only when all
    // three parts are absent.
    if (!table.write && extendCreases <= 0 && closeGaps <= 0)
        return;
    b.BeginVarGroup("FOLDA.");
    if (table.write) {
        b.VarNumber("NFOLDS", static_cast<float>(names.size()));
        float radians = static_cast<float>(table.angleDegrees * M_PI / 180.0);
        for (size_t k = 0; k < names.size(); ++k) {
            b.VarNumber("A" + std::to_string(k + 1), radians);
            b.VarString("I" + std::to_string(k + 1) + "$", names[k]);
        }
        if (!table.baseWords.empty()) {
            std::string words;
            // Joins the entries with single spaces, so 1, 2, 3, 4 becomes "1 2 3 4".
            for (int w : table.baseWords)
                words += (words.empty() ? "" : " ") + std::to_string(w);
            b.VarString("BASEF$", words);
        }
    }
    if (extendCreases > 0)
        b.VarNumber("EXTCR", static_cast<float>(extendCreases));
    if (closeGaps > 0)
        b.VarNumber("FIXGAP", static_cast<float>(closeGaps));
    b.EndVarGroup();
}

// Lays the base at the origin with the walls around it. Panel index and crease entry agree here:
// front 1, right 2, back 3, left 4. cubeNetDesign builds on this order and on the corners of the
// first cut loop, so a change here reaches the cube too.
DieLine trayDieLine(const TrayOptions& o)
{
    const double L = o.length, W = o.width, H = o.wall;
    DieLine die;
    die.panels.push_back(rectPanel("base", 0, 0, L, W));
    die.panels.push_back(rectPanel("front", 0, -H, L, 0));
    die.panels.push_back(rectPanel("right", L, 0, L + H, W));
    die.panels.push_back(rectPanel("back", 0, W, L, W + H));
    die.panels.push_back(rectPanel("left", -H, 0, 0, W));
    // The four hinges run counter-clockwise round the base, each starting where the one before it
    // ends.
    hangFrom(die.panels[1], 0, {0, 0}, {L, 0}, 1);
    hangFrom(die.panels[2], 0, {L, 0}, {L, W}, 2);
    hangFrom(die.panels[3], 0, {L, W}, {0, W}, 3);
    hangFrom(die.panels[4], 0, {0, W}, {0, 0}, 4);
    die.panels[1].reversed = o.reversedFront;
    // With length 100 and shortFront 5 the front crease is drawn from x = 0 to 95, while the
    // panel's hinge still ends at 100.
    if (o.shortFront > 0) {
        die.shortEntry = 1;
        die.shortEnd = {L - o.shortFront, 0};
    }
    die.cuts.push_back({{0, -H},
                        {L, -H},
                        {L, 0},
                        {L + H, 0},
                        {L + H, W},
                        {L, W},
                        {L, W + H},
                        {0, W + H},
                        {0, W},
                        {-H, W},
                        {-H, 0},
                        {0, 0}});
    if (o.window) {
        std::vector<FlatPoint> hole = {{o.windowX0, o.windowY0},
                                       {o.windowX1, o.windowY0},
                                       {o.windowX1, o.windowY1},
                                       {o.windowX0, o.windowY1}};
        // The window is recorded twice: as a hole of the front panel for the expected result, and
        // as a second closed cut loop for the file, which adds 4 cut lines to the outline's 12.
        die.panels[1].holes.push_back(hole);
        die.cuts.push_back(hole);
        // Print stays left of the window.
        die.panels[1].printX1 = o.windowX0 - 3;
    }
    return die;
}

// Makes one name for each entry from 1 to the highest in use. The root's entry is 0 and adds none.
// writeDieLine has already refused gaps, so each name belongs to a drawn crease.
std::vector<std::string> namesFor(const DieLine& die, const std::string& layer)
{
    int entries = 0;
    for (const PanelPlan& p : die.panels)
        entries = std::max(entries, p.crease);
    std::vector<std::string> names;
    for (int k = 1; k <= entries; ++k)
        names.push_back(creaseName(layer, k));
    return names;
}

// Opens the group and counts it; the caller ends it with EndGroup. Creases, cuts and print must be
// written in between to belong to this layer.
void beginDieGroup(BoxFileBuilder& b, int key, const std::string& name, CartonDesign& out)
{
    b.ItemNumber(key);
    b.BeginGroup(name);
    out.groupLayers++;
}

}  // namespace

CartonDesign trayDesign(TrayOptions options)
{
    CartonDesign out;
    out.layerName = "TRAY";
    DieLine die = trayDieLine(options);
    BoxFileBuilder b;
    beginDieGroup(b, 100, out.layerName, out);
    writeDieLine(b, die, 0, 0, out);
    int key = kFirstPrintKey;
    // Must come before EndGroup, since the print groups nest inside the die's group.
    writePrint(b, &key, die.panels, options.printPolygons, 0, 0, out);
    b.EndGroup();
    out.panels = die.panels;
    out.creaseNames = namesFor(die, out.layerName);
    FoldTableOptions table = options.foldTable;
    // Fills in the four creases around the base only when the caller named none; a caller's own
    // list is kept.
    if (table.write && table.baseWords.empty())
        table.baseWords = {1, 2, 3, 4};
    writeFoldTable(b, table, out.creaseNames, options.extendCreases, options.closeGaps);
    out.bytes = b.Finish();
    return out;
}

// Panels are pushed in a fixed order and the hinges below address them by index, so inserting one
// means renumbering the hangFrom calls. The dust flaps, tongues and glue flap have fixed sizes,
// whatever the options say.
CartonDesign tuckEndDesign(TuckEndOptions options)
{
    CartonDesign out;
    out.layerName = "CARTON";
    const double w = options.width, d = options.depth, h = options.height;
    // Left edges of the back, the second side and the glue flap.
    const double back = w + d, side2 = 2 * w + d, glue = 2 * w + 2 * d;
    DieLine die;
    std::vector<PanelPlan>& p = die.panels;
    p.push_back(rectPanel("front", 0, 0, w, h));
    p.push_back(rectPanel("side1", w, 0, back, h));
    p.push_back(rectPanel("back", back, 0, side2, h));
    p.push_back(rectPanel("side2", side2, 0, glue, h));
    PanelPlan glueFlap = rectPanel("glue", glue, 0, glue + 15, h);
    // The flap's free edge is 5 shorter at each end, so print is kept 8 from both ends: 5 for the
    // taper and the usual 3.
    glueFlap.outline = {{glue, 0}, {glue + 15, 5}, {glue + 15, h - 5}, {glue, h}};
    glueFlap.printY0 = 8;
    glueFlap.printY1 = h - 8;
    glueFlap.printX1 = glue + 12;
    p.push_back(glueFlap);
    PanelPlan lid = rectPanel("toplid", 0, h, w, h + d);
    // The right edge slants in by 2 towards the tongue, so the print limit is w - 5 rather than w
    // - 3. The bottom lid slants on both sides and is inset by 5 on both.
    lid.outline = {{0, h}, {w, h}, {w - 2, h + d}, {0, h + d}};
    lid.printX1 = w - 5;
    p.push_back(lid);
    p.push_back(rectPanel("toptongue", 0, h + d, w - 2, h + d + 15));
    p.push_back(rectPanel("dust1top", w, h, back, h + 20));
    p.push_back(rectPanel("dust2top", side2, h, glue, h + 20));
    p.push_back(rectPanel("dust1bot", w, -20, back, 0));
    PanelPlan bottomLid = rectPanel("botlid", back, -d, side2, 0);
    bottomLid.outline = {{back + 2, -d}, {side2 - 2, -d}, {side2, 0}, {back, 0}};
    bottomLid.printX0 = back + 5;
    bottomLid.printX1 = side2 - 5;
    p.push_back(bottomLid);
    p.push_back(rectPanel("bottongue", back + 2, -d - 15, side2 - 2, -d));
    p.push_back(rectPanel("dust2bot", side2, -20, glue, 0));
    // Entries 1 and 2 are the front's two creases (its lid and first side).
    hangFrom(p[5], 0, {0, h}, {w, h}, 1);
    // The chain front, side, back, side, glue flap follows: each panel hangs from the one to its
    // left, so the angles of entries 2 to 5 add up along it.
    hangFrom(p[1], 0, {w, 0}, {w, h}, 2);
    hangFrom(p[2], 1, {back, 0}, {back, h}, 3);
    hangFrom(p[3], 2, {side2, 0}, {side2, h}, 4);
    hangFrom(p[4], 3, {glue, 0}, {glue, h}, 5);
    hangFrom(p[6], 5, {0, h + d}, {w - 2, h + d}, 6);
    hangFrom(p[7], 1, {w, h}, {back, h}, 7);
    hangFrom(p[8], 3, {side2, h}, {glue, h}, 8);
    hangFrom(p[9], 1, {w, 0}, {back, 0}, 9);
    hangFrom(p[10], 2, {back, 0}, {side2, 0}, 10);
    hangFrom(p[11], 10, {back + 2, -d}, {side2 - 2, -d}, 11);
    hangFrom(p[12], 3, {side2, 0}, {glue, 0}, 12);
    // One counter-clockwise walk round the whole blank, 28 corners and so 28 cut lines. It passes
    // the ends of the creases but never runs along one, because a cut there would separate the
    // panels.
    die.cuts.push_back({{0, 0},
                        {w, 0},
                        {w, -20},
                        {back, -20},
                        {back, 0},
                        {back + 2, -d},
                        {back + 2, -d - 15},
                        {side2 - 2, -d - 15},
                        {side2 - 2, -d},
                        {side2, 0},
                        {side2, -20},
                        {glue, -20},
                        {glue, 0},
                        {glue + 15, 5},
                        {glue + 15, h - 5},
                        {glue, h},
                        {glue, h + 20},
                        {side2, h + 20},
                        {side2, h},
                        {back, h},
                        {back, h + 20},
                        {w, h + 20},
                        {w, h},
                        {w - 2, h + d},
                        {w - 2, h + d + 15},
                        {0, h + d + 15},
                        {0, h + d},
                        {0, h}});
    BoxFileBuilder b;
    beginDieGroup(b, 100, out.layerName, out);
    writeDieLine(b, die, 0, 0, out);
    int key = kFirstPrintKey;
    writePrint(b, &key, die.panels, options.printPolygons, 0, 0, out);
    b.EndGroup();
    out.panels = die.panels;
    out.creaseNames = namesFor(die, out.layerName);
    FoldTableOptions table = options.foldTable;
    if (table.write && table.baseWords.empty())
        table.baseWords = {1, 2};
    writeFoldTable(b, table, out.creaseNames, 0, 0);
    out.bytes = b.Finish();
    return out;
}

// Reuses the tray with length, width and wall all equal to the side, then hangs the lid from panel
// 3, the back wall.
CartonDesign cubeNetDesign(CubeNetOptions options)
{
    const double S = options.side;
    TrayOptions tray;
    tray.length = tray.width = tray.wall = S;
    DieLine die = trayDieLine(tray);
    die.panels.push_back(rectPanel("lid", 0, 2 * S, S, 3 * S));
    hangFrom(die.panels.back(), 3, {S, 2 * S}, {0, 2 * S}, 5);
    // The back's far edge becomes the lid's crease; the cut goes round the
    // lid instead.
    std::vector<FlatPoint>& cut = die.cuts[0];
    // Exact comparison works here: the tray computes this corner as S + S, which equals 2 * S in
    // floating point. It is the right end of the back wall's far edge.
    auto at =
        std::find_if(cut.begin(), cut.end(), [&](const FlatPoint& p) { return p.x == S && p.y == 2 * S; });
    cut.insert(at + 1, {{S, 3 * S}, {0, 3 * S}, {0, 2 * S}});

    CartonDesign out;
    out.layerName = "CUBE";
    BoxFileBuilder b;
    beginDieGroup(b, 100, out.layerName, out);
    if (!options.curvedLidCrease && !options.openCut && !options.noCut) {
        writeDieLine(b, die, 0, 0, out);
    } else {
        // Written by hand: writeDieLine draws every crease straight and
        // every cut loop closed.
        for (size_t k = 0; k < die.panels.size(); ++k) {
            // The panels after the base are already in entry order 1 to 5, so the creases get the
            // same keys, in the same order, as writeDieLine would give them.
            const PanelPlan& p = die.panels[k];
            if (p.parent < 0)
                continue;
            b.ItemNumber(100 * p.crease);
            b.LineType(kCreaseType);
            b.Move(static_cast<float>(p.hingeStart.x), static_cast<float>(p.hingeStart.y));
            // A half turn about the hinge's midpoint ends at the hinge's other end. For side 50
            // the centre is (25, 100), and the arc leads from (50, 100) to (0, 100).
            if (options.curvedLidCrease && p.crease == 5)
                b.Arc(static_cast<float>(S / 2), static_cast<float>(2 * S), static_cast<float>(M_PI));
            else
                b.Line(static_cast<float>(p.hingeEnd.x), static_cast<float>(p.hingeEnd.y));
            out.creaseLines++;
        }
        b.LineType(kCutType);
        b.Move(static_cast<float>(cut[0].x), static_cast<float>(cut[0].y));
        // noCut takes precedence over openCut. The segment openCut leaves out is the one back to
        // the first corner, from (0, 0) to (0, -side), the front wall's left edge.
        const size_t segments = options.noCut ? 0 : options.openCut ? cut.size() - 1 : cut.size();
        for (size_t i = 1; i <= segments; ++i) {
            const FlatPoint& q = cut[i % cut.size()];
            b.Line(static_cast<float>(q.x), static_cast<float>(q.y));
            out.cutLines++;
        }
    }
    b.EndGroup();
    out.panels = die.panels;
    out.creaseNames = namesFor(die, out.layerName);
    FoldTableOptions table = options.foldTable;
    if (table.write && table.baseWords.empty())
        table.baseWords = {1, 2, 3, 4};
    writeFoldTable(b, table, out.creaseNames, 0, 0);
    out.bytes = b.Finish();
    return out;
}

CartonDesign manyUpDesign(ManyUpOptions options)
{
    CartonDesign out;
    out.layerName = "SHEET";
    DieLine die = trayDieLine(TrayOptions{});
    // Six trays give 3 columns and so 2 rows.
    int columns = options.columns > 0
                      ? options.columns
                      : static_cast<int>(std::ceil(std::sqrt(static_cast<double>(options.trays))));
    BoxFileBuilder b;
    int printKey = kFirstPrintKey;
    // Item numbers restart at 100 for every tray: the keys repeat from
    // tray to tray, as they do in any layer of more than 327 items.
    auto writeTray = [&](int slot) {
        // Slots fill row by row from the origin: with 3 columns and the default pitch, slot 4
        // lands at (200, 150). Slot 0 has no offset, which is why the unshifted panels describe
        // it.
        double dx = (slot % columns) * options.pitchX, dy = (slot / columns) * options.pitchY;
        writeDieLine(b, die, dx, dy, out);
        writePrintGroup(b, printKey, "ART", die.panels[0], options.printPolygonsPerTray, dx, dy, out);
        // Print keys run on across both layers, from 20000 to 32000, and then start over.
        printKey = printKey < 32000 ? printKey + 1 : kFirstPrintKey;
    };
    beginDieGroup(b, 100, out.layerName, out);
    int inSheet = options.repeatsOutsideFilter ? 1 : options.trays;
    for (int t = 0; t < inSheet; ++t)
        writeTray(t);
    b.EndGroup();
    if (options.repeatsOutsideFilter) {
        beginDieGroup(b, 10200, "REPEAT", out);
        // Slots start at 1 because the tray in "SHEET" already occupies slot 0. The file then
        // holds trays + 1 copies, and the line counts include them all.
        for (int t = 0; t < options.trays; ++t)
            writeTray(t + 1);
        b.EndGroup();
    }
    out.panels = die.panels;
    out.creaseNames = namesFor(die, out.layerName);
    writeFoldTable(b, options.foldTable, out.creaseNames, 0, 0);
    out.bytes = b.Finish();
    return out;
}

// Draws panels - 1 creases and four cut lines. Three panels give creases at x = 10 and 20 with
// keys 100 and 200, inside an outline 30 wide; a single panel has no crease. No fold table is
// written.
std::string stripDesignBytes(int panels)
{
    testsupport::BoxFileBuilder b;
    b.ItemNumber(100);
    b.BeginGroup("STRIP");
    for (int i = 1; i < panels; ++i) {
        b.ItemNumber(100 * i);
        b.LineType(2);
        b.Move(10.0f * i, 0);
        b.Line(10.0f * i, 50);
    }
    b.LineType(1);
    b.Move(0, 0);
    b.Line(10.0f * panels, 0);
    b.Line(10.0f * panels, 50);
    b.Line(0, 50);
    b.Line(0, 0);
    b.EndGroup();
    return b.Finish();
}

}  // namespace cartons
