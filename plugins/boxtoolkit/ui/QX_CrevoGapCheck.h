// The gap check of the check palette: the selection is written to a
// temporary box design file, opened and folded once, and the gap arcs the
// fold engine leaves in its result lists become the list's marks.
#pragma once

class QX_CrevoSave;
class ToolkitContext;
struct GapMarkerList;

class QX_CrevoGapCheck {
public:
    QX_CrevoGapCheck(ToolkitContext& context, QX_CrevoSave& saver) : context(context), saver(saver) {}

    // Replaces the list's marks by the gaps the fold engine finds in the
    // selection (distances in millimetres: gaps closed, largest reported),
    // shows the gap marks and has them drawn. False when the check could not
    // run (no temporary file written or opened): the list is then empty and
    // says nothing about the design. The temporary file is always removed.
    bool RunGapCheck(float closeGaps, float largestGap, GapMarkerList* list);

private:
    ToolkitContext& context;
    QX_CrevoSave& saver;
};
