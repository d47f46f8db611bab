// Opening builder-made box design files in a temporary folder and walking
// their item streams, for the reader and variables tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "designlib/boxfile/dsgnread.h"
#include "support/box_file_builder.h"
#include "support/temp_dir.h"

namespace boxtest {

// One result of dsgnNextElement and what it made current.
struct Step {
    int result;
    int kind;
    int level;  // reader level after the call
    int key;    // order key of the element or group header
    int lineType;
    std::string name;  // group name (10 characters) for group starts
};

class BoxFileTest : public ::testing::Test {
protected:
    void SetUp() override { dsgnInitReader(&reader_); }
    void TearDown() override { dsgnClose(&reader_); }

    // Writes bytes to a file and opens it; the previous file is closed.
    int Open(const std::string& bytes, const char* key = BOX_DESIGN_KEY)
    {
        std::string path = dir_.file("design.box");
        testsupport::WriteFile(path, bytes);
        return OpenPath(path, key);
    }
    int OpenPath(const std::string& path, const char* key = BOX_DESIGN_KEY)
    {
        dsgnClose(&reader_);
        dsgnInitReader(&reader_);
        return dsgnOpenFile(&reader_, key, path.c_str(), DSGN_OPEN_FOLD);
    }

    Step Next()
    {
        Step step{};
        step.result = dsgnNextElement(&reader_);
        step.kind = reader_.element.kind;
        step.level = reader_.level;
        step.key = reader_.element.orderKey;
        step.lineType = reader_.element.lineType;
        if (step.result && step.kind == ELEM_GROUP)
            step.name.assign(reader_.element.group.name, 10);
        return step;
    }

    // Every step up to the first result 0 (not included); at most limit.
    std::vector<Step> WalkAll(size_t limit = 1000000)
    {
        std::vector<Step> steps;
        while (steps.size() < limit) {
            Step step = Next();
            if (step.result == 0)
                break;
            steps.push_back(step);
        }
        return steps;
    }

    // Walks until the next element (kind 1, 3..8, 11 or unknown dimension);
    // false when the walk ends first.
    bool NextElement()
    {
        for (;;) {
            int result = dsgnNextElement(&reader_);
            if (result == 0)
                return false;
            int kind = reader_.element.kind;
            if (kind != ELEM_GROUP && kind != ELEM_GROUP_END)
                return true;
        }
    }

    testsupport::TempDir dir_;
    DesignReader reader_;
};

}  // namespace boxtest
