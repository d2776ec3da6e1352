// The resource check end to end: a package folder, a sandbox and a real local update server, the
// flow driven frame by frame. The tests play the update window's part: they answer the prompt by
// setting the answer and continue after extraction, as the window does on its events.

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "TaskFixture.h"
#include "engine/core/Application.h"
#include "engine/web/WebRequests.h"
#include "registry/AppConst.h"
#include "support/ReleaseFolder.h"
#include "support/TestHttpServer.h"
#include "update/AppSplitUtil.h"
#include "update/DownloadUtil.h"
#include "update/ResCheckLogic.h"

namespace Vela::Scence::Launch {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using Testing::Fault;
using ::testing::Not;
using Testing::Release;

constexpr std::string_view kChannel = "ABCDEFGHIJKLMNO";

class ResCheckFlowTest : public SandboxTaskTest {
protected:
    ResCheckFlowTest() {
        Engine::Application::SetDataPath(package.Path());
        AppSettings settings;
        settings.webUrl = server.Url(std::string(kChannel) + "/");
        AppConst::UseSettings(settings);
        AppSplitUtil::isSplit = true;
        info.SetDataChangeEventCB([this](const std::string& name) {
            events.push_back(name);
            // As the window does.
            if (name == "ApkUnZipFinsh") logic->StartCompareSandBoxVerAndApkVer();
        });
        logic->SetHooks(
            {.callPlatformMethod = [this](const std::string& name) { platformCalls.push_back(name); },
             .onResourceInited = [this] { ++gameStarts; }});
    }
    ~ResCheckFlowTest() override {
        DownloadUtil::GetInstance().WaitUntilIdle(std::chrono::seconds(10));
        AppConst::UseSettings({});
    }

    // Steps frames until `done` holds (or a generous number of frames passed), letting transfers
    // on other threads finish between frames.
    template <class Predicate>
    bool RunUntil(Predicate done) {
        for (int frame = 0; frame < 3000; ++frame) {
            if (done()) return true;
            engine->Step();
            engine->Web().WaitForActivity(std::chrono::milliseconds(20));
            // Also while a finished request's callback runs: it is no longer listed then, and a
            // busy machine may hold that thread long enough for all the frames to pass.
            DownloadUtil::GetInstance().WaitUntilIdle(std::chrono::milliseconds(200));
        }
        return done();
    }
    void ServerRelease(const Release& release) { Testing::WriteServerRelease(web.Path(), kChannel, release); }
    std::string ServerPath(std::string_view file) const {
        return "/" + std::string(kChannel) + "/Android/assetbundles/" + std::string(file);
    }
    // A sandbox that a finished check left: the lists of `release` and its files.
    void SandboxRelease(const Release& release, bool full) {
        Put("ver.txt", release.version);
        Put("files.txt", release.FilesTxt());
        Put("baseFile.txt", release.BaseFileTxt());
        for (const auto& file : release.files) Put(file.path, file.content);
        if (full) Put("full.txt", "");
    }

    Vela::Testing::TempFolder package, web;
    Testing::TestHttpServer server{web.Path()};
    ResCheckData info;
    std::unique_ptr<ResCheckLogic> logic = std::make_unique<ResCheckLogic>(info);
    std::vector<std::string> events, platformCalls;
    int gameStarts = 0;
};

Release Version(std::string version, std::vector<Testing::ReleaseFile> files,
                std::vector<std::string> base = {}) {
    Release release;
    release.version = std::move(version);
    release.files = std::move(files);
    release.baseFile = std::move(base);
    return release;
}

TEST_F(ResCheckFlowTest, AFirstStartExtractsThePackageAndTheSameVersionStartsTheGameWithoutLists) {
    const Release release =
        Version("1.0.5", {{"ui/main.bin", "main"}, {"ui/icons.bin", "icons"}, {"lua/x.bin", "x"}},
                {"ui/main.bin", "lua/x.bin"});
    Testing::WritePackageRelease(package.Path(), release, Testing::PackageContent::BaseFilesOnly);
    ServerRelease(Version("v1.0.5\n", release.files, release.baseFile));

    logic->StartCheckRes();
    ASSERT_TRUE(RunUntil([&] { return gameStarts > 0; }));
    EXPECT_THAT(events, ElementsAre("ApkUnZipFinsh", "UpdateVerText"));
    EXPECT_EQ(Text("ui/main.bin"), "main");
    EXPECT_EQ(Text("lua/x.bin"), "x");
    EXPECT_EQ(Text("ui/icons.bin"), "<missing>") << "a split package carries the base files only";
    EXPECT_EQ(Text("ver.txt"), "1.0.5");
    EXPECT_EQ(info.v_PerVer, "1.0.5");
    EXPECT_EQ(info.v_UnZipProgress, 0.0f) << "five files: the bar filled twice, back at its start";
    EXPECT_EQ(server.RequestCount(ServerPath("files.txt")), 0);
    EXPECT_EQ(server.RequestCount(ServerPath("baseFile.txt")), 0);
    EXPECT_THAT(platformCalls, ElementsAre("CheckUpdateStart"));
}

// A package file beyond a web answer's bound is extracted all the same; a package that lacks a
// list ends the check with an error after one extraction rather than extracting for ever.
TEST_F(ResCheckFlowTest, ExtractionTakesLargeFilesAndFailsOnceWhenAListIsMissing) {
    const std::string big(std::size_t{64} << 20 | 10, 'b');
    const Release release = Version("1.0.5", {{"ui/big.bin", big}}, {"ui/big.bin"});
    const auto streaming = Testing::WritePackageRelease(package.Path(), release);
    ServerRelease(release);
    logic->StartCheckRes();
    ASSERT_TRUE(RunUntil([&] { return gameStarts > 0; }));
    EXPECT_EQ(std::filesystem::file_size(sandbox / "ui/big.bin"), big.size());

    std::filesystem::remove_all(sandbox.Path());
    std::filesystem::create_directories(sandbox.Path());
    std::filesystem::remove(streaming / "baseFile.txt");
    events.clear();
    logic->StartCheckRes();
    ASSERT_TRUE(RunUntil([&] { return std::count(events.begin(), events.end(), "NetError") == 1; }));
    EXPECT_EQ(std::count(events.begin(), events.end(), "ApkUnZipFinsh"), 1);
    EXPECT_EQ(info.v_ForceReflash_WinResCheck_Tips_Content, "资源解压失败，请检查存储空间后重试！");
    EXPECT_EQ(gameStarts, 1);
}

// The background download after a base-state start fetches a file the sandbox holds in another
// version, instead of keeping it and recording the server's md5 for it.
TEST_F(ResCheckFlowTest, TheBackgroundDownloadReplacesFilesTheSandboxHoldsInAnotherVersion) {
    SandboxRelease(Version("1.0.0", {{"base.bin", "old"}}), false);
    const Release next = Version("1.0.0", {{"base.bin", "new"}});
    ServerRelease(next);
    logic->UpdataFullResAndCreateFullTxt();
    ASSERT_TRUE(RunUntil([&] { return Text("full.txt") != "<missing>"; }));
    EXPECT_EQ(Text("base.bin"), "new");
    EXPECT_EQ(Text("files.txt"), next.FilesTxt());
}

// A login or error page answered with 200 where files.txt belongs names no file: the check stops
// with "NetError" in either state and the sandbox lists stay as they were.
TEST_F(ResCheckFlowTest, AServerListThatNamesNoFileIsNotTakenForOne) {
    for (bool full : {true, false}) {
        SCOPED_TRACE(full ? "full state" : "base state");
        SandboxRelease(Version("1.0.0", {{"x.bin", "-"}}), full);
        if (!full) std::filesystem::remove(sandbox / "full.txt");
        ServerRelease(Version("1.0.1", {{"x.bin", "-"}}));
        server.SetFault(ServerPath("files.txt"), Fault::Body("<html><body>Please log in</body></html>"));
        const std::string before = Text("files.txt");
        events.clear();
        logic->StartCheckRes();
        ASSERT_TRUE(RunUntil([&] { return std::count(events.begin(), events.end(), "NetError") == 1; }));
        EXPECT_EQ(Text("files.txt"), before);
        EXPECT_EQ(Text("ver.txt"), "1.0.0");
        EXPECT_EQ(gameStarts, 0);
        EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                    Contains(::testing::StartsWith("the server's files.txt names no file")));
        server.ClearFaults();
    }
}

// What the server sends decides what the sandbox claims to hold. A comparison that cannot read
// every server line (an HTML page where a list belongs, a line shaped like an entry that is
// none, a bare path files.txt lacks) fails: "NetError", with the reason, and nothing is rewritten
// (before, the lines were left out, the update set came out empty and the final rewrite took the
// server's lists over the old files for good).
TEST_F(ResCheckFlowTest, AServerListWithLinesThatCannotBeReadFailsTheComparisonAndRewritesNothing) {
    const Release next = Version("1.0.1", {{"x.bin", "new"}}, {"x.bin"});
    const std::string html = "<html>\n<body>Service unavailable</body>\n</html>\n";
    struct Case {
        std::string name;
        bool full;         // the sandbox state
        std::string file;  // the server list replaced
        std::string body;  // by this answer (200)
    };
    const Case cases[] = {
        {"base state, an HTML page as baseFile.txt", false, "baseFile.txt", html},
        {"base state, a bare path files.txt lacks", false, "baseFile.txt", "x.bin\ngone.bin\n"},
        {"base state, a files.txt line a|b|c", false, "files.txt", next.FilesTxt() + "a|b|c\n"},
        {"full state, a files.txt line a|b|c", true, "files.txt", next.FilesTxt() + "a|b|c\n"},
        {"full state, a line of two fields", true, "files.txt", next.FilesTxt() + "<a href=\"x|y\">\n"},
        {"full state, a path that leaves its folder", true, "files.txt", next.FilesTxt() + "../x|m|1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(sandbox / "full.txt");
        SandboxRelease(Version("1.0.0", {{"x.bin", "old"}}, {"x.bin"}), c.full);
        ServerRelease(next);
        server.SetFault(ServerPath(c.file), Fault::Body(c.body));
        const std::string files = Text("files.txt"), base = Text("baseFile.txt");
        events.clear();
        logic->StartCheckRes();
        ASSERT_TRUE(RunUntil([&] { return std::count(events.begin(), events.end(), "NetError") == 1; }));
        RunUntil([&] { return false; });
        EXPECT_EQ(Text("ver.txt"), "1.0.0");
        EXPECT_EQ(Text("files.txt"), files);
        EXPECT_EQ(Text("baseFile.txt"), base);
        EXPECT_EQ(Text("x.bin"), "old");
        EXPECT_EQ(gameStarts, 0);
        EXPECT_THAT(info.NetErrorReason(), ::testing::StartsWith("the comparison failed: "));
        EXPECT_TRUE(logic->m_ServersContent_file.empty()) << "a refused list is not kept";
        server.ClearFaults();
    }
}

// The background full download refuses such a list the same way: no pass, no full.txt.
TEST_F(ResCheckFlowTest, TheBackgroundDownloadRefusesAServerListWithLinesThatCannotBeRead) {
    SandboxRelease(Version("1.0.0", {{"x.bin", "old"}}, {"x.bin"}), false);
    ServerRelease(Version("1.0.1", {{"x.bin", "new"}}, {"x.bin"}));
    server.SetFault(ServerPath("files.txt"), Fault::Body("x.bin|" + Testing::Md5Hex("new") + "|3\na|b|c\n"));
    logic->UpdataFullResAndCreateFullTxt();
    ASSERT_TRUE(RunUntil([&] { return !events.empty(); }));
    EXPECT_THAT(events, ElementsAre("NetError"));
    EXPECT_FALSE(info.v_IsDownLoadingFullRes);
    EXPECT_EQ(server.RequestCount(ServerPath("x.bin")), 0);
    EXPECT_EQ(Text("full.txt"), "<missing>");
    EXPECT_EQ(Text("files.txt"), Version("1.0.0", {{"x.bin", "old"}}).FilesTxt());
}

// A file that arrives with another md5 than the server's list gives it (a proxy's page, a file
// replaced on the server after the list was made), or with the right md5 but another size than
// the list says, fails as a transfer error: the old file and the journal stay, nothing is
// rewritten, and the reason names the file.
TEST_F(ResCheckFlowTest, AFileThatArrivesWithAnotherMd5OrSizeThanTheListFailsThePass) {
    struct Case {
        std::string name;
        std::function<void()> tamper;  // on the server, after the release was written
        std::string reason;
    };
    const Case cases[] = {
        {"other content, same size",
         [&] { server.SetFault(ServerPath("a.bin"), Fault::Body("NEW")); },
         "refused: its MD5 is " + Testing::Md5Hex("NEW")},
        {"right md5, the list's size wrong",
         [&] {
             server.SetFault(ServerPath("files.txt"), Fault::Body("x.bin|" + Testing::Md5Hex("-") + "|1\na.bin|" +
                                                                  Testing::Md5Hex("new") + "|4\n"));
         },
         "refused: it has 3 bytes, the server's list says 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SandboxRelease(Version("1.0.0", {{"x.bin", "-"}, {"a.bin", "old"}}), true);
        const std::string journal = Text("files.txt");
        ServerRelease(Version("1.0.1", {{"x.bin", "-"}, {"a.bin", "new"}}));
        c.tamper();
        info.v_UpDataBasicResChoose = 0;
        events.clear();
        logic->StartCheckRes();
        ASSERT_TRUE(RunUntil([&] { return std::count(events.begin(), events.end(), "NetError") == 1; }));
        EXPECT_TRUE(info.v_SetUpdateVal_Error);
        EXPECT_EQ(Text("a.bin"), "old");
        EXPECT_EQ(Text("files.txt"), journal);
        EXPECT_EQ(Text("ver.txt"), "1.0.0");
        EXPECT_EQ(gameStarts, 0);
        EXPECT_THAT(info.NetErrorReason(), ::testing::HasSubstr(c.reason));
        EXPECT_THAT(info.NetErrorReason(), ::testing::HasSubstr("a.bin"));
        server.ClearFaults();
    }
    // The same file as the list gives it goes through.
    events.clear();
    logic->StartCheckRes();
    ASSERT_TRUE(RunUntil([&] { return gameStarts > 0; }));
    EXPECT_EQ(Text("a.bin"), "new");
}

// A version text is short; a 20 MiB answer is some other file and is refused before anything is
// compared or written.
TEST_F(ResCheckFlowTest, AServerVersionAbove4KiBIsRefused) {
    SandboxRelease(Version("1.0.0", {{"x.bin", "-"}}), true);
    ServerRelease(Version("1.0.1", {{"x.bin", "-"}}));
    for (std::size_t bytes : {std::size_t{4097}, std::size_t{20} << 20}) {
        SCOPED_TRACE(bytes);
        server.SetFault(ServerPath("ver.txt"), Fault::Body("1." + std::string(bytes - 2, '1')));
        events.clear();
        logic->StartCheckRes();
        ASSERT_TRUE(RunUntil([&] { return std::count(events.begin(), events.end(), "NetError") == 1; }));
        EXPECT_EQ(Text("ver.txt"), "1.0.0");
        EXPECT_EQ(server.RequestCount(ServerPath("files.txt")), 0);
        EXPECT_THAT(info.NetErrorReason(), ::testing::HasSubstr("more than the 4096 a version may have"));
    }
    // 4 KiB exactly is still a version.
    server.SetFault(ServerPath("ver.txt"), Fault::Body("1.0.1" + std::string(4091, ' ')));
    events.clear();
    logic->StartCheckRes();
    ASSERT_TRUE(RunUntil([&] { return gameStarts > 0; }));
    EXPECT_EQ(Text("ver.txt").size(), 4096u);
}

// A restart while a background pass still runs does not start a second one: two passes would
// journal over each other and finish the download twice.
TEST_F(ResCheckFlowTest, ARestartWhileABackgroundPassRunsStartsNoSecondOne) {
    SandboxRelease(Version("1.0.0", {{"x.bin", "-"}}), false);
    const Release next = Version("1.0.0", {{"x.bin", "-"}, {"a.bin", "aaa"}});
    ServerRelease(next);
    server.SetFault(ServerPath("a.bin"), Fault::Hold());
    logic->UpdataFullResAndCreateFullTxt();
    ASSERT_TRUE(RunUntil([&] { return logic->BackgroundPassRunning(); }));
    int callbacks = 0;
    logic->TryReStartDownLoadFullRes([&] { ++callbacks; });
    logic->TryReStartDownLoadFullRes([&] { ++callbacks; });
    for (int frame = 0; frame < 400 && callbacks < 2; ++frame) engine->Step();
    EXPECT_EQ(callbacks, 2);
    EXPECT_THAT(log.Messages(Engine::LogLevel::Warning),
                Contains("TryReStartDownLoadFullRes: a background download runs already; no second one"));
    server.Release(ServerPath("a.bin"));
    ASSERT_TRUE(RunUntil([&] { return Text("full.txt") != "<missing>"; }));
    RunUntil([&] { return false; });
    EXPECT_EQ(std::count(events.begin(), events.end(), "DownLoadFullResFinishAndWirteFullTxt"), 1);
    EXPECT_FALSE(logic->BackgroundPassRunning());
    EXPECT_EQ(Text("files.txt"), next.FilesTxt());

    // Once it has ended, a restart starts a pass again.
    logic->TryReStartDownLoadFullRes([&] { ++callbacks; });
    for (int frame = 0; frame < 400 && callbacks < 3; ++frame) engine->Step();
    EXPECT_EQ(callbacks, 3);
    RunUntil([&] { return false; });
    EXPECT_EQ(std::count(events.begin(), events.end(), "DownLoadFullResFinishAndWirteFullTxt"), 2);
}

// Full state, one file changed (100 bytes) and one new (50): the prompt's figure counts the new
// one twice; after the answer both arrive, the journal and the final rewrite make the sandbox's
// lists the server's, and the game starts.
TEST_F(ResCheckFlowTest, AFullStateUpdateDownloadsWhatChangedAndRewritesTheLists) {
    const std::string changed(100, 'n'), added(50, 'a');
    SandboxRelease(Version("1.0.0", {{"a.bin", std::string(100, 'o')}, {"same.bin", "s"}}), true);
    ServerRelease(Version("1.0.1", {{"a.bin", changed}, {"same.bin", "s"}, {"b.bin", added}}));

    logic->StartCheckRes();
    ASSERT_TRUE(RunUntil([&] { return !events.empty() && events.back() == "ShowUpdateTips"; }));
    EXPECT_EQ(info.v_NeedDownSize, 200);
    EXPECT_EQ(logic->m_Dic_NeedUpData.TotalSize(), 150);
    EXPECT_EQ(server.RequestCount(ServerPath("a.bin")), 0) << "nothing is fetched before the answer";
    info.v_UpDataBasicResChoose = 0;
    ASSERT_TRUE(RunUntil([&] { return gameStarts > 0; }));

    EXPECT_EQ(Text("a.bin"), changed);
    EXPECT_EQ(Text("b.bin"), added);
    EXPECT_EQ(server.RequestCount(ServerPath("same.bin")), 0);
    const Release server = Version("1.0.1", {{"a.bin", changed}, {"same.bin", "s"}, {"b.bin", added}});
    EXPECT_EQ(Text("files.txt"), server.FilesTxt());
    EXPECT_EQ(Text("ver.txt"), "1.0.1");
    EXPECT_FALSE(std::filesystem::exists(sandbox / "files.txt.tmp"));
    EXPECT_EQ(info.v_ForceReflash_SetSliderContent, 1.0f);
    EXPECT_THAT(platformCalls, ElementsAre("CheckUpdateStart", "CheckUpdateFinish"));
    EXPECT_EQ(logic->GetFileSize(InSandbox("b.bin")), 50) << "the size table is the server's";
}

TEST_F(ResCheckFlowTest, ADeclinedUpdateStopsWithItsTipAndNeverStartsTheGame) {
    SandboxRelease(Version("1.0.0", {{"a.bin", "old"}}), true);
    ServerRelease(Version("1.0.1", {{"a.bin", "new"}}));
    logic->StartCheckRes();
    ASSERT_TRUE(RunUntil([&] { return !events.empty() && events.back() == "ShowUpdateTips"; }));
    info.v_UpDataBasicResChoose = 1;
    RunUntil([] { return false; });
    EXPECT_EQ(info.v_ForceReflash_WinResCheck_Tips_Content, "更新失败！");
    EXPECT_EQ(gameStarts, 0);
    EXPECT_EQ(server.RequestCount(ServerPath("a.bin")), 0);
    EXPECT_EQ(Text("ver.txt"), "1.0.0");
}

// The second of three files fails: the first is in the journal, the third is never asked for,
// "NetError" is raised, though its name holds "404": only a 404 answer counts as done. The retry
// starts from the top and does not ask again.
TEST_F(ResCheckFlowTest, AFailedFileEndsThePassAndTheRetryGoesOnWithoutAskingAgain) {
    SandboxRelease(Version("1.0.0", {{"x.bin", "-"}}), true);
    const Release next =
        Version("1.0.1", {{"x.bin", "-"}, {"1.bin", "one"}, {"2_404.bin", "two"}, {"3.bin", "three"}});
    ServerRelease(next);
    server.SetFault(ServerPath("2_404.bin"), Fault::Status(500));
    info.v_UpDataBasicResChoose = 0;
    logic->StartCheckRes();
    ASSERT_TRUE(RunUntil([&] { return std::count(events.begin(), events.end(), "NetError") == 1; }));
    EXPECT_TRUE(info.v_SetUpdateVal_Error);
    EXPECT_EQ(Text("1.bin"), "one");
    EXPECT_THAT(Text("files.txt"), ::testing::HasSubstr("1.bin|"));
    EXPECT_THAT(Text("files.txt"), Not(::testing::HasSubstr("2_404.bin|")));
    EXPECT_EQ(server.RequestCount(ServerPath("3.bin")), 0);
    EXPECT_EQ(gameStarts, 0);

    server.ClearFaults();
    events.clear();
    logic->StartCheckRes();
    ASSERT_TRUE(RunUntil([&] { return gameStarts > 0; }));
    EXPECT_EQ(server.RequestCount(ServerPath("1.bin")), 1) << "what arrived is not fetched again";
    EXPECT_EQ(Text("3.bin"), "three");
    EXPECT_EQ(Text("files.txt"), next.FilesTxt());
}

// File names that a URL would cut ("#", "?") or refuse (a blank) arrive under their own names.
TEST_F(ResCheckFlowTest, FilesWithBlanksHashesAndQuestionMarksInTheirNamesArrive) {
    SandboxRelease(Version("1.0.0", {{"x.bin", "-"}}), true);
    ServerRelease(Version("1.0.1", {{"x.bin", "-"}, {"ui/a#1.bin", "hash"}, {"ui/my icon?.bin", "odd"}}));
    info.v_UpDataBasicResChoose = 0;
    logic->StartCheckRes();
    ASSERT_TRUE(RunUntil([&] { return gameStarts > 0; }));
    EXPECT_EQ(Text("ui/a#1.bin"), "hash");
    EXPECT_EQ(Text("ui/my icon?.bin"), "odd");
}

// A 404 counts as done; a pause set during the pass holds it before its next file. (The pass
// clears the pause flag as it starts, so a pause set before it has no effect.)
TEST_F(ResCheckFlowTest, AMissingFileCountsAsDoneAndAPauseHoldsThePassBeforeItsNextFile) {
    SandboxRelease(Version("1.0.0", {{"x.bin", "-"}}), true);
    ServerRelease(Version("1.0.1", {{"x.bin", "-"}, {"gone.bin", "g"}, {"kept.bin", "k"}}));
    server.SetFault(ServerPath("gone.bin"), Fault::Status(404));
    info.v_UpDataBasicResChoose = 0;
    logic->StartCheckRes();
    ASSERT_TRUE(RunUntil([&] { return server.RequestCount(ServerPath("gone.bin")) == 1; }));
    info.v_SetUpdateVal_Pause = true;
    RunUntil([] { return false; });
    EXPECT_EQ(server.RequestCount(ServerPath("kept.bin")), 0);
    info.v_SetUpdateVal_Pause = false;
    ASSERT_TRUE(RunUntil([&] { return gameStarts > 0; }));
    EXPECT_EQ(Text("kept.bin"), "k");
    EXPECT_THAT(events, Not(Contains("NetError")));
    EXPECT_THAT(Text("files.txt"), ::testing::HasSubstr("gone.bin|")) << "recorded as done";
}

TEST_F(ResCheckFlowTest, NoInternetOrAFailedVersionFetchRaisesNetError) {
    SandboxRelease(Version("1.0.0", {{"x.bin", "-"}}), true);
    Engine::Application::SetInternetReachability(Engine::NetworkReachability::NotReachable);
    logic->StartCheckRes();
    EXPECT_EQ(info.v_ForceReflash_WinResCheck_Tips_Content, "连接失败，请检查网络是否通畅！");
    EXPECT_THAT(events, ElementsAre("UpdateVerText", "NetError"));
    Engine::Application::SetInternetReachability(Engine::NetworkReachability::ViaLocalAreaNetwork);

    events.clear();
    logic->StartCheckRes();  // the server has no release at all: ver.txt is a 404
    ASSERT_TRUE(RunUntil([&] { return events.size() == 2; }));
    EXPECT_THAT(events, ElementsAre("UpdateVerText", "NetError"));
    EXPECT_EQ(gameStarts, 0);
}

// The base state: the base files and the files fetched on demand are brought up to date; the
// rest of the server's list stays on the server.
TEST_F(ResCheckFlowTest, ABaseStateUpdateFetchesTheBaseAndTheOnDemandFilesOnly) {
    SandboxRelease(Version("1.0.0", {{"base.bin", "old"}, {"other.bin", "o"}}, {"base.bin"}), false);
    Put("demand.bin", "old demand");
    Put("downfile.txt", "demand.bin|" + Testing::Md5Hex("old demand") + "\n");
    const Release next = Version(
        "1.0.1", {{"base.bin", "new"}, {"other.bin", "changed"}, {"demand.bin", "new demand"}}, {"base.bin"});
    ServerRelease(next);
    info.v_UpDataBasicResChoose = 0;
    logic->StartCheckRes();
    ASSERT_TRUE(RunUntil([&] { return gameStarts > 0; }));
    EXPECT_EQ(Text("base.bin"), "new");
    EXPECT_EQ(Text("demand.bin"), "new demand");
    EXPECT_EQ(Text("other.bin"), "o") << "not a base file, not fetched on demand";
    EXPECT_EQ(server.RequestCount(ServerPath("other.bin")), 0);
    EXPECT_EQ(Text("downfile.txt"), "demand.bin|" + Testing::Md5Hex("new demand") + "|10\n");
    EXPECT_EQ(Text("baseFile.txt"), next.BaseFileTxt());
    EXPECT_EQ(Text("files.txt"), next.FilesTxt());
    EXPECT_FALSE(std::filesystem::exists(sandbox / "full.txt"));
}

// A server that answers and then sends nothing must not hold the check for ever.
TEST_F(ResCheckFlowTest, AStalledVersionFetchEndsAsNetError) {
    SandboxRelease(Version("1.0.0", {{"x.bin", "-"}}), true);
    ServerRelease(Version("1.0.1", {{"x.bin", "-"}}));
    server.SetFault(ServerPath("ver.txt"), Fault::Stall());
    logic->SetFetchLimits({.connectSeconds = 2, .stallSeconds = 0.5});
    logic->StartCheckRes();
    ASSERT_TRUE(RunUntil([&] { return events.size() == 2; }));
    EXPECT_THAT(events, ElementsAre("UpdateVerText", "NetError"));
}

}  // namespace
}  // namespace Vela::Scence::Launch
