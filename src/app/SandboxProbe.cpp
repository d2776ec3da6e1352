/*
 * Asks statvfs whether the file system is read-only or full, then writes, syncs and removes a
 * small file, and returns the system's text for the first error met.
 */
#include "app/SandboxProbe.h"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace Vela::App {

std::optional<std::string> SandboxWriteProblem(const std::filesystem::path& sandbox) {
    struct statvfs disk {};
    // When statvfs itself fails, say on a missing folder, the open below supplies the reason.
    if (::statvfs(sandbox.c_str(), &disk) == 0) {
        if (disk.f_flag & ST_RDONLY) return std::string(std::strerror(EROFS));
        if (disk.f_bfree == 0) return std::string(std::strerror(ENOSPC));
    }
    // The process id keeps two runs that probe one folder apart.
    const std::filesystem::path probe = sandbox / (".vela-write-probe-" + std::to_string(::getpid()));
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return std::string(std::strerror(errno));
    // A block and a sync: a full disk may take the open and fail only once data must land.
    const std::vector<char> block(4096, 'v');
    int error = 0;
    if (::write(fd, block.data(), block.size()) != static_cast<ssize_t>(block.size())) error = errno ? errno : ENOSPC;
    if (!error && ::fsync(fd) != 0) error = errno;
    // Closed even after an error, whose code is kept.
    if (::close(fd) != 0 && !error) error = errno;
    ::unlink(probe.c_str());
    if (error) return std::string(std::strerror(error));
    return std::nullopt;
}

}  // namespace Vela::App
