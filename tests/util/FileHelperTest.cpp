// Files and folders: reads, safe writes, searches and copies on real files in a temporary folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "util/FileHelper.h"

namespace Vela::Tool {
namespace {

namespace fs = std::filesystem;
using Engine::LogCapture;
using Strings = std::vector<std::string>;

// GoogleTest builds a new fixture object for each test, so no files or log messages carry over
// between tests. The log captures from the start of the test, which lets a test check that a call
// logged nothing.
class UtilFileHelper : public ::testing::Test {
protected:
    // Gives forward slashes on any platform, so the result can be compared as text with the paths
    // the searches return.
    std::string At(std::string_view relative) const { return (temp.Path() / relative).generic_string(); }
    // Creates the parent folders first, because an ofstream does not. The unnamed stream closes at
    // the end of its statement, so the bytes are on disk before the next call reads them. An
    // existing file is cut and rewritten.
    void Write(std::string_view relative, std::string_view bytes) const {
        fs::create_directories(fs::path(At(relative)).parent_path());
        std::ofstream(At(relative), std::ios::binary) << bytes;
    }
    // A failed read becomes a visible marker, so a comparison fails with a readable value and an
    // empty optional is never dereferenced.
    std::string Read(std::string_view relative) const {
        auto bytes = Engine::ReadFile(At(relative));
        return bytes ? *bytes : "<missing>";
    }

    Testing::TempFolder temp;
    LogCapture log;
};

TEST_F(UtilFileHelper, Reads) {
    // The explicit length is needed: built from the bare literal, the string would end at the
    // leading zero byte and be empty.
    Write("a.bin", std::string("\0\x01\xff", 3));
    Write("bom.txt", "\xEF\xBB\xBFtext");
    // The byte 0xFF cannot occur in UTF-8. One replacement character is expected in its place,
    // with the text on both sides kept.
    Write("bad.txt", "ok\xff!");
    Write("empty.txt", "");
    fs::create_directories(At("folder"));

    EXPECT_EQ(FileHelper::GetBytes(At("a.bin")), std::string("\0\x01\xff", 3));
    EXPECT_EQ(FileHelper::GetBytes(At("missing")), std::nullopt);
    EXPECT_EQ(FileHelper::GetBytes(At("empty.txt")), "");
    EXPECT_EQ(FileHelper::GetUTF8Text(At("bom.txt")), "text");
    EXPECT_EQ(FileHelper::GetUTF8Text(At("bad.txt")), "ok\uFFFD!");
    EXPECT_EQ(FileHelper::GetUTF8Text(At("missing")), "");
    // Must come before the folder reads below, which do log. GetBytes tells a missing file (no
    // value) from an empty one (an empty string); GetUTF8Text gives an empty string for a missing
    // file.
    EXPECT_TRUE(log.Messages().empty()) << "a missing file is no error";

    EXPECT_EQ(FileHelper::GetBytes(At("folder")), std::nullopt);
    EXPECT_EQ(FileHelper::GetUTF8Text(At("folder")), "");
    // One error from each of the two folder reads.
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error).size(), 2u);
}

TEST_F(UtilFileHelper, SavesSafelyAndReportsFailures) {
    // Neither deep nor deep/er exists yet, so the save has to create both.
    FileHelper::SaveUTF8("中文", At("deep/er/text.txt"));
    EXPECT_EQ(Read("deep/er/text.txt"), "中文");
    // Two bytes replace six (two characters of three bytes each), so a leftover tail of the old
    // content would show.
    FileHelper::SaveBytes(std::string("\0b", 2), At("deep/er/text.txt"));
    EXPECT_EQ(Read("deep/er/text.txt"), std::string("\0b", 2));
    EXPECT_TRUE(log.Messages().empty());

    // A folder where the file belongs, and a file where a folder belongs: logged, nothing lost.
    fs::create_directories(At("taken"));
    FileHelper::SaveBytes("x", At("taken"));
    Write("plain", "keep");
    // The name plain is taken by a file, so the parent folder of inner.txt cannot be made.
    FileHelper::SaveUTF8("x", At("plain/inner.txt"));
    const Strings errors = log.Messages(Engine::LogLevel::Error);
    // An assertion that stops the test, since the loop below would pass without checking anything
    // on an empty list.
    ASSERT_EQ(errors.size(), 2u);
    for (const std::string& error : errors) EXPECT_TRUE(error.starts_with("saveBytesError:")) << error;
    EXPECT_TRUE(fs::is_directory(At("taken")));
    EXPECT_EQ(Read("plain"), "keep");

    // A write that fails half-way leaves the old file whole.
    Engine::SetAtomicWriteHook(
        [](Engine::AtomicWriteStep step) { return step != Engine::AtomicWriteStep::Replace; });
    // The hook answers false just at the Replace step, so this save is stopped there and the old
    // two bytes must still be readable.
    FileHelper::SaveUTF8("new", At("deep/er/text.txt"));
    // The hook is set by a free function and not on the fixture, so it has to be cleared here or
    // it would still be in force for later saves.
    Engine::SetAtomicWriteHook(nullptr);
    EXPECT_EQ(Read("deep/er/text.txt"), std::string("\0b", 2));
    // An iterator equals the end iterator when nothing is left to list, so this rules out an empty
    // folder. The count below then allows one entry, the target itself.
    EXPECT_EQ(fs::directory_iterator(At("deep/er")) == fs::directory_iterator(), false);
    EXPECT_EQ(std::distance(fs::directory_iterator(At("deep/er")), fs::directory_iterator()), 1)
        << "no temporary file is left";
}

TEST_F(UtilFileHelper, FoldersAndSearches) {
    // The last part of the path is taken as a file name: its folders are made, the file is not.
    FileHelper::AutoCreateDirectory(At("made/here/file.txt"));
    EXPECT_TRUE(fs::is_directory(At("made/here")));
    EXPECT_FALSE(fs::exists(At("made/here/file.txt")));

    Write("tree/b.lua", "");
    Write("tree/a.lua", "");
    Write("tree/sub/c.lua", "");
    Write("tree/sub/d.txt", "");
    Write("tree/sub/deeper/e.lua.bak", "");
    fs::create_directories(At("outside"));
    Write("outside/linked.lua", "");
    // The linked folder holds a file that matches *.lua, so a search that followed the link would
    // return one result too many.
    fs::create_directory_symlink(At("outside"), At("tree/link"));

    // A pattern has to match the whole name, so e.lua.bak is left out. The order counts too: b.lua
    // was written first, yet a.lua is expected first.
    EXPECT_EQ(FileHelper::FindFile(At("tree"), {"*.lua", "?.txt"}),
              (Strings{At("tree/a.lua"), At("tree/b.lua"), At("tree/sub/c.lua"), At("tree/sub/d.txt")}));
    // Matches a.lua, b.lua, c.lua and e.lua.bak, which also shows that the search goes down more
    // than one level.
    EXPECT_EQ(FileHelper::FindFile(At("tree"), {"*.lua*"}).size(), 4u);
    EXPECT_TRUE(FileHelper::FindFile(At("nowhere"), {"*"}).empty());
    EXPECT_TRUE(FileHelper::FindFile(At("tree/a.lua"), {"*"}).empty());

    // Lists direct subfolders: neither tree/sub/deeper nor the link to a folder appears.
    EXPECT_EQ(FileHelper::FinDirectory(At("tree")), (Strings{At("tree/sub")}));
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_TRUE(FileHelper::FinDirectory(At("nowhere")).empty());
    // A missing folder is logged here, while FindFile above returned an empty list for one without
    // a message.
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error), (Strings{At("nowhere") + ":不存在"}));

    EXPECT_EQ(FileHelper::GetDirectory("a/b/c.txt", false), "a/b");
    // With true the path is made absolute and its dots are resolved: a/./b/../c.txt becomes
    // a/c.txt under the current folder, whose folder is a. The file need not exist.
    EXPECT_EQ(FileHelper::GetDirectory("a/./b/../c.txt", true), (fs::current_path() / "a").string());
}

TEST_F(UtilFileHelper, CopiesAFile) {
    Write("src.txt", "new");
    Write("old.txt", "old");
    // Without overwriting, an existing target is kept, and that is no error: the log is still
    // empty further down.
    FileHelper::Copy(At("src.txt"), At("old.txt"), false);
    EXPECT_EQ(Read("old.txt"), "old");
    FileHelper::Copy(At("src.txt"), At("old.txt"), true);
    EXPECT_EQ(Read("old.txt"), "new");
    FileHelper::Copy(At("src.txt"), At("made/for/it.txt"), false);
    EXPECT_EQ(Read("made/for/it.txt"), "new");
    EXPECT_TRUE(log.Messages().empty());

    FileHelper::Copy(At("missing.txt"), At("x.txt"), true);
    fs::create_directories(At("dir"));
    // Even with overwriting on, a folder is not replaced by a file. This is the second error; the
    // missing source gave the first.
    FileHelper::Copy(At("src.txt"), At("dir"), true);
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error).size(), 2u);
    EXPECT_TRUE(fs::is_directory(At("dir")));
}

TEST_F(UtilFileHelper, CopiesATreeByRelativePaths) {
    // The source's text also appears inside a subfolder's name: only the leading part is mapped.
    Write("data/top.txt", "1");
    Write("data/metadata/inner.txt", "2");
    Write("data/metadata/data/deep.txt", "3");
    Write("dest/top.txt", "old");
    FileHelper::CopyDirectory(At("data"), At("dest"));
    EXPECT_EQ(Read("dest/top.txt"), "1");
    EXPECT_EQ(Read("dest/metadata/inner.txt"), "2");
    EXPECT_EQ(Read("dest/metadata/data/deep.txt"), "3");
    // Replacing each "data" in a relative path by "dest" would turn metadata into metadest.
    EXPECT_FALSE(fs::exists(At("dest/metadest")));
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(UtilFileHelper, CopyDirectoryRefusesItselfAndFollowsNoLinks) {
    Write("data/a.txt", "a");
    fs::create_directories(At("elsewhere"));
    Write("elsewhere/secret.txt", "s");
    fs::create_directory_symlink(At("elsewhere"), At("data/linked"));
    fs::create_symlink(At("elsewhere/secret.txt"), At("data/secret.txt"));

    // The source itself, a folder inside it, and a path that lies inside it once its dots are
    // resolved (data/x). A copy into its own source could meet its own output while walking the
    // tree.
    for (const char* dest : {"data", "data/inside", "data/./inside/../x"}) {
        FileHelper::CopyDirectory(At("data"), At(dest));
        EXPECT_FALSE(fs::exists(At("data/inside"))) << dest;
    }
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error).size(), 3u);

    FileHelper::CopyDirectory(At("data"), At("copy"));
    EXPECT_EQ(Read("copy/a.txt"), "a");
    // Asks about the entry itself. A plain exists call follows links, so it would report a copied
    // link with a lost target as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(At("copy/linked"))));
    EXPECT_FALSE(fs::exists(fs::symlink_status(At("copy/secret.txt"))));

    FileHelper::CopyDirectory(At("missing"), At("copy2"));
    FileHelper::CopyDirectory(At("data/a.txt"), At("copy3"));
    EXPECT_FALSE(fs::exists(At("copy2")));
    EXPECT_FALSE(fs::exists(At("copy3")));
    // The three refusals above, plus one for a missing source and one for a source that is a file.
    EXPECT_EQ(log.Messages(Engine::LogLevel::Error).size(), 5u);
}

}  // namespace
}  // namespace Vela::Tool
