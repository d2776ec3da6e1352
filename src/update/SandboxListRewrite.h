#pragma once
// The final rewrite of a successful check: the sandbox's baseFile.txt, files.txt and ver.txt
// become the server's, in this order, each write starting when the one before has finished. The
// version goes last, as the commit mark: a rewrite cut short leaves the old version, so the next
// check finds the versions different and compares the lists against the server again (and finds
// nothing to fetch when they are the server's already). Written first, a new version over old
// lists would make every later check start the game on them for good.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "update/ResCheckData.h"
#include "update/ServerContents.h"

namespace Vela::Scence::Launch {

// Fetches a server text by engine request: calls `done` with the body, or with nothing when the
// transfer failed or the server answered with an error status. `done` may be called at once or
// in a later frame, on the main thread.
using TextFetch =
    std::function<void(std::string url, std::function<void(std::optional<std::string> body)> done)>;

class SandboxListRewrite {
public:
    // `contents` and `info` belong to the check flow and must outlive every rewrite started here.
    SandboxListRewrite(ServerContents& contents, ResCheckData& info, TextFetch fetch = nullptr);

    void SetFetch(TextFetch fetch) { m_fetch = std::move(fetch); }

    // The three steps below, baseFile.txt, files.txt, then ver.txt, then `callback`. A step that
    // fails raises "NetError" and the rest does not run: what was written stays, ver.txt is still
    // the old one, and `callback` is not called.
    void OverWrite_ver_baseFile_File(std::function<void()> callback);

    // Safe write of m_ServersContent_ver to the sandbox ver.txt, then `callback`.
    void ReplaceSandboxVerByServersVer(std::function<void()> callback);
    // Safe write of m_ServersContent_baseFile to the sandbox baseFile.txt, fetching the server's
    // first (and keeping it) when that text is empty; then `callback`.
    void OverWrite_baseFile(std::function<void()> callback);
    // The same with m_ServersContent_file and files.txt.
    void OverWrite_files(std::function<void()> callback);

private:
    void OverWrite(std::string& text, std::string_view fileName, std::function<void()> callback);
    void Write(const std::string& text, std::string_view fileName, std::function<void()> callback);

    ServerContents& m_contents;
    ResCheckData& m_info;
    TextFetch m_fetch;
};

}  // namespace Vela::Scence::Launch
