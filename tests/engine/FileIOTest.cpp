// Whole-file reads and safe writes on real files, folders, pipes and threads.

#include "engine/io/FileIO.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "TempFolder.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::HasSubstr;

// Binary mode keeps the bytes as given. The stream is a temporary and closes at the end of the
// statement, so the file is complete when this returns.
void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The names in `folder`, sorted.
std::vector<std::string> Names(const std::filesystem::path& folder) {
    // A directory iterator gives entries in no fixed order, so they are sorted before tests
    // compare them with a list.
    std::vector<std::string> names;
    for (auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

class FileIOTest : public ::testing::Test {
protected:
    Vela::Testing::TempFolder folder;
};

TEST_F(FileIOTest, ReadsOnlyRegularFilesWithinTheBound) {
    WriteText(folder / "thousand.bin", std::string(1000, 'x'));
    WriteText(folder / "plain.txt", "text");
    std::filesystem::create_directories(folder / "a folder");
    // Opening a pipe for reading normally blocks until a writer comes, and none ever does here, so
    // a reader that did not check the file type could hang the test.
    ASSERT_EQ(::mkfifo((folder / "pipe").c_str(), 0600), 0);
    // The name holds a line break and a terminal escape sequence. Printed raw in an error, it
    // would split the line and reach the terminal as a command.
    std::filesystem::create_directories(folder / "bad\nname\x1b[2J");

    struct Case {
        std::filesystem::path path;
        size_t maxBytes;
        std::string reason;
    };
    // The bound is inclusive: 1000 bytes fail against 999 here and pass against 1000 below. For
    // "plain.txt/inner.txt" the reason must name plain.txt, the part of the path that is in the
    // way, and not the whole path.
    const Case failures[] = {
        {folder / "missing.txt", kDefaultMaxReadBytes, "No such file or directory"},
        {folder / "a folder", kDefaultMaxReadBytes, "it is a folder, not a file"},
        {folder / "pipe", kDefaultMaxReadBytes, "it is not a regular file"},
        {folder / "plain.txt/inner.txt", kDefaultMaxReadBytes,
         (folder / "plain.txt").string() + " is a file, not a folder"},
        {folder / "thousand.bin", 999, "it is 1000 bytes, more than the 999 allowed"},
        // Reported as empty by its size, it still may not be read past the bound.
        {"/proc/self/status", 10, "it is larger than the 10 bytes allowed"},
        {folder / "bad\nname\x1b[2J", kDefaultMaxReadBytes, "bad\\nname\\x1b[2J: it is a folder"},
    };
    for (const Case& c : failures) {
        Result<std::string> read = ReadFile(c.path, c.maxBytes);
        ASSERT_FALSE(read) << c.path;
        EXPECT_THAT(read.Error(), HasSubstr("cannot read ")) << c.path;
        EXPECT_THAT(read.Error(), HasSubstr(c.reason)) << c.path;
        EXPECT_EQ(read.Error().find('\n'), std::string::npos) << "one line: " << read.Error();
    }

    EXPECT_EQ(ReadFile(folder / "thousand.bin", 1000).ValueOr(""), std::string(1000, 'x'));
    EXPECT_EQ(ReadFile(folder / "plain.txt").ValueOr(""), "text");
    // The size reported for this file is 0, so a reader that trusted it would return an empty
    // text.
    EXPECT_THAT(ReadFile("/proc/self/status").ValueOr(""), HasSubstr("Pid:"));

    // Absence is a success that holds no text, while a folder in the file's place is still an
    // error; callers can tell the two apart.
    Result<std::optional<std::string>> absent = ReadFileIfPresent(folder / "missing.txt");
    ASSERT_TRUE(absent);
    EXPECT_FALSE(*absent);
    EXPECT_FALSE(ReadFileIfPresent(folder / "a folder"));
    EXPECT_EQ(ReadFileIfPresent(folder / "plain.txt").ValueOr(std::nullopt), "text");
}

TEST_F(FileIOTest, WritesRefuseAFolderTargetAndNameAFileInPlaceOfAFolder) {
    // The inner folder is there to show, after the refused write, that the target's contents were
    // not cleared away.
    std::filesystem::create_directories(folder / "settings.json" / "inside");
    Status written = WriteFileAtomic(folder / "settings.json", "{}");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.Error(),
              "cannot write " + (folder / "settings.json").string() + ": it is a folder, not a file");
    EXPECT_TRUE(std::filesystem::is_directory(folder / "settings.json" / "inside"))
        << "the folder is untouched";

    WriteText(folder / "crash", "a file");
    // In the second target the parent "deeper" does not exist either, so the message has to go
    // further up the path to name "crash", the file that blocks it.
    for (const auto& target : {folder / "crash" / "1.log", folder / "crash" / "deeper" / "1.log"}) {
        written = WriteFileAtomic(target, "report");
        ASSERT_FALSE(written) << target;
        EXPECT_THAT(written.Error(), HasSubstr((folder / "crash").string() + " is a file, not a folder"));
    }
    EXPECT_EQ(ReadFile(folder / "crash").ValueOr(""), "a file");

    Status created = CreateFolders(folder / "crash" / "x");
    ASSERT_FALSE(created);
    EXPECT_THAT(created.Error(), HasSubstr((folder / "crash").string() + " is a file, not a folder"));
    // A temporary file left beside settings.json or crash would show up as a third name.
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"crash", "settings.json"}))
        << "nothing left over";
}

TEST_F(FileIOTest, ConcurrentWritersOfOneTargetEachLeaveAWholeVersion) {
    const auto target = folder / "files.txt";
    constexpr int kWriters = 4;
    constexpr int kWrites = 25;
    constexpr size_t kSize = 64 << 10;
    // Version w is kSize copies of one letter, so a torn or mixed file cannot pass for one.
    auto isWholeVersion = [&](const std::string& text) {
        // The size is compared first, so text[0] is not looked at when the text is empty, as it is
        // when a failed read falls back to "". With four writers the letters run from 'a' to 'd'.
        return text.size() == kSize && text.find_first_not_of(text[0]) == std::string::npos &&
               text[0] >= 'a' && text[0] < 'a' + kWriters;
    };
    // The target must exist before the reader starts, because the reader counts a failed read as
    // torn and a missing file would be one.
    ASSERT_TRUE(WriteFileAtomic(target, std::string(kSize, 'a')));

    std::atomic<bool> writing{true};
    std::atomic<int> failedWrites{0}, tornReads{0}, reads{0};
    std::thread reader([&] {
        while (writing) {
            Result<std::string> text = ReadFile(target);
            ++reads;
            if (!text || !isWholeVersion(*text)) ++tornReads;
        }
    });
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // The writer's number is captured by value, since the loop changes w while the threads
        // run; the rest is shared by reference and outlives them, as they are joined below.
        writers.emplace_back([&, w] {
            const std::string version(kSize, static_cast<char>('a' + w));
            for (int i = 0; i < kWrites; ++i)
                if (!WriteFileAtomic(target, version)) ++failedWrites;
        });
    }
    // The order matters: the reader runs until `writing` is false, so it covers all 4 * 25 writes,
    // and joining it before the flag is cleared would wait forever.
    for (auto& writer : writers) writer.join();
    writing = false;
    reader.join();

    EXPECT_EQ(failedWrites, 0);
    EXPECT_EQ(tornReads, 0) << "of " << reads << " reads";
    // Which writer comes last is not fixed, so any one letter is accepted as long as the file is
    // whole.
    EXPECT_TRUE(isWholeVersion(ReadFile(target).ValueOr("")));
    EXPECT_EQ(Names(folder.Path()), std::vector<std::string>{"files.txt"}) << "no temporary file is left";
}

TEST_F(FileIOTest, OnlyLeftoversOfEndedWritersAreRemoved) {
    const auto target = folder / "ver.txt";
    // The next four files sort the names: a bare ".tmp" and ".tmp." with two numbers are leftovers
    // of this target and must go, while ".tmp.bak" and the names built on "ver.txtx" only look
    // alike and must stay.
    WriteText(folder / "ver.txt.tmp", "left by an older version");
    WriteText(folder / "ver.txt.tmp.4242.7", "left by a writer that died");
    WriteText(folder / "ver.txt.tmp.bak", "not a temporary file of ours");
    WriteText(folder / "ver.txtx.tmp.1.1", "another target's");
    // A live writer elsewhere: it holds the lock on its temporary file, through a file of its own
    // as another process would.
    const auto live = folder / "ver.txt.tmp.4343.0";
    WriteText(live, "half of a new vers");
    // A flock lock belongs to the open file and not to the process, so this separate descriptor
    // conflicts with one that WriteFileAtomic opens, even within the same process.
    int liveFd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(liveFd, 0);
    ASSERT_EQ(::flock(liveFd, LOCK_EX), 0);

    ASSERT_TRUE(WriteFileAtomic(target, "1.0.4"));
    // The write added ver.txt and removed two of the five files that stood there; the locked one
    // stays although its name has the same form as the removed 4242 one.
    EXPECT_EQ(Names(folder.Path()), (std::vector<std::string>{"ver.txt", "ver.txt.tmp.4343.0",
                                                              "ver.txt.tmp.bak", "ver.txtx.tmp.1.1"}));
    EXPECT_EQ(ReadFile(live).ValueOr(""), "half of a new vers") << "the live writer's text is untouched";

    ::close(liveFd);  // the writer ended without finishing
    // Closing the descriptor released the lock, so the same file now counts as a leftover and this
    // write removes it.
    ASSERT_TRUE(WriteFileAtomic(target, "1.0.5"));
    EXPECT_EQ(Names(folder.Path()),
              (std::vector<std::string>{"ver.txt", "ver.txt.tmp.bak", "ver.txtx.tmp.1.1"}));
    EXPECT_EQ(ReadFile(target).ValueOr(""), "1.0.5");
}

}  // namespace
}  // namespace Vela::Engine::Testing
