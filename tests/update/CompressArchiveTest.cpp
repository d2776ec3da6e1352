/*
 * Builds zip archives and extracts them through CompressUtil, on real files in a temporary folder
 * and on archives held in memory. Tests lay out files or write an archive, run the call, then
 * compare the files on disk and the captured error log with what is expected. Damaged archives,
 * entry names that lead outside the destination and output beyond a size cap must each give a
 * failure result and a known error. A second fixture adds an engine and runs the task version of
 * the unzip frame by frame, watching the progress values it writes into a shared display object.
 */
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestFiles.h"
#include "TempFolder.h"
#include "TestAssembly.h"
#include "ZipWriter.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/io/FileIO.h"
#include "update/CompressUtil.h"
#include "update/ResCheckData.h"

namespace Vela::Common::zip {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;
using Testing::WriteZip;
using Testing::ZipEntry;
using Testing::ZipEntryNames;

// A component without behaviour of its own; the stepwise tests need one only to start a task on
// and to destroy.
struct UnzipHost : Engine::Component {
    static constexpr std::string_view kTypeName = "UnzipHost";
};
// The constant exists for its initializer, which registers the type during static initialization,
// before main runs the first test.
const bool kTypes = Testing::AddTestTypes(
    [](Engine::TypeRegistry& registry) { registry.Add<UnzipHost, Engine::Component>(); });

using Testing::Get;
using Testing::Put;

// The unzip tip with a percentage of two decimals.
bool IsUnzipTip(std::string_view text) {
    constexpr std::string_view prefix = "大侠稍等，正在飞速解压中，解压过程不消耗流量... ";
    if (!text.starts_with(prefix) || !text.ends_with('%')) return false;
    // Cannot underflow: the prefix ends in a space and the text in '%', so the text is at least
    // one character longer than the prefix.
    const std::string_view number = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    const size_t dot = number.find('.');
    auto digits = [](std::string_view part) {
        // The empty check matters because find_first_not_of also returns npos for an empty part,
        // which would let ".50" through.
        return !part.empty() && part.find_first_not_of("0123456789") == std::string_view::npos;
    };
    // For "12.34" the dot is at 2 and 5 - 2 - 1 = 2 decimals, so it passes; "12.3" leaves 1 and
    // "12" has no dot, so both fail.
    return dot != std::string_view::npos && digits(number.substr(0, dot)) && number.size() - dot - 1 == 2 &&
           digits(number.substr(dot + 1));
}

// Every file below `root`, as "/"-separated relative paths.
std::vector<std::string> FilesBelow(const fs::path& root) {
    // Directory iteration has no fixed order, so callers expecting several files compare without
    // order. Empty folders do not show up, and a missing root throws.
    std::vector<std::string> files;
    for (auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files.push_back(entry.path().lexically_relative(root).generic_string());
    return files;
}

class CompressArchiveTest : public ::testing::Test {
protected:
    std::string Path(std::string_view name) const { return (folder / name).string(); }
    Testing::TempFolder folder;
};

TEST_F(CompressArchiveTest, AFlatZipHoldsTheFolderFilesByNameAndExtractsBack) {
    Put(folder / "src/a.txt", "alpha");
    Put(folder / "src/界面.txt", "中文内容");
    Put(folder / "src/sub/deep.txt", "not in a flat archive");
    ASSERT_TRUE(CompressUtil::ZipFile(Path("src"), Path("flat.zip")));
    // ElementsAre also fixes the order of the entries, and sub/deep.txt must be absent because the
    // flat form does not descend into subfolders.
    EXPECT_THAT(ZipEntryNames(folder / "flat.zip"), ElementsAre("a.txt", "界面.txt"));

    Engine::LogCapture log;
    std::vector<int> percents;
    ASSERT_TRUE(CompressUtil::DecompressFromZlib(Path("flat.zip"), Path("out"),
                                                 [&](int percent) { percents.push_back(percent); }));
    EXPECT_THAT(FilesBelow(folder / "out"), UnorderedElementsAre("a.txt", "界面.txt"));
    EXPECT_EQ(Get(folder / "out/界面.txt"), "中文内容");
    ASSERT_FALSE(percents.empty());
    // Repeated values are allowed, falling ones are not. Once the list is known to be sorted,
    // checking its first and last value bounds the whole of it.
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_GE(percents.front(), 0);
    EXPECT_LE(percents.back(), 100);
    EXPECT_TRUE(log.Messages(Engine::LogLevel::Error).empty());
}

TEST_F(CompressArchiveTest, ZippingAMissingFolderSaysSoOnTheConsoleAndWritesNoArchive) {
    for (bool tree : {false, true}) {
        ::testing::internal::CaptureStdout();
        // Both zip calls must react alike to a missing folder, so one loop drives them. The
        // capture is closed before the checks, which leaves stdout free for the next round.
        const bool zipped = tree ? CompressUtil::ZipFileDirectory(Path("nowhere"), Path("x.zip"), {})
                                 : CompressUtil::ZipFile(Path("nowhere"), Path("x.zip"));
        const std::string console = ::testing::internal::GetCapturedStdout();
        EXPECT_FALSE(zipped);
        EXPECT_EQ(console, "Cannot find directory '" + Path("nowhere") + "'\n");
        EXPECT_FALSE(fs::exists(folder / "x.zip"));
    }
}

TEST_F(CompressArchiveTest, ATreeZipLeavesOutIgnoredExtensionsAndKeepsFoldersInNamesWithSlashes) {
    Put(folder / "res/root.txt", "r");
    Put(folder / "res/root.txt.meta", "m");
    Put(folder / "res/ui/main.corvel3d", "bundle");
    Put(folder / "res/ui/main.corvel3d.meta", "m");
    Put(folder / "res/ui/图标/金币.png", "png");
    Put(folder / "res/ui/图标.meta", "m");
    fs::create_directories(folder / "res/empty");
    // The ignore set is matched against the last extension, so "main.corvel3d.meta" is left out
    // while "main.corvel3d" stays.
    ASSERT_TRUE(CompressUtil::ZipFileDirectory(Path("res"), Path("tree.zip"), {".meta"}));
    EXPECT_THAT(ZipEntryNames(folder / "tree.zip"),
                ElementsAre("root.txt", "ui/main.corvel3d", "ui/图标/金币.png"));

    ASSERT_TRUE(CompressUtil::DecompressFromZlib(Path("tree.zip"), Path("out")));
    EXPECT_THAT(FilesBelow(folder / "out"),
                UnorderedElementsAre("root.txt", "ui/main.corvel3d", "ui/图标/金币.png"));
    EXPECT_EQ(Get(folder / "out/ui/main.corvel3d"), "bundle");

    // Without an ignore set every file goes in; a folder without files leaves no entry.
    ASSERT_TRUE(CompressUtil::ZipFileDirectory(Path("res"), Path("all.zip")));
    // Three content files and three .meta files make six; res/empty adds nothing.
    EXPECT_EQ(ZipEntryNames(folder / "all.zip").size(), 6u);
}

TEST_F(CompressArchiveTest, AnEmptyFolderZipsToAnEmptyArchive) {
    fs::create_directories(folder / "none");
    ASSERT_TRUE(CompressUtil::ZipFile(Path("none"), Path("empty.zip")));
    // An empty name list alone does not prove that an archive was written, hence the separate
    // check that the file exists.
    EXPECT_TRUE(ZipEntryNames(folder / "empty.zip").empty());
    EXPECT_TRUE(fs::exists(folder / "empty.zip"));
    EXPECT_TRUE(CompressUtil::DecompressFromZlib(Path("empty.zip"), Path("out")));
}

TEST_F(CompressArchiveTest, EntryNamesInUtf8MakeCorrectlyNamedFilesAndFolders) {
    // The archive has an explicit entry for 资源/ but none for 资源/界面/, so extraction has to create
    // that folder from the file's name.
    ASSERT_TRUE(
        WriteZip(folder / "cn.zip", {{"资源/", ""}, {"资源/界面/主界面.txt", "主"}, {"版本.txt", "1.0"}}));
    Engine::LogCapture log;
    ASSERT_TRUE(CompressUtil::DecompressFromZlib(Path("cn.zip"), Path("out")));
    EXPECT_THAT(FilesBelow(folder / "out"), UnorderedElementsAre("资源/界面/主界面.txt", "版本.txt"));
    EXPECT_EQ(Get(folder / "out/资源/界面/主界面.txt"), "主");
}

TEST_F(CompressArchiveTest, EntriesThatWouldLeaveTheDestinationAreRefusedAndTheRestExtracted) {
    // Six names climb out with "..", start at the root or carry a drive prefix, some of them with
    // backslashes. The last two are harmless: backslashes inside a name count as folder
    // separators, so win\style\path.txt lands in win/style.
    ASSERT_TRUE(WriteZip(folder / "slip.zip", {
                                                  {"../evil-parent.txt", "x"},
                                                  {"/tmp/evil-absolute.txt", "x"},
                                                  {"a/../../evil-inner.txt", "x"},
                                                  {"..\\evil-backslash.txt", "x"},
                                                  {"a\\..\\..\\evil-mixed.txt", "x"},
                                                  {"C:evil-drive.txt", "x"},
                                                  {"good.txt", "kept"},
                                                  {"win\\style\\path.txt", "folders"},
                                              }));
    Engine::LogCapture log;
    // The destination lies two levels deep so that an escaping file would still fall inside the
    // temporary folder: "../evil-parent.txt" would become dest/evil-parent.txt and show up in the
    // listing below.
    EXPECT_FALSE(CompressUtil::DecompressFromZlib(Path("slip.zip"), Path("dest/out")))
        << "not every entry was extracted";
    EXPECT_THAT(FilesBelow(folder.Path()),
                UnorderedElementsAre("slip.zip", "dest/out/good.txt", "dest/out/win/style/path.txt"));
    // An absolute name would land outside the temporary folder, where the listing cannot see it,
    // so it is looked up directly.
    EXPECT_FALSE(fs::exists("/tmp/evil-absolute.txt"));
    const auto errors = log.Messages(Engine::LogLevel::Error);
    // Must stop the test on a mismatch, since errors[0] is read further down.
    ASSERT_EQ(errors.size(), 6u);
    for (const std::string& error : errors)
        EXPECT_THAT(error, HasSubstr("zip entry refused, its name leaves the destination folder"));
    EXPECT_THAT(errors[0], HasSubstr("\"../evil-parent.txt\""));
}

TEST_F(CompressArchiveTest, ATruncatedArchiveFailsCleanly) {
    std::string big(200'000, '\0');
    // Fills the data with a pattern that repeats only after 251 bytes: 0, 138, 25 and so on, since
    // 7919 % 251 is 138.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>((i * 7919) % 251);
    ASSERT_TRUE(WriteZip(folder / "whole.zip", {{"a.bin", big}, {"b.bin", big}}));
    const std::string whole = Get(folder / "whole.zip");
    // The cuts leave an empty file, no more than the fixed part of one local header, half the
    // archive, and an archive whose closing directory record, at least 22 bytes long, lacks its
    // last 10.
    for (size_t keep : {size_t{0}, size_t{30}, whole.size() / 2, whole.size() - 10}) {
        Put(folder / "cut.zip", whole.substr(0, keep));
        Engine::LogCapture log;
        EXPECT_FALSE(CompressUtil::DecompressFromZlib(Path("cut.zip"), Path("out"))) << keep;
        EXPECT_THAT(log.Messages(Engine::LogLevel::Error), ElementsAre(HasSubstr("cannot unzip"))) << keep;
        // Comes after the log check, because an error logged by this call would otherwise be
        // counted there too.
        EXPECT_TRUE(CompressUtil::ICDecompressFromZlib(AsBytes(whole.substr(0, keep))).empty());
    }
}

TEST_F(CompressArchiveTest, ACorruptEntryFailsAloneAndKeepsTheOldFile) {
    const std::string content(50'000, 'k');
    ASSERT_TRUE(WriteZip(folder / "ok.zip", {{"bad.txt", content + "unique tail"}, {"next.txt", "n"}}));
    // "bad.txt" takes 7 bytes, so without extra header fields its data starts at 37. Changing
    // bytes 40 to 59 therefore damages the data and leaves the header readable.
    std::string bytes = Get(folder / "ok.zip");
    // The first entry's data starts after its 30-byte local header and its name.
    for (size_t i = 40; i < 60; ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
    Put(folder / "corrupt.zip", bytes);
    // The old file has to be in place beforehand: the test shows that a failed entry does not
    // overwrite or remove what was there.
    Put(folder / "out/bad.txt", "old version");

    Engine::LogCapture log;
    EXPECT_FALSE(CompressUtil::DecompressFromZlib(Path("corrupt.zip"), Path("out")));
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                ElementsAre(HasSubstr("item uncompless fail:" + Path("out") + "/bad.txt")));
    EXPECT_EQ(Get(folder / "out/bad.txt"), "old version");
    // The entry after the damaged one is still extracted, although the call as a whole returns
    // false.
    EXPECT_EQ(Get(folder / "out/next.txt"), "n");
    EXPECT_THAT(FilesBelow(folder / "out"), UnorderedElementsAre("bad.txt", "next.txt"))
        << "no part file left";
}

TEST_F(CompressArchiveTest, ExtractionStopsAtTheCapOfTheCall) {
    ASSERT_TRUE(
        WriteZip(folder / "bomb.zip",
                 {{"small.txt", "s"}, {"zeros.bin", std::string(4 << 20, '\0')}, {"after.txt", "a"}}));
    // Makes sure the archive itself is far below the 1 MiB cap, so only the inflated size can
    // trigger the stop.
    ASSERT_LT(fs::file_size(folder / "bomb.zip"), 64u << 10);
    Engine::LogCapture log;
    EXPECT_FALSE(CompressUtil::DecompressFromZlib(Path("bomb.zip"), Path("out"), {}, 1 << 20));
    // Unlike a corrupt entry, reaching the cap ends the whole call: small.txt fits, the 4 MiB of
    // zeros.bin do not, and after.txt is not tried. The log holds one error for the entry and one
    // for the stop.
    EXPECT_THAT(FilesBelow(folder / "out"), ElementsAre("small.txt"));
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                ElementsAre(HasSubstr("item uncompless fail:"), HasSubstr("stopped")));
}

TEST_F(CompressArchiveTest, AMissingArchiveIsLoggedAndNothingIsMade) {
    Engine::LogCapture log;
    EXPECT_FALSE(CompressUtil::DecompressFromZlib(Path("missing.zip"), Path("out")));
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error), ElementsAre("源文件不存在"));
    EXPECT_FALSE(fs::exists(folder / "out"));
}

TEST_F(CompressArchiveTest, AnArchiveInMemoryGivesItsFirstFile) {
    ASSERT_TRUE(
        WriteZip(folder / "m.zip", {{"dir/", ""}, {"dir/first.txt", "first"}, {"second.txt", "second"}}));
    // The folder entry "dir/" comes first in the archive but holds no data, so it is passed over
    // and the first real file is returned.
    EXPECT_EQ(AsText(CompressUtil::ICDecompressFromZlib(AsBytes(Get(folder / "m.zip")))), "first");

    struct Case {
        const char* what;
        // Owns its bytes, because AsText only gives a view of a temporary array that is gone once
        // the table is built.
        std::string input;
        const char* error;
    };
    ASSERT_TRUE(WriteZip(folder / "dirs.zip", {{"only/", ""}}));
    const Case cases[] = {
        {"a zlib stream", std::string(AsText(CompressUtil::CompressInZlib(AsBytes("zlib")))),
         "not a zip archive"},
        {"nothing", "", "not a zip archive"},
        {"folders only", Get(folder / "dirs.zip"), "the archive holds no file"},
    };
    for (const Case& c : cases) {
        // A new capture for each case, so that exactly one error per input can be demanded.
        Engine::LogCapture log;
        EXPECT_TRUE(CompressUtil::ICDecompressFromZlib(AsBytes(c.input)).empty()) << c.what;
        EXPECT_THAT(log.Messages(Engine::LogLevel::Error),
                    ElementsAre(HasSubstr("CompressUtil.ICDecompressFromZlib: " + std::string(c.error))))
            << c.what;
    }

    // 2 MiB of zeros against a cap of 1 << 20 = 1,048,576 bytes, the number the error must quote.
    ASSERT_TRUE(WriteZip(folder / "big.zip", {{"zeros", std::string(2 << 20, '\0')}}));
    Engine::LogCapture log;
    EXPECT_TRUE(CompressUtil::ICDecompressFromZlib(AsBytes(Get(folder / "big.zip")), 1 << 20).empty());
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error), ElementsAre(HasSubstr("1048576 bytes allowed")));
}

TEST_F(CompressArchiveTest, CheckFilePathMakesTheFolderPartOnly) {
    EXPECT_TRUE(CompressUtil::CheckFilePath(Path("a/b/c.txt")));
    EXPECT_TRUE(fs::is_directory(folder / "a/b"));
    EXPECT_FALSE(fs::exists(folder / "a/b/c.txt"));
    // A regular file now stands where "file/sub" needs a folder, so the folder part cannot be
    // created.
    Put(folder / "file", "x");
    Engine::LogCapture log;
    EXPECT_FALSE(CompressUtil::CheckFilePath(Path("file/sub/c.txt")));
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error), ElementsAre(HasSubstr("is a file, not a folder")));
}

// The stepwise unzip, on an engine driven frame by frame on its virtual clock.
class StepwiseUnzipTest : public CompressArchiveTest {
protected:
    StepwiseUnzipTest() {
        Engine::Application::Reset();
        engine = std::make_unique<Engine::Engine>();
        // The engine must exist before the host object is created in it, which is why both are set
        // up here in this order.
        host = Engine::SceneObject::Create("Host")->AddComponent<UnzipHost>().Get();
    }
    // Members die in reverse order, so display would go before the engine. Resetting the engine
    // here ends it while the display that the unzip task writes to, and the folder, still exist.
    ~StepwiseUnzipTest() override { engine.reset(); }

    Engine::TaskHandle StartUnzip(std::string_view archive) {
        return host->StartTask(CompressUtil::DecompressFromZlibAsync(Path(archive), Path("out"), display));
    }
    bool Running(Engine::TaskHandle handle) { return engine->Tasks().IsRunning(handle); }

    std::unique_ptr<Engine::Engine> engine;
    // Not owned: the pointer is dead once the host's scene object is destroyed.
    UnzipHost* host = nullptr;
    Scence::Launch::ResCheckData display;
};

TEST_F(StepwiseUnzipTest, WritesOneFilePerFrameWithTheBarWithinZeroAndOne) {
    ASSERT_TRUE(WriteZip(folder / "three.zip", {{"data/", ""},
                                                {"data/one.txt", std::string(20'000, '1')},
                                                {"data/two.txt", std::string(9'000, '2')},
                                                {"three.txt", std::string(30'000, '3')}}));
    const Engine::TaskHandle unzip = StartUnzip("three.zip");
    // Starting the task already runs it up to its first wait, so one file is on disk before any
    // frame. The "data/" folder entry does not use up a step.
    std::vector<size_t> filesPerFrame{FilesBelow(folder / "out").size()};
    for (int frame = 1; frame <= 3; ++frame) {
        EXPECT_TRUE(Running(unzip)) << "frame " << frame;
        EXPECT_GE(display.v_UnZipProgress, 0.0f);
        EXPECT_LT(display.v_UnZipProgress, 1.0f);
        EXPECT_TRUE(IsUnzipTip(display.v_ForceReflash_WinResCheck_Tips_Content))
            << display.v_ForceReflash_WinResCheck_Tips_Content;
        EXPECT_TRUE(display.v_SetUpdateVal_Tips_Lock);
        engine->Step();
        filesPerFrame.push_back(FilesBelow(folder / "out").size());
    }
    // The start writes data/one.txt, frame 1 data/two.txt and frame 2 three.txt. Frame 3 writes
    // nothing, which is why the task still counts as running when that frame begins.
    EXPECT_THAT(filesPerFrame, ElementsAre(1, 2, 3, 3));
    EXPECT_FALSE(Running(unzip)) << "the third frame after the first step finds no entry left and ends";
    EXPECT_EQ(Get(folder / "out/three.txt"), std::string(30'000, '3'));
}

TEST_F(StepwiseUnzipTest, AMissingArchiveEndsTheTaskAtOnce) {
    Engine::LogCapture log;
    // The task ends inside StartTask, so no frame has to be stepped before asking.
    EXPECT_FALSE(Running(StartUnzip("missing.zip")));
    EXPECT_THAT(log.Messages(Engine::LogLevel::Error), ElementsAre("源文件不存在"));
    EXPECT_FALSE(display.v_SetUpdateVal_Tips_Lock);
}

TEST_F(StepwiseUnzipTest, DestroyingTheHostEndsTheUnzipBetweenFiles) {
    ASSERT_TRUE(WriteZip(folder / "two.zip", {{"a.txt", "a"}, {"b.txt", "b"}}));
    const Engine::TaskHandle unzip = StartUnzip("two.zip");
    // The task belongs to the host component, so destroying its scene object ends it. The handle
    // stays usable for the query, but host must not be touched afterwards.
    engine->DestroyImmediate(host->Owner());
    EXPECT_FALSE(Running(unzip));
    engine->StepFrames(3);
    // a.txt was written when the task started and stays; three more frames must not bring b.txt.
    EXPECT_THAT(FilesBelow(folder / "out"), ElementsAre("a.txt"));
}

}  // namespace
}  // namespace Vela::Common::zip
