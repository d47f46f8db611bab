// Writes the seed corpus of the bag_model fuzz target with the test bag
// writer. Not part of the build; run from the repository root:
//   g++ -std=c++17 -I. -Itests fuzz/bag_model_seeds.cpp -o /tmp/bag_seeds && /tmp/bag_seeds fuzz/corpus/bag_model
#include <fstream>
#include <iostream>
#include <string>

#include "support/bag_xml_writer.h"

using testsupport::BagModel;
using testsupport::BagXml;
using testsupport::CubeBagModel;
using testsupport::EdgeRecord;
using testsupport::HexDouble;
using testsupport::TubeBagModel;
using testsupport::WriteBagModel;

namespace {

void Save(const std::string& folder, const std::string& name, const std::string& bytes)
{
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// The cube with a CAD part, graphics placement and colours, records broken
// over short lines.
std::string CubeWithEverything()
{
    BagModel cube = CubeBagModel();
    cube.recordsPerLine = 1;
    std::string text = WriteBagModel(cube);
    BagXml extra;
    extra.Open("CAD", {{"Version", "0.90"}});
    extra.Open("E").Text(EdgeRecord(0, 0, 100, 0, 1)).Close("E");
    extra.Open("E").Text(EdgeRecord(100, 0, 100, 100, 2) + EdgeRecord(1, 1, 1, 1, 1)).Close("E");
    extra.Close("CAD");
    text.insert(text.rfind("</Document>"), extra.str());
    const std::string graphics = "<Graphics Name=\"Art\" Active=\"1\" OriginU=\"" + HexDouble(5) +
                                 "\" Scale=\"" + HexDouble(2) + "\"><Extra/></Graphics>";
    const size_t reflection = text.find("<Reflection");
    text.insert(text.find("<Reflection", reflection), graphics);
    return text;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: bag_seeds <folder>\n";
        return 2;
    }
    const std::string folder = argv[1];
    Save(folder, "cube", WriteBagModel(CubeBagModel()));
    Save(folder, "cube_everything", CubeWithEverything());
    Save(folder, "tube_small", WriteBagModel(TubeBagModel(48, 8)));
    BagModel medium = TubeBagModel(12, 3);
    medium.finish = "Medium";
    medium.appearanceCount = 2;
    medium.currentAppearance = 1;
    Save(folder, "tube_medium_second_appearance", WriteBagModel(medium));
    Save(folder, "entities",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE Document [<!ENTITY a \"x\"><!ENTITY b \"&a;&a;\">]>\n"
         "<Document><Panel Name=\"&b;\" Face=\"2\"><Rectangle Left=\"" +
             HexDouble(1) + "\"/></Panel></Document>");
    return 0;
}
