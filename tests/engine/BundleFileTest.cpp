// The bundle container read back from files and memory, and refused whole when any part of it is
// damaged: cut short anywhere, a wrong magic or version, ranges and counts that do not fit.

#include <gmock/gmock.h>

#include <cstring>

#include "TempFolder.h"
#include "engine/assets/BundleFile.h"
#include "engine/io/FileIO.h"

namespace Vela::Engine::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The three entries cover different ground: a scene, a non-ASCII name with binary content, and an
// asset of no bytes. The texture's length is given as 7 because its content holds a zero byte, at
// which a plain C string would end after "\x89PNG".
std::string SampleBundle() {
    BundleWriter writer;
    writer.SetSceneBundle(true);
    EXPECT_TRUE(writer.Add("scenes/Town.scene.json", BundleAssetKind::Scene, R"({"objects": []})"));
    EXPECT_TRUE(writer.Add("ui/图标.png", BundleAssetKind::Texture, std::string("\x89PNG\0\1\2", 7)));
    EXPECT_TRUE(writer.Add("empty.txt", BundleAssetKind::Text, ""));
    return writer.Bytes();
}

TEST(BundleFileTest, WhatIsWrittenReadsBackFromAFileAndFromMemory) {
    Vela::Testing::TempFolder folder;
    const std::string bytes = SampleBundle();
    ASSERT_TRUE(WriteFileAtomic(folder / "town.corvel3d", bytes));
    auto fromFile = BundleFile::Open(folder / "town.corvel3d");
    auto fromMemory = BundleFile::FromMemory(bytes);
    // Both ways of opening must give the same view, so one set of checks runs over the two
    // results. The first star below follows the pointer and the second takes the bundle out of its
    // result.
    for (auto* bundle : {&fromFile, &fromMemory}) {
        ASSERT_TRUE(*bundle) << bundle->Error();
        const BundleFile& b = **bundle;
        EXPECT_TRUE(b.IsSceneBundle());
        EXPECT_THAT(b.ScenePaths(), ElementsAre("scenes/Town.scene.json"));
        ASSERT_EQ(b.Entries().size(), 3u);
        EXPECT_EQ(b.Find("ui/图标.png")->kind, BundleAssetKind::Texture);
        EXPECT_EQ(b.Read("ui/图标.png").ValueOr("?"), std::string("\x89PNG\0\1\2", 7));
        // The fallback "?" tells an asset that is empty from one that could not be read, which an
        // empty fallback would hide.
        EXPECT_EQ(b.Read("empty.txt").ValueOr("?"), "");
        auto missing = b.Read("nowhere.txt");
        ASSERT_FALSE(missing);
        EXPECT_THAT(missing.Error(), HasSubstr("has no asset \"nowhere.txt\""));
    }
    // Bytes that depended on the time, on addresses or on an unordered container could differ
    // between the two calls.
    EXPECT_EQ(SampleBundle(), bytes) << "the same entries give the same bytes";
}

// Every cut of a bundle short of its full length fails cleanly, with a reason.
TEST(BundleFileTest, ABundleCutShortAnywhereIsRefused) {
    const std::string bytes = SampleBundle();
    // Starts at 0, so empty input is tried too, and stops one byte short of the full length, which
    // is the size that loads.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        auto bundle = BundleFile::FromMemory(bytes.substr(0, length), "cut");
        ASSERT_FALSE(bundle) << "cut at " << length;
        EXPECT_THAT(bundle.Error(), HasSubstr("bundle cut is not usable"));
    }
}

TEST(BundleFileTest, DamagedHeadersAndTablesAreRefusedWithTheirReason) {
    const std::string good = SampleBundle();
    // Overwrites bytes in place and keeps the length, so the fields after the patch stay where
    // they were and just the patched value is wrong.
    auto patched = [&](std::size_t at, std::string_view with) {
        std::string bytes = good;
        bytes.replace(at, with.size(), with);
        return bytes;
    };
    // Copies the number in the machine's own byte order. The format is little-endian, as the
    // version case shows (bytes 02 00 read as 2), so the two agree on a little-endian machine.
    auto u32 = [](std::uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };
    // The first entry's fields start after the header, its 2-byte name length and its name.
    const std::size_t firstName = BundleFormat::kHeaderBytes + 2;
    // The name is 22 bytes long, so the kind byte sits 24 bytes past the header. The 8-byte offset
    // follows at firstKind + 1 and the 8-byte size at firstKind + 9.
    const std::size_t firstKind = firstName + std::strlen("scenes/Town.scene.json");
    // Each case has to fail for its own reason. A count of 0xFFFFFFFF breaks the fixed limit,
    // while 1000 passes that limit and fails against the table's real length. The size of all FF
    // bytes is the largest 64-bit value: added to a nonzero offset it wraps round to a small
    // number, so a plain test of the sum would let it through. The replacement name has 21 bytes
    // against 22, so the old final "n" stays and the entry keeps its length.
    const struct {
        const char* what;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"another magic", patched(0, "VBDX"), "does not start with \"VBDL\""},
        {"a later version", patched(4, std::string("\x02\x00", 2)), "format version 2, this build reads version 1"},
        {"a huge entry count", patched(8, u32(0xFFFFFFFF)), "more than a bundle may hold"},
        {"more entries than the table holds", patched(8, u32(1000)), "too short for its entries"},
        {"a table past the end", patched(12, u32(0x7FFFFFFF)), "entry table runs past the end"},
        {"an unknown kind", patched(firstKind, "\x63"), "of unknown kind 99"},
        {"an offset past the end", patched(firstKind + 1, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 8)),
         "lies beyond the end of the data"},
        {"a size past the end", patched(firstKind + 9, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8)),
         "lies beyond the end of the data"},
        {"a name leaving its folder", patched(firstName, "../../Town.scene.json"), "has a name that leaves its folder"},
    };
    for (const auto& c : cases) {
        auto bundle = BundleFile::FromMemory(c.bytes);
        ASSERT_FALSE(bundle) << c.what;
        EXPECT_THAT(bundle.Error(), HasSubstr(c.reason)) << c.what;
    }
}

TEST(BundleFileTest, TheWriterRefusesNamesABundleCannotHold) {
    BundleWriter writer;
    EXPECT_TRUE(writer.Add("a.txt", BundleAssetKind::Text, "a"));
    EXPECT_FALSE(writer.Add("a.txt", BundleAssetKind::Text, "again")) << "twice";
    EXPECT_FALSE(writer.Add("", BundleAssetKind::Text, ""));
    EXPECT_FALSE(writer.Add("../up.txt", BundleAssetKind::Text, ""));
    // One byte over the limit, the smallest length that must be refused.
    EXPECT_FALSE(writer.Add(std::string(BundleFormat::kMaxNameBytes + 1, 'n'), BundleAssetKind::Text, ""));
    auto bundle = BundleFile::FromMemory(writer.Bytes());
    ASSERT_TRUE(bundle);
    // Four of the five calls to Add were refused and left no trace, so the bundle still opens and
    // holds just the first "a.txt".
    EXPECT_EQ(bundle->Entries().size(), 1u);

    Vela::Testing::TempFolder folder;
    // On Linux a folder can be opened for reading and fails only when read, so the test asks for
    // the reason by name.
    auto folderInstead = BundleFile::Open(folder.Path());
    ASSERT_FALSE(folderInstead);
    EXPECT_THAT(folderInstead.Error(), HasSubstr("is a folder, not a file"));
    EXPECT_FALSE(BundleFile::Open(folder / "missing.corvel3d"));
}

}  // namespace
}  // namespace Vela::Engine::Testing
