// Which file a request path of `vela serve` reaches: plain names under the folder only, and never a
// file that a symbolic link puts outside it.

#include "app/serve/ServedPath.h"

#include <gtest/gtest.h>

#include <fstream>

#include "TempFolder.h"

namespace Vela::App::Serve {
namespace {

TEST(ServedPathTest, OnlyPlainNamesUnderTheFolderReachAFile) {
    Testing::TempFolder folder;
    const std::filesystem::path root = folder / "root";
    std::filesystem::create_directories(root / "CODE/Android/assetbundles");
    std::ofstream(root / "CODE/Android/assetbundles/ver.txt") << "1.0.0.2";
    std::ofstream(folder / "secret.txt") << "outside";
    std::filesystem::create_symlink(folder / "secret.txt", root / "link-out.txt");
    std::filesystem::create_directory_symlink(folder.Path(), root / "dir-out");
    std::filesystem::create_symlink(root / "CODE/Android/assetbundles/ver.txt", root / "link-in.txt");
    const std::filesystem::path canonical = std::filesystem::canonical(root);

    struct Case {
        std::string path;
        int status;
    };
    const Case cases[] = {
        {"/CODE/Android/assetbundles/ver.txt", 200},
        {"//CODE//Android/assetbundles/ver.txt", 200},
        {"/link-in.txt", 200},  // a link that stays inside is followed
        {"/../secret.txt", 403},
        {"/CODE/../../secret.txt", 403},
        {"/CODE/./Android/assetbundles/ver.txt", 403},
        {"/link-out.txt", 403},
        {"/dir-out/secret.txt", 403},
        {"/CODE\\..\\..\\secret.txt", 400},
        {std::string("/CODE/ver\0.txt", 14), 400},
        {"/CODE/\x01", 400},
        {"/CODE/\x7f", 400},
        {"CODE/Android/assetbundles/ver.txt", 400},
        {"", 400},
        {"/" + std::string(5000, 'a'), 400},
        {"/CODE", 404},  // a folder is no file
        {"/", 404},
        {"/missing.txt", 404},
        {"/CODE/Android/assetbundles/ver.txt/", 200},
        {"/\xff\xfe.txt", 404},  // invalid UTF-8 is a name like any other, and there is none such
    };
    for (const Case& c : cases) {
        const ServedPath served = ResolveServedPath(canonical, c.path);
        EXPECT_EQ(served.status, c.status) << c.path << ": " << served.reason;
        if (served.status == 200)
            EXPECT_EQ(served.file, canonical / "CODE/Android/assetbundles/ver.txt") << c.path;
        else
            EXPECT_FALSE(served.reason.empty()) << c.path;
    }
}

}  // namespace
}  // namespace Vela::App::Serve
