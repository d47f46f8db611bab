// The die checks of the box toolkit on seeded hand-drawn dies of about
// 10,000 and 100,000 segments (boxes with one double line in a hundred
// segments and a gap in every outline): the double-line detection, the
// cleanup of what it found, and the whole gap check (the selection written
// to a temporary box design file, opened, folded, its marks collected).
// Each is done ten times as much work at the larger size, so each prints
// both times and their ratio and the program fails when a ratio passes 15.
// At the smaller size the detected records are also compared with the
// literal all-pairs detection (every segment of every path against every
// segment of every later path). The toolkit runs in process against the
// stand-in host; quote figures from the release tree.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host/documentbuilder.h"
#include "platform/host/userdriver.h"
#include "plugins/boxtoolkit/ui/CircleAnnotator.h"
#include "plugins/boxtoolkit/ui/DoubleLines.h"
#include "plugins/boxtoolkit/plugin/QX_CrevoPlugin.h"
#include "plugins/boxtoolkit/geometry/SegmentOverlap.h"
#include "tests/support/seeded_die.h"
#include "tests/support/thread_timing.h"
#include "bench/toolkit_in_process.h"

namespace {

constexpr double kMaxRatio = 15.0;
constexpr double kGapPoints = 2.8346457;  // 1 mm
constexpr float kThresholdMm = 1.5f;

struct Die {
    standin::Document* doc;
    testsupport::SeededDie die;
};

// A new current document holding a die of about `segments` segments, its
// lines stroked with the "Cut" colour.
Die NewDie(standin::Host& host, int segments)
{
    standin::Document& doc = standin::NewDocument(host);
    standin::DocumentBuilder b(doc);
    standin::Layer* layer = b.AddLayer("Die");
    AIColor cut = b.SwatchColour("Cut");
    // A box has five segments; every kind of double line over every
    // hundredth box doubles one segment in a hundred, in the same share at
    // both sizes.
    testsupport::SeededDie die =
        testsupport::BuildSeededDie(doc, layer->group, 2024, segments / 5, 0, kGapPoints, 100);
    for (standin::Art* path : die.paths)
        path->stroke = cut;
    return Die{&doc, die};
}

struct Key {
    const void* art[2];
    int32_t start[2];
    bool operator==(const Key& o) const
    {
        return art[0] == o.art[0] && art[1] == o.art[1] && start[0] == o.start[0] && start[1] == o.start[1];
    }
};

// The literal detection: every pair of segments of different paths, in the
// order first path, its segment, second path, its segment.
std::vector<Key> AllPairs(const testsupport::SeededDie& die)
{
    std::vector<std::vector<OverlapSegment>> segments;
    for (const standin::Art* path : die.paths) {
        std::vector<OverlapSegment> own;
        const size_t n = path->segments.size();
        const size_t count = path->closed ? n : n - 1;
        for (size_t i = 0; i < count; ++i) {
            auto anchor = [](const standin::PathSegment& s) {
                auto f = [](AIRealPoint p) { return Point2{float(p.h), float(p.v)}; };
                return PathAnchor{f(s.p), f(s.in), f(s.out), s.corner};
            };
            own.push_back(SegmentBetween(anchor(path->segments[i]), anchor(path->segments[(i + 1) % n])));
        }
        segments.push_back(own);
    }
    std::vector<Key> keys;
    for (size_t i = 0; i < segments.size(); ++i)
        for (size_t s = 0; s < segments[i].size(); ++s)
            for (size_t j = i + 1; j < segments.size(); ++j)
                for (size_t t = 0; t < segments[j].size(); ++t) {
                    SegmentOverlapResult hit;
                    if (TestSegmentPair(segments[i][s], segments[j][t], &hit))
                        keys.push_back(Key{{die.paths[i], die.paths[j]}, {int32_t(s), int32_t(t)}});
                }
    return keys;
}

struct Figures {
    int segments = 0;
    int records = 0;
    int marks = 0;
    double detect = 0, cleanup = 0, gapCheck = 0;
};

}  // namespace

int main()
{
    ToolkitInProcess toolkit;
    if (!toolkit.Load("die_checks"))
        return 2;
    standin::Host& host = toolkit.host;
    QX_CrevoPlugin* plugin = toolkit.plugin;
    auto inMessage = [&](std::function<void()> body) { toolkit.InMessage(std::move(body)); };

    bool ok = true;
    Figures figures[2];
    const int sizes[2] = {10000, 100000};
    for (int k = 0; k < 2; ++k) {
        Figures& f = figures[k];
        Die die = NewDie(host, sizes[k]);
        f.segments = die.die.segments;
        DoubleLineList list;
        f.detect = benchtime::BestOf(3, [&] { inMessage([&] { DetectDoubleLines(&list); }); });
        f.records = list.Count();
        if (k == 0) {
            std::vector<Key> expected = AllPairs(die.die);
            std::vector<Key> found;
            for (int r = 0; r < list.Count(); ++r)
                found.push_back(
                    Key{{list[r].art[0], list[r].art[1]}, {list[r].segStart[0], list[r].segStart[1]}});
            if (!(expected == found)) {
                fprintf(stderr, "die_checks: %zu records detected, %zu by all pairs, or in another order\n",
                        found.size(), expected.size());
                ok = false;
            }
        }
        GapMarkerList gaps;
        f.gapCheck = benchtime::BestOf(
            3, [&] { inMessage([&] { plugin->RunGapCheck(kThresholdMm, kThresholdMm, &gaps); }); });
        f.marks = int(gaps.marks.size());
        // The cleanup changes the drawing: each run has a die of its own.
        ASErr cleaned = 0;
        int left = 0;
        f.cleanup = 1e30;
        for (int run = 0; run < 3; ++run) {
            Die fresh = NewDie(host, sizes[k]);
            DoubleLineList found;
            inMessage([&] { DetectDoubleLines(&found); });
            const double start = benchtime::ThreadSeconds();
            inMessage([&] { cleaned = CleanUpDoubleLines(&found); });
            f.cleanup = std::min(f.cleanup, benchtime::ThreadSeconds() - start);
            left = found.Count();
            if (cleaned != 0 || left != 0)
                break;
        }
        if (cleaned != 0 || left != 0) {
            fprintf(stderr, "die_checks: the cleanup answered %d with %d records left\n", int(cleaned), left);
            ok = false;
        }
        printf("%7d segments: %5d double lines, %5d gap marks; detection %.3f s, cleanup %.3f s, gap check "
               "%.3f s\n",
               f.segments, f.records, f.marks, f.detect, f.cleanup, f.gapCheck);
    }
    const char* names[3] = {"detection", "cleanup", "gap check"};
    const double ratios[3] = {figures[1].detect / figures[0].detect, figures[1].cleanup / figures[0].cleanup,
                              figures[1].gapCheck / figures[0].gapCheck};
    for (int i = 0; i < 3; ++i) {
        printf("%s: 100,000 / 10,000 segments = %.1f\n", names[i], ratios[i]);
        if (ratios[i] > kMaxRatio) {
            fprintf(stderr, "die_checks: the %s grows faster than the die (ratio above %.0f)\n", names[i],
                    kMaxRatio);
            ok = false;
        }
    }
    host.Quit();
    return ok ? 0 : 1;
}
