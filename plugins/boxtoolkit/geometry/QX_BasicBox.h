// The basic box generator's model: the six panels of a plain box, which
// panel meets which across each edge, the net the user chose (placed panels
// and the creases joining them), the quarter turn of every placed panel on
// the flat sheet, and the flat layout built from it: panel side lines (cut
// or crease) and glue flaps, written as a box design file through the box
// writer. It knows nothing of the host or of dialogs; the Create Basic Box
// dialog owns one and its layout view reads and writes the fields directly.
#pragma once

#include <stdint.h>

#include <vector>

struct BoxWriter;

// One edge of a panel: the panel across it, the quarter turns a neighbour
// attached across it has relative to this panel, and whether the edge is a
// crease joining the two in the net.
struct BoxEdgeLink {
    int neighbour;
    int turn;
    uint8_t connected;
};

// One line of the flat layout, millimetres, y up as in the design file.
struct BoxLayoutLine {
    double x1, y1, x2, y2;
    uint8_t crease;  // 0: cut
};

struct BoxLayoutPoint {
    double x, y;
};

class QX_BasicBox {
public:
    static constexpr int kPanelCount = 6;
    static constexpr int kEdgesPerPanel = 4;

    // Panel 0 placed alone, every edge free, all turns 0, base panel 4.
    QX_BasicBox(double width, double height, double depth);

    // The panel's area as a whole number of square millimetres (the glue
    // flap rule compares these); 0 for no such panel.
    double PanelArea(int panel) const;
    // Whether the free edge carries the glue flap: on the smaller panel of
    // the two, or the lower-numbered one when their whole areas are equal.
    bool HasGlueFlap(int panel, int edge) const;
    // Joins the unplaced neighbour across a free edge of a placed panel;
    // false and nothing changed otherwise.
    bool AttachPanel(int panel, int edge);
    // Removes a placed panel other than panel 0 that hangs on exactly one
    // crease; false and nothing changed otherwise. Its turns stay.
    bool DetachPanel(int panel);
    // Lays out the panel with its top-left corner at (x, y) and, through
    // the creases, every unvisited panel joined to it.
    void LayoutPanel(int panel, double x, double y, bool* visited);
    // Rebuilds lines, flaps and baseCentre from the net, shifted so that
    // the panel lines start at x = 0 and y = 0.
    void Layout();
    // The layout's lines: panel lines as creases (type 2) or cuts (type 1),
    // then the glue flaps as cuts, all at pointage 2.
    void WriteLines(BoxWriter* writer) const;
    // Lays out and writes the whole box as a box design file; false for an
    // incomplete net, no path, or a file the writer could not write.
    bool WriteBoxFile(const char* path);

    std::vector<BoxLayoutLine> lines;
    BoxLayoutPoint baseCentre;
    int basePanel;
    std::vector<BoxLayoutLine> flaps;
    BoxEdgeLink panels[kPanelCount][kEdgesPerPanel];
    bool placed[kPanelCount];
    int turns[kPanelCount];
    int panelCount;
    int edgesPerPanel;
    double width;
    double height;
    double depth;

private:
    // The edge of `neighbour` that leads back to `panel`.
    int ReverseEdge(int panel, int neighbour) const;
    // W, H (by the turn's parity) and the dimension the panel lacks.
    void PanelSize(int panel, double* across, double* up, double* missing) const;
    int ConnectionCount(int panel) const;
};
