// The bag-model file reader through a recording WK_CADReaderCallBacks: every
// call is logged as one line of text, so that each case states the exact
// calls a file must give. Files are written with the test bag writer (whose
// hex is checked against IEEE-754 bytes here) into a temporary folder.
#include "carton3d/WK_BagModelFile.h"
#include "carton3d/WK_CADReaderCallBacks.h"
#include "carton3d/mySAXHandler.h"
#include "support/bag_xml_writer.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace bag_reader_test {

using testsupport::BagXml;
using testsupport::HexDouble;
using testsupport::HexDoubles;
using testsupport::HexInt;
using testsupport::VertexRecord;

// Prints at most six significant digits, so expected lines can use short decimals: colour byte
// 0x33 is 51/255 and logs as 0.2, and 10 logs without a point. A difference beyond the sixth digit
// does not show in a comparison.
std::string Num(double value)
{
    // The longest finite result of %g is about 13 characters, as in -1.23457e-308, so 40 bytes
    // never truncate it.
    char text[40];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Each override writes its arguments into one blank-separated line. The expected strings below
// depend on that exact layout, so a change to a line's format has to be made in both places.
class RecordingCallbacks : public WK_CADReaderCallBacks {
public:
    std::vector<std::string> log;
    // Stays 0 until Error is called, which is how a case states that no error was reported. A
    // second Error call would replace the code and message here, while the log would keep a line
    // for both.
    int32_t errorCode = 0;
    std::string errorMessage;

    void Add(const std::string& line) { log.push_back(line); }
    void BeginCAD() override { Add("BeginCAD"); }
    void Edge(double x1, double y1, double x2, double y2, int32_t kind) override
    {
        Add("Edge " + Num(x1) + " " + Num(y1) + " " + Num(x2) + " " + Num(y2) + " " + std::to_string(kind));
    }
    void EndCAD() override { Add("EndCAD"); }
    void BeginVertexPool(int32_t count) override { Add("BeginVertexPool " + std::to_string(count)); }
    void Vertex(double x, double y, double z) override
    {
        Add("Vertex " + Num(x) + " " + Num(y) + " " + Num(z));
    }
    void EndVertexPool() override { Add("EndVertexPool"); }
    void UpVector(double x, double y, double z, int32_t count) override
    {
        Add("UpVector " + Num(x) + " " + Num(y) + " " + Num(z) + " " + std::to_string(count));
    }
    void BeginSurface(const char* name, int32_t count, int32_t priority, int32_t glue) override
    {
        // The line gives count, priority and glue group in parameter order, so GlueGroupID 4 and
        // Priority 5 end it as "5 4". The name goes straight into a std::string and therefore must
        // not be null; the other calls that take a name need the same.
        Add("BeginSurface " + std::string(name) + " " + std::to_string(count) + " " +
            std::to_string(priority) + " " + std::to_string(glue));
    }
    void Triangle(int32_t a, int32_t b, int32_t c, const D3_Vector& na, const D3_Vector& nb,
                  const D3_Vector& nc, const double uva[2], const double uvb[2], const double uvc[2]) override
    {
        // Only part of the data is logged: the whole normal of the first corner but just z of the
        // other two, and of the (u, v) pairs both values of the first, u of the second and v of
        // the third. With the vertices of ThreeVertices this ends in "uv 10 20 20 60". A fault in
        // a value left out here would not fail a log comparison.
        Add("Triangle " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + " n " +
            Num(na.x) + " " + Num(na.y) + " " + Num(na.z) + " " + Num(nb.z) + " " + Num(nc.z) + " uv " +
            Num(uva[0]) + " " + Num(uva[1]) + " " + Num(uvb[0]) + " " + Num(uvc[1]));
    }
    void EndSurface() override { Add("EndSurface"); }
    void EndSurfaces() override { Add("EndSurfaces"); }
    void ReflectionMap(const char* finish, double shadows, double highlights) override
    {
        Add("ReflectionMap " + std::string(finish) + " " + Num(shadows) + " " + Num(highlights));
    }
    void Floor(double reflection) override { Add("Floor " + Num(reflection)); }
    void SceneColor(double r, double g, double b) override
    {
        Add("SceneColor " + Num(r) + " " + Num(g) + " " + Num(b));
    }
    void SubstrateColor(double r, double g, double b) override
    {
        Add("SubstrateColor " + Num(r) + " " + Num(g) + " " + Num(b));
    }
    void Graphics(const char* name, bool active, double ou, double ov, double rotation, double scale) override
    {
        Add("Graphics " + std::string(name) + " " + (active ? "on" : "off") + " " + Num(ou) + " " + Num(ov) +
            " " + Num(rotation) + " " + Num(scale));
    }
    void Panel(const char* name, double left, double bottom, double right, double top, int32_t face,
               double r0, double r1, double r2, double r3) override
    {
        // The order is left, bottom, right, top, face, then r0 to r3, so "Panel A 1 0 2 0 3 0 0 0
        // 0" has left 1, right 2 and face 3.
        Add("Panel " + std::string(name) + " " + Num(left) + " " + Num(bottom) + " " + Num(right) + " " +
            Num(top) + " " + std::to_string(face) + " " + Num(r0) + " " + Num(r1) + " " + Num(r2) + " " +
            Num(r3));
    }
    void Error(int32_t code, const char* message) override
    {
        errorCode = code;
        errorMessage = message;
        // The log takes only the code; the wording is kept in errorMessage, so tests that compare
        // log lines do not depend on it.
        Add("Error " + std::to_string(code));
    }
};

// The callbacks are held by value, so the log and the error outlive the read and the temporary
// file.
struct ReadResult {
    bool ok;
    RecordingCallbacks calls;
};

// By default the die (CAD) is not read and the appearance is, so a test about the die has to pass
// true for readCAD.
ReadResult ReadText(const std::string& text, bool readCAD = false, bool readAppearance = true)
{
    // Declared before the read so that the folder lasts until ReadBagModelFile has returned;
    // nothing in the result refers to the file afterwards.
    testsupport::TempDir dir;
    const std::string path = dir.file("model.bag");
    testsupport::WriteFile(path, text);
    ReadResult result;
    result.ok = ReadBagModelFile(path.c_str(), readCAD, readAppearance, &result.calls);
    return result;
}

// Three corner normals of three values each, all (0, 0, 1), so a triangle's log line has "n 0 0 1
// 1 1".
const double kZ[9] = {0, 0, 1, 0, 0, 1, 0, 0, 1};

// The indices are written unchecked, so that cases can ask for bad ones such as -1 or the pool's
// size.
std::string Tri(int32_t a, int32_t b, int32_t c)
{
    return testsupport::TriangleRecord(a, b, c, kZ);
}

// Three vertices (1, 2, 3) .. (3, 4, 5) with (u, v) = (10 i, 20 i).
std::string ThreeVertices()
{
    return VertexRecord(1, 2, 3, 10, 20) + VertexRecord(2, 3, 4, 20, 40) + VertexRecord(3, 4, 5, 30, 60);
}

// A document with one read Appearance holding `solid` after `before`.
std::string Doc(const std::string& appearanceBody, const std::string& after = "",
                const std::string& appearanceAttributes = " MajorVersion=\"2\"")
{
    // CurrentAppearance 0 picks the single Appearance, so its content is read. The attribute text
    // must bring its own leading blank; an empty one drops MajorVersion, which the reader reports
    // as error 2. Whatever is in `after` follows the Appearance inside the same Document.
    return "<?xml version=\"1.0\"?>\n<Document CurrentAppearance=\"0\"><Appearance" + appearanceAttributes +
           ">" + appearanceBody + "</Appearance>" + after + "</Document>";
}

// The pool size is text and is not derived from the pool, so a case can state a size that is
// wrong, negative or far too large for the records given.
std::string Solid(const std::string& pool, const std::string& surfaces, const std::string& poolSize = "3")
{
    return "<RenderSolid Up=\"" + HexDoubles({0, 1, 0}) + "\" NumberOfTriangles=\"1\"><VertexPool Size=\"" +
           poolSize + "\">" + pool + "</VertexPool>" + surfaces + "</RenderSolid>";
}

// The default states one triangle. Passing other attributes replaces the count, and an empty
// string leaves it out; the glue group 4 and priority 5 are written in either case.
std::string Surface(const std::string& records, const std::string& attributes = " NumberOfTriangles=\"1\"")
{
    return "<Surface Name=\"S\"" + attributes + " GlueGroupID=\"4\" Priority=\"5\">" + records + "</Surface>";
}

// Keeps the order of the log. The match is at the start of the line, so "Vertex" leaves out
// "BeginVertexPool" and "EndVertexPool"; an empty prefix keeps every line, Error lines included.
std::vector<std::string> Only(const std::vector<std::string>& log, const std::string& prefix)
{
    std::vector<std::string> kept;
    for (const std::string& line : log)
        if (line.compare(0, prefix.size(), prefix) == 0)
            kept.push_back(line);
    return kept;
}

TEST(BagXmlWriter, HexIsTheLittleEndianIeeeBytes)
{
    // 1.0 = 0x3FF0000000000000, -2.5 = 0xC004000000000000, 0.1 =
    // 0x3FB999999999999A; least significant byte first.
    EXPECT_EQ(HexDouble(1.0), "000000000000F03F");
    // -2.5 is -1.25 times 2, so sign and exponent give C00 and the fraction .25 gives the 4 after
    // it; reversed by bytes, C004 ends the text as 04C0.
    EXPECT_EQ(HexDouble(-2.5), "00000000000004C0");
    EXPECT_EQ(HexDouble(0.1), "9A9999999999B93F");
    EXPECT_EQ(HexInt(1), "01000000");
    // Negative integers are two's complement: -2 is 0xFFFFFFFE, so FE comes first.
    EXPECT_EQ(HexInt(-2), "FEFFFFFF");
    EXPECT_EQ(HexInt(0x12345678), "78563412");
}

// One file and what reading it must give. A case passes only if the result, the error code and the
// selected log lines all match, so an empty `expected` states that no such call was made.
struct ReaderCase {
    const char* what;
    std::string text;
    bool readCAD;
    bool ok;
    // 0 means no error was reported. The failing cases in this table all expect 2, the code for a
    // version or format the reader refuses; 1 is tested separately with a file that cannot be
    // opened.
    int32_t errorCode;
    std::string prefix;                 // only log lines starting with this are compared
    std::vector<std::string> expected;  // those lines, in order
};

std::vector<ReaderCase> ReaderCases()
{
    const std::string oneTriangle = Surface(Tri(0, 1, 2));
    // Each Appearance holds one vertex with its own coordinates, so the logged vertex tells which
    // of the three was read.
    const std::string threeAppearances =
        "<?xml version=\"1.0\"?><Document CurrentAppearance=\"1\">"
        "<Appearance MajorVersion=\"2\"><RenderSolid><VertexPool Size=\"1\">" +
        VertexRecord(1, 1, 1, 0, 0) +
        "</VertexPool></RenderSolid></Appearance>"
        "<Appearance MajorVersion=\"2\"><RenderSolid><VertexPool Size=\"1\">" +
        VertexRecord(2, 2, 2, 0, 0) +
        "</VertexPool></RenderSolid></Appearance>"
        "<Appearance MajorVersion=\"2\"><RenderSolid><VertexPool Size=\"1\">" +
        VertexRecord(3, 3, 3, 0, 0) + "</VertexPool></RenderSolid></Appearance></Document>";
    std::string withoutCurrent = threeAppearances;
    // The 22 characters removed are the leading blank, the 17 letters of the name, the equals sign
    // and the quoted digit; a longer value would need another length.
    withoutCurrent.replace(withoutCurrent.find(" CurrentAppearance=\"1\""), 22, "");

    std::string broken;
    const std::string pool = ThreeVertices();
    // Pieces of seven digits end in the middle of a two-digit byte, so the reader has to join
    // digits across line ends. As seven is odd, i alternates between even and odd, and every
    // second break carries extra blanks as well as the line feed.
    for (size_t i = 0; i < pool.size(); i += 7)
        broken += pool.substr(i, 7) + (i % 2 ? " \n  " : "\n");
    std::string tabbed = pool;
    // Lands inside the third two-digit byte. Unlike the blanks and line feeds in `broken`, a tab
    // is not skipped, so the record fails and no vertex is reported.
    tabbed.insert(5, "\t");

    // Only panel A gets these. Panel B still logs left 1 and right 2 in its case, so the edges
    // carry over from the previous panel just as the face does.
    const std::string panelAttrs = "Left=\"" + HexDouble(1) + "\" Right=\"" + HexDouble(2) + "\"";
    // The first E holds a second record of nines which must not show up as an Edge; the second E
    // shows that reading goes on after it.
    const std::string cad = [] {
        return "<CAD Version=\"0.90\"><E>" + testsupport::EdgeRecord(1, 2, 3, 4, 7) +
               testsupport::EdgeRecord(9, 9, 9, 9, 9) + "</E><E>" + testsupport::EdgeRecord(5, 6, 7, 8, 2) +
               "</E></CAD>";
    }();
    std::string cad91 = cad;
    // The first match is the Version attribute, because the hex records contain no point.
    cad91.replace(cad91.find("0.90"), 4, "0.91");

    std::string lowerRecord = VertexRecord(1, 2, 3, 10, 20);
    lowerRecord[15] = 'f';  // 3FF0.. of 1.0 written as 3fF0..
    // 0.5 ends in E03F, so lower-casing does change the text. In an attribute that only loses the
    // value and the default 0 is logged, while the same fault in a vertex record ends the read
    // with error 2.
    std::string lowerAttribute = HexDouble(0.5);
    for (char& c : lowerAttribute)
        c = char(std::tolower(c));

    // Cases with an empty prefix compare the complete sequence, so they also prove that nothing
    // extra was called: the Surface inside Graphics begins no surface, and the lower-case
    // SubstrateColor gives no call. In the whole-model case UpVector is expected after
    // EndVertexPool, although Up stands on the RenderSolid element around the pool. The oversized
    // and negative counts must fail before BeginVertexPool or BeginSurface, so a receiver never
    // sees a count it might allocate for.
    return {
        {"CurrentAppearance 1 of 3 reads the second",
         threeAppearances,
         false,
         true,
         0,
         "Vertex",
         {"Vertex 2 2 2"}},
        {"without CurrentAppearance none is read", withoutCurrent, false, true, 0, "Vertex", {}},
        {"a whole model in order",
         Doc("<Reflection Map=\"Glossy\" Shadows=\"" + HexDouble(0.25) + "\" Highlights=\"" +
             HexDouble(0.75) + "\"/><Floor Reflection=\"" + HexDouble(0.5) + "\"/>" +
             Solid(ThreeVertices(), oneTriangle)),
         false,
         true,
         0,
         "",
         {"ReflectionMap Glossy 0.25 0.75", "Floor 0.5", "BeginVertexPool 3", "Vertex 1 2 3", "Vertex 2 3 4",
          "Vertex 3 4 5", "EndVertexPool", "UpVector 0 1 0 1", "BeginSurface S 1 5 4",
          "Triangle 0 1 2 n 0 0 1 1 1 uv 10 20 20 60", "EndSurface", "EndSurfaces"}},
        {"MajorVersion missing",
         Doc(Solid(ThreeVertices(), oneTriangle), "", ""),
         false,
         false,
         2,
         "Vertex",
         {}},
        {"MajorVersion 3",
         Doc(Solid(ThreeVertices(), oneTriangle), "", " MajorVersion=\"3\""),
         false,
         false,
         2,
         "Vertex",
         {}},
        {"Size 3 with 4 records: the fourth is ignored",
         Doc(Solid(ThreeVertices() + VertexRecord(7, 7, 7, 7, 7), "")),
         false,
         true,
         0,
         "Vertex",
         {"Vertex 1 2 3", "Vertex 2 3 4", "Vertex 3 4 5"}},
        {"records broken over lines with blanks",
         Doc(Solid(broken, "")),
         false,
         true,
         0,
         "Vertex",
         {"Vertex 1 2 3", "Vertex 2 3 4", "Vertex 3 4 5"}},
        {"a tab inside a record shifts it into a format error",
         Doc(Solid(tabbed, "")),
         false,
         false,
         2,
         "Vertex",
         {}},
        {"a Surface without NumberOfTriangles begins no surface",
         Doc(Solid(ThreeVertices(), Surface(Tri(2, 1, 0), ""))),
         false,
         true,
         0,
         "BeginSurface",
         {}},
        {"CAD 0.90 with readCAD: the first record of each E",
         "<Document>" + cad + "</Document>",
         true,
         true,
         0,
         "",
         {"BeginCAD", "Edge 1 2 3 4 7", "Edge 5 6 7 8 2", "EndCAD"}},
        {"CAD 0.91 with readCAD", "<Document>" + cad91 + "</Document>", true, false, 2, "Edge", {}},
        {"CAD 0.91 without readCAD is skipped unread",
         "<Document>" + cad91 + "</Document>",
         false,
         true,
         0,
         "",
         {}},
        {"a Panel without Face repeats the previous one's",
         "<Document><Panel Name=\"A\" Face=\"3\" " + panelAttrs + "/><Panel Name=\"B\"><Rectangle Top=\"" +
             HexDouble(9) + "\"/></Panel></Document>",
         false,
         true,
         0,
         "Panel",
         {"Panel A 1 0 2 0 3 0 0 0 0", "Panel B 1 0 2 9 3 0 0 0 0"}},
        {"a lower-case attribute keeps its default",
         Doc("<Reflection Map=\"M\" Shadows=\"" + lowerAttribute + "\" Highlights=\"" + HexDouble(0.5) +
             "\"/>"),
         false,
         true,
         0,
         "Reflection",
         {"ReflectionMap M 0 0.5"}},
        {"a lower-case record is a format error",
         Doc(Solid(lowerRecord, "", "1")),
         false,
         false,
         2,
         "Vertex",
         {}},
        {"triangle index = Size",
         Doc(Solid(ThreeVertices(), Surface(Tri(0, 3, 1)))),
         false,
         false,
         2,
         "Triangle",
         {}},
        {"triangle index -1",
         Doc(Solid(ThreeVertices(), Surface(Tri(0, -1, 1)))),
         false,
         false,
         2,
         "Triangle",
         {}},
        {"Size -1", Doc(Solid("", "", "-1")), false, false, 2, "BeginVertexPool", {}},
        {"Size 10^9 in a small file",
         Doc(Solid(ThreeVertices(), "", "1000000000")),
         false,
         false,
         2,
         "BeginVertexPool",
         {}},
        {"NumberOfTriangles 10^9 in a small file",
         Doc(Solid(ThreeVertices(), Surface(Tri(0, 1, 2), " NumberOfTriangles=\"1000000000\""))),
         false,
         false,
         2,
         "BeginSurface",
         {}},
        {"an Appearance without a complete RenderSolid does not swallow the Panels",
         Doc("<RenderSolid><VertexPool>" + ThreeVertices() + "</VertexPool></RenderSolid>",
             "<Panel Name=\"P1\" Face=\"1\"/><Panel Name=\"P2\" Face=\"2\"/>"),
         false,
         true,
         0,
         "Panel",
         {"Panel P1 0 0 0 0 1 0 0 0 0", "Panel P2 0 0 0 0 2 0 0 0 0"}},
        {"an Appearance without RenderSolid does not swallow the Panels",
         Doc("<Reflection Map=\"M\"/>", "<Panel Name=\"P1\" Face=\"1\"/><Panel Name=\"P2\" Face=\"2\"/>"),
         false,
         true,
         0,
         "Panel",
         {"Panel P1 0 0 0 0 1 0 0 0 0", "Panel P2 0 0 0 0 2 0 0 0 0"}},
        {"colours: well-formed ones only",
         Doc("", "", " MajorVersion=\"2\" SceneColor=\"#FF0033\" SubstrateColor=\"#ff0033\""),
         false,
         true,
         0,
         "",
         {"SceneColor 1 0 0.2"}},
        {"Graphics: defaults, values, children skipped",
         Doc("<Graphics Name=\"G\" Active=\"1\" Rotation=\"" + HexDouble(90) +
             "\"><Surface NumberOfTriangles=\"1\"/></Graphics>"),
         false,
         true,
         0,
         "",
         {"Graphics G on 0 0 90 1"}},
    };
}

TEST(BagModelReader, Cases)
{
    // The returned vector lives until the loop ends, so the reference to each case stays valid.
    for (const ReaderCase& c : ReaderCases()) {
        SCOPED_TRACE(c.what);
        ReadResult result = ReadText(c.text, c.readCAD);
        EXPECT_EQ(result.ok, c.ok);
        // Prints the reader's message on a mismatch, since the log shows only the code.
        EXPECT_EQ(result.calls.errorCode, c.errorCode) << result.calls.errorMessage;
        // Without a prefix every call but the error report is compared.
        std::vector<std::string> compared;
        // The codes were compared above, so with an empty prefix the Error lines are dropped here
        // and `expected` need not list them.
        for (const std::string& line : Only(result.calls.log, c.prefix))
            if (!c.prefix.empty() || line.compare(0, 5, "Error") != 0)
                compared.push_back(line);
        EXPECT_EQ(compared, c.expected);
    }
}

// The first Surface has no count and the second has one. A receiver must therefore cope with
// Triangle calls that come before any BeginSurface, as the bag builder does by dropping them.
TEST(BagModelReader, SurfaceWithoutCountStillHandsOverItsTriangles)
{
    ReadResult result =
        ReadText(Doc(Solid(ThreeVertices(), Surface(Tri(2, 1, 0), "") + Surface(Tri(0, 1, 2)))));
    ASSERT_TRUE(result.ok);
    // The whole filtered list is compared, so this also states that the surface without a count
    // added no BeginSurface of its own.
    EXPECT_EQ(Only(result.calls.log, "BeginSurface"), std::vector<std::string>{"BeginSurface S 1 5 4"});
    EXPECT_EQ(Only(result.calls.log, "Triangle").size(), 2u);
}

TEST(BagModelReader, SurfacesTogetherClaimNoMoreTrianglesThanTheFileHolds)
{
    // Two surfaces of one record each; their counts (six digits, so that the
    // file's length does not depend on them) are a share of what the file
    // can hold at 168 digits a triangle.
    const auto text = [](int32_t count) {
        // Six padded digits and the terminating zero take seven of the eight bytes, so a count
        // must stay below a million.
        char digits[8];
        std::snprintf(digits, sizeof digits, "%06d", count);
        const std::string attributes = std::string(" NumberOfTriangles=\"") + digits + "\"";
        return Doc(
            Solid(ThreeVertices(), Surface(Tri(0, 1, 2), attributes) + Surface(Tri(2, 1, 0), attributes)));
    };
    // A triangle record has three indices of 8 hex digits and nine normal values of 16, and 24 +
    // 144 = 168. The division takes the whole file's length, markup included, so it gives an upper
    // bound and not the number of records present.
    const int32_t capacity = int32_t(text(0).size() / 168);
    // From 4 on, half the capacity is at least 2 and so exceeds the one record in each surface,
    // which shows that the limit is the file's length and not the records found. It also keeps
    // capacity / 2 + 1 below the capacity, so the first surface alone still fits in the failing
    // cases.
    ASSERT_GE(capacity, 4);
    const struct {
        int32_t count;
        bool ok;
    } cases[] = {{capacity / 2, true}, {capacity / 2 + 1, false}, {capacity, false}};
    // With a capacity of 8, counts of 4 and 4 fit, 5 and 5 claim 10 and fail, and so do 8 and 8.
    // An odd capacity of 9 gives the same outcome, with 4 and 4 against 5 and 5.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        ReadResult result = ReadText(text(c.count));
        EXPECT_EQ(result.ok, c.ok);
        // In the failing cases the first surface has already been begun when the second one's
        // count exceeds what is left, hence one call and not none.
        EXPECT_EQ(Only(result.calls.log, "BeginSurface").size(), c.ok ? 2u : 1u);
    }
}

TEST(BagModelReader, VersionMessages)
{
    ReadResult model = ReadText(Doc(Solid(ThreeVertices(), ""), "", " MajorVersion=\"1\""));
    EXPECT_EQ(model.calls.errorMessage, "Unsupported version of the bag's 3D model.");
    // The die is read only with readCAD set; without it the same version would be skipped and give
    // no message.
    ReadResult die = ReadText("<Document><CAD Version=\"0.91\"><E/></CAD></Document>", true);
    EXPECT_EQ(die.calls.errorMessage, "Unsupported version of bag die description.");
    // The version is accepted here, so the E inside another E is what fails, and it has a message
    // of its own.
    ReadResult nested = ReadText("<Document><CAD Version=\"0.90\"><E><E/></E></CAD></Document>", true);
    EXPECT_EQ(nested.calls.errorMessage, "Unsupported format of bag die description.");
    ReadResult twice =
        ReadText(Doc("<RenderSolid><VertexPool Size=\"0\"/><VertexPool Size=\"0\"/></RenderSolid>"));
    EXPECT_TRUE(twice.ok);  // the second pool comes in the wrong state and is skipped
}

TEST(BagModelReader, LongNamesAreCutAt1023BytesOnACharacterBoundary)
{
    // Far above the limit and one byte per character, so the cut falls at exactly 1023 bytes.
    const std::string ascii(2000, 'n');
    // 1022 ASCII bytes and then a two-byte character: cutting at 1023 would
    // split it, so 1022 bytes remain.
    const std::string accented = std::string(1022, 'a') + "\xC3\xA9" + std::string(10, 'b');
    for (const std::string& name : {ascii, accented}) {
        ReadResult result = ReadText("<Document><Panel Name=\"" + name + "\"/></Document>");
        ASSERT_TRUE(result.ok);
        ASSERT_EQ(result.calls.log.size(), 1u);
        const std::string line = result.calls.log[0];
        // The name starts after the six characters of "Panel " and runs to the next blank; this
        // works because neither test name contains one.
        const std::string kept = line.substr(6, line.find(' ', 6) - 6);
        EXPECT_EQ(kept, name.substr(0, name == ascii ? 1023 : 1022));
    }
    // The finish name has the same limit as a panel's name: a run of 1023 letters must be there
    // and one of 1024 must not.
    ReadResult map = ReadText(Doc("<Reflection Map=\"" + ascii + "\"/>"));
    ASSERT_EQ(map.calls.log.size(), 1u);
    EXPECT_EQ(map.calls.log[0].find(std::string(1024, 'n')), std::string::npos);
    EXPECT_NE(map.calls.log[0].find(std::string(1023, 'n')), std::string::npos);
}

TEST(BagModelReader, FileAndXmlErrors)
{
    RecordingCallbacks missing;
    // A file that cannot be opened gives code 1; trouble with the contents gives 2, even for the
    // empty file at the end of this test.
    EXPECT_FALSE(ReadBagModelFile("/nonexistent/kv/model.bag", false, true, &missing));
    EXPECT_EQ(missing.errorCode, 1);
    EXPECT_EQ(missing.errorMessage, "Could not open the .bag file.");

    // What was read before the error stays with the callbacks.
    ReadResult malformed = ReadText("<Document><Panel Name=\"A\"/><Panel Name=\"B\"></Document>");
    // Panel B's start tag is well formed, yet no call is made for it. A panel is reported when its
    // element ends, which is also how the Rectangle child can still supply its edges.
    EXPECT_FALSE(malformed.ok);
    EXPECT_EQ(malformed.calls.errorCode, 2);
    // Only the presence of a message is required here, not its wording.
    EXPECT_FALSE(malformed.calls.errorMessage.empty());
    EXPECT_EQ(Only(malformed.calls.log, "Panel"), std::vector<std::string>{"Panel A 0 0 0 0 0 0 0 0 0"});

    ReadResult empty = ReadText("");
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.calls.errorCode, 2);
}

TEST(BagModelReader, ExternalEntitiesAreNeverLoaded)
{
    // Holds the two outside files for the whole test; ReadText puts each model into a folder of
    // its own, so they are reached by full path.
    testsupport::TempDir dir;
    const std::string secret = "SECRET-TEXT-FROM-OUTSIDE";
    testsupport::WriteFile(dir.file("outside.dtd"), "<!ENTITY leak \"" + secret + "\">\n");
    testsupport::WriteFile(dir.file("secret.txt"), secret);
    // Two routes to outside text: here an external DTD defines an entity used in an attribute, and
    // below an external entity is used as element content.
    const std::string viaDtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE Document SYSTEM \"" +
                               dir.file("outside.dtd") +
                               "\">\n<Document><Panel Name=\"x&leak;y\"/></Document>";
    const std::string viaEntity =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE Document [<!ENTITY leak SYSTEM \"file://" +
        dir.file("secret.txt") + "\">]>\n<Document><Panel Name=\"x\">&leak;</Panel></Document>";
    for (const std::string& text : {viaDtd, viaEntity}) {
        // Whether the read succeeds is left open on purpose: refusing the file and dropping the
        // reference both pass, as long as the text reaches neither a callback nor the error
        // message.
        ReadResult result = ReadText(text);
        for (const std::string& line : result.calls.log)
            EXPECT_EQ(line.find(secret), std::string::npos) << line;
        EXPECT_EQ(result.calls.errorMessage.find(secret), std::string::npos);
    }
}

TEST(BagModelReader, NestedInternalEntitiesAreRefused)
{
    // Ten levels of ten references: 10^10 expansions if nothing stopped them.
    std::string dtd = "<!ENTITY e0 \"laugh\">";
    // Each entity is ten references to the one before, so the declarations stay tiny while e10
    // would expand to 10^10 copies of a five-letter word.
    for (int i = 1; i <= 10; ++i) {
        dtd += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            dtd += "&e" + std::to_string(i - 1) + ";";
        dtd += "\">";
    }
    // The reference stands in the Name attribute, so the panel could only be reported once its
    // name had been expanded; that no Panel is logged shows the parse ended before that.
    ReadResult result = ReadText("<?xml version=\"1.0\"?>\n<!DOCTYPE Document [" + dtd +
                                 "]>\n<Document><Panel Name=\"&e10;\"/></Document>");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.calls.errorCode, 2);
    EXPECT_TRUE(Only(result.calls.log, "Panel").empty());
}

// Nesting up to the bound reads (a Panel after the deep part still comes
// through); one deeper ends the parse at that element, with what came before
// kept. 200,000 deep ends as quickly (bench/bag_model has the figure).
TEST(BagModelReader, NestingDeeperThanTheBoundEndsTheParse)
{
    struct Case {
        int foreignDepth;  // skipped elements nested inside Document
        // Document itself counts as one level: kMaxBagNesting - 1 elements inside it reach the
        // bound exactly and pass, while kMaxBagNesting of them go one beyond.
        bool ok;
    } cases[] = {{0, true}, {kMaxBagNesting - 1, true}, {kMaxBagNesting, false}, {200000, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.foreignDepth);
        std::string text = "<Document><Panel Name=\"A\"/>";
        for (int i = 0; i < c.foreignDepth; ++i)
            text += "<x>";
        for (int i = 0; i < c.foreignDepth; ++i)
            text += "</x>";
        // Reached only if the parse survives the deep part, so the number of logged panels tells
        // whether reading went on after it.
        text += "<Panel Name=\"B\"/></Document>";
        ReadResult result = ReadText(text);
        EXPECT_EQ(result.ok, c.ok);
        std::vector<std::string> panels = Only(result.calls.log, "Panel");
        // Stops here when nothing was logged, because the next line reads the first entry.
        ASSERT_FALSE(panels.empty());
        EXPECT_EQ(panels[0], "Panel A 0 0 0 0 0 0 0 0 0");
        if (c.ok) {
            EXPECT_EQ(panels.size(), 2u);
        } else {
            EXPECT_EQ(panels.size(), 1u);
            EXPECT_EQ(result.calls.errorCode, 2);
            EXPECT_EQ(result.calls.errorMessage, "The elements of the bag model file are nested too deeply.");
        }
    }
}

TEST(BagModelReader, DecodersRefuseWhatIsNotAWholeValue)
{
    // Starts at a value that no input here decodes to, so an untouched variable can be told from a
    // written one.
    double value = 7;
    EXPECT_TRUE(WK_DecodeHexDouble("000000000000F03F", value));
    EXPECT_EQ(value, 1.0);
    EXPECT_FALSE(WK_DecodeHexDouble("000000000000F0", value));  // short: the NUL is no digit
    EXPECT_FALSE(WK_DecodeHexDouble("000000000000f03F", value));
    // Both refused calls left the value of the earlier success in place; the attribute defaults
    // above rely on the same behaviour.
    EXPECT_EQ(value, 1.0);
    uint8_t bytes[2] = {0, 0};
    const char* text = "ABz0";
    // Failure is signalled by returning the start of the input, not the position of the bad pair,
    // which would be text + 2. The output is not restored, so a caller must not use the bytes
    // after a failure.
    EXPECT_EQ(DecodeHex(text, 4, bytes), text);
    EXPECT_EQ(bytes[0], 0xAB);  // decoded before the bad pair: kept
    float rgba[4] = {9, 9, 9, 9};
    // The colour has to be the entire text: one trailing blank refuses it, and the array is left
    // as it was.
    EXPECT_EQ(ParseHexColour("#00FF00 ", rgba), nullptr);
    EXPECT_EQ(rgba[0], 9);
    ASSERT_NE(ParseHexColour("#00FF00", rgba), nullptr);
    EXPECT_EQ(rgba[1], 1.0f);
    // The text has no alpha digits; a successful parse sets alpha to 1.
    EXPECT_EQ(rgba[3], 1.0f);
    int32_t number = 5;
    EXPECT_FALSE(WK_ParseDecimal("x1", number));
    EXPECT_EQ(number, 5);
    // Leading blanks are skipped and reading stops at the first character that is no digit, so
    // trailing text is no error; a text that starts with a letter is refused.
    EXPECT_TRUE(WK_ParseDecimal(" -12x", number));
    EXPECT_EQ(number, -12);
    // A number too large for 32 bits still counts as success and is held at INT32_MAX instead of
    // wrapping, so the caller has to check the range itself.
    EXPECT_TRUE(WK_ParseDecimal("99999999999", number));
    EXPECT_EQ(number, INT32_MAX);
}

}  // namespace bag_reader_test
