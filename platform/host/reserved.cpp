// Suites plug-ins acquire at start-up whose calls arrive with later work
// (list entries, text, drawing, undo): the box toolkit asks for seventy
// suites before it does anything, the import plug-in for sixty-two.
// Until a suite's own source registers the real table, it is served as a
// table of null entries: acquiring it succeeds, as on the real host, and a
// call into it stops at address 0 instead of running into stray code.
#include "platform/host/host.h"

namespace standin {
namespace {

// The versions in the suite tables of hosts 15, 14 and 13; each is served in
// every host, as the built-in suites are.
struct ReservedSuite {
    const char* name;
    int32_t versions[3];
};

const ReservedSuite kReserved[] = {
    {"AI Real Bezier Suite", {1002, 1002, 1002}},
    {"ADM List Entry Suite", {4, 4, 4}},
    {"AI Pathfinder Suite", {1004, 1004, 1004}},
    {"AI Raster Suite", {1008, 1008, 1008}},
    {"AI Rasterize Suite", {1007, 1007, 1007}},
    {"AI Hard Soft Suite", {1003, 1002, 1002}},
    {"AI Plugin Suite", {1003, 1003, 1003}},
    {"AI Entry Suite", {1005, 1004, 1004}},
    {"AI Gradient Suite", {1007, 1007, 1006}},
    {"AIATE Paint Suite", {1001, 1001, 1001}},
    {"AI Text Frame Suite", {1002, 1001, 1001}},
    {"AI Undo Suite", {1001, 1001, 1001}},
    {"ATE ApplicationPaint Suite", {1, 1, 1}},
    {"ATE ArrayApplicationPaintRef Suite", {1, 1, 1}},
    {"ATE CharFeatures Suite", {101, 101, 1}},
    {"ATE CharInspector Suite", {101, 101, 1}},
    {"AI Legacy Text Conversion Suite", {1001, 1001, 1001}},
    {"ATE TextFrame Suite", {101, 101, 1}},
    {"ATE TextRange Suite", {1, 1, 1}},
    {"ATE Story Suite", {1, 1, 1}},
    {"ATE TextRunsIterator Suite", {1, 1, 1}},
    // The import plug-in's text suites.
    {"AI Font Suite", {1001, 1001, 1001}},
    {"ATE DocumentTextResources Suite", {1, 1, 1}},
    {"ATE Font Suite", {1, 1, 1}},
    {"ATE ParaFeatures Suite", {1, 1, 1}},
    {"ATE TextFramesIterator Suite", {1, 1, 1}},
    {"ATE TextRanges Suite", {1, 1, 1}},
    {"ATE TextRangesIterator Suite", {1, 1, 1}},
    {"ATE TextLine Suite", {1, 1, 1}},
    {"ATE TextLinesIterator Suite", {1, 1, 1}},
    {"ATE Paragraph Suite", {1, 1, 1}},
    {"ATE ParagraphsIterator Suite", {1, 1, 1}},
};

void* const kNullTable[64] = {};

}  // namespace

void InstallReservedSuites(Host& host)
{
    for (const ReservedSuite& suite : kReserved) {
        for (int32_t version : suite.versions) {
            // A real table registered before this runs is kept.
            if (!host.FindSuite(suite.name, version))
                host.AddSuite(suite.name, version, kNullTable);
        }
    }
}

}  // namespace standin
