// The resource check end to end: a package folder, a sandbox and a real local update server, the
// flow driven frame by frame. The tests play the update window's part: they answer the prompt by
// setting the answer and continue after extraction, as the window does on its events.

#include <gmock/gmock.h>

#include <chrono>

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
