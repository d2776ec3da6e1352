// A pack killed at any moment of its final swap: the next pack finishes what it started (OUT then
// holds the release it was putting in place, whole) and removes what it left.

#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>

#include <filesystem>
#include <string>

#include "PackFixture.h"

namespace Vela::App::Pack::Testing {
namespace {

using ::testing::HasSubstr;

class PackKillTest : public PackTest {
protected:
    void PutRelease(const std::string& notice) const {
        Put("Lua/Main.lua", "print('main')\n");
        Put("Assets/UI/frame.png", SmallPng());
        Put("config/notice.txt", notice);
    }

    // Packs in a child process that kills itself with SIGKILL right after rename `killAfter` of
    // the swap; true when it died so (false: it ended before reaching that rename).
    bool PackKilledAfterRename(const PackOptions& options, std::size_t killAfter) const {
        const pid_t child = ::fork();
        if (child == 0) {
            PackOptions killed = options;
            killed.afterSwapRename = [killAfter](std::size_t renames) {
                if (renames == killAfter) ::raise(SIGKILL);
            };
            ::_exit(PackRelease(killed) ? 0 : 1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    std::vector<std::string> StagingFolders() const {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(out))
            if (entry.path().filename().native().starts_with(".tmp-pack-"))
                left.push_back(entry.path().filename());
        return left;
    }

    // The trees of `root` that a release consists of.
    std::map<std::string, std::string> ReleaseOf(const fs::path& root) const {
        std::map<std::string, std::string> tree;
        for (const char* part : {"server", "package"})
            for (auto& [path, bytes] : TreeOf(root / part)) tree[std::string(part) + "/" + path] = bytes;
        return tree;
    }
};

TEST_F(PackKillTest, AKillBetweenAnyTwoRenamesIsFinishedByTheNextPack) {
    // What the new release looks like, packed without a kill elsewhere.
    PutRelease("new");
    PackOptions reference = Options(folder / "reference");
    reference.version = "1.0.0.2";
    ASSERT_TRUE(PackRelease(reference));
    const auto newRelease = ReleaseOf(folder / "reference");

    // With an old release in OUT each tree takes two renames (the exchange and the old tree aside);
    // without one, one each.
    for (const bool withOld : {true, false}) {
        const std::size_t renames = withOld ? 4 : 2;
        for (std::size_t killAfter = 1; killAfter <= renames; ++killAfter) {
            const std::string label = (withOld ? "over an old release, killed after rename " : "first release, killed after rename ") +
                                      std::to_string(killAfter);
            fs::remove_all(out);
            if (withOld) {
                PutRelease("old");
                ASSERT_TRUE(PackRelease(Options(out)));
            }
            PutRelease("new");
            PackOptions options = Options(out);
            options.version = "1.0.0.2";
            ASSERT_TRUE(PackKilledAfterRename(options, killAfter)) << label;
            ASSERT_EQ(StagingFolders().size(), 1u) << label;

            ASSERT_TRUE(CleanUpKilledPacks(out)) << label;
            EXPECT_TRUE(StagingFolders().empty()) << label;
            EXPECT_TRUE(ReleaseOf(out) == newRelease) << label << ": OUT is not the new release, whole";
        }
    }
}

TEST_F(PackKillTest, TheNextPackRemovesStagingFoldersOfPacksKilledWhileBuilding) {
    PutRelease("old");
    ASSERT_TRUE(PackRelease(Options(out)));
    const auto before = ReleaseOf(out);
    // What a pack killed before its swap leaves: a half-built staging folder, no journal.
    Put("../out/.tmp-pack-99999/server/DEMOCHANNEL0001/Android/assetbundles/files.txt", "half");
    Put("../out/.tmp-pack-99998/package/streaming/lua.corvel3d", "half");
    ASSERT_EQ(StagingFolders().size(), 2u);
    ASSERT_TRUE(CleanUpKilledPacks(out));
    EXPECT_TRUE(StagingFolders().empty());
    EXPECT_TRUE(ReleaseOf(out) == before) << "a kill before the swap leaves the old release";

    Put("../out/.tmp-pack-99997/package/streaming/lua.corvel3d", "half");
    ASSERT_TRUE(PackRelease(Options(out)));
    EXPECT_TRUE(StagingFolders().empty()) << "the next pack cleans up";
}

// The journal lies in OUT, where others may write: it cannot send a rename outside OUT.
TEST_F(PackKillTest, AJournalNamingAPathOutsideTheOutputFolderIsRefused) {
    PutRelease("old");
    ASSERT_TRUE(PackRelease(Options(out)));
    fs::create_directories(folder / "elsewhere/tree");
    fs::create_directory_symlink(folder / "elsewhere", out / "link");
    for (const fs::path& target : {folder / "elsewhere/moved", out / "link/moved"}) {
        const fs::path staging = out / ".tmp-pack-99999";
        fs::create_directories(staging / "built");
        std::ofstream(staging / "swap-journal")
            << "1 1\n" << (staging / "built").string() << "\n" << target.string() << "\n"
            << (staging / "aside").string() << "\n";
        auto cleaned = CleanUpKilledPacks(out);
        ASSERT_FALSE(cleaned) << target;
        EXPECT_THAT(cleaned.Error(), HasSubstr("which is not inside")) << target;
        EXPECT_TRUE(fs::exists(folder / "elsewhere/tree")) << target;
        EXPECT_FALSE(fs::exists(folder / "elsewhere/moved")) << target;
        fs::remove_all(staging);
    }
}

TEST_F(PackKillTest, OnePackAtATimeWritesIntoAnOutputFolder) {
    PutRelease("old");
    fs::create_directories(out);
    const int held = ::open(out.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    auto packed = PackRelease(Options(out));
    ::close(held);
    ASSERT_FALSE(packed);
    EXPECT_THAT(packed.Error(), HasSubstr("another vela pack is writing into"));
    EXPECT_TRUE(PackRelease(Options(out))) << "the lock goes with its holder";
}

}  // namespace
}  // namespace Vela::App::Pack::Testing
