// Shared by the box writer tests: a writer over a temporary folder that
// keeps the file's bytes, and the fold data the crease cases start from.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "box_listing.h"
#include "designlib/boxfile/boxkey.h"
#include "designlib/toolkit/boxwrite.h"
#include "support/hex.h"
#include "support/temp_dir.h"

namespace boxwritetest {

// Settings as a fresh design has them (BCOLOR and THICK missing).
inline FoldSettings DefaultSettings()
{
    FoldSettings s;
    std::memset(&s, 0, sizeof s);
    s.bcolor = -1.0f;
    s.thick = -1.0f;
    s.extcr = 8.0f;
    s.fixgap = 1.5625f;
    s.nlight = 3.0f;
    return s;
}

inline FoldLineInfo Hinge(float x1, float y1, float x2, float y2, float angle = 1.5707964f)
{
    return FoldLineInfo{x1, y1, (x1 + x2) / 2, (y1 + y2) / 2, x2, y2, angle};
}

// One writer writing one file in its own folder.
class BoxWriteCase {
public:
    explicit BoxWriteCase(const std::string& name = "design.box", int mode = 0) : path_(dir_.file(name))
    {
        std::memset(&w, 0, sizeof w);
        boxOpen(&w, BOX_DESIGN_KEY, path_.c_str(), mode, 0);
    }
    ~BoxWriteCase() { boxDestroy(&w); }
    BoxWriteCase(const BoxWriteCase&) = delete;
    BoxWriteCase& operator=(const BoxWriteCase&) = delete;

    // Folds all on fold data with default settings.
    void Folds(std::initializer_list<FoldLineInfo> folds, const char* base = "1")
    {
        FoldSettings s = DefaultSettings();
        boxSetFoldData(&w, static_cast<int>(folds.size()), base, &s);
        int n = 1;
        for (const FoldLineInfo& f : folds)
            boxSetFoldLine(&w, n++, &f);
    }
    void Line(int type, float x1, float y1, float x2, float y2, int pointage = 2)
    {
        boxSetLineStyle(&w, type, pointage);
        boxAddLine(&w, x1, y1, x2, y2);
    }
    // Finishes and reads the file back; false when nothing was written.
    bool Finish()
    {
        result = boxFinish(&w);
        bytes = testsupport::ReadFile(path_);
        return result == 1;
    }
    boxlisting::Listing Walk() const { return boxlisting::Walk(bytes); }
    const std::string& path() const { return path_; }
    const testsupport::TempDir& dir() const { return dir_; }

    BoxWriter w;
    int result = -1;
    std::string bytes;

private:
    testsupport::TempDir dir_;
    std::string path_;
};

// The file's bytes at an address (1024 is the first byte).
inline std::string BytesAt(const std::string& file, int32_t address, size_t count)
{
    return file.substr(static_cast<size_t>(address - 1024), count);
}

using testhex::Hex;

}  // namespace boxwritetest
