// Double lines of a hand-drawn die: stretches along which two selected
// paths lie on one another. Detection records each overlap of two path
// segments of at least 2 points; the cleanup takes every recorded stretch
// out of both paths and puts it back once, as a path of its own, splitting
// the paths around it into pieces that keep their stroke. The check-and-
// fold palette runs both and asks the user before cleaning up.
//
// Everything here reads and edits the current document through the host's
// suites and runs inside a host message on the main thread.
#pragma once

#include <stdint.h>

#include <vector>

#include "platform/hostapi/aipath.h"
#include "platform/hostapi/aipathstyle.h"
#include "platform/hostapi/handles.h"
#include "plugins/boxtoolkit/core/DoubleLineList.h"

// The cleanup made more rounds than the drawing has length to give: each
// round takes at least one overlap (2 points or more) out of the drawing
// for good, so a cleanup still running past that bound makes no progress.
constexpr ASErr kDoubleLineCleanupStuck = kvFourCC("DLns");

// The text of the yes/no question before a cleanup.
#define kDoubleLineQuestion "Double lines were found.  Do you want to clean them up automatically?"

// How a path is stroked: colour, overprint and width.
struct PathStroke {
    AIColor color{};
    ASBoolean overprint = 0;
    float width = 1;
};

// Replaces the list's records by the overlaps among the selected paths
// (those in selected groups and compound paths too), in the order first
// path, its segment, second path, its segment. Returns the number found,
// also kept as the list's found count; the active flag is not changed.
int32_t DetectDoubleLines(DoubleLineList* list);
// Removes every recorded stretch from both its paths and draws it once.
// 0, the first host error (1 when a new path cannot be made), or
// kDoubleLineCleanupStuck; what was changed until then stays changed and
// the list keeps the records not yet handled. Locked art, art on a locked
// layer and the art of a placed design are never cut: a record with one
// such side loses the stretch on its other side only, a record with two
// such sides stays in the list.
ASErr CleanUpDoubleLines(DoubleLineList* list);
// Asks whether to clean up when the list's found count is positive; on yes
// cleans up, empties the list and answers 0, otherwise the found count.
int32_t AskAndCleanUpDoubleLines(DoubleLineList* list);
// DetectDoubleLines, leaving the question pending for later.
int32_t DetectDoubleLinesForCheck(DoubleLineList* list);
// 0 when no question is pending; else AskAndCleanUpDoubleLines, and the
// question is no longer pending.
int32_t AskPendingDoubleLineQuestion(DoubleLineList* list);
bool DoubleLineQuestionPending();

// Records each overlap of a segment of path p with segment (c, d) of path
// q, q at side `side` and p at the other; true when one was added, and
// true too when p's anchors cannot be read.
bool FindOverlapsWithSegment(AIArtHandle p, AIArtHandle q, int32_t c, int32_t d, int side,
                             DoubleLineList* out);
// Cuts the record's stretch out of its path `k`; unless `drop`, the stretch
// comes back as a path of its own. Paths made are appended to `newPaths`
// in the order made; `disposed` tells whether the path was deleted.
ASErr CutOverlapFromPath(DoubleLineList* list, const DoubleLineRecord& record, int k, bool drop,
                         std::vector<AIArtHandle>* newPaths, bool* disposed);
// After path k of the record was cut: with start 1 the list's first record
// goes; every record of that path is replaced by the overlaps of what is
// left of it and of the new paths with the record's other segment. The
// current index becomes 0 and the active flag off.
ASErr UpdateDoubleLineRecords(DoubleLineList* list, const DoubleLineRecord& record, int k, int start,
                              const std::vector<AIArtHandle>& newPaths, bool disposed);
// Adds the art to the set when it is a path; the paths inside a group or
// compound path, at any depth.
void CollectPaths(AIArtHandle art, AIArtSet set);

bool GetPathStroke(AIArtHandle path, PathStroke* stroke);
// The host's current style with no fill and the stroke, solid.
void ApplyStroke(AIArtHandle path, const PathStroke& stroke);
// A new selected two-anchor path directly above `above`; null on failure.
AIArtHandle NewStrokedPath(AIArtHandle above, const AIPathSegment& first, const AIPathSegment& second,
                           const PathStroke& stroke);
