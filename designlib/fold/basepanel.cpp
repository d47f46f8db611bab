// Base panel and folding: the base-panel choice from the design's fold
// data, the breadth-first fold order from the base, and the placement of
// each panel about its hinge (with the board-thickness offset of the hinge
// and the re-orthonormalisation that keeps float rotations from drifting
// along a long chain of panels).
#include "designlib/fold/basepanel.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "designlib/doc/dvar.h"
#include "designlib/fold/piecebuild.h"

namespace {

// Set when the last base-panel choice read a stored base placement; the
// next folding uses it for its base panel and clears it.
bool storedBasePlacement = false;

const double kPi = 3.14159265;
const double kHalfPi = kPi / 2;
const double kTwoPi = 6.28318531;

bool touches(const FoldLine *f, const FoldPanel *q)
{
    return f->panelA == q || f->panelB == q;
}

// The words of "FOLDA.BASEF$": split at blanks and control characters.
std::vector<std::string> baseWords(const char *text)
{
    std::vector<std::string> words;
    std::string word;
    for (const char *c = text; *c != '\0'; c++) {
        if (static_cast<unsigned char>(*c) <= ' ') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += *c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// A stored placement is used only as a rotation with a shift: every value
// finite and the columns orthonormal. Anything else (a zero row, say) would
// turn into NaN in the re-orthonormalisation of the panels placed from it.
bool soundPlacement(const float *m)
{
    for (int i = 0; i < FOLD_PLACEMENT_SIZE; i++)
        if (!std::isfinite(m[i]))
            return false;
    for (int a = 0; a < 3; a++)
        for (int b = a; b < 3; b++) {
            double dot = 0;
            for (int k = 0; k < 3; k++)
                dot += static_cast<double>(m[3 * a + k]) * m[3 * b + k];
            if (std::fabs(dot - (a == b ? 1.0 : 0.0)) > 1e-3)
                return false;
        }
    return true;
}

// Reads FOLDA.BS1.X1 ... SHIFTZ into the placement (0 for a missing value);
// false when X1 itself is missing.
bool readStoredPlacement(Design *source, float *placement)
{
    static const char *const names[FOLD_PLACEMENT_SIZE] = {"X1", "Y1", "Z1", "X2",     "Y2",     "Z2",
                                                           "X3", "Y3", "Z3", "SHIFTX", "SHIFTY", "SHIFTZ"};
    char prefix[32];
    std::snprintf(prefix, sizeof prefix, "%s%d.", "FOLDA.BS", 1);
    char name[48];
    std::snprintf(name, sizeof name, "%s%s", prefix, names[0]);
    float value = 0;
    if (source == nullptr || !dvarGetNumber(source, name, &value))
        return false;
    for (int i = 0; i < FOLD_PLACEMENT_SIZE; i++) {
        std::snprintf(name, sizeof name, "%s%s", prefix, names[i]);
        value = 0;
        if (!dvarGetNumber(source, name, &value))
            value = 0;
        placement[i] = value;
    }
    return true;
}

// Re-orthonormalises a rotation from its first row and its third column's
// last two entries, after permuting the columns so that the first row's
// third entry is not the largest (which keeps the division below away from
// zero for any proper rotation).
void reorthonormalise(float *m)
{
    int perm[3] = {0, 1, 2};  // new column j is old column perm[j]
    float ax = std::fabs(m[0]), ay = std::fabs(m[3]), az = std::fabs(m[6]);
    if (std::fmin(ax, ay) < az) {
        if (ay > ax) {
            // c0 -> c2, c2 -> c1, c1 -> c0
            perm[0] = 1;
            perm[1] = 2;
            perm[2] = 0;
        } else {
            // c1 -> c2, c2 -> c0, c0 -> c1
            perm[0] = 2;
            perm[1] = 0;
            perm[2] = 1;
        }
    }
    float r[9];
    for (int j = 0; j < 3; j++)
        for (int k = 0; k < 3; k++)
            r[3 * j + k] = m[3 * perm[j] + k];

    float len = std::sqrt(r[0] * r[0] + r[3] * r[3] + r[6] * r[6]);
    float o = r[0] / len, e = r[3] / len, g = r[6] / len;
    r[0] = o;
    r[3] = e;
    r[6] = g;
    float u = std::sqrt(o * o + e * e);
    float tail = std::sqrt(r[7] * r[7] + r[8] * r[8]);
    r[7] = r[7] * u / tail;
    r[8] = r[8] * u / tail;
    float l = r[7] / u, mm = r[8] / u, o1 = o / u, e1 = e / u;
    r[1] = -l * g * o1 - e1 * mm;
    r[4] = o1 * mm - g * l * e1;
    r[2] = e1 * l - g * mm * o1;
    r[5] = -e1 * g * mm - o1 * l;

    for (int j = 0; j < 3; j++)
        for (int k = 0; k < 3; k++)
            m[3 * perm[j] + k] = r[3 * j + k];
}

void appendFold(FoldLine *f, FoldLine **head)
{
    f->next = nullptr;
    FoldLine **link = head;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = f;
}

}  // namespace

bool fstructStoredBasePlacement(void)
{
    return storedBasePlacement;
}

void fstructClearStoredBasePlacement(void)
{
    storedBasePlacement = false;
}

int fstructChooseBasePanel(Design *document, FoldPanel **panel)
{
    *panel = nullptr;
    if (document == nullptr || document->fold == nullptr)
        return 0;
    FoldState *state = document->fold;
    FoldStructure *s = state->structures;
    while (s != nullptr && s->next != nullptr)
        s = s->next;
    if (s == nullptr || !state->foldTableUsed)
        return 0;
    FoldStructure *last = foldLastBuild();
    if (last != nullptr && last->next != nullptr) {
        state->foldTableUsed = 0;
        return 0;
    }

    Design *source = state->variablesSource;
    std::vector<FoldLine *> listed;
    static char text[DVAR_TEXT_MAX + 1];
    if (source != nullptr && dvarGetString(source, "FOLDA.BASEF$", text, sizeof text)) {
        std::vector<std::string> words = baseWords(text);
        static char entry[DVAR_TEXT_MAX + 1];
        for (const std::string &w : words) {
            std::string name = "FOLDA.I" + w + "$";
            if (!dvarGetString(source, name.c_str(), entry, sizeof entry))
                continue;
            for (FoldLine *f = s->folds; f != nullptr; f = f->next)
                if (f->name != nullptr && std::strcmp(f->name, entry) == 0) {
                    listed.push_back(f);
                    break;
                }
        }
    }
    int n = static_cast<int>(listed.size());
    int threshold = n > 2 ? n / 2 + 1 : n;
    int foldCount = 0;
    for (FoldLine *f = s->folds; f != nullptr; f = f->next)
        foldCount++;
    float ratio = 0;
    bool haveRatio = foldCount == 1 && source != nullptr && dvarGetNumber(source, "FOLDA.BASEFR", &ratio);

    FoldPanel *chosen = nullptr;
    // Words that name no fold choose nothing: without a listed fold every
    // panel would pass a threshold of 0.
    if (n > 0) {
        int bestCount = 0, bestUnlisted = 100;
        for (FoldPanel *q = s->panels; q != nullptr; q = q->next) {
            int c = 0, a = 0, touching = 0;
            for (FoldLine *f : listed) {
                if (touches(f, q))
                    c++;
                if (f->panelA == q)
                    a++;
            }
            for (FoldLine *f = s->folds; f != nullptr; f = f->next)
                if (touches(f, q))
                    touching++;
            int u = touching - c;
            if (haveRatio && (a == 0) == (ratio > 0))
                c++;
            if (c >= bestCount && c >= threshold && (c > bestCount || u < bestUnlisted)) {
                chosen = q;
                bestCount = c;
                bestUnlisted = u;
            }
        }
    }
    if (chosen != nullptr) {
        float stored[FOLD_PLACEMENT_SIZE];
        if (readStoredPlacement(source, stored)) {
            if (soundPlacement(stored))
                std::memcpy(s->basePlacement, stored, sizeof stored);
            else
                faceIdentity(s->basePlacement);
            storedBasePlacement = true;
        }
        s->basePanel = chosen;
    }
    *panel = chosen;
    if (s != state->structures)
        state->variablesSource = nullptr;
    return 1;
}

int fstructFoldFromPanel(Design *document, FoldStructure *structure, FoldPanel *panel)
{
    if (structure == nullptr || panel == nullptr)
        return 1;
    FoldStructure *last = foldLastBuild();
    FoldStructure *target = structure;
    if (structure == last) {
        for (FoldStructure *t = last; t != nullptr; t = t->next)
            if (facePanelIndex(t, panel) > 0) {
                target = t;
                break;
            }
    }
    FoldPanel *before = target->basePanel;
    bool several = last != nullptr && last->next != nullptr;

    if (before == nullptr)
        for (FoldLine *f = target->folds; f != nullptr; f = f->next)
            if (f->panelA == nullptr || f->panelB == nullptr)
                f->open = 1;

    if (storedBasePlacement)
        std::memcpy(panel->placement, target->basePlacement, sizeof panel->placement);
    else if (!several)
        faceIdentity(panel->placement);
    else if (before == nullptr)
        std::memcpy(panel->placement, target->basePlacement, sizeof panel->placement);
    storedBasePlacement = false;

    fstructOrderFolds(target, panel, before != nullptr && target->propagated ? 0 : 1);
    if (document != nullptr && document->fold != nullptr)
        document->fold->foldTableUsed = 0;
    fstructPlacePanels(document, target);
    fstructRestoreCreaseTypes(target);
    foldSetLastBuild(nullptr);
    return 1;
}

void fstructOrderFolds(FoldStructure *s, FoldPanel *base, int check)
{
    if (s == nullptr || base == nullptr)
        return;
    for (FoldPanel *p = s->panels; p != nullptr; p = p->next)
        p->reached = 0;
    base->reached = 1;
    s->basePanel = base;
    FoldLine *queue = nullptr;
    foldTakePanelFolds(base, &s->folds, &queue);
    if (queue == nullptr)
        return;
    foldSpread(s, check, &queue);

    FoldLine *ordered = s->foldsLeft;
    s->foldsLeft = nullptr;
    FoldLine *rest = s->folds;
    s->folds = ordered;
    FoldLine *next;
    for (FoldLine *f = rest; f != nullptr; f = next) {
        next = f->next;
        appendFold(f, &s->folds);
    }
    if (check)
        s->propagated = 1;
    s->foldOrder = s->folds;
    for (FoldLine *f = s->folds; f != nullptr; f = f->next)
        f->orderNext = f->next;
}

void foldTakePanelFolds(FoldPanel *panel, FoldLine **list, FoldLine **queue)
{
    FoldLine **tail = queue;
    while (*tail != nullptr)
        tail = &(*tail)->next;
    FoldLine **link = list;
    while (*link != nullptr) {
        FoldLine *f = *link;
        if (f->open || !touches(f, panel)) {
            link = &f->next;
            continue;
        }
        *link = f->next;
        if (f->panelA != panel) {
            std::swap(f->panelA, f->panelB);
            std::swap(f->edgeA, f->edgeB);
            std::swap(f->start[0], f->end[0]);
            std::swap(f->start[1], f->end[1]);
            f->direction[0] = -f->direction[0];
            f->direction[1] = -f->direction[1];
        }
        f->next = nullptr;
        *tail = f;
        tail = &f->next;
    }
}

void foldSpread(FoldStructure *s, int check, FoldLine **queue)
{
    FoldLine *done = nullptr;
    FoldLine **doneTail = &done;
    while (*queue != nullptr) {
        foldSortFolds(check, queue);
        s->foldsSorted = 1;
        FoldLine *f = *queue;
        *queue = f->next;
        f->next = nullptr;
        FoldPanel *q = f->panelB;
        if (check) {
            if (f->edgeA == nullptr || f->edgeB == nullptr || q == nullptr || q == f->panelA)
                f->open = 1;
            if (q != nullptr && q->reached) {
                f->open = 1;
                f->twin = foldFindTwin(f, done);
            }
            float dx = f->end[0] - f->start[0], dy = f->end[1] - f->start[1];
            if (std::sqrt(dx * dx + dy * dy) < 1.5f)
                f->open = 1;
        }
        *doneTail = f;
        doneTail = &f->next;
        if (!f->open && q != nullptr) {
            q->reached = 1;
            foldTakePanelFolds(q, &s->folds, queue);
        }
    }
    FoldLine **link = &s->foldsLeft;
    while (*link != nullptr)
        link = &(*link)->next;
    *link = done;
}

void fstructPlacePanels(Design *document, FoldStructure *structure)
{
    if (structure == nullptr)
        return;
    fstructPlaceFolds(document, structure, structure->folds);
}

void fstructPlaceFolds(Design *document, FoldStructure *structure, FoldLine *list)
{
    for (FoldLine *f = list; f != nullptr; f = f->next)
        if (!f->open)
            foldPlacePanel(document, structure, f);
}

void foldPlacePanel(Design *document, FoldStructure *s, FoldLine *f)
{
    if (document == nullptr || document->fold == nullptr || f->panelA == nullptr || f->panelB == nullptr)
        return;
    const float *a = f->panelA->placement;
    float offset = 0;
    if (document->fold->applyThickness != 0 && s->caliper > 0.1f)
        offset = foldHingeOffset(f->angle, foldEdgeType(f), s->caliper, s->linerThickness, s->fluted);
    const float hinge[3] = {f->start[0], f->start[1], offset};
    float placed[3];
    faceTransformPoint(hinge, a, placed);

    float turn[FOLD_PLACEMENT_SIZE];
    std::memcpy(turn, a, sizeof turn);
    turn[9] = turn[10] = turn[11] = 0;
    const float direction[3] = {f->direction[0], f->direction[1], 0};
    float axis[3];
    faceTransformPoint(direction, turn, axis);

    float rotation[FOLD_PLACEMENT_SIZE];
    faceFoldRotation(axis, f->angle, rotation);
    float *b = f->panelB->placement;
    faceComposePlacements(a, rotation, b);
    reorthonormalise(b);

    float moved[3];
    float only[FOLD_PLACEMENT_SIZE];
    std::memcpy(only, b, sizeof only);
    only[9] = only[10] = only[11] = 0;
    faceTransformPoint(hinge, only, moved);
    b[9] = placed[0] - moved[0];
    b[10] = placed[1] - moved[1];
    b[11] = placed[2] - moved[2];
}

float foldHingeOffset(float angle, int k, float caliper, float linerThickness, int fluted)
{
    bool reversed = k == 8 || k == 9;
    if (fluted)
        reversed = reversed != (k == 4 || k == 9);
    double a = angle;
    if (reversed)
        a = angle == 0.0f ? -0.0000001 : -a;
    if (a < -3.125884239)
        a += kTwoPi;
    bool scored = k == 4 || k == 9;
    double c = caliper;
    double f;
    if (c < 0.005 || a < 0)
        f = 0;
    else
        f = scored ? 0.43 : 0.5 - linerThickness / c;
    if (a >= 0 && a < kHalfPi) {
        double g = (kHalfPi - a) / kHalfPi;
        double v = 0.25 * g * g * (1 + g) + (1 - g) * f;
        if (!(scored && f > v))
            f = v;
    } else if (a < 0 && a > -kHalfPi) {
        double g = (a + kHalfPi) / kHalfPi;
        f = -0.25 * g * g * (1 + g);
    } else if (a <= -kHalfPi) {
        f = 0;
    }
    double result = c * f;
    return static_cast<float>(reversed ? -result : result);
}

FoldLine *foldFindTwin(const FoldLine *fold, FoldLine *list)
{
    for (FoldLine *g = list; g != nullptr; g = g->next)
        if ((g->panelA == fold->panelA && g->panelB == fold->panelB) ||
            (g->panelA == fold->panelB && g->panelB == fold->panelA))
            return g;
    return nullptr;
}

void fstructRestoreCreaseTypes(FoldStructure *structure)
{
    if (structure == nullptr)
        return;
    for (FoldLine *f = structure->folds; f != nullptr; f = f->next) {
        if (f->open && f->twin == nullptr)
            continue;
        if (f->edgeA != nullptr && f->edgeA->lineType == 14)
            f->edgeA->lineType = 2;
        if (f->edgeB != nullptr && f->edgeB->lineType == 14)
            f->edgeB->lineType = 2;
    }
}
