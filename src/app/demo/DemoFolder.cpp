/*
 * Makes a uniquely named folder for a demo and deletes it with its contents when its owner goes;
 * an empty path marks a moved-from object, which deletes nothing.
 */
#include "app/demo/DemoFolder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "engine/core/LogText.h"

namespace Vela::App::Demo {

Engine::Result<DemoFolder> DemoFolder::Create() {
    const char* tmp = std::getenv("TMPDIR");
    const std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
    std::string pattern = (base / "vela-demo-XXXXXX").string();
    // mkdtemp writes the chosen name over the Xs in place, so `pattern` holds the real path
    // afterwards.
    if (!::mkdtemp(pattern.data()))
        return Engine::Failure{"cannot make a temporary folder in " + Engine::PathForLog(base) + ": " +
                               std::strerror(errno)};
    return DemoFolder(std::filesystem::absolute(pattern));
}

DemoFolder::~DemoFolder() {
    if (m_path.empty() || m_keep) return;
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}  // namespace Vela::App::Demo
