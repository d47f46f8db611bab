// A box design file of a few hundred bytes whose cut outline is drawn in a
// wave rule: a square of `side` millimetres in the main design layer "O1",
// every side a line of line type 50, the wave of period `period` mm and
// width `width` mm, standing for a plain cut. At a period of 0.1 mm on
// sides of a metre its special rules expand past what a design may
// (ruleexp.h); at 8 mm on sides of 100 mm it is an ordinary design.
#pragma once

#include <string>

#include "support/box_file_builder.h"

namespace testsupport {

inline std::string WaveSquareDesign(float side, float period, float width)
{
    BoxFileBuilder b;
    b.GroupType(0);
    b.BeginGroup("O1");
    b.LineType(50);
    b.Move(0, 0);
    b.Line(side, 0);
    b.Line(side, side);
    b.Line(0, side);
    b.Line(0, 0);
    b.EndGroup();
    b.VarString("UNI$", "M");
    b.BeginVarGroup("TYPES.");
    b.VarNumber("NTYPE", 1);
    b.BeginVarGroup("TP1.");
    b.VarNumber("TCODE", 50);
    b.VarNumber("GENTP", 1);
    b.VarString("NAME$", "WAVE");
    b.VarNumber("WAVE", period);
    b.VarNumber("WIDTH", width);
    b.EndVarGroup();
    b.EndVarGroup();
    return b.Finish();
}

}  // namespace testsupport
