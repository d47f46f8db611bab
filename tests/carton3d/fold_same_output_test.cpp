// What the fold engine makes of every design of the fold output tests, of
// small trays of both shapes in the three numberings of the sheet benchmark, and
// of the design that once never finished folding, as two digests per design
// taken bit for bit: the structure (check code, base, each panel's outline
// and inside elements with their kinds, order keys, line types and end
// points, each fold line with its name, ends, angle, flags and panels, the
// build's marker lists) and the 3D carton's border edges, panel by panel.
// The digests were taken from the engine before its box queries went to a
// spatial index and before its panel triangles came from a sweep: both
// changes keep every one of these results (the border edges are each
// panel's outline sides, whatever the diagonals).
//
// KV_FOLD_SAME_PRINT=1 prints the table for the current engine instead of
// comparing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "carton3d/D3_Carton.h"
#include "carton3d/D3_CartonFlap.h"
#include "carton3d/D3_SharedEdges.h"
#include "carton3d/QX_LoadedModel.h"
#include "designlib/boxfile/boxkey.h"
#include "designlib/fold/foldiface.h"
#include "tests/support/fold_never_ends.h"
#include "tests/support/fold_output_designs.h"
#include "tests/support/serrated_tray_file.h"
#include "tests/support/temp_dir.h"

namespace foldsame {

// FNV-1a over the bytes of every value fed in.
struct Digest {
    uint64_t h = 1469598103934665603ull;

    void bytes(const void* p, size_t n)
    {
        const unsigned char* c = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; i++) {
            h ^= c[i];
            h *= 1099511628211ull;
        }
    }
    template <typename T>
    void add(T v)
    {
        bytes(&v, sizeof v);
    }
    void text(const char* s)
    {
        if (s == nullptr) {
            add(-1);
            return;
        }
        bytes(s, std::strlen(s) + 1);
    }
};

void addElement(Digest* d, const DesignElement* e)
{
    d->add(e->kind);
    d->add(e->orderKey);
    d->add(e->lineType);
    Point2 start{}, end{};
    if (e->kind == ELEM_LINE || e->kind == ELEM_BEZIER) {
        elemStart(e, &start);
        elemEnd(e, &end);
    }
    d->add(start.x);
    d->add(start.y);
    d->add(end.x);
    d->add(end.y);
}

void addList(Digest* d, const DesignElement* list)
{
    int count = 0;
    for (const DesignElement* e = list; e != nullptr; e = e->next, count++)
        addElement(d, e);
    d->add(count);
}

int panelIndex(const FoldStructure* structure, const FoldPanel* panel)
{
    int i = 0;
    for (const FoldPanel* p = structure->panels; p != nullptr; p = p->next, i++)
        if (p == panel)
            return i;
    return -1;
}

struct Result {
    std::string name;
    int code;
    int panels;
    uint64_t structure;
    uint64_t border;
};

// The structure digest through the fold interface as the viewer goes.
void structureOf(const std::string& path, Result* out)
{
    Digest d;
    FoldSession s;
    foldInit(&s);
    out->code = -1;
    out->panels = 0;
    if (foldOpen(&s, BOX_DESIGN_KEY, path.c_str()) == 1) {
        out->code = foldCompute(&s);
        out->panels = foldPanelCount(&s);
        d.add(out->code);
        d.add(out->panels);
        for (const DesignElement* markers : s.resultLists)
            addList(&d, markers);
        if (out->code == 0 && out->panels > 0) {
            const int base = foldBasePanel(&s);
            d.add(base);
            if (base > 0) {
                foldFromPanel(&s, base);
            } else {
                foldSetAllAngles(&s, 90);
                foldFromPanel(&s, 1);
            }
        }
        if (s.structure != nullptr) {
            for (const FoldPanel* p = s.structure->panels; p != nullptr; p = p->next) {
                addList(&d, p->outline);
                addList(&d, p->inside);
                d.add(p->outlineKind);
                d.add(p->reached);
            }
            for (const FoldLine* f = s.structure->folds; f != nullptr; f = f->next) {
                d.text(f->name);
                for (float v : {f->start[0], f->start[1], f->end[0], f->end[1], f->angle})
                    d.add(v);
                d.add(f->open);
                d.add(f->reversed);
                d.add(panelIndex(s.structure, f->panelA));
                d.add(panelIndex(s.structure, f->panelB));
                if (f->crease != nullptr)
                    addElement(&d, f->crease);
            }
        }
    }
    foldCleanup(&s);
    out->structure = d.h;
}

// The carton's border edges, panel by panel, each panel's sorted.
uint64_t borderOf(const std::string& path)
{
    Digest d;
    bool hasBase = false, opened = false;
    int32_t code = 0;
    D3_Carton* carton = BuildCartonFromBoxFile(path.c_str(), hasBase, opened, code, QX_FoldEngineCalls());
    d.add(opened);
    d.add(code);
    if (carton != nullptr) {
        for (D3_Surface* surface : carton->surfaces) {
            std::vector<D3_EdgeEnds> edges = D3_SortedBorderEdges(*surface);
            d.add(edges.size());
            for (const D3_EdgeEnds& e : edges)
                for (double v : {e.start.x, e.start.y, e.start.z, e.end.x, e.end.y, e.end.z})
                    d.add(v);
        }
        delete carton;
    }
    return d.h;
}

const Result kExpected[] = {
#include "fold_same_output_expected.inc"
};

TEST(FoldSameOutput, EveryDesignKeepsItsPanelsFoldsKeysAndBorders)
{
    ASSERT_NE(nullptr, std::getenv("KV_SOURCE_DIR")) << "the seeds are read from the source tree";
    testsupport::TempDir dir;
    std::vector<std::pair<std::string, std::string>> files = foldoutputdesigns::CartonFiles();
    for (auto& seed : foldoutputdesigns::SeedFiles())
        files.push_back(seed);
    const struct {
        const char* name;
        testsupport::TrayNumbering numbering;
    } numberings[] = {{"serrated tray of 60 teeth a side, as read", testsupport::TrayNumbering::AsRead},
                      {"serrated tray of 60 teeth a side, drawing order", testsupport::TrayNumbering::DrawingOrder},
                      {"serrated tray of 60 teeth a side, scrambled", testsupport::TrayNumbering::Scrambled}};
    for (const auto& n : numberings) {
        int lines = 0;
        files.emplace_back(n.name, testsupport::SerratedTrayFile(60, lines, 1, n.numbering));
    }
    const struct {
        const char* name;
        testsupport::TrayNumbering numbering;
    } toothed[] = {{"tray toothed on every side, 120 lines a long edge, as read", testsupport::TrayNumbering::AsRead},
                   {"tray toothed on every side, 120 lines a long edge, drawing order",
                    testsupport::TrayNumbering::DrawingOrder},
                   {"tray toothed on every side, 120 lines a long edge, scrambled",
                    testsupport::TrayNumbering::Scrambled}};
    for (const auto& n : toothed) {
        int lines = 0;
        files.emplace_back(n.name, testsupport::ToothedTrayFile(120, lines, 1, n.numbering));
    }
    files.emplace_back("fold-never-ends.box", testsupport::ReadFile(foldfixture::FoldNeverEndsPath()));
    const bool print = std::getenv("KV_FOLD_SAME_PRINT") != nullptr;
    size_t compared = 0;
    for (const auto& [name, bytes] : files) {
        const std::string path = dir.file("design.box");
        testsupport::WriteFile(path, bytes);
        Result got{name, 0, 0, 0, 0};
        structureOf(path, &got);
        got.border = borderOf(path);
        if (print) {
            std::printf("{\"%s\", %d, %d, 0x%016llxull, 0x%016llxull},\n", name.c_str(), got.code, got.panels,
                        (unsigned long long)got.structure, (unsigned long long)got.border);
            continue;
        }
        const Result* want = nullptr;
        for (const Result& e : kExpected)
            if (e.name == name)
                want = &e;
        if (want == nullptr)
            continue;  // a seed added since the figures were taken
        SCOPED_TRACE(name);
        compared++;
        EXPECT_EQ(want->code, got.code);
        EXPECT_EQ(want->panels, got.panels);
        EXPECT_EQ(want->structure, got.structure) << "panels, outlines, folds, keys or names changed";
        EXPECT_EQ(want->border, got.border) << "the carton's border edges changed";
    }
    if (!print) {
        EXPECT_EQ(std::size(kExpected), compared) << "every design of the table was folded";
    }
}

// Every panel's geometry, placed and flat, through the fold interface as the
// viewer asks for it: the points and the triangles in the order they come.
uint64_t geometryOf(const std::string& path)
{
    Digest d;
    FoldSession s;
    foldInit(&s);
    if (foldOpen(&s, BOX_DESIGN_KEY, path.c_str()) == 1 && foldCompute(&s) == 0) {
        const int count = foldPanelCount(&s), base = foldBasePanel(&s);
        d.add(count);
        foldFromPanel(&s, base > 0 ? base : 1);
        for (int n = 1; n <= count; ++n)
            for (int placed : {1, 0}) {
                PanelGeometry g{};
                d.add(foldGetPanelGeometry(&s, n, placed, &g));
                d.add(g.pointCount);
                d.add(g.triangleCount);
                d.bytes(g.points, sizeof(float) * 3 * size_t(std::max(0, g.pointCount)));
                d.bytes(g.triangles, sizeof(int32_t) * 3 * size_t(std::max(0, g.triangleCount)));
                foldFreePanelGeometry(&s, &g);
            }
    }
    foldCleanup(&s);
    return d.h;
}

// The trays of the sheet benchmark's two shapes, small, in its three
// numberings: their panels' points and triangles, in order, stay as they were
// before the fold build's later speed work.
TEST(FoldSameOutput, BenchTraysKeepTheirPanelPointsAndTrianglesInOrder)
{
    const struct {
        bool toothed;
        testsupport::TrayNumbering numbering;
        uint64_t geometry;
    } trays[] = {
        {false, testsupport::TrayNumbering::AsRead, 0x09703b1b17439c5aull},
        {false, testsupport::TrayNumbering::DrawingOrder, 0x0016d9c7389a7062ull},
        {false, testsupport::TrayNumbering::Scrambled, 0x0016d9c7389a7062ull},
        {true, testsupport::TrayNumbering::AsRead, 0x1fae9bf5c8b0b5ceull},
        {true, testsupport::TrayNumbering::DrawingOrder, 0x2dc6b56033f834b6ull},
        {true, testsupport::TrayNumbering::Scrambled, 0x2dc6b56033f834b6ull},
    };
    const bool print = std::getenv("KV_FOLD_SAME_PRINT") != nullptr;
    testsupport::TempDir dir;
    for (const auto& tray : trays) {
        int lines = 0;
        const std::string path = dir.file("tray.box");
        testsupport::WriteFile(path, tray.toothed ? testsupport::ToothedTrayFile(120, lines, 1, tray.numbering)
                                                  : testsupport::SerratedTrayFile(60, lines, 1, tray.numbering));
        const uint64_t got = geometryOf(path);
        if (print) {
            std::printf("0x%016llxull\n", (unsigned long long)got);
            continue;
        }
        SCOPED_TRACE(std::string(tray.toothed ? "toothed" : "serrated") + " tray, numbering " +
                     std::to_string(int(tray.numbering)));
        EXPECT_EQ(tray.geometry, got);
    }
}

}  // namespace foldsame
