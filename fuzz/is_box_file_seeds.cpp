// Writes the seed corpus of the is_box_file fuzz target with the test box
// file builder: a design the test takes, and the same design with the
// state mark that makes the test refuse it (the other box design files of
// the box_reader and design_build seeds are its seeds too). Not part of the
// build; run from the repository root:
//   g++ -std=c++17 -I. -Itests fuzz/is_box_file_seeds.cpp -o /tmp/is_box_seeds && /tmp/is_box_seeds fuzz/corpus/is_box_file
#include <fstream>
#include <string>

#include "support/box_file_builder.h"

using testsupport::BoxFileBuilder;

namespace {

void Save(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::string Square(bool stateMark)
{
    BoxFileBuilder b;
    b.GroupType(3);
    b.BeginGroup("O1");
    b.LineType(1);
    b.Move(0, 0);
    b.Line(40, 0);
    b.Line(40, 40);
    b.Line(0, 40);
    b.Line(0, 0);
    b.EndGroup();
    b.VarString("UNI$", "M");
    if (stateMark) {
        b.BeginVarGroup("STATE.");
        b.VarNumber("CURX", 1);
        b.EndVarGroup();
    }
    return b.Finish();
}

}  // namespace

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : ".";
    Save(folder, "square", Square(false));
    Save(folder, "square_state_mark", Square(true));
    return 0;
}
