#include "engine/io/FileIO.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <mutex>

namespace Vela::Engine {
namespace {

// Guards the hook; only tests set it.
std::mutex g_hookMutex;
std::function<bool(AtomicWriteStep)> g_hook;

bool StepAllowed(AtomicWriteStep step) {
    std::function<bool(AtomicWriteStep)> hook;
    {
        std::lock_guard lock(g_hookMutex);
        hook = g_hook;
    }
    return !hook || hook(step);
}

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

std::string ErrnoText() { return std::strerror(errno); }

}  // namespace

std::optional<std::string> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    if (size < 0) return std::nullopt;
    bytes.resize(static_cast<size_t>(size));
    in.seekg(0);
    in.read(bytes.data(), size);
    if (!in && !in.eof()) return std::nullopt;
    return bytes;
}

void SetAtomicWriteHook(std::function<bool(AtomicWriteStep)> hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

bool WriteFileAtomic(const std::filesystem::path& target, std::string_view bytes, std::string* error) {
    namespace fs = std::filesystem;
    const fs::path temp = target.string() + ".tmp";
    std::error_code ec;
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);

    if (!StepAllowed(AtomicWriteStep::RemoveStaleTemp))
        return Fail(error, "cannot remove " + temp.string());
    fs::remove(temp, ec);
    if (ec) return Fail(error, "cannot remove " + temp.string() + ": " + ec.message());

    if (!StepAllowed(AtomicWriteStep::OpenTemp)) return Fail(error, "cannot create " + temp.string());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(error, "cannot create " + temp.string() + ": " + ErrnoText());

    auto abandon = [&](std::string text) {
        ::close(fd);
        std::error_code ignored;
        fs::remove(temp, ignored);
        return Fail(error, std::move(text));
    };

    if (!StepAllowed(AtomicWriteStep::WriteTemp)) return abandon("cannot write " + temp.string());
    for (size_t done = 0; done < bytes.size();) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return abandon("cannot write " + temp.string() + ": " + ErrnoText());
        done += static_cast<size_t>(n);
    }
    if (!StepAllowed(AtomicWriteStep::SyncTemp) || ::fsync(fd) != 0)
        return abandon("cannot flush " + temp.string());
    if (::close(fd) != 0) {
        fs::remove(temp, ec);
        return Fail(error, "cannot close " + temp.string() + ": " + ErrnoText());
    }

    if (!StepAllowed(AtomicWriteStep::Replace) || ::rename(temp.c_str(), target.c_str()) != 0) {
        std::string text = "cannot replace " + target.string() + ": " + ErrnoText();
        fs::remove(temp, ec);
        return Fail(error, text);
    }
    // Make the rename itself durable.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace Vela::Engine
