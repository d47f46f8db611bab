// The import plug-in's builds driven through the host as a user and the
// partner plug-ins drive them: File > Open and File > Place of a box design
// file through the "JQ.ZARVO" format, the exported suite called by another
// plug-in, malformed files on every road, the relock after a layer's
// options changed and the About box. Every imported path and text is
// checked against the import stream of its file.
#include <gtest/gtest.h>
#include <string.h>
#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "designlib/runtime/loc.h"
#include "import_fixture.h"
#include "import_stream_check.h"
#include "mvd_plugin_fixture.h"
#include "platform/host/actions.h"
#include "platform/host/documentbuilder.h"
#include "platform/hostapi/aifileformat.h"
#include "support/box_file_builder.h"
#include "support/box_import_designs.h"
#include "support/image_compare.h"

namespace mvdcommandstest {

using mvdtest::MvdWorld;

// --- Reading the document back ------------------------------------------------

standin::Layer* MvdDataLayer(standin::Document& doc)
{
    for (standin::Layer* layer : doc.TopLayers()) {
        auto it = layer->group->tags.find("QPF_CG_LayerType");
        if (it != layer->group->tags.end() && it->second == "MorvexCAD")
            return layer;
    }
    return nullptr;
}

std::string MvdKey(standin::Document& doc, const std::string& key)
{
    standin::Layer* data = MvdDataLayer(doc);
    if (!data || !data->group->tags.count(key))
        return "";
    return data->group->tags.at(key);
}

const standin::Layer* MvdSublayer(standin::Document& doc, const std::string& title)
{
    standin::Layer* data = MvdDataLayer(doc);
    if (!data)
        return nullptr;
    for (const standin::Layer* sublayer : data->sublayers)
        if (sublayer->title == title)
            return sublayer;
    return nullptr;
}

// The union of the bounds of the art tagged "die".
AIRealRect MvdDieBounds(standin::Document& doc)
{
    AIRealRect r{1e30, -1e30, -1e30, 1e30};
    std::function<void(const standin::Art*)> walk = [&](const standin::Art* art) {
        auto it = art->tags.find("QPF_CG_MvdType");
        AIRealRect own{};
        if (it != art->tags.end() && it->second == "die" && standin::ArtBounds(art, nullptr, &own)) {
            r.left = std::min(r.left, own.left);
            r.right = std::max(r.right, own.right);
            r.bottom = std::min(r.bottom, own.bottom);
            r.top = std::max(r.top, own.top);
        }
        for (const standin::Art* child = art->firstChild; child; child = child->next)
            walk(child);
    };
    for (standin::Layer* layer : doc.TopLayers())
        walk(layer->group);
    return r;
}

// Every path and text of the design's layers against the file's stream, at
// the origin the placement keys give.
void ExpectDesignFollowsStream(standin::Document& doc, const std::string& path)
{
    AIRealRect die = MvdDieBounds(doc);
    ASSERT_FALSE(MvdKey(doc, "QPF_CG_MvdOriginX").empty());
    const double originX = die.left + std::stod(MvdKey(doc, "QPF_CG_MvdOriginX"));
    const double originY = die.top + std::stod(MvdKey(doc, "QPF_CG_MvdOriginY"));
    importtest::ExpectLayersFollowStream(path, originX, originY,
                                         [&](const std::string& title) { return MvdSublayer(doc, title); });
}

// A design with a text beside the die, made by the test's own builder.
std::string WriteTextDesign(const std::string& path)
{
    testsupport::BoxFileBuilder b;
    b.GroupType(0);
    b.BeginGroup("O1");
    b.LineType(1);
    b.Move(0, 0);
    b.Line(60, 0);
    b.Line(60, 40);
    b.Line(0, 40);
    b.Line(0, 0);
    b.LineType(2);
    b.Move(30, 0);
    b.Line(30, 40);
    b.TextHeight(2.54f);
    b.Item(testsupport::Rec(239).f32(0));  // the text angle
    b.LineType(20);
    b.Text(5, 10, 0, "Lid");
    b.EndGroup();
    testsupport::WriteFile(path, b.Finish());
    return path;
}

std::string WriteDieDesign(const std::string& path, importtest::DieSpec die = importtest::DieSpec())
{
    EXPECT_TRUE(importtest::WriteImportDesign(path, die));
    return path;
}

long ModificationTime(const std::string& path)
{
    struct stat status {};
    EXPECT_EQ(0, stat(path.c_str(), &status)) << path;
    return static_cast<long>(status.st_mtim.tv_sec);
}

// The sublayers of the data layer are locked and typed.
void ExpectTypedLockedSublayers(standin::Document& doc)
{
    standin::Layer* data = MvdDataLayer(doc);
    ASSERT_NE(nullptr, data);
    ASSERT_FALSE(data->sublayers.empty());
    for (const standin::Layer* sublayer : data->sublayers) {
        SCOPED_TRACE(sublayer->title);
        EXPECT_FALSE(sublayer->flags & standin::kLayerEditable);
        EXPECT_FALSE(sublayer->group->tags["QPF_CG_LayerType"].empty());
    }
}

// --- A second plug-in that calls the suite -------------------------------------

// What the partner's last call asked for and got.
struct MvdPartnerState {
    std::string path;
    ASErr result = -12345;
    ASErr acquired = -12345;
    // The current document's design path as the call returned, still
    // inside the partner's message.
    std::string specDuringCall;
};
MvdPartnerState& MvdPartner()
{
    static MvdPartnerState state;
    return state;
}

constexpr const char* kMvdPartnerName = "KvImportPartner";
constexpr const char* kMvdPartnerCaller = "Kv Import Partner";

// The partner's entry: on its own caller it acquires the import suite in
// version 2, as the toolkit and the viewer do, and places ("Place") or
// opens ("Open") the path it was given.
ASErr MvdPartnerEntry(const char* caller, const char* selector, void* message)
{
    if (strcmp(caller, kMvdPartnerCaller) != 0)
        return 0;
    auto* head = static_cast<SPMessageData*>(message);
    const void* suite = nullptr;
    MvdPartner().acquired =
        head->basic->AcquireSuite(kKelvraDurUvivozSuite, kKelvraDurUvivozSuiteVersion2, &suite);
    if (MvdPartner().acquired)
        return MvdPartner().acquired;
    auto* imports = static_cast<const KelvraDurUvivozSuite*>(suite);
    const char* path = MvdPartner().path.c_str();
    MvdPartner().result =
        strcmp(selector, "Open") == 0 ? imports->OpenBoxFile(path) : imports->PlaceBoxFile(path);
    if (standin::Document* current = standin::CurrentDocument(*standin::Host::Current()))
        MvdPartner().specDuringCall = MvdKey(*current, "QPF_CG_MvdSpec");
    head->basic->ReleaseSuite(kKelvraDurUvivozSuite, kKelvraDurUvivozSuiteVersion2);
    return 0;
}

ASErr PartnerCall(MvdWorld& world, const char* what, const std::string& path)
{
    MvdPartner() = MvdPartnerState();
    MvdPartner().path = path;
    SPMessageData message{};
    EXPECT_EQ(0, world.host.Send(kMvdPartnerName, kMvdPartnerCaller, what, &message));
    EXPECT_EQ(0, MvdPartner().acquired);
    return MvdPartner().result;
}

// A started import plug-in with the partner beside it and an open document
// that holds artwork.
class MvdCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("LANG");
        locReset();
        ASSERT_TRUE(world.Start());
        ASSERT_TRUE(world.host.LoadInProcess(kMvdPartnerName, &MvdPartnerEntry).loaded);
        doc = &standin::NewDocument(world.host);
        doc->AddView(standin::View{});
        standin::DocumentBuilder b(*doc);
        standin::Layer* artwork = b.AddLayer("Artwork");
        b.PathThrough(artwork->group, "Logo", {{10, 10}, {50, 10}, {50, 30}}, true);
    }
    void TearDown() override { locReset(); }

    size_t Notifications() { return standin::Commands(world.host).notifications.size(); }

    MvdWorld world;
    standin::Document* doc = nullptr;
};

// --- File > Open ------------------------------------------------------------------

class MvdOpenTest : public ::testing::TestWithParam<int> {};

TEST_P(MvdOpenTest, OpenMakesANewDocumentThePageOfTheDie)
{
    MvdWorld world(mvdtest::MvdOptions{GetParam(), GetParam(), true});
    ASSERT_TRUE(world.Start());
    standin::Document& before = standin::NewDocument(world.host);
    std::string path = WriteDieDesign(world.files.file("box.box"));

    ASSERT_EQ(0, standin::OpenFile(world.host, path));
    standin::Document* opened = standin::CurrentDocument(world.host);
    ASSERT_NE(nullptr, opened);
    EXPECT_NE(&before, opened);
    EXPECT_TRUE(before.TopLayers().empty()) << "the document that was current is untouched";

    // The page is the die, the die's lower left on the page's.
    AIRealRect die = MvdDieBounds(*opened);
    EXPECT_NEAR(die.right - die.left, opened->pageSize.h, 0.01);
    EXPECT_NEAR(die.top - die.bottom, opened->pageSize.v, 0.01);
    EXPECT_NEAR(0, die.left + opened->rulerOrigin.h, 0.01);
    EXPECT_NEAR(0, die.bottom + opened->rulerOrigin.v, 0.01);

    ExpectTypedLockedSublayers(*opened);
    EXPECT_EQ(path, MvdKey(*opened, "QPF_CG_MvdSpec"));
    EXPECT_EQ(std::to_string(ModificationTime(path)), MvdKey(*opened, "QPF_CG_LastModified"));
    EXPECT_EQ("0", MvdKey(*opened, "QPF_CG_MvdAngle"));
    ExpectDesignFollowsStream(*opened, path);
    EXPECT_EQ(1u, world.TagBroadcasts());

    // The host's messages: the check, then the read as a new document.
    const std::vector<standin::FormatCall>& calls = standin::Commands(world.host).calls;
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ("AI Check", calls[0].selector);
    EXPECT_EQ("AI Go", calls[2].selector);
    EXPECT_EQ(kAIFileFormatOpenOption, calls[2].option);
    EXPECT_EQ(0, calls[2].result);
    EXPECT_TRUE(world.Alerts().empty());
}

INSTANTIATE_TEST_SUITE_P(EachGeneration, MvdOpenTest, ::testing::Values(15, 14, 13));

TEST_F(MvdCommandsTest, OpenedTextsAndPathsFollowTheStream)
{
    std::string path = WriteTextDesign(world.files.file("lid.box"));
    ASSERT_EQ(0, standin::OpenFile(world.host, path));
    standin::Document* opened = standin::CurrentDocument(world.host);
    ASSERT_NE(doc, opened);
    ExpectDesignFollowsStream(*opened, path);
    const standin::Layer* main = MvdSublayer(*opened, "Main Design");
    ASSERT_NE(nullptr, main);
    int texts = 0;
    for (const standin::Art* art = main->group->firstChild; art; art = art->next)
        texts += art->type == kAITextFrameArt;
    EXPECT_EQ(1, texts);
}

// --- File > Place -------------------------------------------------------------------

TEST_F(MvdCommandsTest, PlaceRehomesTheArtByItsTagsAndCentresTheDesign)
{
    std::string path = WriteDieDesign(world.files.file("placed.box"));
    ASSERT_EQ(0, standin::PlaceFile(world.host, path));
    ASSERT_EQ(doc, standin::CurrentDocument(world.host));

    // Nothing tagged stayed on the layer the host placed the art on.
    standin::Layer* artwork = doc->FindLayer("Artwork");
    ASSERT_NE(nullptr, artwork);
    std::function<int(const standin::Art*)> tagged = [&](const standin::Art* art) {
        int n = art->tags.count("QPF_CG_LayerName") ? 1 : 0;
        for (const standin::Art* child = art->firstChild; child; child = child->next)
            n += tagged(child);
        return n;
    };
    EXPECT_EQ(0, tagged(artwork->group));
    EXPECT_NE(nullptr, doc->FindArt("Logo"));

    ExpectTypedLockedSublayers(*doc);
    ExpectDesignFollowsStream(*doc, path);
    EXPECT_EQ(path, MvdKey(*doc, "QPF_CG_MvdSpec"));
    AIRealRect die = MvdDieBounds(*doc);
    EXPECT_NEAR(doc->pageSize.h / 2 - doc->rulerOrigin.h, (die.left + die.right) / 2, 0.01);
    EXPECT_NEAR(doc->pageSize.v / 2 - doc->rulerOrigin.v, (die.bottom + die.top) / 2, 0.01);
    EXPECT_EQ(1u, world.TagBroadcasts());
    EXPECT_EQ(kAIFileFormatPlaceOption, standin::Commands(world.host).calls.back().option);

    // A later selection change finishes nothing more.
    std::string after = importtest::Snapshot(*doc);
    world.host.Broadcast("AI Art Selection Changed Notifier");
    EXPECT_EQ(after, importtest::Snapshot(*doc));
    EXPECT_EQ(1u, world.TagBroadcasts());
}

// --- The suite, called by another plug-in ----------------------------------------

TEST_F(MvdCommandsTest, PartnerPlacesThroughSuiteTwoAndRefusedPathsChangeNothing)
{
    std::string design = WriteDieDesign(world.files.file("X.BOX"));
    // The same design under another extension; and the path of four
    // characters, which names no design the format takes.
    std::string bare = ".box";
    std::string text = world.files.file("a.txt");
    testsupport::WriteFile(text, testsupport::ReadFile(design));

    struct Refused {
        const char* name;
        std::string path;
    };
    for (const Refused& c : {Refused{"four characters", bare}, Refused{"another extension", text}}) {
        SCOPED_TRACE(c.name);
        std::string before = importtest::Snapshot(*doc);
        EXPECT_EQ(kKelvraNoFileFormatError, PartnerCall(world, "Place", c.path));
        EXPECT_EQ(before, importtest::Snapshot(*doc));
        EXPECT_EQ(0u, world.TagBroadcasts());
        EXPECT_TRUE(world.Alerts().empty());
    }

    EXPECT_EQ(0, PartnerCall(world, "Place", design));
    EXPECT_EQ(design, MvdPartner().specDuringCall) << "placed whole within the call";
    ExpectTypedLockedSublayers(*doc);
    ExpectDesignFollowsStream(*doc, design);
    EXPECT_EQ(design, MvdKey(*doc, "QPF_CG_MvdSpec"));
    EXPECT_EQ(1u, world.TagBroadcasts());
}

TEST_F(MvdCommandsTest, PartnerOpensThroughTheHostsOpenAction)
{
    std::string design = WriteDieDesign(world.files.file("opened.box"));
    size_t plays = standin::Actions(world.host).plays.size();
    EXPECT_EQ(0, PartnerCall(world, "Open", design));

    const std::vector<standin::ActionPlay>& actions = standin::Actions(world.host).plays;
    ASSERT_EQ(plays + 1, actions.size());
    const standin::ActionPlay& play = actions.back();
    EXPECT_EQ("host_openDocument", play.event);
    EXPECT_EQ(3, play.dialogMode);
    EXPECT_EQ(2, play.parameters.integers.at(0x636F6C72));      // 'colr'
    EXPECT_EQ(design, play.parameters.strings.at(0x6E616D65));  // 'name'
    EXPECT_TRUE(standin::Actions(world.host).blocks.empty()) << "the parameter block is deleted";

    // A new document, read as one (not placed), finished only after the
    // partner's call returned: the host announces the changed selection
    // after the command, never inside a plug-in's call.
    EXPECT_EQ("", MvdPartner().specDuringCall);
    standin::Document* opened = standin::CurrentDocument(world.host);
    ASSERT_NE(doc, opened);
    EXPECT_EQ(kAIFileFormatOpenOption, standin::Commands(world.host).calls.back().option);
    EXPECT_EQ(design, MvdKey(*opened, "QPF_CG_MvdSpec"));
    ExpectDesignFollowsStream(*opened, design);
    AIRealRect die = MvdDieBounds(*opened);
    EXPECT_NEAR(die.right - die.left, opened->pageSize.h, 0.01);
    EXPECT_EQ(1u, world.TagBroadcasts());
    EXPECT_EQ(nullptr, doc->FindLayer("Morvex")) << "the document that was current is untouched";
    EXPECT_EQ(nullptr, MvdDataLayer(*doc));
}

// --- Malformed files -------------------------------------------------------------------

std::string MvdSmallDesign(testsupport::BoxFileBuilder& b)
{
    b.GroupType(0);
    b.BeginGroup("O1");
    b.LineType(1);
    b.Move(0, 0);
    b.Line(50, 0);
    b.Line(50, 30);
    b.Line(0, 30);
    b.Line(0, 0);
    b.EndGroup();
    return b.Finish();
}

enum class MvdRefusal {
    kAtCheck,  // the format's check refuses it
    kEither,   // refused at the check, or read and found wanting
};

struct MalformedCase {
    const char* name;
    std::function<std::string()> bytes;
    MvdRefusal refusal;
};

TEST_F(MvdCommandsTest, MalformedFilesChangeNothingOnEveryRoad)
{
    const std::vector<MalformedCase> cases = {
        {"truncated",
         [] {
             testsupport::BoxFileBuilder b;
             std::string bytes = MvdSmallDesign(b);
             return bytes.substr(0, static_cast<size_t>((b.itemStart() + b.itemEnd()) / 2 - 1024));
         },
         MvdRefusal::kEither},
        {"another key",
         [] {
             testsupport::BoxBuilderOptions other;
             other.keyDirAddress = 2100;
             other.designId = 7;
             other.itemsId = 9;
             other.groupsId = 11;
             testsupport::BoxFileBuilder b(other);
             return MvdSmallDesign(b);
         },
         MvdRefusal::kAtCheck},
        {"STATE.CURX",
         [] {
             testsupport::BoxFileBuilder b;
             b.Line(1, 1);
             b.BeginVarGroup("STATE.");
             b.VarNumber("CURX", 1);
             b.EndVarGroup();
             return b.Finish();
         },
         MvdRefusal::kAtCheck},
        {"a record across a block end",
         [] {
             testsupport::BoxFileBuilder b;
             b.GroupType(0);
             b.BeginGroup("O1");
             b.LineType(1);
             b.Move(0, 0);
             b.Line(50, 0);
             int32_t room = 1024 - (b.Address() - 1024) % 1024;
             b.ItemZeros(room - 4);
             b.Item(testsupport::Rec(244).f32(0).f32(30), false);
             b.EndGroup();
             return b.Finish();
         },
         MvdRefusal::kEither},
    };
    enum Road {
        kOpen,
        kPlace,
        kSuite
    };
    int n = 0;
    int readFailures = 0;
    for (const MalformedCase& c : cases) {
        for (Road road : {kOpen, kPlace, kSuite}) {
            SCOPED_TRACE(std::string(c.name) + (road == kOpen    ? " by Open"
                                                : road == kPlace ? " by Place"
                                                                 : " by the suite"));
            std::string path = world.files.file("bad" + std::to_string(n++) + ".box");
            testsupport::WriteFile(path, c.bytes());
            std::string before = importtest::Snapshot(*doc);
            size_t alerts = world.Alerts().size();
            size_t notifications = Notifications();
            size_t checks = standin::Commands(world.host).calls.size();

            ASErr result = road == kOpen    ? standin::OpenFile(world.host, path)
                           : road == kPlace ? standin::PlaceFile(world.host, path)
                                            : PartnerCall(world, "Place", path);
            EXPECT_NE(0, result);
            const ASErr refused = road == kSuite ? kKelvraNoFileFormatError : standin::kNoFormatError;
            if (c.refusal == MvdRefusal::kAtCheck) {
                EXPECT_EQ(refused, result);
            }
            if (result == refused) {
                EXPECT_EQ(alerts, world.Alerts().size()) << "a refusal says nothing";
                if (road != kSuite) {
                    ASSERT_EQ(checks + 1, standin::Commands(world.host).calls.size());
                    EXPECT_EQ(0x464D543F, standin::Commands(world.host).calls.back().result) << "'FMT?'";
                }
            } else {
                ++readFailures;
                ASSERT_EQ(alerts + 1, world.Alerts().size());
                EXPECT_EQ("Cannot open file: " + path, world.Alerts().back());
            }
            EXPECT_EQ(doc, standin::CurrentDocument(world.host)) << "no new document";
            EXPECT_EQ(before, importtest::Snapshot(*doc));
            EXPECT_EQ(notifications, Notifications()) << "nothing announced";
            EXPECT_EQ(0u, world.TagBroadcasts());
        }
    }
    EXPECT_GT(readFailures, 0) << "some file passes the check and fails the read";
}

// --- Layer options -----------------------------------------------------------------------

TEST_F(MvdCommandsTest, UnlockingAStructuralLayerRelocksItWithTheMessage)
{
    ASSERT_EQ(0, PartnerCall(world, "Place", WriteDieDesign(world.files.file("die.box"))));
    standin::DocumentBuilder b(*doc);
    standin::Layer* varnish = b.AddLayer("Varnish", standin::kLayerDefaultFlags & ~standin::kLayerEditable);
    b.Tag(varnish->group, "QPF_CG_LayerType", "Varnish");
    b.Tag(b.PathThrough(varnish->group, "Coat", {{0, 0}, {10, 10}}), "QPF_CG_MvdType", "coating free");

    struct Case {
        const char* layer;
        standin::Layer* record;
        bool relocked;
    };
    standin::Layer* main = const_cast<standin::Layer*>(MvdSublayer(*doc, "Main Design"));
    ASSERT_NE(nullptr, main);
    for (const Case& c : {Case{"Main Design", main, true}, Case{"Varnish", varnish, false}}) {
        SCOPED_TRACE(c.layer);
        size_t alerts = world.Alerts().size();
        standin::SetLayerOptions(world.host, c.record, c.record->flags | standin::kLayerEditable);
        EXPECT_EQ(!c.relocked, (c.record->flags & standin::kLayerEditable) != 0);
        if (c.relocked) {
            ASSERT_EQ(alerts + 1, world.Alerts().size());
            EXPECT_EQ(
                "The structural design layers cannot be changed. Use the dedicated tools to move the die or "
                "to expand a structural design layer to an host layer.",
                world.Alerts().back());
        } else {
            EXPECT_EQ(alerts, world.Alerts().size());
        }
    }
}

// --- About -------------------------------------------------------------------------------

std::string MvdReference(const std::string& name)
{
    const char* source = getenv("KV_SOURCE_DIR");
    if (source && *source)
        return std::string(source) + "/tests/plugins/designimport/reference/" + name + ".png";
    std::string here = __FILE__;
    return here.substr(0, here.find_last_of('/') + 1) + "reference/" + name + ".png";
}

std::string MvdSnapshotPath(const std::string& name)
{
    const char* folder = getenv("KV_DIALOG_SNAPSHOTS");
    std::string dir = folder && *folder ? folder : "dialog-snapshots";
    mkdir(dir.c_str(), 0755);
    return dir + "/" + name + ".png";
}

TEST_F(MvdCommandsTest, AboutShowsTheVersionAndMatchesItsPicture)
{
    standin::DialogManager& dialogs = standin::Dialogs(world.host);
    std::vector<std::string> texts;
    std::string actual = MvdSnapshotPath("import_about_box");
    dialogs.QueueModalScript([&](standin::DialogDriver& d) {
        for (standin::AdmItem* item : d.Items(kADMTextStaticType))
            texts.push_back(item->TextUtf8());
        std::string error;
        EXPECT_TRUE(dialogs.DrawToPng(d.Dialog(), actual, &error)) << error;
        d.PressReturn();
    });
    SPMessageData message{};
    EXPECT_EQ(0, world.host.Send(mvdtest::kImportName, kSPInterfaceCaller, kSPAboutSelector, &message));
    EXPECT_EQ(0u, dialogs.PendingScripts());
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ("MorvexCADImport", texts[0]);
    EXPECT_EQ("Version 1.0.571", texts[1]);
    EXPECT_EQ("Build Date: Jun 22 2010", texts[2]);
    for (const std::string& text : texts)
        EXPECT_EQ(std::string::npos, text.find("Patent pending")) << text;
    testsupport::ImageCheck check = testsupport::CompareWithReference(actual, MvdReference("about_box"));
    EXPECT_TRUE(check.ok) << check.message;
}

TEST(MvdAbout, AVersionTranslationIsAFormatOnlyForTheOneVersionText)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Fassung %s", "Fassung 1.0.571"}, {"Fassung %s %n", "Fassung %s %n"}, {"%s %s", "%s %s"}};
    for (const auto& [translated, shown] : cases) {
        SCOPED_TRACE(translated);
        unsetenv("LANG");
        locReset();
        MvdWorld world;
        std::string catalogue =
            world.plugins.path() + "/Vantrelis/KelvraPlyview3D.plugin/Contents/Resources/crevo.asc";
        testsupport::WriteFile(catalogue, std::string("\"Version %s\": \"") + translated + "\"\n");
        ASSERT_TRUE(world.Start());
        standin::DialogManager& dialogs = standin::Dialogs(world.host);
        std::vector<std::string> texts;
        dialogs.QueueModalScript([&](standin::DialogDriver& d) {
            for (standin::AdmItem* item : d.Items(kADMTextStaticType))
                texts.push_back(item->TextUtf8());
            d.PressReturn();
        });
        SPMessageData message{};
        EXPECT_EQ(0, world.host.Send(mvdtest::kImportName, kSPInterfaceCaller, kSPAboutSelector, &message));
        ASSERT_GE(texts.size(), 2u);
        EXPECT_EQ(shown, texts[1]);
        locReset();
    }
}

}  // namespace mvdcommandstest
