/*
 * Writes small releases to disk in two layouts: the server's web folder and an installed package's
 * folder. Both public writers work out their root and hand over to WriteRelease, which writes the
 * three lists and then the files. The list texts are computed from the Release in memory, so
 * hashes and sizes match the bytes written. A failure throws and may leave a partly written
 * folder.
 */
#include "ReleaseFolder.h"

#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "registry/AppConst.h"

namespace Vela::Testing {
namespace {

// Creates missing parent folders and replaces an existing file. A failed open also shows up at the
// flush, since the stream is already in a failed state by then.
void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) throw std::runtime_error("cannot write " + file.string());
}

// Content "abc" at path "ui/main" gives "ui/main|900150983cd24fb0d6963f7d28e17f72|3".
std::string EntryLine(const ReleaseFile& file) {
    return file.path + "|" + Md5Hex(file.content) + "|" + std::to_string(file.content.size());
}

// Existing files that the release does not name are left in place, so a reused root can hold
// leftovers. For BaseFilesOnly, files.txt still lists every file while the others stay absent from
// disk.
void WriteRelease(const std::filesystem::path& root, const Release& release, PackageContent content) {
    WriteFile(root / "ver.txt", release.version);
    WriteFile(root / "files.txt", release.FilesTxt());
    WriteFile(root / "baseFile.txt", release.BaseFileTxt());
    for (const ReleaseFile& file : release.files) {
        const bool inBase =
            std::find(release.baseFile.begin(), release.baseFile.end(), file.path) != release.baseFile.end();
        if (content == PackageContent::AllFiles || inBase) WriteFile(root / file.path, file.content);
    }
}

}  // namespace

std::string Md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // Each byte becomes two digits, high half first: 0x9c gives 9 and then 12, so "9c".
    for (unsigned int i = 0; i < length; ++i) {
        hex.push_back(kHex[digest[i] >> 4]);
        hex.push_back(kHex[digest[i] & 15]);
    }
    return hex;
}

// Returns the first match or null. The pointer refers into `files` and is valid until that vector
// changes.
const ReleaseFile* Release::Find(std::string_view path) const {
    for (const ReleaseFile& file : files)
        if (file.path == path) return &file;
    return nullptr;
}

std::string Release::FilesTxt() const {
    std::string text;
    for (const ReleaseFile& file : files) text += EntryLine(file) + "\n";
    return text;
}

std::string Release::BaseFileTxt() const {
    std::string text;
    for (const std::string& path : baseFile) {
        if (baseLines == BaseLineForm::BarePath) {
            text += path + "\n";
            continue;
        }
        // An entry line needs the content for its hash and size, so a path without a release file
        // throws here, whereas a bare path is written unchecked.
        const ReleaseFile* file = Find(path);
        if (!file)
            throw std::runtime_error("baseFile.txt entry line for " + path + ", which is not a release file");
        text += EntryLine(*file) + "\n";
    }
    return text;
}

std::filesystem::path WriteServerRelease(const std::filesystem::path& documentRoot, std::string_view channel,
                                         const Release& release) {
    // webDir ends in "/"; the folder is named without it.
    const std::filesystem::path root = (documentRoot / channel / AppConst::webDir).parent_path();
    WriteRelease(root, release, PackageContent::AllFiles);
    return root;
}

std::filesystem::path WritePackageRelease(const std::filesystem::path& packageFolder, const Release& release,
                                          PackageContent content) {
    const std::filesystem::path root = packageFolder / "streaming";
    WriteRelease(root, release, content);
    return root;
}

}  // namespace Vela::Testing
