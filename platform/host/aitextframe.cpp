// "AI Text Frame Suite" of the stand-in host with the text engine's suites
// behind it ("ATE TextRange", "ATE CharFeatures", "ATE TextRunsIterator",
// "ATE ApplicationPaint", "AIATE Paint"): point texts made and filled in,
// their runs of character features read and set, and their outlines made,
// one rectangle path per visible character in the stand-in's metrics
// (document.h). The engine's objects are the host's: each reference is
// checked against the live ones before use, and those a plug-in never
// released are counted for tests.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/host/document.h"
#include "platform/hostapi/aiart.h"
#include "platform/hostapi/aitextframe.h"

namespace standin {
namespace {

struct RangeObject {
    Document* document;
    Art* art;
    int32_t start, length;
};

struct FeaturesObject {
    bool sizeAssigned = false;
    double fontSize = 0;
    bool fillAssigned = false;
    AIColor fill{};
    bool strokeAssigned = false;
    AIColor stroke{};
    bool fillOverprintAssigned = false;
    bool fillOverprint = false;
};

struct RunsObject {
    Document* document;
    Art* art;
    int32_t start, end;  // the range walked
    size_t run;          // the current run of the art
};

struct PaintObject {
    AIColor color;
};

// Every engine object handed out and not yet released.
struct TextObjects {
    std::vector<std::unique_ptr<RangeObject>> ranges;
    std::vector<std::unique_ptr<FeaturesObject>> features;
    std::vector<std::unique_ptr<RunsObject>> runs;
    std::vector<std::unique_ptr<PaintObject>> paints;
};

TextObjects* Objects()
{
    Host* host = Host::Current();
    return host ? &host->Extension<TextObjects>() : nullptr;
}

template <class T, class Ref>
T* Find(std::vector<std::unique_ptr<T>>& list, Ref ref)
{
    for (const auto& object : list)
        if (reinterpret_cast<Ref>(object.get()) == ref)
            return object.get();
    return nullptr;
}

template <class T, class Ref>
ASErr Release(std::vector<std::unique_ptr<T>> TextObjects::*member, Ref ref)
{
    TextObjects* objects = Objects();
    if (!objects)
        return kSPBadParameterError;
    auto& list = objects->*member;
    auto it = std::find_if(list.begin(), list.end(),
                           [ref](const auto& object) { return reinterpret_cast<Ref>(object.get()) == ref; });
    if (it == list.end())
        return kSPUnknownHandleError;
    list.erase(it);
    return 0;
}

template <class T, class Ref>
Ref Keep(std::vector<std::unique_ptr<T>>& list, T object)
{
    list.push_back(std::make_unique<T>(object));
    return reinterpret_cast<Ref>(list.back().get());
}

// A range whose text is still the current document's.
RangeObject* LiveRange(TextRangeRef ref)
{
    TextObjects* objects = Objects();
    RangeObject* range = objects ? Find(objects->ranges, ref) : nullptr;
    if (!range || CurrentDocument(*Host::Current()) != range->document ||
        !range->document->ArtOf(HandleOf(range->art)))
        return nullptr;
    return range;
}

ASErr TextOf(const char* call, AIArtHandle handle, Art** art)
{
    if (ASErr error = CurrentArt(call, handle, art))
        return error;
    if ((*art)->type != kAITextFrameArt) {
        *art = nullptr;
        return kSPBadParameterError;
    }
    return 0;
}

// Splits the art's runs so that one begins at `at`.
void SplitRunsAt(Art* art, int32_t at)
{
    for (size_t i = 0; i < art->textRuns.size(); ++i) {
        TextRun& run = art->textRuns[i];
        if (at > run.start && at < run.start + run.length) {
            TextRun tail = run;
            tail.start = at;
            tail.length = run.start + run.length - at;
            run.length = at - run.start;
            art->textRuns.insert(art->textRuns.begin() + static_cast<std::ptrdiff_t>(i) + 1, tail);
            return;
        }
    }
}

// --- AI Text Frame Suite -------------------------------------------------------

ASErr NewPointText(int16_t paintOrder, AIArtHandle prepHandle, int16_t orientation, AIRealPoint anchor,
                   AIArtHandle* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    if (orientation != kHorizontalTextOrientation && orientation != kVerticalTextOrientation)
        return kSPBadParameterError;
    Art* prep = nullptr;
    if (ASErr error = CurrentArt("NewPointText", prepHandle, &prep))
        return error;
    Document* document = CurrentDocument(*Host::Current());
    Art* made = document->NewArt(kAITextFrameArt, "", 0, prep);
    made->textMatrix = {1, 0, 0, 1, static_cast<float>(anchor.h), static_cast<float>(anchor.v)};
    if (!document->Place(made, paintOrder, prep)) {
        made->disposed = true;
        return kSPBadParameterError;
    }
    *out = HandleOf(made);
    return 0;
}

ASErr GetATETextRange(AIArtHandle handle, TextRangeRef* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    Art* art = nullptr;
    if (ASErr error = TextOf("GetATETextRange", handle, &art))
        return error;
    RangeObject range{CurrentDocument(*Host::Current()), art, 0, static_cast<int32_t>(art->text.size())};
    *out = Keep<RangeObject, TextRangeRef>(Objects()->ranges, range);
    return 0;
}

// One closed rectangle path through the four text-space corners.
Art* OutlinePath(Document* document, Art* group, const AIRealMatrix& t, double x0, double x1, double height,
                 const TextRun& run)
{
    Art* path = document->NewArt(kAIPathArt, "", 0, group);
    document->AppendChild(group, path);
    for (AIRealPoint corner :
         {AIRealPoint{x0, 0}, AIRealPoint{x1, 0}, AIRealPoint{x1, height}, AIRealPoint{x0, height}}) {
        PathSegment segment;
        segment.p = {t.a * corner.h + t.c * corner.v + t.tx, t.b * corner.h + t.d * corner.v + t.ty};
        segment.in = segment.out = segment.p;
        path->segments.push_back(segment);
    }
    path->closed = true;
    path->fillPaint = run.fillAssigned;
    if (run.fillAssigned) {
        path->fillKind = run.fill.kind;
        path->fillCustom = run.fill.custom;
        path->fillTint = run.fill.tint;
    }
    path->fillOverprint = run.fillOverprintAssigned && run.fillOverprint;
    return path;
}

ASErr CreateOutline(AIArtHandle handle, AIArtHandle* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    Art* art = nullptr;
    if (ASErr error = TextOf("CreateOutline", handle, &art))
        return error;
    if (!art->parent)
        return kSPBadParameterError;
    Document* document = CurrentDocument(*Host::Current());
    Art* group = document->NewArt(kAIGroupArt, "", 0, art);
    double pen = 0;
    for (const TextRun& run : art->textRuns) {
        for (int32_t i = run.start; i < run.start + run.length; ++i) {
            double size = run.fontSize;
            if (!IsBlankCharacter(art->text[static_cast<size_t>(i)]))
                OutlinePath(document, group, art->textMatrix, pen, pen + kTextInkWidth * size,
                            kTextInkHeight * size, run);
            pen += kTextAdvance * size;
        }
    }
    document->Place(group, kPlaceAbove, art);
    *out = HandleOf(group);
    return 0;
}

const AITextFrameSuite kTextFrameSuite = {NewPointText, GetATETextRange, CreateOutline};

// --- ATE TextRange Suite ---------------------------------------------------------

ASErr ReleaseRange(TextRangeRef ref)
{
    return Release(&TextObjects::ranges, ref);
}

ASErr GetSize(TextRangeRef ref, int32_t* size)
{
    if (!size)
        return kSPBadParameterError;
    *size = 0;
    RangeObject* range = LiveRange(ref);
    if (!range)
        return kSPUnknownHandleError;
    *size = range->length;
    return 0;
}

ASErr InsertAfter(TextRangeRef ref, const ASUnicode* text, int32_t length)
{
    RangeObject* range = LiveRange(ref);
    if (!range)
        return kSPUnknownHandleError;
    if (!text || length < 0)
        return kSPBadParameterError;
    if (ASErr injected = Host::Current()->TakeFailure("InsertAfter"))
        return injected;
    Art* art = range->art;
    int32_t at = range->start + range->length;
    art->text.insert(static_cast<size_t>(at), reinterpret_cast<const char16_t*>(text),
                     static_cast<size_t>(length));
    // The run holding the character before the insertion grows; an empty
    // text starts its first run.
    if (art->textRuns.empty()) {
        art->textRuns.push_back(TextRun{});
        art->textRuns.back().length = length;
    } else {
        bool grown = false;
        for (TextRun& run : art->textRuns) {
            if (grown) {
                run.start += length;
            } else if (at <= run.start + run.length && (at > run.start || at == 0)) {
                run.length += length;
                grown = true;
            }
        }
    }
    range->length += length;
    return 0;
}

ASErr SetLocalCharFeatures(TextRangeRef ref, CharFeaturesRef featuresRef)
{
    RangeObject* range = LiveRange(ref);
    FeaturesObject* features = Objects() ? Find(Objects()->features, featuresRef) : nullptr;
    if (!range || !features)
        return kSPUnknownHandleError;
    Art* art = range->art;
    SplitRunsAt(art, range->start);
    SplitRunsAt(art, range->start + range->length);
    for (TextRun& run : art->textRuns) {
        if (run.start < range->start || run.start >= range->start + range->length)
            continue;
        if (features->sizeAssigned)
            run.fontSize = features->fontSize;
        if (features->fillAssigned) {
            run.fillAssigned = true;
            run.fill = features->fill;
        }
        if (features->strokeAssigned) {
            run.strokeAssigned = true;
            run.stroke = features->stroke;
        }
        if (features->fillOverprintAssigned) {
            run.fillOverprintAssigned = true;
            run.fillOverprint = features->fillOverprint;
        }
    }
    return 0;
}

bool SameColor(const AIColor& a, const AIColor& b)
{
    return a.kind == b.kind && a.pattern == b.pattern && a.custom == b.custom && a.tint == b.tint;
}

ASErr GetUniqueCharFeatures(TextRangeRef ref, CharFeaturesRef* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    RangeObject* range = LiveRange(ref);
    if (!range)
        return kSPUnknownHandleError;
    FeaturesObject unique;
    bool first = true;
    for (const TextRun& run : range->art->textRuns) {
        if (run.start + run.length <= range->start || run.start >= range->start + range->length)
            continue;
        if (first) {
            unique.sizeAssigned = true;
            unique.fontSize = run.fontSize;
            unique.fillAssigned = run.fillAssigned;
            unique.fill = run.fill;
            unique.strokeAssigned = run.strokeAssigned;
            unique.stroke = run.stroke;
            unique.fillOverprintAssigned = run.fillOverprintAssigned;
            unique.fillOverprint = run.fillOverprint;
            first = false;
            continue;
        }
        unique.sizeAssigned = unique.sizeAssigned && run.fontSize == unique.fontSize;
        unique.fillAssigned = unique.fillAssigned && run.fillAssigned && SameColor(run.fill, unique.fill);
        unique.strokeAssigned =
            unique.strokeAssigned && run.strokeAssigned && SameColor(run.stroke, unique.stroke);
        unique.fillOverprintAssigned = unique.fillOverprintAssigned && run.fillOverprintAssigned &&
                                       run.fillOverprint == unique.fillOverprint;
    }
    *out = Keep<FeaturesObject, CharFeaturesRef>(Objects()->features, unique);
    return 0;
}

// The first run of the art that reaches into [start, end) at or after `run`.
size_t SkipToRun(const Art* art, size_t run, int32_t start, int32_t end)
{
    while (run < art->textRuns.size()) {
        const TextRun& r = art->textRuns[run];
        if (r.start + r.length > start && r.start < end && r.length > 0)
            break;
        ++run;
    }
    return run;
}

ASErr GetTextRunsIterator(TextRangeRef ref, TextRunsIteratorRef* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    RangeObject* range = LiveRange(ref);
    if (!range)
        return kSPUnknownHandleError;
    int32_t end = range->start + range->length;
    RunsObject runs{range->document, range->art, range->start, end,
                    SkipToRun(range->art, 0, range->start, end)};
    *out = Keep<RunsObject, TextRunsIteratorRef>(Objects()->runs, runs);
    return 0;
}

const ATETextRangeSuite kTextRangeSuite = {
    ReleaseRange, GetSize, InsertAfter, SetLocalCharFeatures, GetUniqueCharFeatures, GetTextRunsIterator};

// --- ATE CharFeatures Suite ------------------------------------------------------

ASErr Initialize(CharFeaturesRef* out)
{
    if (!out || !Objects())
        return kSPBadParameterError;
    *out = Keep<FeaturesObject, CharFeaturesRef>(Objects()->features, FeaturesObject{});
    return 0;
}

ASErr ReleaseFeatures(CharFeaturesRef ref)
{
    return Release(&TextObjects::features, ref);
}

FeaturesObject* LiveFeatures(CharFeaturesRef ref)
{
    return Objects() ? Find(Objects()->features, ref) : nullptr;
}

ASErr GetFontSize(CharFeaturesRef ref, ASBoolean* assigned, double* size)
{
    FeaturesObject* features = LiveFeatures(ref);
    if (!features || !assigned || !size)
        return features ? kSPBadParameterError : kSPUnknownHandleError;
    *assigned = features->sizeAssigned;
    *size = features->fontSize;
    return 0;
}

ASErr SetFontSize(CharFeaturesRef ref, double size)
{
    FeaturesObject* features = LiveFeatures(ref);
    if (!features)
        return kSPUnknownHandleError;
    if (!(size > 0))
        return kSPBadParameterError;
    features->sizeAssigned = true;
    features->fontSize = size;
    return 0;
}

ASErr GetPaint(CharFeaturesRef ref, bool FeaturesObject::*assignedField, AIColor FeaturesObject::*colorField,
               ASBoolean* assigned, ApplicationPaintRef* paint)
{
    FeaturesObject* features = LiveFeatures(ref);
    if (!features || !assigned || !paint)
        return features ? kSPBadParameterError : kSPUnknownHandleError;
    *assigned = features->*assignedField;
    *paint = nullptr;
    if (*assigned)
        *paint =
            Keep<PaintObject, ApplicationPaintRef>(Objects()->paints, PaintObject{features->*colorField});
    return 0;
}

ASErr SetPaint(CharFeaturesRef ref, bool FeaturesObject::*assignedField, AIColor FeaturesObject::*colorField,
               ApplicationPaintRef paintRef)
{
    FeaturesObject* features = LiveFeatures(ref);
    PaintObject* paint = Objects() ? Find(Objects()->paints, paintRef) : nullptr;
    if (!features || !paint)
        return kSPUnknownHandleError;
    features->*assignedField = true;
    features->*colorField = paint->color;
    return 0;
}

ASErr GetFillColor(CharFeaturesRef ref, ASBoolean* assigned, ApplicationPaintRef* paint)
{
    return GetPaint(ref, &FeaturesObject::fillAssigned, &FeaturesObject::fill, assigned, paint);
}

ASErr SetFillColor(CharFeaturesRef ref, ApplicationPaintRef paint)
{
    return SetPaint(ref, &FeaturesObject::fillAssigned, &FeaturesObject::fill, paint);
}

ASErr GetStrokeColor(CharFeaturesRef ref, ASBoolean* assigned, ApplicationPaintRef* paint)
{
    return GetPaint(ref, &FeaturesObject::strokeAssigned, &FeaturesObject::stroke, assigned, paint);
}

ASErr SetStrokeColor(CharFeaturesRef ref, ApplicationPaintRef paint)
{
    return SetPaint(ref, &FeaturesObject::strokeAssigned, &FeaturesObject::stroke, paint);
}

ASErr GetFillOverPrint(CharFeaturesRef ref, ASBoolean* assigned, ASBoolean* overprint)
{
    FeaturesObject* features = LiveFeatures(ref);
    if (!features || !assigned || !overprint)
        return features ? kSPBadParameterError : kSPUnknownHandleError;
    *assigned = features->fillOverprintAssigned;
    *overprint = features->fillOverprint;
    return 0;
}

ASErr SetFillOverPrint(CharFeaturesRef ref, ASBoolean overprint)
{
    FeaturesObject* features = LiveFeatures(ref);
    if (!features)
        return kSPUnknownHandleError;
    features->fillOverprintAssigned = true;
    features->fillOverprint = overprint != 0;
    return 0;
}

const ATECharFeaturesSuite kCharFeaturesSuite = {Initialize,     ReleaseFeatures,  GetFontSize,
                                                 SetFontSize,    GetFillColor,     SetFillColor,
                                                 GetStrokeColor, SetStrokeColor,   GetFillOverPrint,
                                                 SetFillOverPrint};

// --- ATE TextRunsIterator Suite ------------------------------------------------

RunsObject* LiveRuns(TextRunsIteratorRef ref)
{
    RunsObject* runs = Objects() ? Find(Objects()->runs, ref) : nullptr;
    if (!runs || CurrentDocument(*Host::Current()) != runs->document ||
        !runs->document->ArtOf(HandleOf(runs->art)))
        return nullptr;
    return runs;
}

ASErr ReleaseRuns(TextRunsIteratorRef ref)
{
    return Release(&TextObjects::runs, ref);
}

ASErr IsNotDone(TextRunsIteratorRef ref, ASBoolean* notDone)
{
    if (!notDone)
        return kSPBadParameterError;
    *notDone = false;
    RunsObject* runs = LiveRuns(ref);
    if (!runs)
        return kSPUnknownHandleError;
    *notDone = runs->run < runs->art->textRuns.size();
    return 0;
}

ASErr Next(TextRunsIteratorRef ref)
{
    RunsObject* runs = LiveRuns(ref);
    if (!runs)
        return kSPUnknownHandleError;
    if (runs->run < runs->art->textRuns.size())
        runs->run = SkipToRun(runs->art, runs->run + 1, runs->start, runs->end);
    return 0;
}

ASErr Item(TextRunsIteratorRef ref, TextRangeRef* out)
{
    if (!out)
        return kSPBadParameterError;
    *out = nullptr;
    RunsObject* runs = LiveRuns(ref);
    if (!runs)
        return kSPUnknownHandleError;
    if (runs->run >= runs->art->textRuns.size())
        return kSPBadParameterError;
    const TextRun& run = runs->art->textRuns[runs->run];
    int32_t start = std::max(run.start, runs->start);
    int32_t end = std::min(run.start + run.length, runs->end);
    *out = Keep<RangeObject, TextRangeRef>(Objects()->ranges,
                                           RangeObject{runs->document, runs->art, start, end - start});
    return 0;
}

const ATETextRunsIteratorSuite kRunsSuite = {ReleaseRuns, IsNotDone, Next, Item};

// --- Paints ----------------------------------------------------------------------

ASErr ReleasePaint(ApplicationPaintRef ref)
{
    return Release(&TextObjects::paints, ref);
}

const ATEApplicationPaintSuite kApplicationPaintSuite = {ReleasePaint};

ASErr CreateATEApplicationPaint(const AIColor* color, ApplicationPaintRef* out)
{
    if (!color || !out || !Objects())
        return kSPBadParameterError;
    *out = Keep<PaintObject, ApplicationPaintRef>(Objects()->paints, PaintObject{*color});
    return 0;
}

ASErr GetAIColor(ApplicationPaintRef ref, AIColor* color)
{
    PaintObject* paint = Objects() ? Find(Objects()->paints, ref) : nullptr;
    if (!paint || !color)
        return paint ? kSPBadParameterError : kSPUnknownHandleError;
    *color = paint->color;
    return 0;
}

const AIATEPaintSuite kATEPaintSuite = {CreateATEApplicationPaint, GetAIColor};

}  // namespace

void InstallAITextFrameSuite(Host& host)
{
    for (int32_t version : {1001, 1002})
        host.AddSuite(kAITextFrameSuite, version, &kTextFrameSuite);
    host.AddSuite(kATETextRangeSuite, 1, &kTextRangeSuite);
    for (int32_t version : {1, 101})
        host.AddSuite(kATECharFeaturesSuite, version, &kCharFeaturesSuite);
    host.AddSuite(kATETextRunsIteratorSuite, 1, &kRunsSuite);
    host.AddSuite(kATEApplicationPaintSuite, 1, &kApplicationPaintSuite);
    host.AddSuite(kAIATEPaintSuite, 1001, &kATEPaintSuite);
}

size_t LiveTextObjects(Host& host)
{
    TextObjects& objects = host.Extension<TextObjects>();
    return objects.ranges.size() + objects.features.size() + objects.runs.size() + objects.paints.size();
}

}  // namespace standin
