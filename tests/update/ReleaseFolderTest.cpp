/*
 * Checks the helpers that other update tests use to fake a release: the list texts a Release
 * renders, and the server and package folders written from it. Both tests start from the same
 * small release. The second one finally runs the written lists through
 * GetResCheckDataByFileContext, so the helper's format cannot drift from what the parser accepts.
 */
#include "ReleaseFolder.h"

#include <gmock/gmock.h>

#include "TempFolder.h"
#include "engine/io/FileIO.h"
#include "update/FileListParser.h"

namespace Vela::Testing {
namespace {

// The marker keeps a missing file apart from an empty one, which matters because lua/x.corvel3d is
// empty and reads as "".
std::string Read(const std::filesystem::path& file) {
    return Engine::ReadFile(file).ValueOr("<missing>");
}

// Covers two edge cases: one file has no content, and one, sound/a.corvel3d, is not in the base
// list.
Release SmallRelease() {
    Release release;
    release.version = "1.0.7";
    release.files = {{"ui/main.corvel3d", "abc"}, {"lua/x.corvel3d", ""}, {"sound/a.corvel3d", "sound"}};
    release.baseFile = {"ui/main.corvel3d", "lua/x.corvel3d"};
    return release;
}

TEST(ReleaseFolderTest, ListsCarryRealMd5sAndSizes) {
    // Fixed digests anchor Md5Hex first, since later expectations use Md5Hex itself.
    EXPECT_EQ(Md5Hex(""), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(Md5Hex("abc"), "900150983cd24fb0d6963f7d28e17f72");
    Release release = SmallRelease();
    EXPECT_EQ(release.FilesTxt(),
              "ui/main.corvel3d|900150983cd24fb0d6963f7d28e17f72|3\n"
              "lua/x.corvel3d|d41d8cd98f00b204e9800998ecf8427e|0\n"
              "sound/a.corvel3d|" +
                  Md5Hex("sound") + "|5\n");
    EXPECT_EQ(release.BaseFileTxt(), "ui/main.corvel3d\nlua/x.corvel3d\n");
    release.baseLines = BaseLineForm::EntryLine;
    EXPECT_EQ(release.BaseFileTxt(),
              "ui/main.corvel3d|900150983cd24fb0d6963f7d28e17f72|3\n"
              "lua/x.corvel3d|d41d8cd98f00b204e9800998ecf8427e|0\n");
    // An entry line needs a size and MD5 from the release's files, so a base path without such a
    // file has to throw.
    release.baseFile.push_back("not/a/file");
    EXPECT_THROW(release.BaseFileTxt(), std::runtime_error);
}

TEST(ReleaseFolderTest, ServerAndPackageLayouts) {
    TempFolder folder;
    const Release release = SmallRelease();

    const auto web = WriteServerRelease(folder / "www", "ABCDEFGHIJKLMNO", release);
    EXPECT_EQ(web, folder / "www" / "ABCDEFGHIJKLMNO" / "Android" / "assetbundles");
    EXPECT_EQ(Read(web / "ver.txt"), "1.0.7");
    EXPECT_EQ(Read(web / "files.txt"), release.FilesTxt());
    EXPECT_EQ(Read(web / "baseFile.txt"), release.BaseFileTxt());
    EXPECT_EQ(Read(web / "sound/a.corvel3d"), "sound");

    // BaseFilesOnly leaves the sound file out of the folder, yet files.txt below still lists it.
    const auto split = WritePackageRelease(folder / "split", release, PackageContent::BaseFilesOnly);
    EXPECT_EQ(split, folder / "split" / "streaming");
    EXPECT_EQ(Read(split / "ui/main.corvel3d"), "abc");
    EXPECT_EQ(Read(split / "lua/x.corvel3d"), "");
    EXPECT_FALSE(std::filesystem::exists(split / "sound/a.corvel3d"));
    EXPECT_EQ(Read(split / "files.txt"), release.FilesTxt());

    // The check reads what the helper writes.
    const std::string files = Read(split / "files.txt");
    const std::string base = Read(split / "baseFile.txt");
    const Scence::Launch::ResCheckDataMap map =
        Scence::Launch::GetResCheckDataByFileContext({"baseFile.txt", base}, {"files.txt", files});
    // The keys are the base paths in base order, without the sound file. ASSERT stops the test
    // here on a mismatch, before the Find results are dereferenced.
    ASSERT_EQ(map.Keys(), release.baseFile);
    EXPECT_EQ(map.Find("ui/main.corvel3d")->fileMd5, Md5Hex("abc"));
    EXPECT_EQ(map.Find("ui/main.corvel3d")->SizeForPlanning(), 3);
}

}  // namespace
}  // namespace Vela::Testing
