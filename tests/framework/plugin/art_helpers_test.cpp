// Art wrapper helpers: the art type, attribute setting, the tree links, and
// selecting art with everything inside it; the host's errors are kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/plugin/QXW_AIArt.h"
#include "platform/host/documentbuilder.h"
#include "support/product_fixture.h"

namespace {

using fwtest::ProductTest;
using standin::Art;
using standin::DocumentBuilder;
using standin::HandleOf;

// Builds one small tree of art for each test. Tests address its members by their index in all, so
// the order in which SetUp adds them is part of the fixture.
class ArtHelpers : public ProductTest {
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        ASSERT_NE(nullptr, StartProduct());
        doc_ = &standin::NewDocument(host);
        DocumentBuilder b(*doc_);
        Art* layerGroup = b.AddLayer("Design")->group;
        // outer { cut, inner { crease, deepest { perforation } }, bleed }
        outer = b.Group(layerGroup, "outer");
        // The resulting indices are 0 outer, 1 cut, 2 inner, 3 crease, 4 deepest, 5 perforation
        // and 6 bleed. Inserting art in between shifts the indices and flag strings used below.
        all.push_back(outer);
        all.push_back(b.Path(outer, "cut"));
        Art* inner = b.Group(outer, "inner");
        all.push_back(inner);
        all.push_back(b.Path(inner, "crease"));
        Art* deepest = b.Group(inner, "deepest");
        all.push_back(deepest);
        all.push_back(b.Path(deepest, "perforation"));
        all.push_back(b.CompoundPath(outer, "bleed"));
        // Kept out of all, as it lies beside the tree and serves to show that selecting the tree
        // does not spill over.
        other = b.Path(layerGroup, "other");
    }
    // Which of the tree's art is selected, in building order.
    std::string Selected() const
    {
        std::string flags;
        // One character per member of all, so "0011110" means inner, crease, deepest and
        // perforation are selected.
        for (const Art* art : all)
            flags += (art->attributes & kAIArtSelected) ? '1' : '0';
        return flags;
    }

    standin::Document* doc_ = nullptr;
    Art* outer = nullptr;
    Art* other = nullptr;
    std::vector<Art*> all;
};

TEST_F(ArtHelpers, TypeOfArtAndOfNone)
{
    struct Case {
        Art* art;
        int16_t type;
    };
    const Case cases[] = {{outer, kAIGroupArt}, {all[1], kAIPathArt}, {all[6], kAICompoundPathArt}};
    for (const Case& c : cases) {
        QXW_AIArt art(HandleOf(c.art));
        EXPECT_EQ(c.type, art.GetType());
        EXPECT_EQ(0, art.GetLastError());
    }
    // A wrapper around no art answers with values instead of crashing: -1 for the type, null for a
    // link, and 1 as the error.
    QXW_AIArt none(nullptr);
    EXPECT_EQ(-1, none.GetType());
    EXPECT_EQ(1, none.GetLastError());
    EXPECT_EQ(nullptr, none.GetFirstChild());
    EXPECT_EQ(1, none.SetUserAttr(kAIArtSelected, kAIArtSelected));

    QXW_AIArt failing(HandleOf(outer));
    // The art is valid here, so -1 comes from the host's failure, and the host's own code is kept
    // instead of the 1 used for missing art.
    host.FailCall("GetArtType", kvFourCC("Fail"), 1);
    EXPECT_EQ(-1, failing.GetType());
    EXPECT_EQ(kvFourCC("Fail"), failing.GetLastError());
}

TEST_F(ArtHelpers, TreeLinksAndAttributes)
{
    QXW_AIArt group(HandleOf(outer));
    std::vector<AIArtHandle> children;
    // Each step wraps the current child just long enough to ask for its sibling, and a null handle
    // ends the loop. Only direct children are met, so what lies inside inner does not appear.
    for (AIArtHandle child = group.GetFirstChild(); child; child = QXW_AIArt(child).GetNextSibling())
        children.push_back(child);
    EXPECT_EQ((std::vector<AIArtHandle>{HandleOf(all[1]), HandleOf(all[2]), HandleOf(all[6])}), children);
    EXPECT_EQ(nullptr, QXW_AIArt(HandleOf(all[5])).GetFirstChild()) << "a path has no children";

    QXW_AIArt cut(HandleOf(all[1]));
    // The first argument names the bits to change and the second gives their new values, so
    // passing 0 as the second clears the lock.
    EXPECT_EQ(0, cut.SetUserAttr(kAIArtLocked, kAIArtLocked));
    EXPECT_EQ(kAIArtLocked, all[1]->attributes);
    EXPECT_EQ(0, cut.SetUserAttr(kAIArtLocked, 0));
    EXPECT_EQ(0, all[1]->attributes);
    host.FailCall("SetArtUserAttr", kvFourCC("Fail"), 1);
    // The host's code is both returned and kept as the last error, and the attributes stay as they
    // were.
    EXPECT_EQ(kvFourCC("Fail"), cut.SetUserAttr(kAIArtSelected, kAIArtSelected));
    EXPECT_EQ(kvFourCC("Fail"), cut.GetLastError());
    EXPECT_EQ(0, all[1]->attributes);
}

TEST_F(ArtHelpers, SelectingWithChildrenReachesEveryDepth)
{
    struct Case {
        const char* name;
        size_t art;
        bool select;
        bool withChildren;
        const char* before;
        const char* after;
    };
    // The before and after strings hold one flag per member of all, so both need seven characters.
    // The starting flags are chosen so that a call reaching too far or not far enough shows:
    // clearing the group alone has to leave the six others set.
    const Case cases[] = {
        {"the group alone", 0, true, false, "0000000", "1000000"},
        {"the group and everything inside", 0, true, true, "0000000", "1111111"},
        {"cleared with everything inside", 0, false, true, "1111111", "0000000"},
        {"cleared alone", 0, false, false, "1111111", "0111111"},
        {"an inner group with its own", 2, true, true, "0000000", "0011110"},
        {"a path with children asked", 3, true, true, "0000000", "0001000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from its own flags, so no case depends on the one before it.
        for (size_t i = 0; i < all.size(); ++i)
            all[i]->attributes = c.before[i] == '1' ? kAIArtSelected : 0;
        QXW_AIArt art(HandleOf(all[c.art]));
        art.SetSelected(c.select, c.withChildren);
        EXPECT_EQ(c.after, Selected());
        EXPECT_EQ(0, art.GetLastError());
        EXPECT_EQ(0, other->attributes & kAIArtSelected) << "art beside the tree is left alone";
    }

    // Locked art does not take the selection; the rest still does.
    for (Art* art : all)
        art->attributes = 0;
    // The locked path lies inside inner, with more art after it. The result has a single 0 at
    // index 3, so the refusal stops neither the rest of inner nor bleed.
    all[3]->attributes = kAIArtLocked;
    QXW_AIArt(HandleOf(outer)).SetSelected(true, true);
    EXPECT_EQ("1110111", Selected());
}

}  // namespace
