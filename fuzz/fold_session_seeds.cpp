// Writes the seed corpus of the fold_session fuzz target: the carton die
// lines of the test support, small enough to fuzz quickly. Not part of the
// build; run from the repository root (one command):
//   g++ -std=c++17 -I. -Itests fuzz/fold_session_seeds.cpp
//       tests/support/carton_designs.cpp -o /tmp/fold_seeds
//       && /tmp/fold_seeds fuzz/corpus/fold_session
#include <fstream>
#include <string>

#include "support/carton_designs.h"

namespace {

void save(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string folder = argc > 1 ? argv[1] : ".";
    save(folder, "tray", cartons::trayDesign().bytes);
    cartons::TrayOptions window;
    window.window = true;
    save(folder, "tray_window", cartons::trayDesign(window).bytes);
    cartons::TrayOptions shortCrease;
    shortCrease.shortFront = 5;
    shortCrease.reversedFront = true;
    shortCrease.extendCreases = 4;
    shortCrease.closeGaps = 1;
    shortCrease.foldTable.write = false;
    save(folder, "tray_short_reversed", cartons::trayDesign(shortCrease).bytes);
    cartons::TrayOptions printed;
    printed.printPolygons = 5;
    printed.foldTable.angleDegrees = 120;
    save(folder, "tray_print", cartons::trayDesign(printed).bytes);
    save(folder, "tuck_end", cartons::tuckEndDesign().bytes);
    cartons::TuckEndOptions printedCarton;
    printedCarton.printPolygons = 13;
    printedCarton.foldTable.write = false;
    save(folder, "tuck_end_print", cartons::tuckEndDesign(printedCarton).bytes);
    cartons::ManyUpOptions two;
    two.trays = 2;
    save(folder, "two_up", cartons::manyUpDesign(two).bytes);
    cartons::ManyUpOptions repeats;
    repeats.trays = 2;
    repeats.repeatsOutsideFilter = true;
    repeats.foldTable.write = true;
    repeats.foldTable.baseWords = {1, 2, 3, 4};
    save(folder, "repeats", cartons::manyUpDesign(repeats).bytes);
    return 0;
}
