// Object-file loader: drawings made by the builder written at three releases
// and read back field by field; drawing bodies, sections and variable
// records assembled by hand (names by drawing version, truncation, pen
// weights, colour tables, drawing flags); and malformed copies that must load
// with a negative code or without the bad part.
#include "designlib/objfile/objload.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/objdrawing_builder.h"
#include "objdrawing_compare.h"
#include "support/objfile_fixture.h"
#include "objhand.h"

using objbuild::DrawingBuilder;
using objtest::Block;
using objtest::Bytes;
using objtest::Int;
using objtest::Text;
using namespace objhand;

namespace {

class ObjLoadTest : public ::testing::Test {
protected:
    void SetUp() override { objRegisterAllClasses(); }

    std::string Put(const std::string& name, const std::string& bytes)
    {
        std::string path = dir_.file(name);
        testsupport::WriteFile(path, bytes);
        return path;
    }

    // Opens a drawing; the test frees it through the holder.
    ObjDrawing* Open(const std::string& path)
    {
        ObjDrawing* drawing = objOpenDrawing(path.c_str());
        if (drawing)
            opened_.push_back(drawing);
        return drawing;
    }

    void TearDown() override
    {
        for (ObjDrawing* d : opened_)
            objFreeDrawing(d);
    }

    testsupport::TempDir dir_;
    std::vector<ObjDrawing*> opened_;
};

// ---------------------------------------------------------------------------
// Round trips

struct ReleaseCase {
    int release;
    int drawingVersion;
    uint32_t magic;
};

TEST_F(ObjLoadTest, BuiltDrawingReadsBackFieldByFieldAtEachRelease)
{
    const ReleaseCase cases[] = {{100, 5, 0x00ABCDEF}, {212, 11, 0x00ABCDE0}, {700, 15, 0x00ABCDE0}};
    for (const ReleaseCase& c : cases) {
        SCOPED_TRACE("release " + std::to_string(c.release));
        DrawingBuilder builder;
        objbuild::FullDrawing(builder);
        std::string path = dir_.file("full" + std::to_string(c.release) + ".obj");
        ASSERT_EQ(builder.Write(path, c.release), 0);
        std::string bytes = testsupport::ReadFile(path);
        ASSERT_GE(bytes.size(), 64u);
        EXPECT_EQ(objtest::WordAt(bytes, 0), c.magic);
        EXPECT_EQ(objtest::WordAt(bytes, 4), 7u);

        ObjDrawing* read = Open(path);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->release, c.release);
        EXPECT_EQ(read->version, c.drawingVersion);
        EXPECT_EQ(read->fileVersion, 7);
        objbuild::ExpectSameDrawing(builder.drawing(), read);

        // Styles shared between texts and dimensions stay one object.
        ObjModel* model = objFindModel(read, "Model 1");
        ASSERT_NE(model, nullptr);
        std::vector<ObjText*> texts;
        for (ObjObject* o = model->objects; o; o = o->next) {
            if (o->type == OBJ_CLASS_LDIMEN || o->type == OBJ_CLASS_RDIMEN || o->type == OBJ_CLASS_ADIMEN)
                texts.push_back(static_cast<ObjDimension*>(o)->textObject);
            if (o->type == OBJ_CLASS_TEXT)
                texts.push_back(static_cast<ObjText*>(o));
        }
        ASSERT_EQ(texts.size(), 4u);
        EXPECT_EQ(texts[0]->style, texts[1]->style);
        EXPECT_EQ(texts[0]->style, texts[2]->runs[0].charStyle);
        EXPECT_EQ(texts[2]->style, texts[3]->runs[0].charStyle);
        EXPECT_EQ(objGetDesignView(read, 9), 1);
        EXPECT_EQ(objGetCorrugationDirection(read, 9), 0);
        EXPECT_EQ(objFindLayerIndex(read, "Layer1"), 0);
    }
}

// ---------------------------------------------------------------------------
// Drawing bodies by hand

// A line of the line class at version 3 with a gobject header of version 7.
std::string LineBody(double x)
{
    return Header7() + Reals({x, 0, 0}) + Reals({x + 1, 0, 0}) + Int(0) + Int(0);
}

// The body of a drawing without a "file" class: version 0.
std::string BodyV0(const std::vector<std::pair<std::string, std::vector<std::string>>>& models,
                   int sheets = 0)
{
    std::string out = FixedName("Drawing") + Int(static_cast<int32_t>(models.size()));
    for (const auto& model : models) {
        out += FixedName(model.first) + Int(static_cast<int32_t>(model.second.size()));
        for (const std::string& block : model.second)
            out += block;
    }
    return out + Int(sheets);
}

TEST_F(ObjLoadTest, NamesFollowTheDrawingVersion)
{
    // Version 9: 64-byte names; version 10: optional texts.
    Image v9;
    v9.classes = {{"file", 9}};
    v9.data = FixedName("Nine") + Int(1) + Int(2) + Int(3) + Int(4) + Int(0) + Int(0) + Int(1) +
              FixedName("Model 1") + Int(0) + Int(0) + Int(0);
    ObjDrawing* d9 = Open(Put("v9.obj", v9.Build()));
    ASSERT_NE(d9, nullptr);
    EXPECT_EQ(d9->version, 9);
    EXPECT_STREQ(d9->name, "Nine");
    EXPECT_EQ(d9->values[3], 4);
    ASSERT_NE(objFindModel(d9, "Model 1"), nullptr);
    EXPECT_EQ(d9->release, 999);  // "file" 9 matches no release

    Image v10;
    v10.classes = {{"file", 10}};
    v10.data = OptText("Ten") + Int(0) + Int(0) + Int(0) + Int(0) + Int(0) + Int(0) + Int(1) +
               OptText("Model 1") + Int(0) + Int(0) + Int(0) + Int(0) + Int(0);
    ObjDrawing* d10 = Open(Put("v10.obj", v10.Build()));
    ASSERT_NE(d10, nullptr);
    EXPECT_EQ(d10->version, 10);
    EXPECT_STREQ(d10->name, "Ten");
    ASSERT_NE(objFindModel(d10, "Model 1"), nullptr);
    EXPECT_EQ(objFindModel(d10, "Model"), nullptr);
    EXPECT_EQ(objFindModel(d10, nullptr), nullptr);
    EXPECT_EQ(objFindModel(nullptr, "Model 1"), nullptr);
    EXPECT_EQ(d10->release, 999);  // "file" 10 matches no release
}

TEST_F(ObjLoadTest, NamedRecordsOfModelsAndFramesInTheBody)
{
    // Version 6: a model's named records up to "$END" are skipped.
    Image v6;
    v6.classes = {{"file", 6}, {"gobject", 7}, {"line", 3}};
    std::string model = FixedName("Model 1") + Int(1) + Block(0, Text("rec") + "xx") +
                        Block(0, Text("$END")) + Int(1) + Block(2, LineBody(4));
    v6.data =
        FixedName("Six") + Int(0) + Int(0) + Int(0) + Int(0) + Int(0) + Int(0) + Int(1) + model + Int(0);
    ObjDrawing* d6 = Open(Put("v6.obj", v6.Build()));
    ASSERT_NE(d6, nullptr);
    ObjModel* m6 = objFindModel(d6, "Model 1");
    ASSERT_NE(m6, nullptr);
    ASSERT_NE(m6->objects, nullptr);
    EXPECT_EQ(static_cast<ObjLine*>(m6->objects)->start[0], 4);

    // Version 8: named frames in the body, after the work planes.
    Image v8;
    v8.classes = {{"file", 8}};
    std::string frame = FixedName("F") + Int(3) + Reals({0, 0, 1}) + Reals({1, 0, 0}) + Reals({0, 1, 0});
    v8.data = FixedName("Eight") + Int(0) + Int(0) + Int(0) + Int(0) + Int(0) + Int(0) + Int(1) + frame +
              Int(1) + FixedName("Model 1") + Int(0) + Int(0) + Int(0);
    ObjDrawing* d8 = Open(Put("v8.obj", v8.Build()));
    ASSERT_NE(d8, nullptr);
    ASSERT_NE(d8->namedFrames, nullptr);
    EXPECT_STREQ(d8->namedFrames->name, "F");
    EXPECT_EQ(d8->namedFrames->value, 3);
    EXPECT_NE(objFindModel(d8, "Model 1"), nullptr);
}

TEST_F(ObjLoadTest, VersionZeroReadsNameModelsAndSheets)
{
    Image image;
    image.classes = {{"gobject", 7}, {"line", 3}};
    image.data = BodyV0({{"Model 1", {Block(1, LineBody(0)), Block(1, LineBody(5))}}, {"Foldup", {}}});
    ObjDrawing* drawing = Open(Put("v0.obj", image.Build()));
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(drawing->version, 0);
    EXPECT_EQ(drawing->release, 250);  // the first release whose line class is version 3
    EXPECT_STREQ(drawing->name, "Drawing");
    ObjModel* model = objFindModel(drawing, "Model 1");
    ASSERT_NE(model, nullptr);
    ASSERT_NE(model->objects, nullptr);
    ASSERT_NE(model->objects->next, nullptr);
    EXPECT_EQ(static_cast<ObjLine*>(model->objects->next)->start[0], 5);
    EXPECT_NE(objFindModel(drawing, "Foldup"), nullptr);
}

TEST_F(ObjLoadTest, ModelCutShortKeepsTheModelsBefore)
{
    Image image;
    image.classes = {{"gobject", 7}, {"line", 3}};
    // The second model promises three objects; the file ends after one.
    image.data = FixedName("Drawing") + Int(2) + FixedName("Model 1") + Int(1) + Block(1, LineBody(0)) +
                 FixedName("Second") + Int(3) + Block(1, LineBody(1));
    ObjDrawing* drawing = Open(Put("cut.obj", image.Build()));
    ASSERT_NE(drawing, nullptr);
    ASSERT_NE(drawing->models, nullptr);
    EXPECT_STREQ(drawing->models->name, "Model 1");
    EXPECT_EQ(drawing->models->next, nullptr);
    EXPECT_EQ(drawing->sheets, nullptr);
}

// The second model is cut inside its first object, whose block promises
// more bytes than the file has left: the unexpected end, so the load keeps
// the first model instead of failing as corrupt.
TEST_F(ObjLoadTest, ModelCutInsideAnObjectKeepsTheModelsBefore)
{
    Image image;
    image.classes = {{"gobject", 7}, {"line", 3}};
    image.data = FixedName("Drawing") + Int(2) + FixedName("Model 1") + Int(1) + Block(1, Bytes({0, 0})) +
                 FixedName("Second") + Int(3) + Int(1) + Int(100) + LineBody(1).substr(0, 40);
    ObjDrawing* drawing = objNewDrawing();
    opened_.push_back(drawing);
    EXPECT_EQ(objLoadDrawing(drawing, Put("cut-inside.obj", image.Build()).c_str(), IO_FLAG_READ), 0);
    ASSERT_NE(drawing->models, nullptr);
    EXPECT_STREQ(drawing->models->name, "Model 1");
    EXPECT_EQ(drawing->models->next, nullptr);
    EXPECT_EQ(drawing->sheets, nullptr);
}

// A section whose offset is the file size is not a truncated file: it holds
// no entries, whichever section it is.
TEST_F(ObjLoadTest, SectionAtTheFileEndHasNoEntries)
{
    for (int section = 1; section <= 6; ++section) {
        SCOPED_TRACE(section);
        Image image;
        image.classes = {{"gobject", 7}};
        image.data = BodyV0({});
        std::string bytes = image.Build();
        uint32_t size = static_cast<uint32_t>(bytes.size());
        for (int shift = 0; shift < 4; ++shift)
            bytes[4 * (section + 2) + shift] = static_cast<char>((size >> (24 - 8 * shift)) & 0xFF);
        ObjDrawing* drawing = objNewDrawing();
        opened_.push_back(drawing);
        EXPECT_EQ(objLoadDrawing(drawing, Put("end.obj", bytes).c_str(), IO_FLAG_READ), 0);
    }
}

std::string Record(const std::string& name, const std::string& body)
{
    return Block(0, Text(name) + body);
}

TEST_F(ObjLoadTest, VariableRecords)
{
    std::string weights = Int(20);
    for (int k = 0; k < 20; ++k)
        weights += Real(k + 0.5);
    std::string colors = Int(3) + Int(3) + OptText("red") + Int(1) + Int(2) + Int(3) + Int(16) +
                         OptText("x") + Int(9) + Int(9) + Int(9) + Int(-1) + OptText("y") + Int(7) + Int(7) +
                         Int(7);
    std::string params =
        Int(5) + Int(6) + Int(2) + Int(7) + Text("a") + Text("b") + Text("cc") + Text("dddd");
    Image image;
    image.classes = {{"gobject", 7}};
    image.data = BodyV0({});
    image.sections[4] = Record("$PENWEIGHTS", weights) + Record("$COLORTBL", colors) +
                        Record("$PARAMS", params) + Record("gDesignView", Bytes({1, 1})) +
                        Record("gCorrugationDirection", Bytes({3, 1})) + Record("gShort", Bytes({1})) +
                        Record("$END", "") + Record("after", "");
    ObjDrawing* drawing = Open(Put("vars.obj", image.Build()));
    ASSERT_NE(drawing, nullptr);

    EXPECT_EQ(drawing->penWeightCount, 16);
    EXPECT_EQ(drawing->penWeights[15], 15.5);
    ObjVarRecord* record = objFindVarRecord(drawing, "$PENWEIGHTS");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->rawCount, 4 * 9);  // the four weights beyond 16

    const uint16_t red[3] = {1, 2, 3};
    EXPECT_EQ(std::memcmp(drawing->colors[3], red, sizeof red), 0);
    for (int k = 0; k < 16; ++k) {
        if (k != 3) {
            EXPECT_EQ(drawing->colors[k][0], 0) << k;
        }
    }
    record = objFindVarRecord(drawing, "$COLORTBL");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->rawCount, static_cast<int32_t>(colors.size()));  // given back whole by a writer

    EXPECT_EQ(drawing->paramValues[0], 5);
    EXPECT_EQ(drawing->paramValues[1], 6);
    ASSERT_NE(drawing->params, nullptr);
    EXPECT_STREQ(drawing->params->name, "a");
    EXPECT_STREQ(drawing->params->next->value, "dddd");
    EXPECT_EQ(drawing->params->next->next, nullptr);

    EXPECT_EQ(objGetDesignView(drawing, 7), 1);
    EXPECT_EQ(objGetCorrugationDirection(drawing, 7), 7);   // first byte 3
    EXPECT_EQ(objGetDrawingFlag(drawing, "gShort", 7), 7);  // one byte only
    EXPECT_EQ(objGetDrawingFlag(drawing, "missing", 7), 7);
    EXPECT_EQ(objFindVarRecord(drawing, "after"), nullptr);  // after "$END"
    EXPECT_EQ(objFindVarRecord(drawing, "$END"), nullptr);
}

TEST_F(ObjLoadTest, VariableSectionWithoutEndStopsAtItsEnd)
{
    Image image;
    image.classes = {{"gobject", 7}};
    image.data = BodyV0({{"Model 1", {}}});
    image.sections[4] = Record("gDesignView", Bytes({2, 9}));
    ObjDrawing* drawing = Open(Put("noend.obj", image.Build()));
    ASSERT_NE(drawing, nullptr);
    EXPECT_EQ(objGetDesignView(drawing, 0), 9);
    EXPECT_NE(objFindModel(drawing, "Model 1"), nullptr);
    EXPECT_EQ(drawing->varRecords->next, nullptr);
}

TEST_F(ObjLoadTest, LayerAndSymbolTables)
{
    Image image;
    image.classes = {{"gobject", 7}, {"line", 3}, {"layrtbl", 0}, {"symbmast", 2}};
    image.data = BodyV0({});
    image.sections[2] = Int(3) + OptText("L0") + Int(0x12) + Int(1) + Int(1) + Int(2) + Int(3) + Real(0.5) +
                        OptText("L1") + Int(0x34) + Int(0) + Int(0) + Int(0) + Int(0) + Real(0) +
                        OptText("L0") + Int(0) + Int(0) + Int(0) + Int(0) + Int(0) + Real(0);
    // Entries from the last to the first.
    image.sections[3] = Int(2) + OptText("B") + Int(0) + Int(5) + Reals({1, 2, 3}) + Int(1) + OptText("A") +
                        Int(1) + Block(1, LineBody(2)) + Int(4) + Reals({0, 0, 0}) + Int(0);
    ObjDrawing* drawing = Open(Put("tables.obj", image.Build()));
    ASSERT_NE(drawing, nullptr);
    ASSERT_EQ(drawing->layerCount, 3);
    const uint8_t word0[4] = {0x12, 0, 0, 0};
    EXPECT_EQ(std::memcmp(drawing->layers[0].word, word0, 4), 0);  // version 0: the top byte only
    EXPECT_EQ(drawing->layers[0].used, 1);
    EXPECT_EQ(drawing->layers[0].values[2], 3);
    EXPECT_EQ(drawing->layers[0].real, 0.5);
    EXPECT_EQ(objFindLayerIndex(drawing, "L0"), 0);
    EXPECT_EQ(objFindLayerIndex(drawing, "L1"), 1);
    EXPECT_EQ(objFindLayerIndex(drawing, "L2"), -1);
    ASSERT_EQ(drawing->symbolCount, 2);
    ObjSymbol* a = drawing->symbols[0];
    ObjSymbol* b = drawing->symbols[1];
    EXPECT_STREQ(a->name, "A");
    EXPECT_EQ(a->value, 4);
    EXPECT_EQ(a->flags, 0);  // its flag bit read as 0
    ASSERT_NE(a->objects, nullptr);
    EXPECT_EQ(static_cast<ObjLine*>(a->objects)->start[0], 2);
    EXPECT_STREQ(b->name, "B");
    EXPECT_EQ(b->flags, 1);
    EXPECT_EQ(b->insertion[2], 3);
    EXPECT_EQ(objFindSymbol(drawing, "B", false), b);

    // Version 1 of the layer table keeps the whole layer word.
    image.classes[2].version = 1;
    image.sections[2] = Int(1) + OptText("L") + Int(0x01020304) + Int(0) + Int(0) + Int(0) + Int(0) + Real(0);
    image.sections.erase(3);
    drawing = Open(Put("tables1.obj", image.Build()));
    ASSERT_NE(drawing, nullptr);
    const uint8_t word1[4] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(drawing->layers[0].word, word1, 4), 0);
}

// Symbols that are not in the drawing's table yet enter it as the writer
// meets their instances: "Outer" from the model, "Inner" only from inside
// Outer's definition, "Deepest" only from inside Inner's. Every one must be
// written with its definition. The table's count is read from the file's own
// bytes (header word of section 3, then the count in its short form), and
// the definitions through the reader.
TEST_F(ObjLoadTest, SymbolsUsedOnlyInsideDefinitionsAreWrittenWithThem)
{
    for (int release : {100, 212, 700}) {
        SCOPED_TRACE(release);
        // A fresh drawing each time: writing enters the symbols in its table.
        DrawingBuilder builder;
        int layer = builder.AddLayer("Layer1");
        ObjModel* model = builder.AddModel("Model 1");
        auto looseSymbol = [&](const char* name) {
            DrawingBuilder::InDrawing scope(builder.drawing());
            ObjSymbol* symbol = ioAllocArray<ObjSymbol>(nullptr, nullptr, 1);
            symbol->name = ioStrDup(name, static_cast<int32_t>(std::strlen(name)), nullptr);
            symbol->flags = 1;
            return symbol;
        };
        ObjSymbol* outer = looseSymbol("Outer");
        ObjSymbol* inner = looseSymbol("Inner");
        ObjSymbol* deepest = looseSymbol("Deepest");
        DrawingBuilder::Append(&deepest->objects, builder.Line(layer, 3, 0, 3, 1));
        DrawingBuilder::Append(&inner->objects, builder.Line(layer, 2, 0, 2, 1));
        DrawingBuilder::Append(&inner->objects, builder.Instance(layer, deepest, 0, 0));
        DrawingBuilder::Append(&outer->objects, builder.Line(layer, 1, 0, 1, 1));
        DrawingBuilder::Append(&outer->objects, builder.Instance(layer, inner, 0, 0));
        DrawingBuilder::Add(model, builder.Instance(layer, outer, 5, 5));
        ASSERT_EQ(builder.drawing()->symbolCount, 0);

        std::string path = dir_.file("nested.obj");
        ASSERT_EQ(builder.Write(path, release), 0);
        std::string bytes = testsupport::ReadFile(path);
        ASSERT_GE(bytes.size(), 24u);
        uint32_t section3 = 0;
        for (int k = 0; k < 4; ++k)
            section3 = (section3 << 8) | static_cast<uint8_t>(bytes[20 + k]);
        ASSERT_LT(section3, bytes.size());
        EXPECT_EQ(static_cast<uint8_t>(bytes[section3]), 3);  // 0..63 take one byte

        ObjDrawing* read = Open(path);
        ASSERT_NE(read, nullptr);
        ASSERT_EQ(read->symbolCount, 3);
        ObjModel* readModel = objFindModel(read, "Model 1");
        ASSERT_NE(readModel, nullptr);
        ASSERT_NE(readModel->objects, nullptr);
        ASSERT_EQ(readModel->objects->type, OBJ_CLASS_INSTANCE);
        // Follow the chain of definitions: each holds its line, then (but the
        // last) an instance of the next symbol.
        ObjSymbol* symbol = static_cast<ObjInstance*>(readModel->objects)->instance.symbol;
        const struct {
            const char* name;
            double lineX;
            bool hasInstance;
        } chain[] = {{"Outer", 1, true}, {"Inner", 2, true}, {"Deepest", 3, false}};
        for (const auto& link : chain) {
            SCOPED_TRACE(link.name);
            ASSERT_NE(symbol, nullptr);
            EXPECT_STREQ(symbol->name, link.name);
            EXPECT_EQ(objFindSymbol(read, link.name, false), symbol);
            ObjObject* first = symbol->objects;
            ASSERT_NE(first, nullptr);
            ASSERT_EQ(first->type, OBJ_CLASS_LINE);
            EXPECT_EQ(static_cast<ObjLine*>(first)->start[0], link.lineX);
            if (!link.hasInstance) {
                EXPECT_EQ(first->next, nullptr);
                break;
            }
            ASSERT_NE(first->next, nullptr);
            ASSERT_EQ(first->next->type, OBJ_CLASS_INSTANCE);
            symbol = static_cast<ObjInstance*>(first->next)->instance.symbol;
        }
    }
}

TEST_F(ObjLoadTest, NamedFramesGoAheadInFileOrder)
{
    Image image;
    image.classes = {{"gobject", 7}};
    image.data = BodyV0({});
    std::string frame = Int(1) + Reals({0, 0, 1}) + Reals({1, 0, 0}) + Reals({0, 1, 0});
    image.sections[6] = Int(0) + Int(2) + FixedName("F1") + frame + FixedName("F2") + frame;
    ObjDrawing* drawing = Open(Put("frames.obj", image.Build()));
    ASSERT_NE(drawing, nullptr);
    ASSERT_NE(drawing->namedFrames, nullptr);
    EXPECT_STREQ(drawing->namedFrames->name, "F1");
    EXPECT_EQ(drawing->namedFrames->vectors[0][2], 1);
    ASSERT_NE(drawing->namedFrames->next, nullptr);
    EXPECT_STREQ(drawing->namedFrames->next->name, "F2");
}

// ---------------------------------------------------------------------------
// Malformed drawings: a negative code (no drawing) or the bad part left out.

TEST_F(ObjLoadTest, MalformedDrawingsFailCleanly)
{
    const struct {
        const char* what;
        int section;
        std::string bytes;
        bool loads;
    } cases[] = {
        {"variable record of length -1", 4, Int(0) + Int(-1) + Text("x"), false},
        {"variable record of class 1", 4, Block(1, Text("x")), false},
        {"variable record longer than the file", 4, Int(0) + Int(5000) + Text("x"), false},
        {"$COLORTBL count -1", 4, Record("$COLORTBL", Int(-1)) + Record("$END", ""), false},
        {"$COLORTBL index -1", 4,
         Record("$COLORTBL", Int(1) + Int(-1) + OptText("n") + Int(1) + Int(1) + Int(1)) + Record("$END", ""),
         true},
        {"$PARAMS pair count 2^15", 4, Record("$PARAMS", Int(0) + Int(0) + Int(0x7FFF) + Int(0)), false},
        {"symbol count 2^31", 3, Int(0x7FFFFFFF), false},
        {"layer count 2^31", 2, Int(0x7FFFFFFF), false},
        {"named frame count 2^31", 6, Int(0) + Int(0x7FFFFFFF), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Image image;
        image.classes = {{"gobject", 7}, {"symbmast", 2}};
        image.data = BodyV0({{"Model 1", {}}});
        image.sections[c.section] = c.bytes;
        ObjDrawing* drawing = Open(Put("bad.obj", image.Build()));
        EXPECT_EQ(drawing != nullptr, c.loads);
        if (drawing) {
            for (int k = 0; k < 16; ++k)
                EXPECT_EQ(drawing->colors[k][0], 0);
        }
    }

    // The drawing body: counts beyond the bytes, a work plane of another class.
    Image image;
    image.classes = {{"gobject", 7}, {"line", 3}};
    image.data = FixedName("D") + Int(0x7FFFFFFF);
    EXPECT_EQ(Open(Put("models.obj", image.Build())), nullptr);
    image.classes = {{"file", 10}, {"gobject", 7}, {"line", 3}};
    image.data = OptText("D") + Int(0) + Int(0) + Int(0) + Int(0) + Int(0) + Int(0) + Int(1) +
                 OptText("Model 1") + Int(0) + Int(1) + Int(0) + Block(2, LineBody(0)) + Int(0) + Int(0);
    EXPECT_EQ(Open(Put("plane.obj", image.Build())), nullptr);

    // Not an object file, or no file at all.
    EXPECT_EQ(Open(Put("text.obj", "hello, this is not a drawing at all; it only has text in it....")),
              nullptr);
    EXPECT_EQ(Open(dir_.file("missing.obj")), nullptr);
    EXPECT_EQ(objLoadDrawing(nullptr, "x", IO_FLAG_READ), IO_ERR_BAD_ARG);
}

TEST_F(ObjLoadTest, LargeObjectsTravelInLongLengthPieces)
{
    // A spline of 4000 points is some 100 KB: several pieces under one
    // long-length slot, inside a symbol's definition too.
    DrawingBuilder builder;
    int layer = builder.AddLayer("Layer1");
    ObjModel* model = builder.AddModel("Model 1");
    ObjSpline* big = builder.BezierSpline(layer, 4000);
    for (int k = 0; k < 4000; ++k)
        objSplinePoint(big, k)[0] = k * 0.1;
    DrawingBuilder::Add(model, big);
    ObjSymbol* symbol = builder.AddSymbol("Big");
    DrawingBuilder::Append(&symbol->objects, builder.BezierSpline(layer, 4000));
    DrawingBuilder::Add(model, builder.Instance(layer, symbol, 0, 0));
    DrawingBuilder::Add(model, builder.Line(layer, 0, 0, 1, 1));
    std::string path = dir_.file("big.obj");
    ASSERT_EQ(builder.Write(path, 700), 0);
    EXPECT_GT(testsupport::ReadFile(path).size(), 2u * 0x7F00);
    ObjDrawing* read = Open(path);
    ASSERT_NE(read, nullptr);
    objbuild::ExpectSameDrawing(builder.drawing(), read);
}

TEST_F(ObjLoadTest, DrawingReadFromAFileWritesBackTheSame)
{
    for (int release : {100, 212, 700}) {
        SCOPED_TRACE(release);
        std::string first = dir_.file("first.obj");
        std::string second = dir_.file("second.obj");
        {
            DrawingBuilder builder;
            objbuild::FullDrawing(builder);
            ASSERT_EQ(builder.Write(first, release), 0);
        }
        ObjDrawing* read = Open(first);
        ASSERT_NE(read, nullptr);
        // Written again as the release it was found to be, over the file itself.
        ASSERT_EQ(objLoadDrawing(read, first.c_str(), IO_FLAG_WRITE), 0);
        ASSERT_EQ(objLoadDrawing(read, second.c_str(), IO_FLAG_WRITE), 0);
        ObjDrawing* again = Open(first);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(again->release, release);
        objbuild::ExpectSameDrawing(read, again);
        EXPECT_EQ(testsupport::ReadFile(first).substr(64), testsupport::ReadFile(second).substr(64));
    }
}

TEST_F(ObjLoadTest, WritingKeepsTheOriginalWhenItFails)
{
    std::string path = Put("keep.obj", "original");
    DrawingBuilder builder;
    objbuild::FullDrawing(builder);
    // A write path inside a missing folder cannot be created.
    EXPECT_LT(builder.Write(dir_.file("no/such/folder.obj"), 700), 0);
    EXPECT_EQ(testsupport::ReadFile(path), "original");
    ASSERT_EQ(builder.Write(path, 700), 0);
    ObjDrawing* read = Open(path);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->release, 700);
}

// ---------------------------------------------------------------------------
// Fuzz seeds: with KV_WRITE_OBJLOAD_SEEDS set to a folder, the seeds of the
// loader's fuzz target are written there; the seeds in the source tree must
// all load.

TEST_F(ObjLoadTest, FuzzSeedsLoad)
{
    const char* out = std::getenv("KV_WRITE_OBJLOAD_SEEDS");
    if (out && *out) {
        std::string folder = out;
        for (int release : {100, 212, 700}) {
            DrawingBuilder builder;
            objbuild::FullDrawing(builder);
            ASSERT_EQ(builder.Write(folder + "/full" + std::to_string(release) + ".obj", release), 0);
        }
        Image image;
        image.classes = {{"gobject", 7}, {"line", 3}, {"layrtbl", 1}, {"symbmast", 2}};
        image.data = BodyV0({{"Model 1", {Block(1, LineBody(0))}}});
        image.sections[2] = Int(1) + OptText("Layer1") + Int(1) + Int(0) + Int(0) + Int(0) + Int(0) + Real(0);
        image.sections[3] =
            Int(1) + OptText("S") + Int(1) + Block(1, LineBody(1)) + Int(0) + Reals({0, 0, 0}) + Int(1);
        image.sections[4] = Record("$PENWEIGHTS", Int(1) + Real(0.5)) + Record("gDesignView", Bytes({1, 1})) +
                            Record("$END", "");
        testsupport::WriteFile(folder + "/hand_v0.obj", image.Build());
    }
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (!source)
        GTEST_SKIP() << "KV_SOURCE_DIR not set";
    std::string folder = std::string(source) + "/fuzz/corpus/objload/";
    int seeds = 0;
    for (const char* name : {"full100.obj", "full212.obj", "full700.obj", "hand_v0.obj"}) {
        ObjDrawing* drawing = Open(folder + name);
        EXPECT_NE(drawing, nullptr) << name;
        if (drawing)
            ++seeds;
    }
    EXPECT_EQ(seeds, 4);
}

}  // namespace
