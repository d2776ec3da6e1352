// The download queue and its transfers against a real local server: one transfer per path, results
// in order, size checks, faults, no network, partial files, and callbacks that queue more work.

#include <gmock/gmock.h>

#include <cctype>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "TempFolder.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "support/ReleaseFolder.h"
#include "support/TestHttpServer.h"
#include "update/DownloadUtil.h"
#include "update/HttpDownBase.h"

namespace Vela {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using Testing::Fault;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

// The bytes run through 26 values and start again, so lost or swapped data shows up in a
// comparison. A missing chunk of 4096 bytes, for example, shifts all that follows by 14 letters,
// as 4096 % 26 is 14. Files that must not be mistaken for each other start at another letter.
std::string Pattern(size_t size, char first = 'a') {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(first + i % 26);
    return bytes;
}

// A file that can't be opened reads as an empty string, so comparing with known bytes also proves
// that the file is there.
std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Outcomes of download callbacks, from any thread, in the order they arrived.
class Outcomes {
public:
    // The returned callback keeps a pointer to this object and its own copy of the tag. The object
    // must therefore outlive every download that was given one of its callbacks.
    DownloadDone Note(std::string tag) {
        return [this, tag](bool ok, const std::string& error) {
            {
                std::lock_guard lock(m_mutex);
                m_list.push_back(tag + (ok ? ": ok" : ": failed"));
                // Errors and threads are kept by tag, so a second outcome with the same tag
                // replaces the first here while the list keeps both. Tests that download one path
                // twice give each request its own tag.
                m_errors[tag] = error;
                m_threads[tag] = std::this_thread::get_id();
            }
            m_changed.notify_all();
        };
    }
    // Waits (with a generous bound) until `count` outcomes arrived.
    std::vector<std::string> WaitFor(size_t count) {
        std::unique_lock lock(m_mutex);
        // A timeout is not reported here: the list comes back shorter than asked, and the caller's
        // comparison fails showing what did arrive. The count covers everything since the last
        // Clear, not since the last wait.
        m_changed.wait_for(lock, std::chrono::seconds(60), [&] { return m_list.size() >= count; });
        return m_list;
    }
    std::vector<std::string> Now() {
        std::lock_guard lock(m_mutex);
        return m_list;
    }
    std::string Error(const std::string& tag) {
        std::lock_guard lock(m_mutex);
        // An unknown tag gives an empty text, the same as an outcome without an error, so wait for
        // the outcome before asking.
        return m_errors[tag];
    }
    // Sets the count that WaitFor measures back to zero. The thread ids stay.
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_list.clear();
        m_errors.clear();
    }
    std::thread::id Thread(const std::string& tag) {
        std::lock_guard lock(m_mutex);
        return m_threads[tag];
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_list;
    std::map<std::string, std::string> m_errors;
    std::map<std::string, std::thread::id> m_threads;
};

class DownloadTest : public ::testing::Test {
protected:
    DownloadTest() : served(folder / "served"), sandbox(folder / "sandbox"), server(served) {
        // The application state and the download queue are shared by the whole process, so the
        // fixture resets the one here and drains the other in its destructor.
        Engine::Application::Reset();
        fs::create_directories(sandbox);
        Serve("a.bin", Pattern(5000));
        Serve("b/c.bin", Pattern(20'000, 'A'));
        Serve("d.bin", Pattern(3000));
    }
    ~DownloadTest() override {
        // Nothing of this test may reach the next one.
        server.Stop();
        // The queue outlives the fixture, and its callbacks point into the outcomes member. It has
        // to be idle before the members are destroyed, and before the size lookup and timeouts set
        // by the test are taken back.
        EXPECT_TRUE(util.WaitUntilIdle(std::chrono::seconds(60)));
        util.SetSizeLookup({});
        util.SetTransferTimeouts({});
        Engine::Application::Reset();
    }
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before a request can ask for them. Serving a name again replaces its content.
    void Serve(const std::string& name, const std::string& bytes) {
        fs::create_directories((served / name).parent_path());
        std::ofstream(served / name, std::ios::binary) << bytes;
    }
    std::string Target(const std::string& name) const { return (sandbox / name).string(); }
    // Without a tag the outcome is noted under the file's name, which is why the tests expect
    // texts such as "a.bin: ok".
    void Queue(const std::string& name, bool force = false, const std::string& tag = "") {
        util.DownloadFileAsync(server.Url(name), Target(name), force,
                               outcomes.Note(tag.empty() ? name : tag));
    }

    // Members are built in this order and destroyed in reverse: the paths are derived from the
    // folder, and the server is given a path that must be set by then.
    Testing::TempFolder folder;
    fs::path served;
    fs::path sandbox;
    Testing::TestHttpServer server;
    DownloadUtil& util = DownloadUtil::GetInstance();
    Outcomes outcomes;
};

TEST_F(DownloadTest, QueuedFilesArriveInPlaceOneAfterAnotherOnTheDownloadThread) {
    // These are the sizes the constructor really serves, so the size check has nothing to report
    // and the test can end by demanding an empty error log.
    util.SetSizeLookup(
        [](const std::string& path) -> std::int64_t { return path.ends_with("a.bin") ? 5000 : 20'000; });
    Engine::LogCapture log;
    Queue("a.bin");
    Queue("b/c.bin");
    EXPECT_THAT(outcomes.WaitFor(2), ElementsAre("a.bin: ok", "b/c.bin: ok"));
    EXPECT_EQ(ReadAll(Target("a.bin")), Pattern(5000));
    EXPECT_EQ(ReadAll(Target("b/c.bin")), Pattern(20'000, 'A'));
    EXPECT_FALSE(fs::exists(Target("a.bin") + ".AsyncDL"));
    EXPECT_NE(outcomes.Thread("a.bin"), std::this_thread::get_id());
    EXPECT_TRUE(util.WaitUntilIdle(std::chrono::seconds(60)));
    // Progress belongs to the latest transfer, not to the queue as a whole: it shows the 20,000
    // bytes of b/c.bin, not 25,000 for both files.
    const DownloadProgressChanged last = util.GetProgressData();
    EXPECT_EQ(last.BytesReceived, 20'000);
    EXPECT_EQ(last.ProgressPercentage, 100);
    EXPECT_TRUE(log.Messages(Engine::LogLevel::Error).empty());
}

TEST_F(DownloadTest, RequestsForOnePathShareOneTransfer) {
    server.SetFault("/d.bin", Fault::Hold());
    Queue("d.bin");
    // Only once the server has seen the request is d.bin sure to be running. Without this wait the
    // next requests might not find a running transfer to queue behind or to join.
    ASSERT_TRUE(server.WaitForRequests("/d.bin", 1));
    Queue("a.bin", false, "first");   // waiting behind d.bin
    Queue("a.bin", true, "second");   // the same path: joins the first
    Queue("d.bin", true, "d again");  // the running path: joins it
    // Four requests were made, but the two that joined add nothing: the count is the running d.bin
    // plus the waiting a.bin.
    EXPECT_EQ(util.PendingCount(), 2u);
    server.Release("/d.bin");
    // All callbacks of one path are answered together, so "d again" comes before "first" although
    // it was queued last.
    EXPECT_THAT(outcomes.WaitFor(4), ElementsAre("d.bin: ok", "d again: ok", "first: ok", "second: ok"));
    EXPECT_EQ(server.RequestCount("/a.bin"), 1);
    EXPECT_EQ(server.RequestCount("/d.bin"), 1);
}

TEST_F(DownloadTest, AnExistingFileNeedsNoTrafficUnlessForced) {
    // Three bytes where the server has 5000: being there is enough for an unforced request, and
    // neither size nor content is looked at.
    std::ofstream(Target("a.bin")) << "old";
    Queue("a.bin");
    // Now is used rather than WaitFor because the answer must already be there when Queue returns.
    EXPECT_THAT(outcomes.Now(), ElementsAre("a.bin: ok")) << "answered at once, on the calling thread";
    EXPECT_EQ(server.TotalRequests(), 0);
    EXPECT_EQ(ReadAll(Target("a.bin")), "old");

    Queue("a.bin", true, "forced");
    EXPECT_THAT(outcomes.WaitFor(2), ElementsAre("a.bin: ok", "forced: ok"));
    EXPECT_EQ(ReadAll(Target("a.bin")), Pattern(5000));
}

TEST_F(DownloadTest, FailedFilesReportTheirReasonAndTheNextFileStarts) {
    server.SetFault("/e500.bin", Fault::Status(500));
    // Three redirects are still followed and a fourth is too many, so these two cases hold the
    // limit from both sides.
    server.SetFault("/r3.bin", Fault::Redirects(3, "/a.bin"));
    server.SetFault("/r4.bin", Fault::Redirects(4, "/a.bin"));
    // A 204 is a success status but brings no file, so it has to count as a failure and leave
    // nothing at the target.
    server.SetHandler("/empty.bin", [](const Testing::RequestInfo&) {
        Testing::Reply reply;
        reply.status = 204;
        return reply;
    });
    struct Case {
        std::string name;
        bool ok;
        std::string inError;
    } cases[] = {
        {"missing.bin", false, "HTTP status 404"},
        {"e500.bin", false, "HTTP status 500"},
        {"r3.bin", true, ""},
        {"r4.bin", false, "redirect"},
        {"empty.bin", false, "HTTP status 204 (No Content)"},
        {"a.bin", true, ""},
    };
    // All requests are queued before any outcome is awaited, so the good files placed between the
    // bad ones show that a failure doesn't stop the queue.
    for (const Case& c : cases) Queue(c.name);
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(c.name + (c.ok ? ": ok" : ": failed"));
    EXPECT_EQ(outcomes.WaitFor(std::size(cases)), expected);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.ok) {
            EXPECT_THAT(outcomes.Error(c.name), HasSubstr(c.inError));
            EXPECT_THAT(outcomes.Error(c.name), HasSubstr(server.Url(c.name)));
            EXPECT_FALSE(fs::exists(Target(c.name)));
        }
    }
    // The file is stored under the name that was asked for, with the content of the address the
    // redirects ended at.
    EXPECT_EQ(ReadAll(Target("r3.bin")), Pattern(5000));
}

TEST_F(DownloadTest, ASizeThatDiffersFromTheTableIsLoggedAndAccepted) {
    // -1 stands for a path the table doesn't know. The lookup is asked with the final path: if it
    // got the name ending in .AsyncDL, the 999 would never be returned.
    util.SetSizeLookup(
        [](const std::string& path) -> std::int64_t { return path.ends_with("a.bin") ? 999 : -1; });
    Engine::LogCapture log;
    Queue("a.bin");
    Queue("d.bin");
    EXPECT_THAT(outcomes.WaitFor(2), ElementsAre("a.bin: ok", "d.bin: ok"));
    EXPECT_EQ(ReadAll(Target("a.bin")), Pattern(5000));
    // Without an md5 a wrong size is only logged. The first message names the temporary file, the
    // second the final one.
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                ElementsAre(Target("a.bin") +
                                ".AsyncDL同步下载文件与预期大小不一致，当前为：5000预期为：999 不做任何处理",
                            Target("d.bin") + "下载了一个不存在资源信息的文件？"));
}

// A file queued with the md5 it must have is hashed as it arrives (a large body on the digest
// thread, block by block) and refused, keeping the file in place, when its md5 or its size is not
// the expected one.
TEST_F(DownloadTest, AFileGivenItsMd5IsRefusedWhenItsMd5OrSizeDiffers) {
    // That is 1,572,864 + 17 bytes. The extra 17 leave a last block that is not full, which must
    // be hashed too.
    const std::string large = Pattern((std::size_t{3} << 20) / 2 + 17);  // six digest blocks and a bit
    Serve("large.bin", large);
    const std::string md5 = Testing::Md5Hex(large);
    std::string upper = md5;
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    struct Case {
        std::string name;
        std::string md5;
        std::int64_t size;   // the size table's
        std::string error;   // empty: it arrives
    };
    const Case cases[] = {
        {"right md5 and size", md5, static_cast<std::int64_t>(large.size()), ""},
        {"right md5 in capitals", upper, static_cast<std::int64_t>(large.size()), ""},
        {"size unknown to the table", md5, -1, ""},
        {"another md5", std::string(32, '0'),  static_cast<std::int64_t>(large.size()),
         "refused: its MD5 is " + md5 + ", the server's list says 00000000000000000000000000000000"},
        {"another size", md5, 10, "refused: it has " + std::to_string(large.size()) + " bytes, the server's list says 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lookup stays installed in the queue, so it holds its own copy of the size rather
        // than a reference into the loop.
        const std::int64_t size = c.size;
        util.SetSizeLookup([size](const std::string&) { return size; });
        // The old file gives a refusal something to spare. It also makes the forced request below
        // necessary, as an unforced one would be answered at once without a transfer.
        std::ofstream(Target("large.bin"), std::ios::binary | std::ios::trunc) << "old";
        outcomes.Clear();
        Engine::LogCapture log;
        util.DownloadFileAsync(server.Url("large.bin"), Target("large.bin"), true, c.md5, outcomes.Note("large"));
        if (c.error.empty()) {
            EXPECT_THAT(outcomes.WaitFor(1), ElementsAre("large: ok"));
            EXPECT_EQ(ReadAll(Target("large.bin")), large);
        } else {
            EXPECT_THAT(outcomes.WaitFor(1), ElementsAre("large: failed"));
            EXPECT_THAT(outcomes.Error("large"), HasSubstr(c.error));
            EXPECT_THAT(outcomes.Error("large"), HasSubstr(Target("large.bin")));
            EXPECT_EQ(ReadAll(Target("large.bin")), "old") << "the file in place is kept";
            EXPECT_THAT(log.Messages(Engine::LogLevel::Error), Contains(HasSubstr(c.error)));
        }
        // The next round changes the size lookup and clears the outcomes, so the queue must have
        // finished with both.
        EXPECT_TRUE(util.WaitUntilIdle(std::chrono::seconds(60)));
    }
}

TEST_F(DownloadTest, WithoutNetworkEveryQueuedRequestFailsInOrder) {
    server.SetFault("/d.bin", Fault::Hold());
    Queue("d.bin");
    ASSERT_TRUE(server.WaitForRequests("/d.bin", 1));
    // The network goes away while d.bin is held by the server. That transfer has started and still
    // succeeds; only the requests waiting behind it fail.
    Engine::Application::SetInternetReachability(Engine::NetworkReachability::NotReachable);
    Queue("a.bin");
    Queue("b/c.bin");
    Queue("missing.bin");
    server.Release("/d.bin");
    EXPECT_THAT(outcomes.WaitFor(4),
                ElementsAre("d.bin: ok", "a.bin: failed", "b/c.bin: failed", "missing.bin: failed"));
    EXPECT_EQ(outcomes.Error("a.bin"), "no network");
    EXPECT_EQ(outcomes.Error("missing.bin"), "no network");
    // Checked without waiting for idle, so a failed request must no longer count once its outcome
    // is seen.
    EXPECT_EQ(util.PendingCount(), 0u);
    // The one request is d.bin's: without a network the others never reach the server.
    EXPECT_EQ(server.TotalRequests(), 1);

    Queue("a.bin", false, "later");
    EXPECT_THAT(outcomes.WaitFor(5).back(), "later: failed");
    EXPECT_EQ(util.PendingCount(), 0u);
}

TEST_F(DownloadTest, BrokenTransfersFailAndTheNextTransferStartsClean) {
    // The 300 ms without data end the stalled transfer long before the 3000 ms for the request,
    // and the number comes back in the expected error text.
    util.SetTransferTimeouts({.requestMs = 3000, .readWriteMs = 300});
    struct Case {
        Fault fault;
        std::string inError;
    } cases[] = {
        {Fault::ResetMidBody(), "Connection reset by peer"},
        {Fault::ShortBody(), "transfer closed with 10000 bytes remaining"},
        {Fault::Stall(), "no data for 300 ms"},
    };
    Serve("big.bin", Pattern(20'000));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inError);
        server.SetFault("/big.bin", c.fault);
        // The expected error text also serves as the tag, which keeps the outcome apart from the
        // retry's.
        Queue("big.bin", false, c.inError);
        outcomes.WaitFor(1);
        ASSERT_TRUE(util.WaitUntilIdle(std::chrono::seconds(60)));
        EXPECT_THAT(outcomes.Now().back(), HasSubstr("failed"));
        EXPECT_THAT(outcomes.Error(c.inError), HasSubstr(c.inError));
        EXPECT_FALSE(fs::exists(Target("big.bin")));
        EXPECT_TRUE(fs::exists(Target("big.bin") + ".AsyncDL"))
            << "a partial file survives a failed transfer";

        server.ClearFault("/big.bin");
        // The partial file is still there when the retry starts. Adding a whole body to 10,000
        // leftover bytes would give 30,000, so the exact comparison below shows that nothing stale
        // stays in the result.
        Queue("big.bin", false, "retry");
        outcomes.WaitFor(2);
        ASSERT_TRUE(util.WaitUntilIdle(std::chrono::seconds(60)));
        EXPECT_EQ(outcomes.Now().back(), "retry: ok");
        EXPECT_EQ(ReadAll(Target("big.bin")), Pattern(20'000));
        EXPECT_FALSE(fs::exists(Target("big.bin") + ".AsyncDL"));
        // If the finished file stayed, the next round's unforced request would succeed without any
        // transfer and its fault would never be met.
        fs::remove(Target("big.bin"));
        outcomes.Clear();
    }
}

TEST_F(DownloadTest, FoldersWhereFilesBelongFailWithoutLosingThem) {
    // Each of the three targets is blocked at another point: the final name is a folder with
    // content, the temporary name is a folder, and the parent folder's name is taken by a file.
    fs::create_directories(sandbox / "a.bin" / "kept");
    fs::create_directories(sandbox / "d.bin.AsyncDL");
    std::ofstream(sandbox / "b") << "a file where a folder belongs";
    Engine::LogCapture log;
    Queue("a.bin");
    Queue("d.bin");
    Queue("b/c.bin");
    EXPECT_THAT(outcomes.WaitFor(3),
                ::testing::UnorderedElementsAre("a.bin: failed", "d.bin: failed", "b/c.bin: failed"));
    EXPECT_TRUE(fs::is_directory(sandbox / "a.bin" / "kept"));
    EXPECT_TRUE(fs::is_directory(sandbox / "d.bin.AsyncDL"));
    EXPECT_EQ(ReadAll(sandbox / "b"), "a file where a folder belongs");
    EXPECT_THAT(outcomes.Error("d.bin"), HasSubstr("is a folder"));
    const std::vector<std::string> errors = log.Messages(Engine::LogLevel::Error);
    auto logged = [&](const std::string& start) {
        // Only the start of a message is compared, because the rest is the system's error text.
        return std::any_of(errors.begin(), errors.end(),
                           [&](const std::string& m) { return m.starts_with(start); });
    };
    EXPECT_TRUE(logged(Target("a.bin") + "文件下载完毕，但是移动错误，错误信息为："));
    EXPECT_TRUE(logged("删除文件异常："));
    EXPECT_TRUE(logged(Target("b/c.bin") + ".AsyncDL文件句柄访问出现问题，问题信息为"));
}

TEST_F(DownloadTest, CallbacksMayQueueMoreDownloadsAndAThrowingOneStopsNothing) {
    Engine::LogCapture log;
    // This callback notes no outcome of its own, so the two awaited below are those of b/c.bin and
    // d.bin.
    util.DownloadFileAsync(server.Url("a.bin"), Target("a.bin"), false, [&](bool ok, const std::string&) {
        EXPECT_TRUE(ok);
        Queue("d.bin");
        // Thrown after d.bin was queued: the exception must end in the log, and both remaining
        // files must still arrive.
        throw std::runtime_error("a careless callback");
    });
    Queue("b/c.bin");
    EXPECT_THAT(outcomes.WaitFor(2), ElementsAre("b/c.bin: ok", "d.bin: ok"));
    ASSERT_TRUE(util.WaitUntilIdle(std::chrono::seconds(60)));
    EXPECT_TRUE(log.Contains("download callback failed: a careless callback"));
}

TEST_F(DownloadTest, SynchronousDownloadsRunOnTheCallingThread) {
    Engine::LogCapture log;
    bool nestedDone = false;
    // The folder x doesn't exist yet, so the download has to create it. No waiting is needed
    // before the checks, as the call returns only after its callback has run, the nested download
    // included.
    util.DownloadFile(server.Url("a.bin"), Target("x/a.bin"), [&](bool ok, const std::string& error) {
        EXPECT_TRUE(ok) << error;
        // Another synchronous download from inside the callback.
        util.DownloadFile(server.Url("d.bin"), Target("d.bin"),
                          [&](bool nestedOk, const std::string&) { nestedDone = nestedOk; });
    });
    EXPECT_TRUE(nestedDone);
    EXPECT_EQ(ReadAll(Target("x/a.bin")), Pattern(5000));
    EXPECT_FALSE(fs::exists(Target("x/a.bin") + ".SDL"));

    std::vector<std::string> results;
    auto note = [&](bool ok, const std::string& error) {
        results.push_back((ok ? "ok:" : "failed:") + error);
    };
    util.DownloadFile(server.Url("missing.bin"), Target("missing.bin"), note);
    Engine::Application::SetInternetReachability(Engine::NetworkReachability::NotReachable);
    util.DownloadFile(server.Url("a.bin"), Target("y.bin"), note);
    // A synchronous HTTP failure passes an empty error and leaves its reason to the warning log,
    // while a missing network is named in the callback, in other words than the queue uses.
    EXPECT_THAT(results, ElementsAre("failed:", "failed:No Net"));
    EXPECT_THAT(log.Messages(Engine::LogLevel::Warning), ElementsAre(HasSubstr("HTTP status 404")));
}

TEST_F(DownloadTest, ATransferWritesChunksOfAtMost4096BytesAndReportsProgress) {
    Serve("big.bin", Pattern(50'000));
    std::vector<DownloadProgressChanged> reports;
    bool finished = false;
    // The transfer is used without the queue here, so nothing renames the file afterwards and it
    // is read under its .SDL name.
    Core::Net::HttpDownBase transfer(
        server.Url("big.bin"), Target("big.bin.SDL"), false, [&] { finished = true; },
        [](const std::string& error) { ADD_FAILURE() << error; },
        [&](const DownloadProgressChanged& progress) { reports.push_back(progress); });
    transfer.StartDownLoad();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(transfer.v_IsDone());
    EXPECT_EQ(transfer.v_DownLoadSize(), 50'000);
    EXPECT_EQ(transfer.v_Progress(), 100);
    // The division rounds down to 12. With at most 4096 bytes per report, a full body of 50,000
    // takes at least 13.
    ASSERT_GE(reports.size(), 50'000u / 4096);
    std::int64_t before = 0;
    for (const DownloadProgressChanged& r : reports) {
        EXPECT_GT(r.BytesReceived, before);
        EXPECT_LE(r.BytesReceived - before, 4096);
        // The percentage is cut, not rounded: 4096 bytes give 409,600 / 50,000 = 8.
        EXPECT_EQ(r.ProgressPercentage, r.BytesReceived * 100 / 50'000);
        before = r.BytesReceived;
    }
    EXPECT_EQ(ReadAll(Target("big.bin.SDL")), Pattern(50'000));
}

}  // namespace
}  // namespace Vela
