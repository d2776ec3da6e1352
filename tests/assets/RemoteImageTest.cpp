// Remote images against a real local server: one download per missing file however many ask,
// deliveries in a later frame on the main thread, the sandbox copy reused, the synchronous path's
// download record, failed downloads forgotten, and bad keys or files refused without delivery.

#include <gmock/gmock.h>

#include <thread>

#include "ImageFixture.h"
#include "assets/PathText.h"
#include "engine/core/LogText.h"

namespace Qorvn::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Vela::Engine::Ref;
using Vela::Engine::RefCast;
using Vela::Engine::Sprite;
using Vela::Engine::Texture2D;
using Vela::Testing::Fault;

// Each test puts PNG bytes on the server with ServeImage or straight into the sandbox with
// PutImage, asks the manager for them, and pumps frames until the callbacks have run. Deliveries
// keeps the objects handed over and a short text for each, such as "texture 4x3", so one list
// shows count, order, kind and size. A held request stays open on the server until Release, which
// gives a test time to look at the pending download records. Callbacks capture locals by
// reference, so those locals have to outlive the frames that deliver.
constexpr std::string_view kSword = "assets/art/ui/img/sword.png";
constexpr Vela::Engine::Rgba8 kGreen{0, 200, 0, 255};

TEST_F(ImageTest, TwoRequestsForOneMissingImageShareOneDownloadAndBothArriveInALaterFrame) {
    ServeImage(kSword, SolidPng(4, 3, kGreen));
    server.SetFault(ServerPath(kSword), Fault::Hold());  // until the records are checked
    Deliveries first, second;
    std::thread::id mainThread = std::this_thread::get_id(), calledOn;
    // The path is mixed case and has no extension; the manager lowers it and appends ".png", so
    // the pending record below carries exactly kSword.
    manager->AsyncLoadPng("Assets/art/ui/img/Sword", false, [&](Ref<Vela::Engine::Object> o) {
        calledOn = std::this_thread::get_id();
        first.Note()(o);
    });
    manager->AsyncLoadPng("Assets/art/ui/img/Sword", false, second.Note());
    const auto pending = Pending();
    // An assertion rather than an expectation, because the next lines index element 0.
    ASSERT_EQ(pending.size(), 1u);
    // Both callbacks hang on the one record, which is how the second request avoids a download of
    // its own.
    EXPECT_EQ(pending[0].v_FinshCB.size(), 2u);
    EXPECT_EQ(pending[0].v_resName, kSword);
    server.Release(ServerPath(kSword));

    // The download ends on its thread; only a frame delivers.
    Vela::DownloadUtil::GetInstance().WaitUntilIdle(std::chrono::seconds(10));
    // The download is over, yet nothing was handed out because no frame has run since.
    EXPECT_THAT(first.got, IsEmpty());
    ASSERT_TRUE(FramesUntil([&] { return first.got.size() == 1 && second.got.size() == 1; }));
    EXPECT_THAT(first.got, ElementsAre("texture 4x3"));
    EXPECT_THAT(second.got, ElementsAre("texture 4x3"));
    EXPECT_EQ(calledOn, mainThread);
    // Pixel (3, 2) is the far corner of a 4x3 picture, so a match means the decoding reached the
    // last column and row.
    EXPECT_EQ(RefCast<Texture2D>(first.objects[0])->GetPixel(3, 2), kGreen);
    EXPECT_EQ(server.RequestCount(ServerPath(kSword)), 1);
    EXPECT_THAT(Pending(), IsEmpty());
    EXPECT_EQ(Text(kSword), SolidPng(4, 3, kGreen)) << "the copy stays in the sandbox";
    EXPECT_EQ(Text("downfile.txt"), "<missing>") << "the asynchronous path records no download";
    EXPECT_THAT(manager->usedAssets, ElementsAre(std::string(kSword)));
}

// Pending records are told apart by the kind of object wanted as well as by the key: the same
// picture asked for with false and with true gives two records, while the server still sees one
// request.
TEST_F(ImageTest, ATextureAndASpriteOfOneMissingImageAreTwoRecordsServedByOneDownload) {
    ServeImage(kSword, SolidPng(6, 4, kGreen));
    server.SetFault(ServerPath(kSword), Fault::Hold());
    Deliveries asTexture, asSprite;
    manager->AsyncLoadPng("Assets/art/ui/img/sword", false, asTexture.Note());
    manager->AsyncLoadPng("Assets/art/ui/img/sword", true, asSprite.Note());
    EXPECT_EQ(Pending().size(), 2u);
    server.Release(ServerPath(kSword));
    ASSERT_TRUE(FramesUntil([&] { return asTexture.got.size() == 1 && asSprite.got.size() == 1; }));
    EXPECT_THAT(asTexture.got, ElementsAre("texture 6x4"));
    EXPECT_THAT(asSprite.got, ElementsAre("sprite 6x4"));
    Ref<Sprite> sprite = RefCast<Sprite>(asSprite.objects[0]);
    // The sprite covers the whole 6x4 picture from its origin, with the pivot in the middle.
    EXPECT_EQ(sprite->TextureRect(), (Vela::Engine::Rect{0, 0, 6, 4}));
    EXPECT_EQ(sprite->Pivot(), glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(server.RequestCount(ServerPath(kSword)), 1);
}

TEST_F(ImageTest, AnImageInTheSandboxLoadsWithoutAPendingRecordOrADownload) {
    PutImage(kSword, SolidPng(2, 2, kGreen));
    Deliveries got;
    manager->AsyncLoadPng("Assets/art/ui/img/Sword", true, got.Note());
    // Checked right after the call and before a frame, when a record for a download would still be
    // there.
    EXPECT_THAT(Pending(), IsEmpty());
    ASSERT_TRUE(FramesUntil([&] { return !got.got.empty(); }));
    EXPECT_THAT(got.got, ElementsAre("sprite 2x2"));
    // The server was never given the picture, so the sandbox file is the sole source of the
    // sprite.
    EXPECT_EQ(server.TotalRequests(), 0);
}

TEST_F(ImageTest, ASynchronousLoadDownloadsRecordsOneLineAndDeliversBeforeItReturns) {
    const std::string png = SolidPng(3, 3, kGreen);
    ServeImage(kSword, png);
    // A line of files.txt is path, hash and size. The hash here is a fixed text not computed from
    // the PNG; the download record has to repeat it as it stands and drop the size.
    Put("files.txt",
        std::string(kSword) + "|0123456789abcdef0123456789abcdef|" + std::to_string(png.size()) + "\n");
    // Has to follow the write of files.txt, since the hash expected in downfile.txt is looked up
    // in the refreshed table.
    manager->RefreshDicFiles();
    Deliveries got;
    manager->SyncLoadPng("Assets/art/ui/img/Sword", false, got.Note());
    // No frame is pumped between the call and this check, so the callback ran inside SyncLoadPng.
    EXPECT_THAT(got.got, ElementsAre("texture 3x3"));
    EXPECT_EQ(Text("downfile.txt"), std::string(kSword) + "|0123456789abcdef0123456789abcdef\n");
    EXPECT_TRUE(manager->m_SyncDownLoadPngInfo.v_PathName.empty()) << "no request is left behind";

    // Now in the sandbox: no second download, no second line.
    manager->SyncLoadPng("Assets/art/ui/img/Sword", true, got.Note());
    // The list holds both deliveries because the same Deliveries object served both calls.
    EXPECT_THAT(got.got, ElementsAre("texture 3x3", "sprite 3x3"));
    EXPECT_EQ(server.RequestCount(ServerPath(kSword)), 1);
    EXPECT_EQ(Text("downfile.txt"), std::string(kSword) + "|0123456789abcdef0123456789abcdef\n");
}

TEST_F(ImageTest, AFailedDownloadDeliversNothingAndIsForgottenSoTheNextRequestTriesAgain) {
    server.SetFault(ServerPath(kSword), Fault::Status(404));
    Deliveries got;
    manager->SyncLoadPng("Assets/art/ui/img/sword", false, got.Note());
    EXPECT_THAT(got.got, IsEmpty());
    // The download engine logs the reason and hands over no text.
    EXPECT_TRUE(log.Contains(std::string(kSword) + "下载失败，错误信息为："));

    // The same key once more by the other path: the earlier failure must not leave a record that
    // this request would join and then wait on forever.
    manager->AsyncLoadPng("Assets/art/ui/img/sword", false, got.Note());
    // Frames are counted here instead of waiting on a condition, because the expected outcome is
    // that nothing arrives.
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_THAT(Pending(), IsEmpty());
    EXPECT_THAT(got.got, IsEmpty()) << "a failed download calls nobody";

    // The fault has to go before the picture is requested again, or the third try would get a 404
    // too.
    server.ClearFaults();
    ServeImage(kSword, SolidPng(2, 2, kGreen));
    manager->AsyncLoadPng("Assets/art/ui/img/sword", false, got.Note());
    ASSERT_TRUE(FramesUntil([&] { return !got.got.empty(); }));
    EXPECT_THAT(got.got, ElementsAre("texture 2x2"));
    // Three requests: the failed synchronous load, the failed asynchronous load and the one that
    // succeeded.
    EXPECT_EQ(server.RequestCount(ServerPath(kSword)), 3);
}

TEST_F(ImageTest, KeysThatWouldLeaveTheSandboxAreRefusedAndFetchNothing) {
    // Four ways out: climbing at once, climbing after a harmless first folder, an absolute path,
    // and a backslash as separator.
    for (const char* path : {"../outside", "assets/../../outside", "/etc/outside", "..\\outside"}) {
        SCOPED_TRACE(path);
        Deliveries got;
        manager->SyncLoadPng(path, false, got.Note());
        manager->AsyncLoadPng(path, false, got.Note());
        for (int i = 0; i < 2; ++i) Frame();
        EXPECT_THAT(got.got, IsEmpty());
        // The refusal names the key after lowering and with the extension, for example
        // "../outside.png", not the path as it was passed in.
        const std::string key = AsciiLowered(path) + ".png";
        // Both entry points check for themselves, and each puts its own name in the message.
        for (const char* entry : {"SyncLoadPng", "AsyncLoadPng"})
            EXPECT_TRUE(log.Contains(std::string(entry) + ": refused " + Vela::Engine::QuotedForLog(key) +
                                     ", a path that would leave the sandbox"));
    }
    EXPECT_THAT(Pending(), IsEmpty());
    EXPECT_THAT(manager->usedAssets, IsEmpty());
    EXPECT_EQ(server.TotalRequests(), 0);
}

TEST_F(ImageTest, AFileThatIsNoImageIsReportedAndNothingIsDelivered) {
    const std::string file = (sandbox / kSword).string();
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::string png = SolidPng(8, 8, kGreen);
    // The cut case is the first half of a valid PNG, so it starts like a real picture and fails
    // only further in; the empty case has no bytes at all.
    for (const Case& c :
         {Case{"text", "not a picture"}, Case{"cut", png.substr(0, png.size() / 2)}, Case{"empty", ""}}) {
        SCOPED_TRACE(c.name);
        PutImage(kSword, c.bytes);
        Deliveries got;
        manager->SyncLoadPng("Assets/art/ui/img/sword", false, got.Note());
        manager->AsyncLoadPng("Assets/art/ui/img/sword", true, got.Note());
        for (int i = 0; i < 3; ++i) Frame();
        EXPECT_THAT(got.got, IsEmpty());
        const auto errors = log.Messages(Vela::Engine::LogLevel::Error);
        // Two forms of the error are expected, one that begins with the full sandbox path and one
        // that begins with the message itself. Only the start is compared, as the rest of the text
        // may follow.
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [&](const std::string& m) {
            return m.starts_with(file + "图片加载错误：");
        }));
        EXPECT_TRUE(std::any_of(errors.begin(), errors.end(),
                                [](const std::string& m) { return m.starts_with("图片加载错误："); }));
    }
}

TEST_F(ImageTest, LoadsWithoutCallbackOrFileAreReported) {
    PutImage(kSword, SolidPng(2, 2, kGreen));
    const std::string file = (sandbox / kSword).string();
    manager->SyncLoadPng("Assets/art/ui/img/sword", false, {});
    EXPECT_TRUE(log.Contains(file + "的加载完成回调为空"));
    manager->AsyncLoadPng("Assets/art/ui/img/sword", false, {});
    // The asynchronous load reports its empty callback only once frames have run, so the log is
    // polled instead of read at once.
    ASSERT_TRUE(FramesUntil([&] { return log.Contains("SyncLoadPngToTex2d"); }));

    const std::string gone = (sandbox / "gone.png").string();
    Deliveries got;
    // The two start functions take a full file path and are called directly, which reaches their
    // own check for a file that does not exist.
    manager->SyncStartLoadPng(gone, false, got.Note());
    EXPECT_TRUE(log.Contains(gone + "尝试加载一个不存在的文件？"));
    manager->StartTask(manager->AsyncStartLoadPng(gone, false, got.Note()));
    // No frame is needed: the task gets as far as the existence check while StartTask is still
    // running.
    EXPECT_TRUE(log.Contains(gone + "加载文件不存在"));
    // Reports a finished download under a name that no pending record holds; that must end in a
    // log line and not in a callback.
    manager->DownFinshAsyncLoadPngCB(true, gone);
    EXPECT_TRUE(log.Contains("下载文件完成， 但是没有找到传递上来的文件名称：" + gone));
    EXPECT_THAT(got.got, IsEmpty());
}

TEST_F(ImageTest, ADownloadThatEndsAfterItsManagerWasDestroyedTouchesNothing) {
    ServeImage(kSword, SolidPng(2, 2, kGreen));
    server.SetFault(ServerPath(kSword), Fault::Hold());
    Deliveries got;
    manager->AsyncLoadPng("Assets/art/ui/img/sword", false, got.Note());
    // Waits until the request has reached the server, so the download is truly under way when the
    // manager goes.
    ASSERT_TRUE(server.WaitForRequests(ServerPath(kSword), 1));
    // Destroying the owner takes the manager component with it. The pointer is cleared next so
    // that nothing later goes through it, and the server answers only after both steps.
    engine->DestroyImmediate(manager->Owner());
    manager = nullptr;
    server.Release(ServerPath(kSword));
    ASSERT_TRUE(Vela::DownloadUtil::GetInstance().WaitUntilIdle(std::chrono::seconds(10)));
    // Steps the engine itself, giving any queued completion a chance to run against the destroyed
    // manager.
    for (int i = 0; i < 3; ++i) engine->Step();
    EXPECT_THAT(got.got, IsEmpty());
}

}  // namespace
}  // namespace Qorvn::Testing
