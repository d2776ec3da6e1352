/*
 * Checks the table that tells the expected size of a file from its full sandbox path. It is built
 * from the text of files.txt, either the server's or, when that is empty, the sandbox's own copy,
 * and each build replaces the one before. Lookups may come from other threads during a rebuild and
 * must see either the old table or the new one.
 */
#include "update/FileSizeTable.h"

#include <gmock/gmock.h>

#include <atomic>
#include <thread>
#include <vector>

#include "SandboxFixture.h"

namespace Vela::Scence::Launch {
namespace {

using ::testing::ElementsAre;

class FileSizeTableTest : public SandboxTest {};

TEST_F(FileSizeTableTest, LinesOfExactlyThreeFieldsGiveTheSizesOfSandboxPaths) {
    FileSizeTable table;
    table.Rebuild(
        "a|m|10\n"
        "four|m|10|x\n"
        "two|m\n"
        "\n"
        "big|m|5000000000\n"
        "win\\dir\\f|m|3\n"
        "bad|m|x\n"
        "../up|m|1\n"
        "dup|m|1\n"
        "dup|m|2\n"
        "cr|m|7\r\n");
    struct Case {
        std::string path;
        std::int64_t size;
    };
    // Backslashes are turned into slashes when the table is built but not when it is asked, so the
    // last path is unknown.
    const Case cases[] = {
        {InSandbox("a"), 10},
        {InSandbox("big"), 5000000000LL},
        {InSandbox("win/dir/f"), 3},
        {InSandbox("dup"), 2},
        {InSandbox("cr"), 7},
        {InSandbox("four"), -1},
        {InSandbox("two"), -1},
        {InSandbox("bad"), -1},
        {"a", -1},
        {InSandbox("win\\dir\\f"), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(table.GetFileSize(c.path), c.size) << c.path;
    EXPECT_EQ(table.Count(), 5u);
    // Lines with too few or too many fields are skipped silently. The count is logged by each
    // lookup that finds nothing, and five of the ten above do.
    EXPECT_EQ(
        log.Messages(Engine::LogLevel::Error),
        (std::vector<std::string>{"size table, files.txt line 7: path \"../up\" would leave its folder; the "
                                  "line is refused, in \"../up|m|1\"",
                                  "当前保存文件大小数量5", "当前保存文件大小数量5", "当前保存文件大小数量5",
                                  "当前保存文件大小数量5", "当前保存文件大小数量5"}));
    EXPECT_THAT(
        log.Messages(Engine::LogLevel::Warning),
        ElementsAre("size table, files.txt line 6: size \"x\" is not a whole number; the line is skipped, "
                    "in \"bad|m|x\""));
}

TEST_F(FileSizeTableTest, WithoutTheServersTextTheSandboxListIsReadAndKept) {
    Put("files.txt", "a|m|10\n");
    FileSizeTable table;
    // Passed empty, and filled with the sandbox's text by the call.
    std::string serverFiles;
    table.UpdateFileSizeDic(serverFiles);
    EXPECT_EQ(serverFiles, "a|m|10\n");
    EXPECT_EQ(table.GetFileSize(InSandbox("a")), 10);

    serverFiles = "b|m|20\n";  // the server's text wins once there is one
    table.UpdateFileSizeDic(serverFiles);
    EXPECT_EQ(table.GetFileSize(InSandbox("b")), 20);
    EXPECT_EQ(table.GetFileSize(InSandbox("a")), -1);
}

TEST_F(FileSizeTableTest, DownloadThreadsReadWhileTheMainThreadRebuilds) {
    FileSizeTable table;
    const std::string path = InSandbox("ui/main");
    // The path is in the table before the first reader starts, and every later text has it too, so
    // -1 is never a right answer.
    table.Rebuild("ui/main|m|1\n");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i)
        readers.emplace_back([&] {
            while (!stop.load()) {
                const std::int64_t size = table.GetFileSize(path);
                // A -1 here would mean that a reader saw the table emptied but not yet filled
                // again.
                if (size != 1 && size != 2) ++wrong;
            }
        });
    for (int round = 0; round < 300; ++round)
        table.Rebuild(round % 2 ? "ui/main|m|1\nother|m|5\n" : "ui/main|m|2\n");
    stop = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace Vela::Scence::Launch
