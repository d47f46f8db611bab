// Path pieces read from host path art in process: the end tangent, the
// pieces, where a point lies, and the anchors written back as the count
// grows and shrinks.
#include <gtest/gtest.h>

#include "platform/host/document.h"
#include "platform/host/documentbuilder.h"
#include "plugins/boxtoolkit/ui/PathArtPieces.h"
#include "support/product_fixture.h"

namespace {

using standin::Art;

// Draws small paths into a new host document, passes them by handle to the toolkit's path
// functions, and checks the returned geometry and the host's own segments. SetUp starts the
// product before it makes the document and the layer "Die", and the tests add their art to that
// layer. Expected numbers can be read off the anchors, since Line places them in the given order.
class PathArtPieces : public fwtest::ProductTest {
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        ASSERT_NE(nullptr, StartProduct());
        doc_ = &standin::NewDocument(host);
        layer_ = standin::DocumentBuilder(*doc_).AddLayer("Die");
    }
    Art* Line(const char* name, std::initializer_list<AIRealPoint> points, bool closed = false)
    {
        return standin::DocumentBuilder(*doc_).PathThrough(layer_->group, name, points, closed);
    }
    static AIArtHandle H(Art* art) { return standin::HandleOf(art); }

    standin::Document* doc_ = nullptr;
    standin::Layer* layer_ = nullptr;
};

TEST_F(PathArtPieces, EndTangentFromTheHostsAnchors)
{
    // With false the piece ends at the last anchor. A straight end starts from the anchor before
    // it, (100, 0) to (100, 50); a curved one starts from the last anchor's in handle, here (70,
    // 40) to (100, 0).
    Art* line = Line("line", {{0, 0}, {100, 0}, {100, 50}});
    Art* curve = Line("curve", {{0, 0}, {100, 0}});
    curve->segments[1].in = {70, 40};
    Art* closed = Line("closed", {{0, 0}, {100, 0}, {100, 50}}, true);
    Art* group = standin::DocumentBuilder(*doc_).Group(layer_->group, "group");
    Art* lone = Line("lone", {{5, 5}});

    PathPiece piece{};
    ASSERT_TRUE(EndTangentPiece(H(line), false, &piece));
    EXPECT_DOUBLE_EQ(100, piece.p[0].x);
    EXPECT_DOUBLE_EQ(0, piece.p[0].y);
    EXPECT_DOUBLE_EQ(50, piece.p[3].y);
    ASSERT_TRUE(EndTangentPiece(H(curve), false, &piece));
    EXPECT_DOUBLE_EQ(70, piece.p[0].x);
    EXPECT_DOUBLE_EQ(40, piece.p[0].y);
    EXPECT_DOUBLE_EQ(100, piece.p[3].x);
    // A closed path has no free end, a group has no anchors, and a single anchor gives no
    // direction.
    for (Art* refused : {closed, group, lone})
        EXPECT_FALSE(EndTangentPiece(H(refused), true, &piece)) << refused->name;
    EXPECT_FALSE(EndTangentPiece(nullptr, true, &piece));
}

TEST_F(PathArtPieces, PiecesAndWhereAPointLies)
{
    Art* open = Line("open", {{0, 0}, {100, 0}, {100, 50}});
    Art* closed = Line("closed", {{0, 0}, {100, 0}, {100, 50}}, true);
    PieceList pieces;
    ASSERT_TRUE(PathToPieces(H(open), pieces));
    EXPECT_EQ(2u, pieces.pieces.size());
    // The same list is used again: 3 pieces rather than 5 show that the earlier ones are replaced.
    // The third piece closes the path from (100, 50) to (0, 0).
    ASSERT_TRUE(PathToPieces(H(closed), pieces));
    EXPECT_EQ(3u, pieces.pieces.size());
    EXPECT_FALSE(PathToPieces(nullptr, pieces));
    EXPECT_TRUE(pieces.pieces.empty());

    struct Case {
        BezPoint point;
        int where;
    };
    // 1 is on the path, 2 on the straight prolongation before its start, 3 on the one beyond its
    // end, and 0 on none of these: (100, 80) continues the last piece upwards from (100, 50).
    const Case cases[] = {{{50, 0}, 1}, {{-20, 0}, 2}, {{100, 80}, 3}, {{50, 20}, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(c.where, ClassifyPointOnPath(c.point, H(open))) << c.point.x << ", " << c.point.y;
    EXPECT_EQ(0, ClassifyPointOnPath(BezPoint{50, 0}, nullptr));
}

TEST_F(PathArtPieces, AnchorsWrittenBackAsTheCountChanges)
{
    Art* path = Line("path", {{0, 0}, {100, 0}, {100, 50}});
    AnchorPath anchors;
    ASSERT_TRUE(ReadAnchorPath(H(path), &anchors));
    ASSERT_EQ(3u, anchors.anchors.size());
    EXPECT_FALSE(anchors.closed);

    anchors.anchors.push_back(PathAnchor{{100, 90}, {100, 80}, {100, 90}, false});
    ASSERT_TRUE(WriteAnchorPath(H(path), anchors));
    ASSERT_EQ(4u, path->segments.size());
    EXPECT_FLOAT_EQ(80, path->segments[3].in.v);
    EXPECT_FALSE(path->segments[3].corner);

    // Drops (0, 0) and (100, 0), so that (100, 50) and (100, 90) must move to the front and the
    // host path must shrink from 4 segments to 2.
    anchors.anchors.erase(anchors.anchors.begin(), anchors.anchors.begin() + 2);
    ASSERT_TRUE(WriteAnchorPath(H(path), anchors));
    ASSERT_EQ(2u, path->segments.size());
    EXPECT_FLOAT_EQ(50, path->segments[0].p.v);
    EXPECT_FLOAT_EQ(90, path->segments[1].p.v);

    // A host error while the segments are written has to reach the caller as false.
    host.FailCall("SetPathSegments", 0x21505448, 1);
    EXPECT_FALSE(WriteAnchorPath(H(path), anchors));
}

}  // namespace
