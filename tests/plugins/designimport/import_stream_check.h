// The import stream's view of a box design file, for checking what an
// import built: the runs of connected elements of one line type that each
// path must follow, joined by the test's own rule from the stream, never
// by the importer's code, and the expected anchors of each run. Also a
// whole-document check that every design layer's paths and texts follow
// the stream element by element.
#pragma once

#include <gtest/gtest.h>
#include <math.h>

#include <functional>
#include <string>
#include <vector>

#include "designlib/boxfile/boxkey.h"
#include "platform/host/document.h"
#include "plugins/designimport/stream/importstream.h"

namespace importtest {

constexpr double kStreamPointsPerMm = 72.0 / 25.4;

// One element of a run, in design millimetres.
struct RunElement {
    bool curve;
    Point2 p[4];  // a line: start and end in p[0] and p[3]
    int type;
};

// The paths the import should make in one design layer: runs of elements
// of one line type, each starting where the one before it ended.
struct ExpectedLayer {
    std::string className;
    std::string name;
    std::vector<std::vector<RunElement>> runs;
};

// Streams the file and joins its elements as the import must: a run goes on
// while the line type stays and the next element starts within 0.0001
// points of where the last one ended; a layer's end ends it.
inline std::vector<ExpectedLayer> StreamRuns(const std::string& path)
{
    std::vector<ExpectedLayer> layers;
    ImportStream stream;
    dsgnInitImport(&stream);
    EXPECT_EQ(1, dsgnOpenImport(&stream, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_QUICK));
    bool open = false;
    const float tolerance = 0.0001f / static_cast<float>(kStreamPointsPerMm);
    for (int steps = 0; steps < 1000000; ++steps) {
        int code = dsgnNextImportElement(&stream);
        if (code == IMPORT_END)
            break;
        if (code == IMPORT_LAYER_START) {
            char text[1024];
            ExpectedLayer layer;
            dsgnLayerClassName(&stream, text, sizeof text);
            layer.className = text;
            dsgnLayerName(&stream, text, sizeof text);
            layer.name = text;
            layers.push_back(layer);
            open = false;
        } else if (code == IMPORT_LAYER_END) {
            open = false;
        } else if (code == IMPORT_LINE || code == IMPORT_BEZIER) {
            RunElement e{};
            e.type = dsgnElementType(&stream);
            if (code == IMPORT_LINE) {
                Segment s = dsgnGetLine(&stream);
                e.p[0] = e.p[1] = s.start;
                e.p[2] = e.p[3] = s.end;
            } else {
                ImportCurve c = dsgnGetBezier(&stream);
                e.curve = true;
                for (int i = 0; i < 4; ++i)
                    e.p[i] = c.points[i];
            }
            EXPECT_FALSE(layers.empty()) << "an element outside every layer";
            if (layers.empty())
                continue;
            auto& runs = layers.back().runs;
            if (open && runs.back().back().type == e.type &&
                fabsf(runs.back().back().p[3].x - e.p[0].x) <= tolerance &&
                fabsf(runs.back().back().p[3].y - e.p[0].y) <= tolerance)
                runs.back().push_back(e);
            else
                runs.push_back({e});
            open = true;
        }
    }
    EXPECT_FALSE(dsgnImportFailed(&stream));
    dsgnCloseImport(&stream);
    return layers;
}

inline std::vector<const standin::Art*> PathsOf(const standin::Layer* layer)
{
    std::vector<const standin::Art*> paths;
    for (const standin::Art* art = layer->group->firstChild; art; art = art->next)
        if (art->type == kAIPathArt)
            paths.push_back(art);
    return paths;
}

inline const standin::CustomColor* StrokeColour(const standin::Document& doc, const standin::Art* path)
{
    if (path->stroke.kind != kAICustomColor)
        return nullptr;
    return doc.CustomColorOf(path->stroke.custom);
}

// The expected anchors of a run, with their handles and corners.
struct Anchor {
    Point2 p, in, out;
    bool corner;
};

inline std::vector<Anchor> AnchorsOf(const std::vector<RunElement>& run)
{
    std::vector<Anchor> anchors;
    const RunElement& first = run.front();
    anchors.push_back({first.p[0], first.p[0], first.curve ? first.p[1] : first.p[0], true});
    for (size_t i = 0; i < run.size(); ++i) {
        const RunElement& e = run[i];
        Anchor a{e.p[3], e.curve ? e.p[2] : e.p[3], e.p[3], true};
        if (i + 1 < run.size()) {
            const RunElement& next = run[i + 1];
            // The join takes the next element's kind: a curve leaves it
            // smooth with the curve's first handle.
            a.corner = !next.curve;
            a.out = next.curve ? next.p[1] : e.p[3];
        }
        anchors.push_back(a);
    }
    return anchors;
}

// One text of the stream: its characters, anchor (design millimetres),
// size and angle, and the layer it belongs to.
struct StreamText {
    size_t layer;
    std::string text;
    Point2 anchor;
    float size, angle;
};

inline std::vector<StreamText> StreamTexts(const std::string& path)
{
    std::vector<StreamText> texts;
    ImportStream stream;
    dsgnInitImport(&stream);
    EXPECT_EQ(1, dsgnOpenImport(&stream, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_QUICK));
    size_t layers = 0;
    for (int steps = 0; steps < 1000000; ++steps) {
        int code = dsgnNextImportElement(&stream);
        if (code == IMPORT_END)
            break;
        if (code == IMPORT_LAYER_START)
            ++layers;
        if (code == IMPORT_TEXT) {
            char text[1024];
            StreamText t{layers ? layers - 1 : 0, "", {0, 0}, 0, 0};
            dsgnGetText(&stream, text, sizeof text, &t.anchor, &t.size, &t.angle);
            t.text = text;
            texts.push_back(t);
        }
    }
    dsgnCloseImport(&stream);
    return texts;
}

// The sublayer an import makes for a design layer: its name, else "Main
// Design" for the main class, else the class name.
inline std::string SublayerTitle(const ExpectedLayer& layer)
{
    return !layer.name.empty() ? layer.name : layer.className == "Main" ? "Main Design" : layer.className;
}

// Checks every design layer of the file against the layer `find` gives for
// its title: as many paths as runs, each with the run's anchors, handles
// and corners at the design origin (originX, originY) in artwork points,
// and the layer's texts in stream order with their characters (ASCII
// here) and, for unturned texts, their anchors.
inline void ExpectLayersFollowStream(const std::string& path, double originX, double originY,
                                     const std::function<const standin::Layer*(const std::string&)>& find)
{
    std::vector<ExpectedLayer> expected = StreamRuns(path);
    std::vector<StreamText> texts = StreamTexts(path);
    auto mmX = [&](double h) { return (h - originX) / kStreamPointsPerMm; };
    auto mmY = [&](double v) { return (v - originY) / kStreamPointsPerMm; };
    const double tolerance = 1e-4;  // mm
    for (size_t l = 0; l < expected.size(); ++l) {
        const ExpectedLayer& layer = expected[l];
        std::string title = SublayerTitle(layer);
        SCOPED_TRACE(title);
        const standin::Layer* sublayer = find(title);
        ASSERT_NE(nullptr, sublayer);
        std::vector<const standin::Art*> paths = PathsOf(sublayer);
        ASSERT_EQ(layer.runs.size(), paths.size());
        for (size_t r = 0; r < paths.size(); ++r) {
            SCOPED_TRACE(r);
            std::vector<Anchor> anchors = AnchorsOf(layer.runs[r]);
            ASSERT_EQ(anchors.size(), paths[r]->segments.size());
            for (size_t i = 0; i < anchors.size(); ++i) {
                const standin::PathSegment& s = paths[r]->segments[i];
                EXPECT_NEAR(anchors[i].p.x, mmX(s.p.h), tolerance);
                EXPECT_NEAR(anchors[i].p.y, mmY(s.p.v), tolerance);
                EXPECT_NEAR(anchors[i].in.x, mmX(s.in.h), tolerance);
                EXPECT_NEAR(anchors[i].in.y, mmY(s.in.v), tolerance);
                EXPECT_NEAR(anchors[i].out.x, mmX(s.out.h), tolerance);
                EXPECT_NEAR(anchors[i].out.y, mmY(s.out.v), tolerance);
                EXPECT_EQ(anchors[i].corner, s.corner) << i;
            }
        }
        std::vector<const standin::Art*> madeTexts;
        for (const standin::Art* art = sublayer->group->firstChild; art; art = art->next)
            if (art->type == kAITextFrameArt)
                madeTexts.push_back(art);
        std::vector<StreamText> own;
        for (const StreamText& t : texts)
            if (t.layer == l)
                own.push_back(t);
        ASSERT_EQ(own.size(), madeTexts.size());
        for (size_t t = 0; t < own.size(); ++t) {
            EXPECT_EQ(std::u16string(own[t].text.begin(), own[t].text.end()), madeTexts[t]->text);
            if (own[t].angle != 0)
                continue;
            // Unturned, the lower left of its bounds sits a quarter of its
            // size right of its anchor.
            AIRealRect bounds{};
            ASSERT_TRUE(standin::ArtBounds(madeTexts[t], nullptr, &bounds));
            EXPECT_NEAR(own[t].anchor.x * kStreamPointsPerMm + own[t].size / 4, bounds.left - originX, 1e-3);
            EXPECT_NEAR(own[t].anchor.y * kStreamPointsPerMm, bounds.bottom - originY, 1e-3);
        }
    }
}

}  // namespace importtest
