// The box toolkit's extensions of the fold interface (see foldext.h): the
// element walks over a FoldSession's design and the engine's lists, single
// folds through their hinge lines, the panel under a point and the fold
// data for saving. Callers: the toolkit's save, gap check, check palette and
// fold wizard.
#include "designlib/toolkit/foldext.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "designlib/core/xform.h"
#include "designlib/doc/curve.h"
#include "designlib/doc/dvar.h"
#include "designlib/doc/elemcurve.h"
#include "designlib/doc/query.h"
#include "designlib/doc/rule.h"
#include "designlib/fold/basepanel.h"
#include "designlib/planar/chainlayer.h"
#include "designlib/planar/classify.h"
#include "designlib/fold/structlayer.h"
#include "designlib/toolkit/curvearc.h"

namespace {

const float kTol = 0.005f;
const double kDegree = 0.01745329;

void clearWalk(FoldSession *s)
{
    elemFreeList(&s->walkList);
    s->walkCursor = nullptr;
}

int countList(const DesignElement *list)
{
    int n = 0;
    for (; list != nullptr; list = list->next)
        ++n;
    return n;
}

int startWalk(FoldSession *s, DesignElement *list, bool mirror)
{
    clearWalk(s);
    if (mirror) {
        AffineXform xf;
        foldMirrorTransform(&xf);
        xformElementList(&xf, list);
    }
    s->walkList = list;
    return countList(list);
}

const DesignElement *current(const FoldSession *s)
{
    return s->walkCursor;
}

bool isCurve(const DesignElement *e)
{
    return e != nullptr && (e->kind == ELEM_LINE || e->kind == ELEM_BEZIER);
}

// Copies text into a buffer of size bytes, cut to size - 1.
void copyOut(const char *text, char *out, int size)
{
    if (out == nullptr || size < 1)
        return;
    size_t length = text ? std::strlen(text) : 0;
    if (length > static_cast<size_t>(size - 1))
        length = static_cast<size_t>(size - 1);
    if (length > 0)
        std::memcpy(out, text, length);
    out[length] = '\0';
}

bool samePoint(float x1, float y1, float x2, float y2)
{
    return std::fabs(x1 - x2) < kTol && std::fabs(y1 - y2) < kTol;
}

// A special-rule line (41..79) as the pieces the box writer recognises as
// that rule: a cut rule's dashes (and crease gaps) in its generic type, every
// period from the line's start, or the whole line in its generic type for
// other rules. Saved as it stands, the line would reach the writer as a type
// it cannot describe, and the file would read it back as a cut: the fold
// would be lost. Returns the element itself when it is no such line.
DesignElement *asWriterPieces(Design *design, DesignElement *e)
{
    if (e->kind != ELEM_LINE && e->kind != ELEM_BEZIER)
        return e;
    if (e->lineType < BOX_FIRST_SPECIAL || e->lineType > BOX_LAST_SPECIAL)
        return e;
    const RuleType *rule = ruleFind(design, e->lineType);
    if (rule == nullptr)
        return e;
    int16_t generic = rule->genericType;
    const Segment &seg = e->line.seg;
    bool dashes = e->kind == ELEM_LINE && seg.radius < 0.0f && rule->ruleClass == RULE_CUT &&
                  rule->cut > kTol && rule->period > rule->cut + kTol && seg.length > kTol;
    if (!dashes) {
        e->lineType = generic;
        return e;
    }
    DesignElement *head = nullptr;
    DesignElement *tail = nullptr;
    auto piece = [&](float from, float to, int16_t type) {
        DesignElement *p = elemCopy(e);
        if (p == nullptr)
            return;
        p->next = nullptr;
        p->lineType = type;
        geomSegPointAt(&seg, from, &p->line.seg.start);
        geomSegPointAt(&seg, to, &p->line.seg.end);
        p->line.seg.length = to - from;
        elemAppendTail(p, &head, &tail);
    };
    for (float at = 0.0f; at < seg.length - kTol; at += rule->period) {
        float cutEnd = std::fmin(at + rule->cut, seg.length);
        piece(at, cutEnd, generic);
        float gapEnd = std::fmin(at + rule->period, seg.length);
        if (rule->gapType >= 1 && gapEnd > cutEnd + kTol)
            piece(cutEnd, gapEnd, rule->gapType);
    }
    if (head == nullptr)
        return e;
    elemFree(&e);
    return head;
}

}  // namespace

// ---- Iterations ----------------------------------------------------------------

int foldStartElements(FoldSession *s)
{
    clearWalk(s);
    if (s->design == nullptr || s->design->root == nullptr)
        return 0;
    LayerScope scope;
    scopeInit(s->design, s->design->root, &scope);
    ElementQuery *q = nullptr;
    queryOpen(&scope, nullptr, 0.005f, nullptr, 1, xformIdentity(), true, &q);
    DesignElement *head = nullptr;
    DesignElement *tail = nullptr;
    // What each depth's group start became, for its group end: 0 dropped.
    std::vector<int> choice;
    if (q != nullptr) {
        q->markerMode = 1;
        DesignElement *e;
        while ((q = queryNext(&q, &e)) != nullptr) {
            if (e == nullptr)
                continue;
            int depth = queryLayerLevel(q);
            if (depth < 0)
                depth = 0;
            if (choice.size() <= static_cast<size_t>(depth))
                choice.resize(static_cast<size_t>(depth) + 1, 0);
            if (e->kind == ELEM_GROUP) {
                int code = 0;
                if (depth == 1)
                    code = FOLD_ELEMENT_LAYER_START;
                else if (depth > 1 && e->lineType >= 950 && e->lineType <= 1000)
                    code = FOLD_ELEMENT_GROUP_START;
                choice[static_cast<size_t>(depth)] = code;
                if (code == 0) {
                    elemFree(&e);
                    continue;
                }
                e->orderKey = static_cast<int16_t>(code);
            } else if (e->kind == ELEM_GROUP_END) {
                int code = choice[static_cast<size_t>(depth)];
                if (code == 0) {
                    elemFree(&e);
                    continue;
                }
                e->orderKey = static_cast<int16_t>(code + 1);
            } else if (e->kind == ELEM_LINE && e->line.seg.radius > 0.0f) {
                e->next = nullptr;
                curveListArcsToBeziers(&e);
                for (DesignElement *piece = e; piece != nullptr; piece = piece->next)
                    asWriterPieces(s->design, piece);  // Beziers are only retyped
            } else if (e->kind == ELEM_LINE || e->kind == ELEM_BEZIER) {
                e = asWriterPieces(s->design, e);
            } else if (e->kind != ELEM_TEXT) {
                // Arrows, dimensions, guides and rectangles are not saved;
                // handed out, they would end the caller's walk early.
                elemFree(&e);
                continue;
            }
            while (e != nullptr) {
                DesignElement *next = e->next;
                e->next = nullptr;
                elemAppendTail(e, &head, &tail);
                tail = e;
                e = next;
            }
        }
    }
    AffineXform view;
    bool fromBehind = fstructViewTransform(s->design, &view);
    return startWalk(s, head, !fromBehind);
}

int foldStartResultList(FoldSession *s, int list)
{
    DesignElement **slot = list >= 1 && list <= 3 ? &s->resultLists[list - 1] : fstructCreaseGapMarkerList();
    DesignElement *taken = *slot;
    *slot = nullptr;
    if (list == 1)
        curveListArcsToBeziers(&taken);
    return startWalk(s, taken, true);
}

int foldStartEngineList(FoldSession *s)
{
    DesignElement *taken = elemCopyList(fstructLineList());
    fstructSetLineList(nullptr);
    elemApproxBeziers(&taken);
    return startWalk(s, taken, true);
}

int foldStartPanelOutline(FoldSession *s, int n)
{
    clearWalk(s);
    FoldPanel *panel = s->structure != nullptr && n >= 1 ? s->structure->panels : nullptr;
    for (int i = 1; i < n && panel != nullptr; ++i)
        panel = panel->next;
    if (panel == nullptr)
        return 0;
    DesignElement *copy = elemCopyList(panel->outline);
    AffineXform xf;
    foldMirrorTransform(&xf);
    xformElementList(&xf, copy);
    // Mirroring turns the outline's sense round; reversing turns it back.
    elemReverseList(&copy);
    return startWalk(s, copy, false);
}

int foldNextElement(FoldSession *s)
{
    if (s->walkCursor != nullptr && s->walkCursor == s->walkList)
        elemFreeFirst(&s->walkList);
    s->walkCursor = s->walkList;
    const DesignElement *e = s->walkCursor;
    if (e == nullptr)
        return FOLD_ELEMENT_NONE;
    switch (e->kind) {
    case ELEM_GROUP:
    case ELEM_GROUP_END:
        return e->orderKey;
    case ELEM_LINE:
        return FOLD_ELEMENT_LINE;
    case ELEM_TEXT:
        return FOLD_ELEMENT_TEXT;
    case ELEM_BEZIER:
        return FOLD_ELEMENT_BEZIER;
    default:
        return FOLD_ELEMENT_NONE;
    }
}

int16_t foldElementLineType(FoldSession *s)
{
    const DesignElement *e = current(s);
    return e ? e->lineType : 0;
}

int16_t foldElementLayerClass(FoldSession *s)
{
    return foldElementLineType(s);
}

float foldElementPointage(FoldSession *s)
{
    const DesignElement *e = current(s);
    if (!isCurve(e))
        return 0.0f;
    return static_cast<float>(e->kind == ELEM_LINE ? e->line.penWeight : e->bezier.penWeight);
}

void foldElementLayerName(FoldSession *s, char *text, int size)
{
    copyOut("", text, size);
    const DesignElement *e = current(s);
    if (e == nullptr || e->kind != ELEM_GROUP || s->design == nullptr || e->group.name[0] != 'O')
        return;
    int n = 0;
    int i = 1;
    for (; i < ELEM_GROUP_NAME_LEN && e->group.name[i] >= '0' && e->group.name[i] <= '9'; ++i)
        n = n * 10 + (e->group.name[i] - '0');
    bool rest = i == 1;
    for (; i < ELEM_GROUP_NAME_LEN; ++i)
        rest = rest || (e->group.name[i] != ' ' && e->group.name[i] != '\0');
    if (rest || n <= 0)
        return;
    char name[24];
    std::snprintf(name, sizeof name, "O%dN$", n);
    if (text != nullptr && size >= 1)
        dvarGetString(s->design, name, text, size);
}

int foldGetLine(FoldSession *s, Segment *seg)
{
    const DesignElement *e = current(s);
    if (e == nullptr || e->kind != ELEM_LINE)
        return 0;
    *seg = e->line.seg;
    return 1;
}

int foldGetBezier(FoldSession *s, float *words)
{
    const DesignElement *e = current(s);
    if (e == nullptr || e->kind != ELEM_BEZIER)
        return 0;
    words[0] = e->orderKey;
    words[1] = e->lineType;
    words[2] = e->bezier.penWeight;
    words[3] = e->bezier.auxType;
    for (int i = 0; i < 4; ++i) {
        words[4 + 2 * i] = e->bezier.p[i].x;
        words[5 + 2 * i] = e->bezier.p[i].y;
    }
    return 1;
}

int foldGetText(FoldSession *s, char *text, int size, Point2 *anchor, float *textSize, float *angle)
{
    const DesignElement *e = current(s);
    copyOut("", text, size);
    if (e == nullptr || e->kind != ELEM_TEXT)
        return 0;
    copyOut(e->text.text, text, size);
    const TextFrame &f = e->text.frame;
    float h = f.height;
    float a = f.angle;
    anchor->x = f.pos.x + 0.31f * h * std::cos(a) - 0.35f * h * std::sin(a);
    anchor->y = f.pos.y + 0.35f * h * std::cos(a) + 0.31f * h * std::sin(a);
    *textSize = h / 0.254f;
    *angle = a;
    return e->text.text ? static_cast<int>(std::strlen(e->text.text)) : 0;
}

// ---- Folds, panels, settings -------------------------------------------------------

int foldFoldCount(FoldSession *s)
{
    int n = 0;
    if (s->structure != nullptr)
        for (const FoldLine *f = s->structure->folds; f != nullptr; f = f->next)
            ++n;
    return n;
}

FoldLine *foldGetFold(FoldSession *s, int n)
{
    if (s->structure == nullptr)
        return nullptr;
    FoldLine *f = s->structure->folds;
    for (int i = 1; i < n && f != nullptr; ++i)
        f = f->next;
    return f;
}

int foldGetFoldLine(FoldSession *s, int n, FoldLineInfo *info)
{
    if (n < 1 || n > foldFoldCount(s))
        return 0;
    const FoldLine *f = foldGetFold(s, n);
    info->startX = -f->start[0];
    info->startY = f->start[1];
    info->endX = -f->end[0];
    info->endY = f->end[1];
    info->middleX = (info->startX + info->endX) / 2;
    info->middleY = (info->startY + info->endY) / 2;
    info->angle = f->angle;
    return 1;
}

FoldLine *foldFindFoldByLine(FoldSession *s, const FoldLineInfo *info)
{
    if (s->structure == nullptr || info == nullptr)
        return nullptr;
    float ax = -info->startX, ay = info->startY;
    float bx = -info->endX, by = info->endY;
    FoldLine *found = nullptr;
    for (FoldLine *f = s->structure->folds; f != nullptr; f = f->next) {
        bool forward = samePoint(f->start[0], f->start[1], ax, ay) && samePoint(f->end[0], f->end[1], bx, by);
        bool backward =
            samePoint(f->start[0], f->start[1], bx, by) && samePoint(f->end[0], f->end[1], ax, ay);
        if (forward || backward)
            found = f;
    }
    return found;
}

int foldGetFoldLineEnds(FoldSession *s, const FoldLineInfo *info, int placed, float *start, float *end)
{
    const FoldLine *f = foldFindFoldByLine(s, info);
    if (f == nullptr)
        return 0;
    float flatStart[3] = {f->start[0], f->start[1], 0.0f};
    float flatEnd[3] = {f->end[0], f->end[1], 0.0f};
    if (!placed) {
        start[0] = -flatStart[0];
        start[1] = flatStart[1];
        start[2] = 0.0f;
        end[0] = -flatEnd[0];
        end[1] = flatEnd[1];
        end[2] = 0.0f;
        return 1;
    }
    const FoldPanel *panel = f->panelA != nullptr ? f->panelA : f->panelB;
    if (panel == nullptr)
        return 0;
    faceTransformPoint(flatStart, panel->placement, start);
    faceTransformPoint(flatEnd, panel->placement, end);
    return 1;
}

int foldGetAngleOfLine(FoldSession *s, const FoldLineInfo *info, float *degrees)
{
    const FoldLine *f = foldFindFoldByLine(s, info);
    if (f == nullptr)
        return 0;
    *degrees = static_cast<float>(f->angle / kDegree);
    return 1;
}

int foldSetAngleOfLine(FoldSession *s, FoldLineInfo *info, float degrees)
{
    FoldLine *f = foldFindFoldByLine(s, info);
    if (f == nullptr)
        return 0;
    foldSetAngle(f, static_cast<float>(degrees * kDegree));
    info->angle = f->angle;
    fstructPlacePanels(s->foldDesign, s->structure);
    return 1;
}

int foldPanelAtPoint(FoldSession *s, float x, float y)
{
    if (s->structure == nullptr)
        return 0;
    Point2 p = {-x, y};
    BBox point = {p.x, p.y, p.x, p.y};
    int n = 0;
    for (FoldPanel *panel = s->structure->panels; panel != nullptr; panel = panel->next) {
        ++n;
        if (panel->outline == nullptr)
            continue;
        BBox box;
        elemListBBox(panel->outline, &box);
        if (!splitBoxesOverlap(&point, &box, kTol))
            continue;
        DesignElement *copy = elemCopyList(panel->outline);
        LayerNode *tree = nullptr;
        layerBuild(copy, 0, &tree);
        int inside = tree != nullptr ? loopClassifyPoint(&p, tree, kTol) : 0;
        nodeFreeTree(&tree);
        if (inside == 1)
            return n;
    }
    return 0;
}

int foldGetFoldSettings(FoldSession *s, char *list, int size, float *settings)
{
    copyOut("", list, size);
    if (settings != nullptr)
        std::memcpy(settings, &s->settings, sizeof(float) * FOLD_SETTINGS_COUNT);
    if (s->structure == nullptr || s->foldDesign == nullptr || s->foldDesign->fold == nullptr)
        return 0;
    if (settings != nullptr) {
        settings[1] = s->foldDesign->fold->extendCreases;
        settings[2] = s->foldDesign->fold->closeGaps;
    }
    std::string text;
    int n = 0;
    for (const FoldLine *f = s->structure->folds; f != nullptr; f = f->next) {
        ++n;
        if (f->panelA != s->structure->basePanel || f->open)
            continue;
        std::string number = std::to_string(n);
        size_t grown = text.size() + (text.empty() ? 0 : 1) + number.size();
        if (list == nullptr || static_cast<int>(grown) > size - 1)
            break;  // a list is cut between numbers, never inside one
        if (!text.empty())
            text += ' ';
        text += number;
    }
    copyOut(text.c_str(), list, size);
    return foldFoldCount(s);
}

int foldHasFoldCount(FoldSession *s)
{
    float value = 0.0f;
    return s->design != nullptr && dvarGetNumber(s->design, "FOLDA.NFOLDS", &value) ? 1 : 0;
}

int foldCodePage(FoldSession *s)
{
    float value = 0.0f;
    if (s->design == nullptr || !dvarGetNumber(s->design, "TYPES.CODEPG", &value) || !std::isfinite(value))
        return 0;
    if (value >= 2147483647.0f || value <= -2147483648.0f)
        return 0;
    return static_cast<int>(value);
}

void foldSetGapParameters(FoldSession *s, int mode, float closeGaps, float largestGap, float extendCreases)
{
    if (s->foldDesign == nullptr)
        s->foldDesign = foldNewDesign();
    if (s->foldDesign != nullptr && s->foldDesign->fold != nullptr) {
        s->foldDesign->fold->closeGaps = closeGaps;
        s->foldDesign->fold->extendCreases = extendCreases;
    }
    foldStrictChecks = mode;
    foldShowGapsUpTo = largestGap;
}

void foldMirrorTransform(AffineXform *xform)
{
    *xform = *xformIdentity();
    xform->a = -1.0f;
    xform->b = 0.0f;
    xform->c = 0.0f;
    xform->d = 1.0f;
    xform->tx = 0.0f;
    xform->ty = 0.0f;
}
