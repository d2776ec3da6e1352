#pragma once
// Small resource releases for tests: the files with ver.txt, files.txt (path|md5|size, real MD5)
// and baseFile.txt, written as the update server serves them and as an installed package carries
// them. A local HTTP server whose document root holds a server release serves it at the URL
// "http://host:port/<channel>/" as WebUrl.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace Vela::Testing {

struct ReleaseFile {
    std::string path;     // relative, "/"-separated
    std::string content;  // the file's bytes
};

enum class BaseLineForm {
    BarePath,   // "ui/main": md5 and size come from files.txt
    EntryLine,  // "ui/main|md5|size"
};

struct Release {
    std::string version = "1.0.0";      // ver.txt, written as it is
    std::vector<ReleaseFile> files;     // files.txt lists them in this order
    std::vector<std::string> baseFile;  // the paths baseFile.txt names, in this order
    BaseLineForm baseLines = BaseLineForm::BarePath;

    // "path|md5|size\n" for every file.
    std::string FilesTxt() const;
    // One line per path of `baseFile`. A bare path need not be one of `files` (a test may want a
    // list that names a file files.txt lacks); an entry line must be.
    std::string BaseFileTxt() const;
    const ReleaseFile* Find(std::string_view path) const;
};

// Lower-case hexadecimal MD5 of `bytes`.
std::string Md5Hex(std::string_view bytes);

// Writes every file and the three lists under the server's web resource root for `channel`:
// <documentRoot>/<channel>/Android/assetbundles/. Returns that folder. Throws on a failed write.
std::filesystem::path WriteServerRelease(const std::filesystem::path& documentRoot, std::string_view channel,
                                         const Release& release);

enum class PackageContent {
    AllFiles,       // a whole package
    BaseFilesOnly,  // a split package: only the files baseFile.txt names
};

// Writes the lists and the files under the package's resource folder:
// <packageFolder>/streaming/ (Application::StreamingPath() of a package at that data path).
// Returns that folder. Throws on a failed write.
std::filesystem::path WritePackageRelease(const std::filesystem::path& packageFolder, const Release& release,
                                          PackageContent content = PackageContent::AllFiles);

}  // namespace Vela::Testing
