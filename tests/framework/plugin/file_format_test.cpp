// File formats of a plug-in: the registering constructor adds the format
// to the host with its description, the container takes up to 100 and
// routes the host's Open messages by handle to the object named, with the
// file and the read option; a format the host refused is never called.
#include <memory>

#include "platform/host/commands.h"
#include "platform/host/document.h"
#include "platform/hostapi/aifileformat.h"
#include "support/plugin_fixture.h"

namespace fwtest {
namespace {

// Records each message as "<name>.<selector> <option> <path>" and answers
// its check and its read as told.
class RecordingFormat : public QXW_AIFileFormat {
public:
    RecordingFormat(QXW_AIPlugin* plugin, const char* name, const char* extension, ASErr checkAnswer,
                    ASErr goAnswer = 0)
        : QXW_AIFileFormat(plugin, name, Describe(name, extension), 1), name_(name),
          checkAnswer_(checkAnswer), goAnswer_(goAnswer)
    {}
    ASErr GetParameters(AIFileFormatMessage* m) override { return Record("GetParameters", m, 0); }
    ASErr Go(AIFileFormatMessage* m) override { return Record("Go", m, goAnswer_); }
    ASErr Check(AIFileFormatMessage* m) override { return Record("Check", m, checkAnswer_); }

private:
    static const AIFileFormatData* Describe(const char* name, const char* extension)
    {
        static unsigned char title[16];
        static AIFileFormatData data;
        title[0] = static_cast<unsigned char>(snprintf(reinterpret_cast<char*>(title + 1), 15, "%s", name));
        data = AIFileFormatData{0x54455354, title, 3, extension};
        return &data;
    }
    ASErr Record(const char* selector, AIFileFormatMessage* m, ASErr answer)
    {
        calls().push_back(name_ + "." + selector + " " + std::to_string(m->option) + " " +
                          (m->filePath ? m->filePath->posix : std::string("-")));
        return answer;
    }
    std::string name_;
    ASErr checkAnswer_, goAnswer_;
};

// A product that keeps the file format suite from its construction on, so
// that formats can be made outside a message.
class FileFormats : public InProcess {
protected:
    void SetUp() override
    {
        InProcess::SetUp();
        factory() = [](SPMessageData* message) {
            return new TestPlugin(message, {kAINotifierSuite, kAIFileFormatSuite});
        };
    }
};

TEST_F(FileFormats, OpenReachesTheFirstFormatOfTheExtensionThatTakesTheFile)
{
    ASSERT_TRUE(Start().loaded);
    QXW_AIPlugin* plugin = lastPlugin();
    RecordingFormat refusing(plugin, "A", "tst", kvFourCC("FMT?"));
    RecordingFormat taking(plugin, "B", "TST", 0);
    RecordingFormat other(plugin, "C", "oth", 0);
    for (RecordingFormat* format : {&refusing, &taking, &other}) {
        EXPECT_NE(nullptr, format->GetHandle());
        EXPECT_EQ(0, plugin->AddFileFormat(format));
    }
    std::vector<standin::FileFormatInfo> listed = standin::FileFormats(host);
    ASSERT_EQ(3u, listed.size());
    EXPECT_EQ("Test", listed[1].plugin);
    EXPECT_EQ("B", listed[1].name);
    EXPECT_EQ("B", listed[1].title);
    EXPECT_EQ(3, listed[1].titleOrder);
    EXPECT_EQ("TST", listed[1].extension);
    EXPECT_EQ(0x54455354u, listed[1].macFileType);
    EXPECT_EQ(1, listed[1].options);

    standin::Document& before = standin::NewDocument(host);
    calls().clear();
    EXPECT_EQ(0, standin::OpenFile(host, "/files/box.tst"));
    EXPECT_EQ((std::vector<std::string>{"A.Check 1 /files/box.tst", "B.Check 1 /files/box.tst",
                                        "B.GetParameters 1 /files/box.tst", "B.Go 1 /files/box.tst"}),
              calls());
    EXPECT_NE(&before, standin::CurrentDocument(host));
    EXPECT_EQ(
        (std::vector<std::string>{"AI File Format Document Opened Notifier",
                                  "AI Document View Changed Notifier", "AI Art Selection Changed Notifier"}),
        standin::Commands(host).notifications);

    // A failed read closes the new document again and announces nothing.
    RecordingFormat failing(plugin, "D", "bad", 0, -1);
    ASSERT_EQ(0, plugin->AddFileFormat(&failing));
    standin::Document* current = standin::CurrentDocument(host);
    EXPECT_EQ(-1, standin::OpenFile(host, "/files/box.bad"));
    EXPECT_EQ(current, standin::CurrentDocument(host));
    EXPECT_EQ(3u, standin::Commands(host).notifications.size());
    EXPECT_EQ(standin::kNoFormatError, standin::OpenFile(host, "/files/box.none"));
}

TEST_F(FileFormats, ARefusedFormatIsRegisteredButNeverCalledAndTheContainerHoldsAHundred)
{
    ASSERT_TRUE(Start().loaded);
    QXW_AIPlugin* plugin = lastPlugin();
    host.FailCall("AddFileFormat", kvFourCC("NoFF"), 1);
    RecordingFormat refused(plugin, "R", "tst", 0);
    EXPECT_EQ(nullptr, refused.GetHandle());
    EXPECT_EQ(0, plugin->AddFileFormat(&refused));
    EXPECT_TRUE(standin::FileFormats(host).empty());
    calls().clear();
    EXPECT_EQ(standin::kNoFormatError, standin::OpenFile(host, "/files/box.tst"));
    EXPECT_TRUE(calls().empty());

    std::vector<std::unique_ptr<RecordingFormat>> more;
    for (int i = 1; i < 100; ++i) {
        more.push_back(std::make_unique<RecordingFormat>(plugin, "F", "f", 0));
        EXPECT_EQ(0, plugin->AddFileFormat(more.back().get()));
    }
    RecordingFormat full(plugin, "G", "g", 0);
    EXPECT_EQ(kvFourCC("ErAF"), plugin->AddFileFormat(&full));
}

}  // namespace
}  // namespace fwtest
