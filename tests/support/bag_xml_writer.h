// Bag-model XML files written from plain descriptions, for the reader's
// tests, the fuzz seeds and the benchmark. Numbers are written as the format
// stores them: the bytes of a little-endian IEEE-754 double or int32, least
// significant byte first, each byte as two upper-case hex digits. The writer
// takes the bytes from memory (memcpy) and never shares code with the
// reader.
//
// BagXml is a plain element writer (any order, any attributes, raw text), so
// that tests can also write files the format does not allow; BagModel and
// WriteBagModel make a well-formed file of a whole model.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

inline void AppendHexBytes(std::string& out, const unsigned char* bytes, size_t count)
{
    static const char digits[] = "0123456789ABCDEF";
    for (size_t i = 0; i < count; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
}

// The host is little-endian (x86-64, AArch64): memory order is the file's.
inline std::string HexDouble(double value)
{
    unsigned char bytes[8];
    std::memcpy(bytes, &value, 8);
    std::string out;
    AppendHexBytes(out, bytes, 8);
    return out;
}

inline std::string HexInt(int32_t value)
{
    unsigned char bytes[4];
    std::memcpy(bytes, &value, 4);
    std::string out;
    AppendHexBytes(out, bytes, 4);
    return out;
}

inline std::string HexDoubles(std::initializer_list<double> values)
{
    std::string out;
    for (double v : values)
        out += HexDouble(v);
    return out;
}

inline std::string VertexRecord(double x, double y, double z, double u, double v)
{
    return HexDoubles({x, y, z, u, v});
}

// Corner indices, then the three corner normals (x, y, z each).
inline std::string TriangleRecord(int32_t a, int32_t b, int32_t c, const double normals[9])
{
    std::string out = HexInt(a) + HexInt(b) + HexInt(c);
    for (int i = 0; i < 9; ++i)
        out += HexDouble(normals[i]);
    return out;
}

inline std::string EdgeRecord(double x1, double y1, double x2, double y2, int32_t kind)
{
    return HexDoubles({x1, y1, x2, y2}) + HexInt(kind);
}

using BagAttributes = std::vector<std::pair<std::string, std::string>>;

// Element-by-element writer. Attribute values and text are written as
// given (no escaping), so a test can put entity references in them.
class BagXml {
public:
    BagXml& Prolog(const std::string& doctype = "")
    {
        out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
        out += doctype;
        return *this;
    }
    BagXml& Open(const std::string& name, const BagAttributes& attributes = {})
    {
        out += "<" + name;
        for (const auto& attribute : attributes)
            out += " " + attribute.first + "=\"" + attribute.second + "\"";
        out += ">";
        return *this;
    }
    BagXml& Close(const std::string& name)
    {
        out += "</" + name + ">\n";
        return *this;
    }
    BagXml& Empty(const std::string& name, const BagAttributes& attributes = {})
    {
        Open(name, attributes);
        return Close(name);
    }
    BagXml& Text(const std::string& text)
    {
        out += text;
        return *this;
    }
    const std::string& str() const { return out; }
    std::string& str() { return out; }

private:
    std::string out;
};

struct BagVertex {
    double x, y, z, u, v;
};

struct BagTriangle {
    int32_t a, b, c;
    double normals[9];  // corner normals of a, b, c
};

struct BagSurface {
    std::string name;
    int32_t glueGroup = -1;
    int32_t priority = 0;
    std::vector<BagTriangle> triangles;
};

struct BagPanel {
    std::string name;
    double left = 0, bottom = 0, right = 0, top = 0;
    int32_t face = 0;
    double reference[4] = {0, 0, 1, 0};
};

struct BagModel {
    int32_t appearanceCount = 1;
    int32_t currentAppearance = 0;  // the others are written as decoys
    std::string finish = "Glossy";
    double shadows = 0.5, highlights = 1.0;
    double up[3] = {0, 1, 0};
    std::vector<BagVertex> vertices;
    std::vector<BagSurface> surfaces;
    std::vector<BagPanel> panels;
    // Records per line of text (0: one line each); long lines are how the
    // files are written by the tools, short ones exercise record splitting.
    int recordsPerLine = 1;
};

// A decoy Appearance: reading it would fail (major version 3) or add a
// vertex, so a reader that picks the wrong one shows.
inline void WriteDecoyAppearance(BagXml& xml, int32_t index)
{
    xml.Open("Appearance", {{"MajorVersion", "3"}, {"Name", "Decoy " + std::to_string(index)}});
    xml.Open("RenderSolid", {{"NumberOfTriangles", "1"}});
    xml.Open("VertexPool", {{"Size", "1"}}).Text(VertexRecord(9, 9, 9, 9, 9)).Close("VertexPool");
    xml.Close("RenderSolid").Close("Appearance");
}

inline void WriteRecords(BagXml& xml, const std::vector<std::string>& records, int perLine)
{
    std::string& out = xml.str();
    out += "\n";
    int onLine = 0;
    for (const std::string& record : records) {
        out += record;
        if (perLine > 0 && ++onLine == perLine) {
            out += "\n";
            onLine = 0;
        }
    }
    if (onLine != 0)
        out += "\n";
}

inline std::string WriteBagModel(const BagModel& model)
{
    BagXml xml;
    xml.Prolog();
    xml.Open("Document", {{"CurrentAppearance", std::to_string(model.currentAppearance)}});
    xml.Text("\n");
    size_t triangleTotal = 0;
    for (const BagSurface& surface : model.surfaces)
        triangleTotal += surface.triangles.size();
    for (int32_t a = 0; a < model.appearanceCount; ++a) {
        if (a != model.currentAppearance) {
            WriteDecoyAppearance(xml, a);
            continue;
        }
        xml.Open("Appearance", {{"MajorVersion", "2"},
                                {"MinorVersion", "0"},
                                {"Name", "Model"},
                                {"SceneColor", "#FFFFFF"},
                                {"SubstrateColor", "#C0B090"}});
        xml.Text("\n");
        xml.Empty("Reflection", {{"Map", model.finish},
                                 {"Shadows", HexDouble(model.shadows)},
                                 {"Highlights", HexDouble(model.highlights)}});
        xml.Empty("Floor", {{"Reflection", HexDouble(0.25)}});
        xml.Open("RenderSolid", {{"Up", HexDoubles({model.up[0], model.up[1], model.up[2]})},
                                 {"NumberOfTriangles", std::to_string(triangleTotal)}});
        xml.Text("\n");
        xml.Open("VertexPool", {{"Size", std::to_string(model.vertices.size())}});
        std::vector<std::string> records;
        records.reserve(model.vertices.size());
        for (const BagVertex& v : model.vertices)
            records.push_back(VertexRecord(v.x, v.y, v.z, v.u, v.v));
        WriteRecords(xml, records, model.recordsPerLine);
        xml.Close("VertexPool");
        for (const BagSurface& surface : model.surfaces) {
            xml.Open("Surface", {{"Name", surface.name},
                                 {"NumberOfTriangles", std::to_string(surface.triangles.size())},
                                 {"GlueGroupID", std::to_string(surface.glueGroup)},
                                 {"Priority", std::to_string(surface.priority)}});
            records.clear();
            for (const BagTriangle& t : surface.triangles)
                records.push_back(TriangleRecord(t.a, t.b, t.c, t.normals));
            WriteRecords(xml, records, model.recordsPerLine);
            xml.Close("Surface");
        }
        xml.Close("RenderSolid").Close("Appearance");
    }
    for (const BagPanel& panel : model.panels) {
        xml.Open("Panel", {{"Name", panel.name},
                           {"Face", std::to_string(panel.face)},
                           {"Reference", HexDoubles({panel.reference[0], panel.reference[1],
                                                     panel.reference[2], panel.reference[3]})}});
        xml.Empty("Rectangle", {{"Left", HexDouble(panel.left)},
                                {"Right", HexDouble(panel.right)},
                                {"Top", HexDouble(panel.top)},
                                {"Bottom", HexDouble(panel.bottom)}});
        xml.Close("Panel");
    }
    xml.Close("Document");
    return xml.str();
}

// The cube bag: a 100 mm cube centred on the origin, 8 vertices, whose
// front, right and top faces form the surface "Outside" (glue group 4,
// priority 5) and whose back, left and bottom faces form "Inside" (glue
// group 4, priority -1); each triangle carries its face's outward normal at
// every corner. Flat coordinates: u = x + 50 (+100 behind the cube),
// v = y + 50, so the front face is the flat square 0..100 and the back face
// 100..200. Two panels: the front (face 1) and the back (face 2). Three
// Appearances, the second read.
inline BagModel CubeBagModel()
{
    BagModel model;
    model.appearanceCount = 3;
    model.currentAppearance = 1;
    for (int i = 0; i < 8; ++i) {
        const double x = (i & 1) ? 50 : -50, y = (i & 2) ? 50 : -50, z = (i & 4) ? -50 : 50;
        model.vertices.push_back({x, y, z, x + 50 + (z < 0 ? 100 : 0), y + 50});
    }
    // Quads counter-clockwise seen from outside, with their outward normal.
    struct Face {
        int corners[4];
        double normal[3];
    };
    const Face faces[6] = {
        {{0, 1, 3, 2}, {0, 0, 1}},   // front z = +50
        {{1, 5, 7, 3}, {1, 0, 0}},   // right x = +50
        {{2, 3, 7, 6}, {0, 1, 0}},   // top y = +50
        {{5, 4, 6, 7}, {0, 0, -1}},  // back z = -50
        {{4, 0, 2, 6}, {-1, 0, 0}},  // left x = -50
        {{4, 5, 1, 0}, {0, -1, 0}},  // bottom y = -50
    };
    BagSurface outside{"Outside", 4, 5, {}};
    BagSurface inside{"Inside", 4, -1, {}};
    for (int f = 0; f < 6; ++f) {
        const Face& face = faces[f];
        BagSurface& surface = f < 3 ? outside : inside;
        // Front faces run clockwise seen from outside: (p0, p2, p1), (p0, p3, p2).
        const int tris[2][3] = {{face.corners[0], face.corners[2], face.corners[1]},
                                {face.corners[0], face.corners[3], face.corners[2]}};
        for (const auto& t : tris) {
            BagTriangle triangle{t[0], t[1], t[2], {}};
            for (int k = 0; k < 3; ++k)
                for (int d = 0; d < 3; ++d)
                    triangle.normals[3 * k + d] = face.normal[d];
            surface.triangles.push_back(triangle);
        }
    }
    model.surfaces = {outside, inside};
    BagPanel front;
    front.name = "Front";
    front.left = 10, front.bottom = 10, front.right = 90, front.top = 90, front.face = 1;
    const double frontReference[4] = {50, 50, 1, 0};
    std::memcpy(front.reference, frontReference, sizeof frontReference);
    BagPanel back;
    back.name = "Back";
    back.left = 110, back.bottom = 10, back.right = 190, back.top = 90, back.face = 2;
    const double backReference[4] = {150, 50, -1, 0};
    std::memcpy(back.reference, backReference, sizeof backReference);
    model.panels = {front, back};
    return model;
}

// A bag of about `triangles` triangles: a closed tube of rows x columns
// quads (radius 60 mm, height 300 mm) whose flat layout is the unrolled
// tube, with `panels` panels side by side across it, alternating between
// two faces. Used for the benchmark and the fuzz seeds.
inline BagModel TubeBagModel(int triangles, int panels)
{
    BagModel model;
    const int quads = triangles / 2 > 1 ? triangles / 2 : 1;
    int columns = int(std::sqrt(double(quads)));
    if (columns < 3)
        columns = 3;
    const int rows = quads / columns > 0 ? quads / columns : 1;
    const double pi = 3.14159265358979323846;
    const double radius = 60, height = 300, circumference = 2 * pi * radius;
    // One seam column repeats the first with u = circumference, so that the
    // flat layout stays one piece.
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= columns; ++c) {
            const double angle = 2 * pi * c / columns;
            model.vertices.push_back({radius * std::cos(angle), height * r / rows, radius * std::sin(angle),
                                      circumference * c / columns, height * r / rows});
        }
    BagSurface surface{"Tube", -1, 0, {}};
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            const int32_t p0 = r * (columns + 1) + c, p1 = p0 + 1, p2 = p1 + columns + 1,
                          p3 = p0 + columns + 1;
            const int32_t corners[2][3] = {{p0, p2, p1}, {p0, p3, p2}};
            for (const auto& t : corners) {
                BagTriangle triangle{t[0], t[1], t[2], {}};
                for (int k = 0; k < 3; ++k) {
                    const BagVertex& v = model.vertices[size_t(t[k])];
                    triangle.normals[3 * k] = v.x / radius;
                    triangle.normals[3 * k + 1] = 0;
                    triangle.normals[3 * k + 2] = v.z / radius;
                }
                surface.triangles.push_back(triangle);
            }
        }
    model.surfaces = {surface};
    for (int p = 0; p < panels; ++p) {
        BagPanel panel;
        panel.name = "Panel " + std::to_string(p + 1);
        panel.left = circumference * p / panels + 2;
        panel.right = circumference * (p + 1) / panels - 2;
        panel.bottom = 20;
        panel.top = height - 20;
        panel.face = 1 + p % 2;
        panel.reference[0] = (panel.left + panel.right) / 2;
        panel.reference[1] = height / 2;
        model.panels.push_back(panel);
    }
    model.recordsPerLine = 0;
    return model;
}

}  // namespace testsupport
