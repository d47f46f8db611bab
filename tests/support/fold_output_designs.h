// The designs whose fold results are pinned by the fold output tests: every
// carton design of the test support and the benchmarks, and every box design
// file among the fuzz seeds (read from the source tree, KV_SOURCE_DIR).
#pragma once

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/carton_designs.h"
#include "tests/support/temp_dir.h"

namespace foldoutputdesigns {

// (label, file bytes) of the carton designs.
inline std::vector<std::pair<std::string, std::string>> CartonFiles()
{
    using namespace cartons;
    std::vector<std::pair<std::string, std::string>> files;
    files.emplace_back("tray", trayDesign().bytes);
    TrayOptions window;
    window.window = true;
    files.emplace_back("tray window", trayDesign(window).bytes);
    TrayOptions reached;
    reached.shortFront = 5;
    reached.extendCreases = 8;
    files.emplace_back("tray short front, extension 8", trayDesign(reached).bytes);
    TrayOptions unreached = reached;
    unreached.extendCreases = 4;
    files.emplace_back("tray short front, extension 4", trayDesign(unreached).bytes);
    TrayOptions reversed;
    reversed.reversedFront = true;
    reversed.printPolygons = 20;
    files.emplace_back("tray reversed front, print", trayDesign(reversed).bytes);
    TrayOptions closing;
    closing.closeGaps = 0.5;
    closing.extendCreases = 1;
    files.emplace_back("tray closing 0.5, extension 1", trayDesign(closing).bytes);
    files.emplace_back("tuck-end", tuckEndDesign().bytes);
    TuckEndOptions cube;
    cube.width = cube.depth = cube.height = 60;
    files.emplace_back("tuck-end cube", tuckEndDesign(cube).bytes);
    TuckEndOptions printed;
    printed.printPolygons = (3000 - 40) / kPrintSides;  // bench/fold_interface
    files.emplace_back("tuck-end 3000 elements", tuckEndDesign(printed).bytes);
    files.emplace_back("many-up 6", manyUpDesign().bytes);
    ManyUpOptions repeats;
    repeats.repeatsOutsideFilter = true;
    files.emplace_back("many-up repeats outside the filter", manyUpDesign(repeats).bytes);
    ManyUpOptions sheet;
    sheet.trays = 208;  // bench/fold_interface
    sheet.printPolygonsPerTray = 4;
    files.emplace_back("many-up 208", manyUpDesign(sheet).bytes);
    files.emplace_back("cube net", cubeNetDesign().bytes);
    for (auto [label, change] : std::vector<std::pair<std::string, std::function<void(CubeNetOptions&)>>>{
             {"cube net open cut", [](CubeNetOptions& o) { o.openCut = true; }},
             {"cube net no cut", [](CubeNetOptions& o) { o.noCut = true; }},
             {"cube net curved lid crease", [](CubeNetOptions& o) { o.curvedLidCrease = true; }},
             {"cube net fold table", [](CubeNetOptions& o) { o.foldTable.write = true; }}}) {
        CubeNetOptions o;
        change(o);
        files.emplace_back(label, cubeNetDesign(o).bytes);
    }
    files.emplace_back("strip 12", stripDesignBytes(12));
    files.emplace_back("strip 60", stripDesignBytes(60));
    return files;
}

// The box design files among the fuzz seeds, by "corpus/<target>/<file>".
inline std::vector<std::pair<std::string, std::string>> SeedFiles()
{
    std::vector<std::pair<std::string, std::string>> files;
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (source == nullptr)
        return files;
    for (const char* target : {"box_reader", "design_build", "fold_session", "import_stream"}) {
        const std::string folder = std::string(source) + "/fuzz/corpus/" + target;
        DIR* dir = opendir(folder.c_str());
        if (dir == nullptr)
            continue;
        std::vector<std::string> names;
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                names.push_back(entry->d_name);
        closedir(dir);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names)
            files.emplace_back(std::string("corpus/") + target + "/" + name,
                               testsupport::ReadFile(folder + "/" + name));
    }
    return files;
}

}  // namespace foldoutputdesigns
