// Folding-carton die lines written as box design files through the test box
// file builder: a tray, a tuck-end carton, a tray with a window, many-up
// sheets of trays, optional print and fold tables. Each writer also returns
// what a reader and a folder of the file should find: the flat panels with
// the hinge each one turns about, and the number of cut, crease and print
// lines, so that tests can check the fold engine against an independent
// placement of the same panels. Sizes and counts are parameters, so the
// benchmarks scale the same designs.
//
// Layout conventions of every design:
// - the die line lies in one level-2 group (layer type 0) keyed 100, named
//   as the design says; its creases come first, keyed 100, 200, ..., so the
//   engine names crease k "(<layer>,k.00)"; its cut lines follow;
// - print sits in sub-groups of layer type 1001 with attribute code 1, each
//   a set of small closed octagons of line type 20 inside one panel;
// - creases are line type 2 (8 when reversed), cuts line type 1.
#pragma once

#include <string>
#include <vector>

namespace cartons {

struct FlatPoint {
    double x, y;
};

// One panel of the first piece of a design, in the file's coordinates.
struct PanelPlan {
    std::string name;
    std::vector<FlatPoint> outline;              // outer boundary, counter-clockwise
    std::vector<std::vector<FlatPoint>> holes;   // windows cut out of the panel
    int parent = -1;                             // index of the panel it hangs from, -1 for the root
    FlatPoint hingeStart{0, 0}, hingeEnd{0, 0};  // the crease joining it to its parent
    bool reversed = false;                       // a crease of line type 8: folds to the other side
    int crease = 0;                              // fold-table entry (1-based) of its hinge crease
    // Rectangle inside the panel (clear of holes) where print is placed.
    double printX0 = 0, printY0 = 0, printX1 = 0, printY1 = 0;
};

struct FoldTableOptions {
    bool write = true;         // "FOLDA.NFOLDS", "FOLDA.A%d", "FOLDA.I%d$"
    double angleDegrees = 90;  // every entry's angle (stored in radians)
    // Fold-table entries (1-based) listed in "FOLDA.BASEF$"; empty: none.
    std::vector<int> baseWords;
};

// What a box design file written here holds.
struct CartonDesign {
    std::string bytes;              // the file
    std::string layerName;          // the group of the first piece
    std::vector<PanelPlan> panels;  // of the piece in that group
    // Crease names as the engine makes them, in fold-table order (entry k is
    // the crease keyed 100 k).
    std::vector<std::string> creaseNames;
    // Line elements the reader must build, by line type role, and the
    // group layers (every level) it must make.
    int cutLines = 0;
    int creaseLines = 0;
    int printLines = 0;
    int printGroups = 0;
    int groupLayers = 0;
    int elements() const { return cutLines + creaseLines + printLines; }
};

struct TrayOptions {
    double length = 100;  // base along x
    double width = 60;    // base along y
    double wall = 30;
    // A window cut into the front wall (y below 0): corners (x0, y0)-(x1, y1).
    bool window = false;
    double windowX0 = 30, windowY0 = -25, windowX1 = 70, windowY1 = -15;
    // The front crease drawn from x = 0 to length - shortFront (a crease
    // that ends short of the corner, for the crease-extension setting).
    double shortFront = 0;
    bool reversedFront = false;  // front crease of line type 8
    int printPolygons = 0;       // octagons of print spread over the panels
    FoldTableOptions foldTable;
    // Gap settings written as "FOLDA.EXTCR" / "FOLDA.FIXGAP" when positive.
    double extendCreases = 0;
    double closeGaps = 0;
};

// A tray: base (0,0)-(length,width), a wall on each side, 12 cut lines (16
// with the window), 4 creases. Panels: base, front (y < 0), right, back,
// left; the fold table's default base words name all four creases.
CartonDesign trayDesign(TrayOptions options = {});

struct TuckEndOptions {
    // Front (and back) width, side depth (also the lids' depth) and height.
    double width = 60, depth = 30, height = 100;
    int printPolygons = 0;
    FoldTableOptions foldTable;  // base words default to the front's creases
};

// A reverse tuck-end carton (sizes as by default): front [0,60], side
// [60,90], back [90,150], side [150,180] (all 100 high), a glue flap 15 wide
// on the second side, a lid of 30 (the depth) with a tongue of 15 on the
// front's top and on the back's bottom, and dust flaps of 20 on the sides'
// tops and bottoms. 13 panels, 12 creases. Panel 0 is the front; folded 90
// degrees from it the carton fills [0,60] x [0,100] x [0,30]. Folded, the
// glue flap lies in the front's plane, and each tongue in the plane of the
// panel opposite its lid's (a half turn from where it is drawn). Width,
// depth and height 60 make a cube.
CartonDesign tuckEndDesign(TuckEndOptions options = {});

struct ManyUpOptions {
    int trays = 6;
    double pitchX = 200, pitchY = 150;
    int columns = 0;  // 0: as square as possible
    int printPolygonsPerTray = 0;
    // false: all trays in the one layer "SHEET" (several pieces); true: one
    // tray in "SHEET" and `trays` repeats in the root layer "REPEAT" keyed
    // 10200, which the current item's layer filter leaves out.
    bool repeatsOutsideFilter = false;
    // Fold table of the tray at the origin (no base words: the repeats of a
    // sheet share their crease keys, so only the layer tells them apart).
    FoldTableOptions foldTable{false, 90, {}};
};

// Trays on a sheet. panels describe the tray at the origin.
CartonDesign manyUpDesign(ManyUpOptions options = {});

struct CubeNetOptions {
    double side = 50;
    // No fold settings by default: every crease folds 90 degrees.
    FoldTableOptions foldTable{false, 90, {}};  // base words default to the base's creases
    bool openCut = false;                       // the cut outline's last segment left out
    bool noCut = false;                         // creases only, no cut line at all
    bool curvedLidCrease = false;               // the lid's crease drawn as a half circle
};

// A strip of `panels` panels 10 x 50 mm joined by creases across it, in one
// group keyed 100 and named "STRIP", its outline cut: the file's bytes. The
// benchmarks fold it flat, into a ring or in steps.
std::string stripDesignBytes(int panels);

// A cube net: the tray's base and four walls, all squares of `side`, and a
// lid of the same size on the far edge of the back wall. 6 panels (base,
// front, right, back, left, lid), 5 creases, the lid's being entry 5.
CartonDesign cubeNetDesign(CubeNetOptions options = {});

// Number of line elements in one print octagon.
constexpr int kPrintSides = 8;

}  // namespace cartons
