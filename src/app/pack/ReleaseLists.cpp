/*
 * Builds the text lists of a release and checks the version and the channel code. The three list
 * functions take their input by value, so sorting does not change the caller's order, and an empty
 * list gives an empty text. The two checks return a failure that shows the refused text quoted, or
 * says that it is empty.
 */
#include "app/pack/ReleaseLists.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "engine/core/LogText.h"

namespace Vela::App::Pack {

std::string FilesTxt(std::vector<ListedFile> files) {
    // Paths are compared as plain bytes, so upper case sorts before lower case: "B" comes before
    // "a".
    std::sort(files.begin(), files.end(),
              [](const ListedFile& a, const ListedFile& b) { return a.path < b.path; });
    std::string text;
    for (const ListedFile& file : files)
        text += file.path + "|" + file.digest.md5 + "|" + std::to_string(file.digest.size) + "\n";
    return text;
}

std::string BaseFileTxt(std::vector<std::string> paths) {
    std::sort(paths.begin(), paths.end());
    std::string text;
    for (const std::string& path : paths) text += path + "\n";
    return text;
}

std::string ResPathTxt(std::vector<ResPathLine> lines) {
    std::sort(lines.begin(), lines.end(), [](const ResPathLine& a, const ResPathLine& b) {
        // Comparing all three fields leaves no tie between lines that differ, so equal input in
        // another order gives equal text.
        return std::tie(a.assetPath, a.bundleKey, a.assetName) <
               std::tie(b.assetPath, b.bundleKey, b.assetName);
    });
    std::string text;
    for (const ResPathLine& line : lines)
        text += line.assetPath + "|" + line.bundleKey + "|" + line.assetName + "\n";
    return text;
}

Engine::Status CheckVersionText(std::string_view version) {
    const std::string shown = Engine::QuotedForLog(version);
    if (version.empty()) return Engine::Failure{"the version is empty"};
    // "1.2.0" passes here, "beta" does not.
    if (std::none_of(version.begin(), version.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return Engine::Failure{"the version " + shown +
                               " holds no digit (versions are compared by their digits)"};
    // Escaping leaves a text unchanged when nothing in it needs escaping, so any difference
    // refuses the version; the largest limit lets the whole text be compared.
    if (version.find('|') != std::string_view::npos ||
        Engine::EscapeForLog(version, std::numeric_limits<std::size_t>::max()) != version)
        return Engine::Failure{"the version " + shown +
                               " may not hold \"|\", control characters or bytes that are not UTF-8"};
    return {};
}

Engine::Status CheckChannelCode(std::string_view code) {
    const bool good = code.size() == 15 && std::all_of(code.begin(), code.end(), [](char c) {
                          return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                      });
    if (!good)
        return Engine::Failure{"the channel code " + Engine::QuotedForLog(code) +
                               " must be 15 upper-case letters and digits"};
    return {};
}

}  // namespace Vela::App::Pack
