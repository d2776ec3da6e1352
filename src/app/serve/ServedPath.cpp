/*
 * Turns a request path into a file below the served folder, or into an HTTP status with a reason.
 * The text is checked and joined part by part first; only then is the disk asked where the result
 * really lies and whether it is a regular file.
 */
#include "app/serve/ServedPath.h"

#include <system_error>

namespace Vela::App::Serve {
namespace {

// Longer paths are no request for a release file; a bound keeps a hostile one cheap.
constexpr std::size_t kMaxPathBytes = 4096;

ServedPath Refused(int status, std::string reason) { return {status, {}, std::move(reason)}; }

// Whole parts are compared, so "/srv/out2" is not inside "/srv/out".
bool Inside(const std::filesystem::path& root, const std::filesystem::path& file) {
    auto fileIt = file.begin();
    for (auto rootIt = root.begin(); rootIt != root.end(); ++rootIt, ++fileIt)
        if (fileIt == file.end() || *fileIt != *rootIt) return false;
    return true;
}

}  // namespace

ServedPath ResolveServedPath(const std::filesystem::path& root, std::string_view requestPath) {
    if (requestPath.empty() || requestPath.front() != '/') return Refused(400, "the path does not start with /");
    if (requestPath.size() > kMaxPathBytes) return Refused(400, "the path is longer than 4096 bytes");
    std::filesystem::path file = root;
    std::size_t start = 1;
    while (start <= requestPath.size()) {
        std::size_t end = requestPath.find('/', start);
        if (end == std::string_view::npos) end = requestPath.size();
        const std::string_view name = requestPath.substr(start, end - start);
        // After the last part this is size + 1, which ends the loop. For "/" the only part is
        // empty, `file` stays the root, and the answer is 404 for a folder.
        start = end + 1;
        if (name.empty()) continue;  // "//" and a trailing "/" add nothing
        if (name == "." || name == "..") return Refused(403, "the path holds \".\" or \"..\"");
        for (const char c : name)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '\\')
                return Refused(400, "the path holds a control character or a back-slash");
        // A part holds no "/", so it cannot be absolute; appending an absolute path would replace
        // the root.
        file /= std::string(name);
    }
    std::error_code ec;
    // Symbolic links are followed to where they lead: a link out of the folder is refused like "..".
    const std::filesystem::path real = std::filesystem::canonical(file, ec);
    if (ec) return Refused(404, "no such file");
    if (!Inside(root, real)) return Refused(403, "the path leads out of the served folder");
    const std::filesystem::file_status status = std::filesystem::status(real, ec);
    if (ec || !std::filesystem::is_regular_file(status))
        return Refused(404, std::filesystem::is_directory(status) ? "a folder, not a file" : "not a plain file");
    return {200, real, {}};
}

}  // namespace Vela::App::Serve
