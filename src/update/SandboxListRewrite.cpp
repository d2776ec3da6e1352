/*
 * Writes the fetched server lists and version into the sandbox as a chain of callbacks. The texts
 * live in the shared ServerContents, so a list already fetched by the check is reused, and one
 * fetched here is kept there for others. Both lists take the path through OverWrite, which may
 * fetch first, and every step ends in Write, which alone decides whether the chain goes on.
 */
#include "update/SandboxListRewrite.h"

#include "engine/core/Log.h"
#include "update/ResPaths.h"
#include "update/SandboxWrites.h"
#include "update/UpdateFileNames.h"

namespace Vela::Scence::Launch {

SandboxListRewrite::SandboxListRewrite(ServerContents& contents, ResCheckData& info, TextFetch fetch)
    : m_contents(contents), m_info(info), m_fetch(std::move(fetch)) {}

// Each step receives the next one as its callback. The lambdas are mutable because they move
// callback onward, so each may run only once.
void SandboxListRewrite::OverWrite_ver_baseFile_File(std::function<void()> callback) {
    // The version is the commit mark: until it is new, the next check compares the lists again.
    OverWrite_baseFile([this, callback = std::move(callback)]() mutable {
        OverWrite_files(
            [this, callback = std::move(callback)]() mutable { ReplaceSandboxVerByServersVer(std::move(callback)); });
    });
}

// Unlike the two lists, the version is written as it stands in the shared texts and is never
// fetched here; the check must have stored it before.
void SandboxListRewrite::ReplaceSandboxVerByServersVer(std::function<void()> callback) {
    Write(m_contents.m_ServersContent_ver, UpdateFileNames::Ver, std::move(callback));
}

void SandboxListRewrite::OverWrite_baseFile(std::function<void()> callback) {
    OverWrite(m_contents.m_ServersContent_baseFile, UpdateFileNames::BaseFile, std::move(callback));
}

void SandboxListRewrite::OverWrite_files(std::function<void()> callback) {
    OverWrite(m_contents.m_ServersContent_file, UpdateFileNames::Files, std::move(callback));
}

void SandboxListRewrite::OverWrite(std::string& text, std::string_view fileName,
                                   std::function<void()> callback) {
    // An empty text means not fetched yet, or forgotten after a refused comparison.
    if (!text.empty()) {
        Write(text, fileName, std::move(callback));
        return;
    }
    if (!m_fetch) {
        Engine::Log::Error("final rewrite: the server " + std::string(fileName) +
                           " is not fetched and there is no way to fetch it; stopped");
        m_info.NetError();
        return;
    }
    // The fetch may finish in a later frame, so text must refer to a lasting member of the shared
    // contents, and fileName, held only as a view, must name storage that lasts as long.
    m_fetch(ResPaths::WebUrl(fileName),
            [this, &text, fileName, callback = std::move(callback)](std::optional<std::string> body) mutable {
                if (!body) {
                    Engine::Log::Error("final rewrite: fetching the server " + std::string(fileName) +
                                       " failed; stopped");
                    m_info.NetError();
                    return;
                }
                // Stored through the reference before writing, so a retry after a failed write
                // finds the text and needs no second fetch.
                text = std::move(*body);
                Write(text, fileName, std::move(callback));
            });
}

void SandboxListRewrite::Write(const std::string& text, std::string_view fileName,
                               std::function<void()> callback) {
    // The next step starts from the write's completion, not after this call returns. An empty
    // callback is allowed and simply ends the chain.
    FileWriteAllText(ResPaths::InSandbox(fileName), text,
                     [this, callback = std::move(callback)](bool written) {
                         if (!written) {
                             m_info.NetError();  // the write has logged why
                             return;
                         }
                         if (callback) callback();
                     });
}

}  // namespace Vela::Scence::Launch
