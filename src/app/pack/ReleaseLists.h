#pragma once
// The text files of a release, byte for byte as the resource check and the resource manager read
// them (docs/update-files.md, docs/packing.md): UTF-8, lines ending in a line feed, sorted by
// path (byte order), so the same release always gives the same bytes.

#include <string>
#include <string_view>
#include <vector>

#include "app/pack/FileHasher.h"
#include "engine/core/Result.h"

namespace Vela::App::Pack {

struct ListedFile {
    std::string path;  // the release path
    FileDigest digest;
};

struct ResPathLine {
    std::string assetPath;  // "assets/resources/windows/uiroot"
    std::string bundleKey;  // "assets/resources/windows.corvel3d"
    std::string assetName;  // "UIRoot"
};

// files.txt: "path|md5|size" per file.
std::string FilesTxt(std::vector<ListedFile> files);
// baseFile.txt: the bare paths.
std::string BaseFileTxt(std::vector<std::string> paths);
// resPath.txt: "assetPath|bundleKey|assetName" per asset.
std::string ResPathTxt(std::vector<ResPathLine> lines);

// The version text for ver.txt: refused when empty, without a decimal digit (versions are
// compared by their digits), or with a control character, bytes that are not UTF-8 or "|".
Engine::Status CheckVersionText(std::string_view version);
// A channel code: 15 upper-case ASCII letters and digits.
Engine::Status CheckChannelCode(std::string_view code);

}  // namespace Vela::App::Pack
