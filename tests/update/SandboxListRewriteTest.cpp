/*
 * Tests the last stage of an update, which replaces the sandbox's baseFile.txt, files.txt and
 * ver.txt with the server's texts in that order. A text that is still empty in the shared contents
 * is fetched first, through a function that here only records the URL and the callback. The test
 * answers by calling that callback, so it decides when each step goes on or fails. A failure
 * raises the NetError event and leaves the later files, and thus the version, as they were.
 */
#include "update/SandboxListRewrite.h"

#include <gmock/gmock.h>

#include <functional>
#include <optional>

#include "TaskFixture.h"
#include "registry/AppConst.h"

namespace Vela::Scence::Launch {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

using FetchDone = std::function<void(std::optional<std::string>)>;

class SandboxListRewriteTest : public SandboxTaskTest {
protected:
    // The member `rewrite` is already built when this body runs, so the web address set here takes
    // effect only because it is looked up at the time of a fetch.
    SandboxListRewriteTest() {
        AppSettings settings;
        settings.webUrl = "http://127.0.0.1:1/ABCDEFGHIJKLMNO/";
        AppConst::UseSettings(settings);
        Put("ver.txt", "old ver");
        Put("baseFile.txt", "old base");
        Put("files.txt", "old files");
        info.SetDataChangeEventCB([this](const std::string& name) { events.push_back(name); });
    }
    ~SandboxListRewriteTest() override { AppConst::UseSettings({}); }

    // The sandbox's three texts, in the order of the rewrite.
    std::vector<std::string> Lists() const {
        // Text gives "<missing>" for an absent file, so a list that vanished differs from an empty
        // one.
        return {Text("ver.txt"), Text("baseFile.txt"), Text("files.txt")};
    }

    bool NoTempFiles() const {
        for (auto& entry : std::filesystem::directory_iterator(sandbox.Path()))
            if (entry.path().filename().string().find(".tmp") != std::string::npos) return false;
        return true;
    }

    // Only the version is filled in. The two empty texts stand for lists not fetched yet, which is
    // what makes the rewrite ask for them.
    ServerContents contents{"1.0.5", "", ""};
    ResCheckData info;
    std::vector<std::string> events;
    std::vector<std::string> requested;  // URLs the rewrite fetched
    std::vector<FetchDone> pending;      // their answers, given by the test
    // The tests change `contents` after this point and the rewrite sees the change, so both work
    // on the same object. Nothing is answered here; an answer comes only when a test calls the
    // stored callback.
    SandboxListRewrite rewrite{contents, info, [this](std::string url, FetchDone done) {
                                   requested.push_back(std::move(url));
                                   pending.push_back(std::move(done));
                               }};
    int finished = 0;
};

// The version is the commit mark: it changes only once both lists are the server's.
TEST_F(SandboxListRewriteTest, BaseListThenFullListThenVersionEachAfterTheOneBefore) {
    rewrite.OverWrite_ver_baseFile_File([this] { ++finished; });
    // Starting sends the first request at once, but no file is touched before its answer.
    EXPECT_EQ(Lists(), (std::vector<std::string>{"old ver", "old base", "old files"}));
    EXPECT_THAT(requested,
                ElementsAre("http://127.0.0.1:1/ABCDEFGHIJKLMNO/Android/assetbundles/baseFile.txt"));

    engine->StepFrames(3);  // the answer may come frames later
    // One answer does three things before it returns: it stores the text in `contents`, writes
    // baseFile.txt and requests files.txt.
    pending.at(0)("a\n");
    EXPECT_EQ(contents.m_ServersContent_baseFile, "a\n");
    EXPECT_EQ(Lists(), (std::vector<std::string>{"old ver", "a\n", "old files"}));
    ASSERT_EQ(requested.size(), 2u);
    EXPECT_EQ(requested[1], "http://127.0.0.1:1/ABCDEFGHIJKLMNO/Android/assetbundles/files.txt");
    EXPECT_EQ(finished, 0);

    engine->Step();
    // The last answer writes files.txt, then ver.txt, and calls the finish callback within the
    // same call.
    pending.at(1)("a|m|1\n");
    EXPECT_EQ(Lists(), (std::vector<std::string>{"1.0.5", "a\n", "a|m|1\n"}));
    EXPECT_EQ(finished, 1);
    // The task is still held by the runner when the callback fires; it takes one more frame to be
    // dropped.
    engine->Step();
    EXPECT_EQ(engine->Tasks().Count(), 0u);
    EXPECT_TRUE(NoTempFiles());
    EXPECT_THAT(events, IsEmpty());
}

TEST_F(SandboxListRewriteTest, TextsAtHandAreWrittenWithoutFetching) {
    contents.m_ServersContent_baseFile = "b\n";
    contents.m_ServersContent_file = "b|m|2\n";
    // Stands for the temporary file of an interrupted write. Writing files.txt has to remove it,
    // as NoTempFiles checks below.
    Put("files.txt.tmp", "left by a crash");
    rewrite.OverWrite_ver_baseFile_File([this] { ++finished; });
    // With both texts at hand nothing is waited for, so the whole rewrite is over before the call
    // returns.
    EXPECT_EQ(finished, 1);
    EXPECT_THAT(requested, IsEmpty());
    EXPECT_EQ(Lists(), (std::vector<std::string>{"1.0.5", "b\n", "b|m|2\n"}));
    EXPECT_TRUE(NoTempFiles());
    engine->Step();
    EXPECT_EQ(engine->Tasks().Count(), 0u);
}

TEST_F(SandboxListRewriteTest, AFailedStepRaisesNetErrorAndStopsTheRewrite) {
    struct Case {
        std::string name;
        int failingFetch;  // 0: baseFile.txt, 1: files.txt
        std::vector<std::string> lists;
    };
    const Case cases[] = {
        {"base list not fetched", 0, {"old ver", "old base", "old files"}},
        {"full list not fetched", 1, {"old ver", "a\n", "old files"}},
    };
    for (const Case& c : cases) {
        // files.txt is not put back, since neither case gets as far as writing it. The texts in
        // `contents` must be emptied, because one kept from the round before would be used without
        // a fetch.
        Put("ver.txt", "old ver");
        Put("baseFile.txt", "old base");
        contents.m_ServersContent_baseFile.clear();
        contents.m_ServersContent_file.clear();
        requested.clear();
        pending.clear();
        events.clear();
        rewrite.OverWrite_ver_baseFile_File([this] { ++finished; });
        // For case 1 the base list is answered properly first; only then does the request at index
        // 1 exist. The base list therefore stays new while the other two files stay old.
        if (c.failingFetch == 1) pending.at(0)("a\n");
        pending.at(c.failingFetch)(std::nullopt);
        EXPECT_EQ(Lists(), c.lists) << c.name;
        EXPECT_THAT(events, ElementsAre("NetError")) << c.name;
        // The number of requests shows that nothing is asked for after the failure: one request
        // for case 0, two for case 1.
        EXPECT_EQ(requested.size(), static_cast<size_t>(c.failingFetch + 1)) << c.name;
        EXPECT_EQ(finished, 0) << c.name;
    }
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                ElementsAre("final rewrite: fetching the server baseFile.txt failed; stopped",
                            "final rewrite: fetching the server files.txt failed; stopped"));
}

TEST_F(SandboxListRewriteTest, AFailedWriteOrNoWayToFetchRaisesNetError) {
    contents.m_ServersContent_baseFile = "b\n";
    contents.m_ServersContent_file = "b|m|2\n";
    // A folder in place of the file makes this write fail, although both texts are at hand and no
    // fetch is needed.
    std::filesystem::remove(sandbox / "baseFile.txt");
    std::filesystem::create_directories(sandbox / "baseFile.txt");
    rewrite.OverWrite_ver_baseFile_File([this] { ++finished; });
    EXPECT_THAT(events, ElementsAre("NetError"));
    EXPECT_EQ(Text("files.txt"), "old files");
    EXPECT_EQ(Text("ver.txt"), "old ver") << "the version stays old while a list is";

    events.clear();
    contents.m_ServersContent_file.clear();
    // Built without a fetch function. OverWrite_files starts at the full list, so the folder at
    // baseFile.txt does not matter here; the empty text with no way to get it is what raises the
    // event.
    SandboxListRewrite offline(contents, info);
    offline.OverWrite_files([this] { ++finished; });
    EXPECT_THAT(events, ElementsAre("NetError"));
    EXPECT_EQ(finished, 0);
    EXPECT_THAT(
        log.Messages(Engine::LogLevel::Error),
        ElementsAre("cannot write " + InSandbox("baseFile.txt") + ": it is a folder, not a file",
                    "final rewrite: the server files.txt is not fetched and there is no way to fetch it; "
                    "stopped"));
}

}  // namespace
}  // namespace Vela::Scence::Launch
