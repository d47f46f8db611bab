// The import stream over object-file designs: the same codes from the
// Design the object-file import builds, walked through an element query.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "designlib/boxfile/boxkey.h"
#include "plugins/designimport/stream/importstream.h"
#include "support/objdrawing_builder.h"
#include "support/temp_dir.h"

namespace importstreamobject {

using objbuild::DrawingBuilder;

// One step of the walk. Only the payload that belongs to the code is filled: the layer text for a
// layer start, the line for a line, the curve for a Bezier piece; the others keep their empty
// values.
struct ObjectEvent {
    int code;
    int type;
    std::string layer;
    Segment line;
    ImportCurve curve;
};

TEST(ImportStreamObjectFile, LayersAndLinesOfADrawing)
{
    DrawingBuilder b;
    int layer1 = b.AddLayer("Layer1");
    int dimension = b.AddLayer("Dimension");
    int cut = b.AddLayer("Cut");
    ObjModel *model = b.AddModel("Model 1");
    DrawingBuilder::Add(model, b.Line(layer1, 1, 0, 1, 10));
    DrawingBuilder::Add(model, b.Line(layer1, 2, 0, 2, 10));
    DrawingBuilder::Add(model, b.Line(dimension, 0, 0, 5, 0));
    DrawingBuilder::Add(model, b.Line(cut, 0, 1, 5, 1));
    DrawingBuilder::Add(model, b.Arc(cut, 0, 0, 4, 0, 180));
    b.drawing()->metric = 1;
    testsupport::TempDir dir;
    std::string path = dir.file("drawing.obj");
    ASSERT_EQ(b.Write(path, 700), 0);

    ImportStream stream;
    dsgnInitImport(&stream);
    ASSERT_EQ(dsgnOpenImport(&stream, BOX_DESIGN_KEY, path.c_str(), DSGN_OPEN_QUICK), 2);
    std::vector<ObjectEvent> events;
    // The bound keeps a stream that never reports its end from hanging the test; the overlong list
    // of codes then fails the comparison below.
    for (int steps = 0; steps < 10000; ++steps) {
        int code = dsgnNextImportElement(&stream);
        if (code == IMPORT_END)
            break;
        ObjectEvent e{code, dsgnElementType(&stream), "", {}, {}};
        char text[256];
        if (code == IMPORT_LAYER_START) {
            dsgnLayerClassName(&stream, text, sizeof text);
            // Copied at once, because the next call writes the layer's name into the same buffer.
            // The two are joined as class/name, such as "Dimensions/Dimension".
            e.layer = text;
            dsgnLayerName(&stream, text, sizeof text);
            e.layer += "/" + std::string(text);
        } else if (code == IMPORT_LINE) {
            e.line = dsgnGetLine(&stream);
        } else if (code == IMPORT_BEZIER) {
            e.curve = dsgnGetBezier(&stream);
        }
        events.push_back(e);
    }
    EXPECT_FALSE(dsgnImportFailed(&stream));
    // Stepping again after the end must give the end again, so this has to come before the stream
    // is closed.
    EXPECT_EQ(dsgnNextImportElement(&stream), IMPORT_END);
    dsgnCloseImport(&stream);

    std::vector<int> codes;
    for (const ObjectEvent &e : events)
        codes.push_back(e.code);
    // 1 starts a layer, 7 is a line, 8 a Bezier piece and 2 closes the layer. The half-circle arc
    // on Cut arrives as three pieces, hence 8, 8, 8. A mismatch stops the test here, since the
    // checks below index up to event 11.
    ASSERT_EQ(codes, (std::vector<int>{1, 7, 7, 2, 1, 7, 2, 1, 7, 8, 8, 8, 2}));
    // Nothing follows the slash because this layer reports an empty name, not "Layer1".
    EXPECT_EQ(events[0].layer, "Main/") << "the standard layer";
    EXPECT_EQ(events[4].layer, "Dimensions/Dimension");
    EXPECT_EQ(events[4].type, 3);
    EXPECT_EQ(events[7].layer, "Annotation/Cut");
    // The import marks object-file designs as seen from their other side:
    // every x comes negated.
    EXPECT_FLOAT_EQ(events[1].line.start.x, -1);
    EXPECT_FLOAT_EQ(events[1].line.end.y, 10);
    EXPECT_FLOAT_EQ(events[2].line.start.x, -2);
    EXPECT_FLOAT_EQ(events[5].line.end.x, -5);
    EXPECT_FLOAT_EQ(events[8].line.end.x, -5);
    EXPECT_FLOAT_EQ(events[8].line.end.y, 1);
    for (size_t i = 9; i < 12; ++i) {
        const ImportCurve &c = events[i].curve;
        // Evaluates the cubic at 17 evenly spaced parameters, both end points included.
        for (int k = 0; k <= 16; ++k) {
            double t = k / 16.0, u = 1 - t;
            double x = u * u * u * c.points[0].x + 3 * u * u * t * c.points[1].x +
                       3 * u * t * t * c.points[2].x + t * t * t * c.points[3].x;
            double y = u * u * u * c.points[0].y + 3 * u * u * t * c.points[1].y +
                       3 * u * t * t * c.points[2].y + t * t * t * c.points[3].y;
            // Distance from the arc's centre at the origin, so the negated x makes no difference.
            // The tolerance is needed because a cubic only approximates a circle.
            EXPECT_NEAR(std::hypot(x, y), 4.0, 8e-4) << "piece " << i << " t " << t;
        }
    }
}

}  // namespace importstreamobject
