// The outline test set of the planar triangulation (tests/carton3d/outlines,
// written by its make_outlines.py): reading its files, for the tests and the
// triangulation benchmark alike.
#pragma once

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace testsupport {
namespace outlines {

using Point = std::array<double, 2>;
using Loop = std::vector<Point>;

// One outline: rings of "x y" lines, a line "ring" between rings, "#"
// comments. Empty when the file cannot be read.
inline std::vector<Loop> Read(const std::string& path)
{
    std::ifstream file(path);
    std::vector<Loop> rings(1);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        if (line == "ring") {
            if (!rings.back().empty())
                rings.emplace_back();
            continue;
        }
        std::istringstream fields(line);
        Point p;
        if (fields >> p[0] >> p[1])
            rings.back().push_back(p);
    }
    if (rings.back().empty())
        rings.pop_back();
    return rings;
}

// The file names that the folder's index.txt lists, in its order.
inline std::vector<std::string> Names(const std::string& folder)
{
    std::vector<std::string> names;
    std::ifstream list(folder + "/index.txt");
    std::string line;
    while (std::getline(list, line))
        if (!line.empty() && line[0] != '#')
            names.push_back(line);
    return names;
}

}  // namespace outlines
}  // namespace testsupport
