// The stand-in's document model and the suites that serve it: tree links
// and layers as built, each suite's answers, and handles that are not the
// current document's (stale, foreign, or no document open).
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/host/documentbuilder.h"
#include "platform/hostapi/aiart.h"
#include "platform/hostapi/aiartstyle.h"
#include "platform/hostapi/aidocument.h"
#include "platform/hostapi/aienvelope.h"
#include "platform/hostapi/ailayer.h"
#include "platform/hostapi/aipath.h"
#include "platform/hostapi/aipathstyle.h"
#include "platform/hostapi/aipattern.h"
#include "platform/hostapi/aiplaced.h"
#include "platform/hostapi/aiplugingroup.h"
#include "platform/hostapi/aisymbol.h"
#include "platform/hostapi/aiunicodestring.h"

namespace {

using namespace standin;

// FindSuite hands back an untyped pointer, so Suite must be the struct that belongs to the given
// name and version; nothing here checks that. A null answer stays null through the cast.
template <class Suite>
const Suite* DocumentSuiteOf(Host& host, const char* name, int32_t version)
{
    return static_cast<const Suite*>(host.FindSuite(name, version));
}

// Builds two top layers, a sublayer and one path in each of the first layer and the sublayer, then
// checks parent, sibling and layer links against the order of creation.
TEST(DocumentModel, TreeLinksAndLayers)
{
    Host host;
    Document& doc = NewDocument(host);
    DocumentBuilder b(doc);
    Layer* top = b.AddLayer("Top");
    Layer* second = b.AddLayer("Second");
    Layer* sub = b.AddLayer("Sub", kLayerDefaultFlags, top);
    Art* path = b.Path(top->group, "P");
    Art* inner = b.Path(sub->group, "Inner");

    // Only layers without a parent are listed, in the order they were added. Sub was added last,
    // but under top, so it is missing here.
    EXPECT_EQ((std::vector<Layer*>{top, second}), doc.TopLayers());
    EXPECT_EQ(second, doc.NextTopLayer(top));
    EXPECT_EQ(nullptr, doc.NextTopLayer(second));
    // A sublayer gets the same null answer as the last top layer, so null does not tell a caller
    // which of the two it asked about.
    EXPECT_EQ(nullptr, doc.NextTopLayer(sub));
    EXPECT_EQ(top, sub->parent);
    // A sublayer's group is itself art inside its parent layer's group. Sub was made before the
    // path, so its group is the first child and the path follows as the last.
    EXPECT_EQ(top->group, sub->group->parent);
    EXPECT_EQ(sub->group, top->group->firstChild);
    EXPECT_EQ(path, sub->group->next);
    EXPECT_EQ(sub->group, path->previous);
    EXPECT_EQ(path, top->group->lastChild);
    EXPECT_EQ(top, path->layer);
    EXPECT_EQ(sub, inner->layer);
    // The group of a sublayer belongs to the sublayer, although its parent group belongs to top.
    // Walking up the art tree can therefore change layer.
    EXPECT_EQ(sub, sub->group->layer);
    EXPECT_EQ(nullptr, top->group->parent);

    // Art linked twice, into itself, or from another document is refused.
    EXPECT_THROW(doc.AppendChild(top->group, path), std::invalid_argument);
    // A null parent leaves the group outside the tree. That keeps the next two refusals apart from
    // the one for art already linked: the first would put the group below its own child, the
    // second crosses documents.
    Art* group = b.Group(nullptr, "Loose");
    b.Path(group, "Child");
    EXPECT_THROW(doc.AppendChild(group->firstChild, group), std::invalid_argument);
    Document& other = NewDocument(host);
    EXPECT_THROW(other.AppendChild(other.AddLayer("O")->group, group), std::invalid_argument);
}

// A handle is a record's address, and ArtOf turns it back into a pointer only if it is the start
// of an art record this document has in use. Other addresses give null, not an error.
TEST(DocumentModel, HandlesMustNameARecordInUse)
{
    Host host;
    Document& doc = NewDocument(host);
    Art* first = doc.NewArt(kAIPathArt, "first");
    // Makes an art handle out of any address, which lets the test pass pointers into the middle of
    // a record, to an unused slot or to a layer.
    auto handle = [](const void* p) { return reinterpret_cast<AIArtHandle>(const_cast<void*>(p)); };
    EXPECT_EQ(first, doc.ArtOf(handle(first)));
    EXPECT_EQ(nullptr, doc.ArtOf(handle(reinterpret_cast<char*>(first) + 8)));  // inside a record
    EXPECT_EQ(nullptr, doc.ArtOf(handle(first + 1)));                           // a slot not yet in use
    EXPECT_EQ(nullptr, doc.ArtOf(nullptr));
    // Records stay where they are while thousands more are made.
    std::vector<Art*> made;
    // With the record made above, these bring the count to 5001. The names are the loop's indices,
    // so the last one is "4999".
    for (int i = 0; i < 5000; ++i)
        made.push_back(doc.NewArt(kAIPathArt, std::to_string(i)));
    // The first new record takes the slot right after the first one. The address refused above as
    // not yet in use is now a valid handle.
    EXPECT_EQ(first + 1, made[0]);
    for (Art* art : made)
        ASSERT_EQ(art, doc.ArtOf(handle(art)));
    EXPECT_EQ("4999", doc.ArtOf(handle(made.back()))->name);
    EXPECT_EQ(5001u, doc.ArtCount());
    // Layers are not art, and another document's art is not this one's.
    Layer* layer = doc.AddLayer("L");
    EXPECT_EQ(nullptr, doc.ArtOf(handle(layer)));
    EXPECT_EQ(layer, doc.LayerOf(HandleOf(layer)));
    // Both records are still in use in the first document, so the null answers below come from
    // ownership alone.
    Document& other = NewDocument(host);
    EXPECT_EQ(nullptr, other.ArtOf(handle(first)));
    EXPECT_EQ(nullptr, other.LayerOf(HandleOf(layer)));
}

// Builds one document with a piece of art for each question, then compares every answer with the
// pointers the builder returned. The suites are fetched before the document exists, since they
// look up the current document when called.
TEST(DocumentSuites, AnswersOverTheCurrentDocument)
{
    Host host;
    auto* art = DocumentSuiteOf<AIArtSuite>(host, kAIArtSuite, 1015);
    auto* layers = DocumentSuiteOf<AILayerSuite>(host, kAILayerSuite, 1011);
    auto* style = DocumentSuiteOf<AIArtStyleSuite>(host, kAIArtStyleSuite, 1005);
    auto* paths = DocumentSuiteOf<AIPathSuite>(host, kAIPathSuite, 1009);
    auto* pathStyle = DocumentSuiteOf<AIPathStyleSuite>(host, kAIPathStyleSuite, 1011);
    auto* patterns = DocumentSuiteOf<AIPatternSuite>(host, kAIPatternSuite, 1008);
    auto* placed = DocumentSuiteOf<AIPlacedSuite>(host, kAIPlacedSuite, 1006);
    auto* plugins = DocumentSuiteOf<AIPluginGroupSuite>(host, kAIPluginGroupSuite, 1004);
    auto* symbols = DocumentSuiteOf<AISymbolSuite>(host, kAISymbolSuite, 1005);
    auto* envelopes = DocumentSuiteOf<AIEnvelopeSuite>(host, kAIEnvelopeSuite, 1001);
    auto* strings = DocumentSuiteOf<AIUnicodeStringSuite>(host, kAIUnicodeStringSuite, 1006);
    // The casts give the list a single element type. The assertion ends the test here on a missing
    // suite, before a null table is called through.
    for (const void* suite : {static_cast<const void*>(art), static_cast<const void*>(layers),
                              static_cast<const void*>(style), static_cast<const void*>(paths),
                              static_cast<const void*>(pathStyle), static_cast<const void*>(patterns),
                              static_cast<const void*>(placed), static_cast<const void*>(plugins),
                              static_cast<const void*>(symbols), static_cast<const void*>(envelopes)})
        ASSERT_NE(nullptr, suite);
    // Other versions of the suites must be found too. These are not called, so a missing one is
    // reported by name and version and the loop goes on.
    for (const auto& [name, version] : std::vector<std::pair<const char*, int32_t>>{{kAIArtSuite, 1013},
                                                                                    {kAIArtSuite, 1014},
                                                                                    {kAIPathSuite, 1007},
                                                                                    {kAIPathStyleSuite, 1009},
                                                                                    {kAISymbolSuite, 1004},
                                                                                    {kAIArtStyleSuite, 1004},
                                                                                    {kAIDocumentSuite, 1010},
                                                                                    {kAIDocumentSuite, 1012}})
        EXPECT_NE(nullptr, host.FindSuite(name, version)) << name << " " << version;

    Document& doc = NewDocument(host);
    DocumentBuilder b(doc);
    Layer* layer = b.AddLayer("L");
    // The two attributes serve separate checks: locked for the masked attribute query, selected
    // for LayerHasSelectedArt at the end.
    Art* path = b.Path(layer->group, "P", kAIArtSelected | kAIArtLocked);
    path->guide = true;
    // Made with a null parent, the styled art hangs on the path but not in the layer's tree, so
    // the path's next sibling below is the placed art.
    path->styled = b.Group(nullptr, "S");
    // One group serves as both the pattern's tile and the symbol's definition, so the pattern and
    // symbol queries must lead to the same handle.
    Art* tile = b.Group(nullptr, "Tile");
    Pattern* pattern = b.FillWithPattern(path, "Pat", tile);
    Art* content = b.Path(nullptr, "C");
    Art* place = b.Placed(layer->group, "PL", content);
    Art* plugin = b.Add(layer->group, kAIPluginArt, "PG");
    // Result, edit and envelope contents are three different paths. A getter that returned the
    // wrong one of them would fail its comparison.
    plugin->result = b.Path(nullptr, "R");
    plugin->edit = b.Path(nullptr, "E");
    plugin->envelope = true;
    plugin->envelopeContents = b.Path(nullptr, "EC");
    Art* instance = b.SymbolInstance(layer->group, "SI", "Sym", tile);

    int16_t type = -1;
    EXPECT_EQ(0, art->GetArtType(HandleOf(place), &type));
    EXPECT_EQ(kAIPlacedArt, type);
    int32_t attributes = 0;
    // The mask limits the answer. The path is selected and locked, the call asks for locked and
    // hidden, so only locked comes back.
    EXPECT_EQ(0, art->GetArtUserAttr(HandleOf(path), kAIArtLocked | kAIArtHidden, &attributes));
    EXPECT_EQ(kAIArtLocked, attributes);
    AIArtHandle found = nullptr;
    EXPECT_EQ(0, art->GetFirstArtOfLayer(HandleOf(layer), &found));
    EXPECT_EQ(HandleOf(layer->group), found);
    // The same variable is input and output, which works because the handle is passed by value. A
    // layer's group has no parent, and that is a null result with no error.
    EXPECT_EQ(0, art->GetArtParent(found, &found));
    EXPECT_EQ(nullptr, found);
    EXPECT_EQ(0, art->GetArtFirstChild(HandleOf(layer->group), &found));
    EXPECT_EQ(HandleOf(path), found);
    EXPECT_EQ(0, art->GetArtSibling(found, &found));
    EXPECT_EQ(HandleOf(place), found);
    EXPECT_FALSE(art->IsArtStyledArt(HandleOf(path)));
    EXPECT_EQ(0, style->GetStyledArt(HandleOf(path), &found));
    EXPECT_EQ(HandleOf(path->styled), found);
    ASBoolean guide = false;
    EXPECT_EQ(0, paths->GetPathGuide(HandleOf(path), &guide));
    EXPECT_TRUE(guide);
    // Only failure is required here; the particular error code is left open.
    EXPECT_NE(0, paths->GetPathGuide(HandleOf(place), &guide));  // not a path
    AIPathStyle painted{};
    EXPECT_EQ(0, pathStyle->GetPathStyle(HandleOf(path), &painted));
    EXPECT_TRUE(painted.fillPaint);
    // The kind says that the pattern field is the one to read; its handle then goes on to the
    // pattern suite as a caller would pass it.
    EXPECT_EQ(kAIPatternColor, painted.fill.kind);
    EXPECT_EQ(HandleOf(pattern), painted.fill.pattern);
    EXPECT_EQ(0, patterns->GetPatternArt(painted.fill.pattern, &found));
    EXPECT_EQ(HandleOf(tile), found);
    EXPECT_EQ(0, placed->GetPlacedContentArt(HandleOf(place), &found));
    EXPECT_EQ(HandleOf(content), found);
    EXPECT_EQ(0, plugins->GetPluginArtResultArt(HandleOf(plugin), &found));
    EXPECT_EQ(HandleOf(plugin->result), found);
    EXPECT_EQ(0, plugins->GetPluginArtEditArt(HandleOf(plugin), &found));
    EXPECT_EQ(HandleOf(plugin->edit), found);
    EXPECT_TRUE(envelopes->IsEnvelope(HandleOf(plugin)));
    // HasEnvelopeContents is false for the very art whose contents the next call returns, so
    // neither call can stand in for the other.
    EXPECT_FALSE(envelopes->HasEnvelopeContents(HandleOf(plugin)));
    EXPECT_EQ(0, envelopes->GetEnvelopeContents(HandleOf(plugin), &found));
    EXPECT_EQ(HandleOf(plugin->envelopeContents), found);
    AISymbolHandle symbol = nullptr;
    EXPECT_EQ(0, symbols->GetSymbolOfInstance(HandleOf(instance), &symbol));
    EXPECT_EQ(HandleOf(instance->symbol), symbol);
    EXPECT_EQ(0, symbols->GetSymbolDefinitionArt(symbol, &found));
    EXPECT_EQ(HandleOf(tile), found);

    AILayerHandle first = nullptr, next = nullptr;
    EXPECT_EQ(0, layers->GetFirstLayer(&first));
    EXPECT_EQ(HandleOf(layer), first);
    EXPECT_EQ(0, layers->GetNextLayer(first, &next));
    // The end of the layer list is a null handle with a zero error code, so a loop over layers
    // stops on the handle.
    EXPECT_EQ(nullptr, next);
    AIUnicodeStringRef title = nullptr;
    ASSERT_EQ(0, strings->NewFromUTF8("Renamed", &title));
    EXPECT_EQ(0, layers->SetLayerTitle(first, title));
    EXPECT_EQ("Renamed", layer->title);
    // Changing the model directly shows that the getter reads the document. The same string object
    // is passed again, so its old text "Renamed" must be replaced.
    layer->title = "Back";
    EXPECT_EQ(0, layers->GetLayerTitle(first, title));
    char text[16];
    size_t length = 0;
    EXPECT_EQ(0, strings->GetUTF8(title, text, sizeof text, &length));
    EXPECT_EQ("Back", std::string(text));
    // The string was created through NewFromUTF8 and is given back by the test; the layer calls
    // only borrowed it.
    EXPECT_EQ(0, strings->Dispose(title));
    ASBoolean answer = false;
    EXPECT_EQ(0, layers->LayerHasSelectedArt(first, &answer));
    EXPECT_TRUE(answer);
}

// Follows one valid path handle while the current document changes: none open, its own, another
// one, its own again, then closed. The handle's value stays the same and only the answer differs.
TEST(DocumentSuites, HandlesOutsideTheCurrentDocumentAreErrors)
{
    Host host;
    auto* art = DocumentSuiteOf<AIArtSuite>(host, kAIArtSuite, 1015);
    auto* layers = DocumentSuiteOf<AILayerSuite>(host, kAILayerSuite, 1011);
    auto* document = DocumentSuiteOf<AIDocumentSuite>(host, kAIDocumentSuite, 1012);
    AILayerHandle layer = nullptr;
    EXPECT_EQ(kAINoDocumentError, layers->GetFirstLayer(&layer));
    AIFilePath file;
    EXPECT_EQ(kAINoDocumentError, document->GetDocumentFileSpecification(&file));

    Document& first = NewDocument(host);
    Art* path = DocumentBuilder(first).Path(first.AddLayer("L")->group, "P");
    first.filePath = "/tmp/first.ai";
    int16_t type = -1;
    EXPECT_EQ(0, art->GetArtType(HandleOf(path), &type));
    EXPECT_EQ(0, document->GetDocumentFileSpecification(&file));
    EXPECT_EQ("/tmp/first.ai", file.posix);

    // A new document becomes the current one at once. The path still exists in the first document,
    // but its handle is now unknown.
    Document& second = NewDocument(host);
    EXPECT_EQ(kSPUnknownHandleError, art->GetArtType(HandleOf(path), &type));
    // The failed call also overwrites the output, which the earlier successful call had filled, so
    // no stale type is left behind.
    EXPECT_EQ(kAIUnknownArt, type);
    // An open document without layers is a success with a null handle, unlike the
    // kAINoDocumentError given when nothing is open.
    EXPECT_EQ(0, layers->GetFirstLayer(&layer));
    EXPECT_EQ(nullptr, layer);  // the new document has no layers
    SetCurrentDocument(host, &first);
    EXPECT_EQ(0, art->GetArtType(HandleOf(path), &type));
    int bogus = 0;
    EXPECT_EQ(kSPUnknownHandleError, art->GetArtType(reinterpret_cast<AIArtHandle>(&bogus), &type));
    EXPECT_EQ(kSPBadParameterError, art->GetArtType(HandleOf(path), nullptr));
    // Closing the current document does not make the second one current, although it is still
    // open. The answer is therefore that there is no document, not that the handle is unknown.
    CloseDocument(host, &first);
    EXPECT_EQ(kAINoDocumentError, art->GetArtType(HandleOf(path), &type));
    SetCurrentDocument(host, &second);
    // The planted error wins over the check of the handle: the call passes null and still returns
    // the code given here.
    host.FailCall("GetArtType", kvFourCC("Fail"), 1);
    EXPECT_EQ(kvFourCC("Fail"), art->GetArtType(nullptr, &type));
}

}  // namespace
