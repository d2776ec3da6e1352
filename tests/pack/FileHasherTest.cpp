// Digests of files of every size around the read buffer's, on one thread and on several, against
// a one-shot MD5 of the same bytes; a file that cannot be read is named.

#include <gmock/gmock.h>

#include <fstream>

#include "TempFolder.h"
#include "app/pack/FileHasher.h"
#include "support/ReleaseFolder.h"

namespace Vela::App::Pack {
namespace {

using ::testing::HasSubstr;

TEST(FileHasherTest, DigestsMatchAOneShotMd5OnAnyNumberOfThreads) {
    Vela::Testing::TempFolder folder;
    const std::size_t sizes[] = {0, 1, (128u << 10) - 1, 128u << 10, (300u << 10) + 7, 3u << 20};
    std::vector<std::filesystem::path> files;
    std::vector<std::string> contents;
    for (std::size_t i = 0; i < std::size(sizes); ++i) {
        std::string bytes(sizes[i], '\0');
        for (std::size_t b = 0; b < bytes.size(); ++b) bytes[b] = static_cast<char>((b * 131 + i * 7) >> 3);
        files.push_back(folder / ("f" + std::to_string(i)));
        std::ofstream(files.back(), std::ios::binary) << bytes;
        contents.push_back(std::move(bytes));
    }
    for (unsigned threads : {1u, 3u, 16u}) {
        auto digests = HashFiles(files, threads);
        ASSERT_TRUE(digests) << digests.Error();
        ASSERT_EQ(digests->size(), files.size());
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ((*digests)[i].md5, Vela::Testing::Md5Hex(contents[i]))
                << sizes[i] << " bytes, " << threads;
            EXPECT_EQ((*digests)[i].size, sizes[i]);
        }
    }
    EXPECT_TRUE(HashFiles({}, 4)) << "nothing to hash is no error";

    files.insert(files.begin() + 2, folder / "missing-b");
    files.insert(files.begin() + 1, folder / "missing-a");
    auto failed = HashFiles(files, 4);
    ASSERT_FALSE(failed);
    EXPECT_THAT(failed.Error(), HasSubstr("cannot open " + (folder / "missing-a").string()))
        << "the first unreadable file in the order given";
}

}  // namespace
}  // namespace Vela::App::Pack
