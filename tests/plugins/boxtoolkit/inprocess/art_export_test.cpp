// The selected art of a document written to a temporary box design file and
// read back with the design reader: one pass per group of line types, each
// in its own layer; paths as lines (none of zero length, closing stretches
// included) and Beziers in millimetres; compound paths as groups; groups
// dissolved with every element written once; texts as outlines.
#include <gtest/gtest.h>
#include <dirent.h>
#include <errno.h>
#include <sys/stat.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "box_readback.h"
#include "crevo_fixture.h"
#include "platform/system/safesave.h"
#include "platform/dialogs/dialogdriver.h"
#include "platform/hostapi/admitem.h"

namespace {

using crevotest::ReadElement;
using standin::Art;
using standin::DocumentBuilder;
using standin::PathSegment;

constexpr double kMm = 0.35277778;

class ArtExport : public crevotest::CrevoTest {
protected:
    void SetUp() override
    {
        CrevoTest::SetUp();
        doc = &standin::NewDocument(host);
        layer = DocumentBuilder(*doc).AddLayer("Artwork")->group;
    }
    AIColor Swatch(const std::string& name) { return standin::DocumentBuilder(*doc).SwatchColour(name); }
    Art* Stroke(Art* path, const AIColor& color)
    {
        path->strokePaint = true;
        path->stroke = color;
        return path;
    }
    static void Select(Art* art)
    {
        art->attributes |= kAIArtSelected;
        for (Art* child = art->firstChild; child; child = child->next)
            Select(child);
    }
    // Writes the selection; the result and the path written.
    ASErr Write(std::string* path)
    {
        ASErr result = -1;
        InMessage([&] {
            char out[kCrevoPathSize];
            result = plugin->WriteSelectionToTempBoxFile(out, sizeof out);
            *path = out;
        });
        return result;
    }

    standin::Document* doc = nullptr;
    Art* layer = nullptr;
};

bool Near(float a, double b)
{
    return std::fabs(a - b) <= 1e-4;
}

// Elements whose points are the given artwork points in millimetres.
int CountLine(const std::vector<ReadElement>& elements, AIRealPoint a, AIRealPoint b)
{
    int n = 0;
    for (const ReadElement& e : elements)
        n += e.kind == 'L' && Near(e.p[0], a.h * kMm) && Near(e.p[1], a.v * kMm) && Near(e.p[2], b.h * kMm) &&
             Near(e.p[3], b.v * kMm);
    return n;
}

std::string Dump(const std::vector<ReadElement>& elements)
{
    std::string s;
    for (const ReadElement& e : elements) {
        s += std::string(1, e.kind) + " [" + e.layer + "/" + (e.groups.empty() ? "" : e.groups[0]) +
             "] type " + std::to_string(e.lineType) + " pt " + std::to_string(e.pointage) + " groups " +
             std::to_string(e.groups.size()) + " (";
        for (float v : e.p)
            s += std::to_string(v / kMm) + " ";
        s += ")\n";
    }
    return s;
}

TEST_F(ArtExport, EachElementOnceInTheLayerOfItsLineType)
{
    DocumentBuilder b(*doc);
    // One path per line type of the five passes; "Crease Locked" is an
    // imported crease.
    struct Typed {
        const char* swatch;
        int lineType;
        const char* layer;
        int layerClass;
        double y;
    };
    const Typed typed[] = {
        {"Cut", 1, "", 0, 500},
        {"Crease Locked", 2, "", 0, 510},
        {"Outside Bleed", 11, "Bleed Outline", 7, 520},
        {"Outside Coating", 85, "Coating", 10, 530},
        {"Dimensions and text", 20, "Overall Dimensions", 4, 540},
    };
    for (const Typed& t : typed)
        Select(Stroke(b.PathThrough(layer, t.swatch, {{0, t.y}, {100, t.y}}), Swatch(t.swatch)));

    // Untyped art: straight with a zero-length stretch, curved, closed.
    Select(b.PathThrough(layer, "open", {{0, 0}, {100, 0}, {100, 0}, {100, 50}}));
    Art* curve = b.PathThrough(layer, "curve", {{0, 100}, {100, 100}});
    curve->segments[0].out = {30, 140};
    curve->segments[1].in = {70, 140};
    Select(curve);
    Select(b.PathThrough(layer, "closed", {{200, 0}, {300, 0}, {250, 80}}, true));
    // Nested groups holding a path each and a compound path of two squares.
    Art* outer = b.Group(layer, "outer");
    b.PathThrough(outer, "inOuter", {{400, 0}, {450, 0}});
    Art* inner = b.Group(outer, "inner");
    b.PathThrough(inner, "inInner", {{400, 10}, {450, 10}});
    Art* compound = b.CompoundPath(inner, "compound");
    b.PathThrough(compound, "square1", {{600, 0}, {610, 0}, {610, 10}, {600, 10}}, true);
    b.PathThrough(compound, "square2", {{602, 2}, {608, 2}, {608, 8}, {602, 8}}, true);
    Select(outer);
    // A text, filled with the colour of line type 20 as the toolkit makes
    // it: written as the outlines of its two characters, in that type's
    // layer.
    Art* text = nullptr;
    InMessage([&] { text = reinterpret_cast<Art*>(plugin->CreatePointText("AB", 100, 100, 10, 0)); });
    ASSERT_NE(nullptr, text);
    Select(text);

    // Two earlier temporary files: the selection goes to tmp2.box.
    ASSERT_EQ(0, mkdir(TempItems().c_str(), 0700));
    testsupport::WriteFile(TempItems() + "/tmp0.box", "zero");
    testsupport::WriteFile(TempItems() + "/tmp1.box", "one");
    std::string path;
    ASSERT_EQ(0, Write(&path));
    EXPECT_EQ(TempItems() + "/tmp2.box", path);
    EXPECT_EQ("zero", testsupport::ReadFile(TempItems() + "/tmp0.box"));

    crevotest::ReadBack back = crevotest::ReadBoxFile(path);
    ASSERT_TRUE(back.opened);
    const std::vector<ReadElement>& all = back.elements;
    SCOPED_TRACE(Dump(all));

    // The typed paths, each in its pass's layer.
    std::map<std::string, int> classOf;
    for (const auto& layerEntry : back.layers)
        classOf[crevotest::LayerTitle(path, layerEntry.first)] = layerEntry.second;
    for (const Typed& t : typed) {
        SCOPED_TRACE(t.swatch);
        int found = 0;
        for (const ReadElement& e : all) {
            if (e.kind != 'L' || !Near(e.p[1], t.y * kMm))
                continue;
            ++found;
            EXPECT_EQ(t.lineType, e.lineType);
            EXPECT_EQ(2, e.pointage);
            std::string title = crevotest::LayerTitle(path, e.layer);
            if (t.layer[0]) {
                EXPECT_EQ(t.layer, title);
                EXPECT_EQ(t.layerClass, classOf[title]);
            } else {
                EXPECT_NE(std::string::npos, std::string("SD").find(e.layer.substr(0, 1))) << e.layer;
            }
        }
        EXPECT_EQ(1, found);
    }

    // Everything else in "Annotation", line type 0.
    std::vector<ReadElement> annotation;
    for (const ReadElement& e : all)
        if (crevotest::LayerTitle(path, e.layer) == "Annotation")
            annotation.push_back(e);
    EXPECT_EQ(5, classOf["Annotation"]);
    for (const ReadElement& e : annotation) {
        EXPECT_EQ(0, e.lineType);
        EXPECT_EQ(2, e.pointage);
    }
    // The open path: two lines, the zero-length stretch left out.
    EXPECT_EQ(1, CountLine(annotation, {0, 0}, {100, 0}));
    EXPECT_EQ(1, CountLine(annotation, {100, 0}, {100, 50}));
    EXPECT_EQ(0, CountLine(annotation, {100, 0}, {100, 0}));
    // The closed path with its closing stretch.
    EXPECT_EQ(1, CountLine(annotation, {200, 0}, {300, 0}));
    EXPECT_EQ(1, CountLine(annotation, {300, 0}, {250, 80}));
    EXPECT_EQ(1, CountLine(annotation, {250, 80}, {200, 0}));
    // Paths of nested groups once each; the compound path one group.
    EXPECT_EQ(1, CountLine(annotation, {400, 0}, {450, 0}));
    EXPECT_EQ(1, CountLine(annotation, {400, 10}, {450, 10}));
    EXPECT_EQ(1, CountLine(annotation, {600, 0}, {610, 0}));
    EXPECT_EQ(1, CountLine(annotation, {610, 10}, {600, 10}));
    EXPECT_EQ(1, CountLine(annotation, {608, 8}, {602, 8}));
    // Below the layer's own "U1": one group, the compound path's.
    std::vector<std::string> compoundGroups;
    int inGroup = 0;
    for (const ReadElement& e : annotation) {
        ASSERT_GE(e.groups.size(), 1u);
        if (e.groups.size() > 1) {
            ++inGroup;
            EXPECT_EQ(2u, e.groups.size());
            if (compoundGroups.empty())
                compoundGroups = e.groups;
            EXPECT_EQ(compoundGroups, e.groups);
        }
    }
    EXPECT_EQ(8, inGroup);
    // The curve as one Bezier with its handles.
    int curves = 0;
    for (const ReadElement& e : annotation) {
        if (e.kind != 'C')
            continue;
        ++curves;
        const double expected[8] = {0, 100, 30, 140, 70, 140, 100, 100};
        for (int i = 0; i < 8; ++i)
            EXPECT_TRUE(Near(e.p[i], expected[i] * kMm)) << i << ": " << e.p[i] / kMm;
    }
    EXPECT_EQ(1, curves);
    // The text: no text record, its outlines instead (four lines a
    // character, unstroked: line type 0), inside the text's box, in the
    // layer of line type 20.
    int texts = 0, outlineLines = 0;
    AIRealRect box{};
    ASSERT_TRUE(standin::ArtBounds(text, nullptr, &box));
    std::vector<ReadElement> dimensions;
    for (const ReadElement& e : all)
        if (crevotest::LayerTitle(path, e.layer) == "Overall Dimensions" && e.lineType == 0)
            dimensions.push_back(e);
    for (const ReadElement& e : all)
        texts += e.kind == 'T';
    for (const ReadElement& e : dimensions) {
        bool inside = e.kind == 'L';
        for (int i = 0; i < 4 && inside; i += 2)
            inside = e.p[i] >= box.left * kMm - 1e-4 && e.p[i] <= box.right * kMm + 1e-4 &&
                     e.p[i + 1] >= box.bottom * kMm - 1e-4 && e.p[i + 1] <= box.top * kMm + 1e-4;
        outlineLines += inside;
    }
    EXPECT_EQ(0, texts);
    EXPECT_EQ(8, outlineLines);
    EXPECT_EQ(8u, dimensions.size());
    // 2 + 3 + 2 + 8 (compound) lines and one Bezier.
    EXPECT_EQ(16u, annotation.size());
    EXPECT_EQ(29u, all.size());
    // The outlines went again; the text stays in the document.
    EXPECT_FALSE(text->disposed);
}

int FailingRename(const char*, const char*)
{
    errno = EACCES;
    return -1;
}

TEST_F(ArtExport, AFailedTemporaryWriteAnswersNonZeroAndLeavesNoFile)
{
    Select(DocumentBuilder(*doc).PathThrough(layer, "line", {{0, 0}, {10, 0}}));
    standin::DialogManager& dialogs = standin::Dialogs(host);
    std::vector<std::string> texts;
    std::vector<std::string> buttons;
    dialogs.QueueModalScript([&](standin::DialogDriver& d) {
        for (standin::AdmItem* item : d.Items(kADMTextStaticType))
            texts.push_back(item->TextUtf8());
        for (standin::AdmItem* item : d.Items(kADMTextPushButtonType))
            buttons.push_back(item->TextUtf8());
        d.PressReturn();
    });
    SafeSaveOps failing = *safeSaveSystemOps();
    failing.rename = FailingRename;
    const SafeSaveOps* previous = safeSaveSetOps(&failing);
    std::string path = "unset";
    ASErr result = Write(&path);
    safeSaveSetOps(previous);

    EXPECT_NE(0, result);
    EXPECT_EQ("", path);
    EXPECT_EQ(0u, dialogs.PendingScripts());
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ("Failed to save the file", texts[0]);
    EXPECT_EQ("The file could not be saved.  Perhaps you do not have permission to overwrite the file.",
              texts[1]);
    EXPECT_EQ((std::vector<std::string>{"OK", "Cancel"}), buttons);
    // Neither the temporary file nor the writer's own is left behind.
    std::vector<std::string> left;
    if (DIR* dir = opendir(TempItems().c_str())) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.')
                left.push_back(entry->d_name);
        closedir(dir);
    }
    EXPECT_TRUE(left.empty()) << left.front();
}

}  // namespace
