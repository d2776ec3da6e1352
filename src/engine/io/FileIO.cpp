#include "engine/io/FileIO.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <mutex>
#include <system_error>

#include "engine/core/LogText.h"

namespace Vela::Engine {
namespace {

namespace fs = std::filesystem;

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

std::string SystemText(int error) {
    return std::generic_category().message(error);
}

// An open file descriptor, closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor() { Reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    void Reset(int fd = -1) {
        if (m_fd >= 0) ::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// The file standing where `folder` or one of its parents should be a folder, if any: the system
// says only "Not a directory" and not which part it means.
std::optional<fs::path> FileInTheWay(const fs::path& folder) {
    for (fs::path part = folder; !part.empty(); part = part.parent_path()) {
        std::error_code ec;
        const fs::file_status status = fs::status(part, ec);
        if (fs::exists(status)) return fs::is_directory(status) ? std::nullopt : std::optional(part);
        if (part == part.parent_path()) break;
    }
    return std::nullopt;
}

std::string NotAFolder(const fs::path& file) {
    return PathForLog(file) + " is a file, not a folder";
}

std::string TooLarge(std::size_t maxBytes) {
    return "it is larger than the " + std::to_string(maxBytes) + " bytes allowed";
}

Result<std::optional<std::string>> Read(const fs::path& path, std::size_t maxBytes) {
    auto fail = [&](const std::string& why) {
        return Failure{"cannot read " + PathForLog(path) + ": " + why};
    };
    // Non-blocking, so a pipe at the path cannot stall the open; it is refused below.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.IsOpen()) {
        const int error = errno;
        if (error == ENOENT) return std::optional<std::string>{};
        if (error == ENOTDIR) {
            if (auto file = FileInTheWay(path.parent_path())) return fail(NotAFolder(*file));
        }
        return fail(SystemText(error));
    }
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0) return fail(SystemText(errno));
    if (S_ISDIR(info.st_mode)) return fail("it is a folder, not a file");
    if (!S_ISREG(info.st_mode)) return fail("it is not a regular file");
    if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) {
        return fail("it is " + std::to_string(info.st_size) + " bytes, more than the " +
                    std::to_string(maxBytes) + " allowed");
    }

    // The measured size is only a first guess: the file may grow or shrink while it is read, and it
    // is never read past the bound.
    const std::size_t hardLimit =
        maxBytes == std::numeric_limits<std::size_t>::max() ? maxBytes : maxBytes + 1;
    // One byte more than measured, so the end shows without growing the buffer.
    std::string bytes(std::min(hardLimit, static_cast<std::size_t>(info.st_size) + 1), '\0');
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (done == hardLimit) break;  // one byte past the bound is enough to refuse
            bytes.resize(std::min(hardLimit, std::max<std::size_t>(done * 2, 4096)));
        }
        const ssize_t n = ::read(fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(SystemText(errno));
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > maxBytes) return fail(TooLarge(maxBytes));
    bytes.resize(done);
    return std::optional<std::string>(std::move(bytes));
}

// "<name>.tmp" (the name of earlier versions) or "<name>.tmp.<digits>.<digits>".
bool IsTempNameOf(std::string_view candidate, std::string_view name) {
    const std::string prefix = std::string(name) + ".tmp";
    if (!candidate.starts_with(prefix)) return false;
    std::string_view rest = candidate.substr(prefix.size());
    if (rest.empty()) return true;
    if (rest.front() != '.') return false;
    rest.remove_prefix(1);
    const size_t dot = rest.find('.');
    if (dot == std::string_view::npos) return false;
    auto digits = [](std::string_view part) {
        return !part.empty() &&
               std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    return digits(rest.substr(0, dot)) && digits(rest.substr(dot + 1));
}

bool SameFile(int fd, const fs::path& path) {
    struct stat opened {
    }, named{};
    if (::fstat(fd, &opened) != 0 || ::stat(path.c_str(), &named) != 0) return false;
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Removes `temp` when no live writer holds its lock. Only a failure to remove a file known to be
// a leftover is an error; a file that cannot be opened or locked may be live and is kept.
Status RemoveIfStale(const fs::path& temp) {
    Descriptor fd(::open(temp.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
    if (!fd.IsOpen()) return {};
    struct stat info {};
    if (::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return {};
    // Locked by us now: its writer is gone. The name may have been renamed away (or reused)
    // between the open and the lock; remove it only while it still names the file we hold.
    if (!SameFile(fd.Get(), temp)) return {};
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT)
        return Failure{"cannot remove the leftover temporary file " + PathForLog(temp) + ": " +
                       SystemText(errno)};
    return {};
}

Status RemoveStaleTemps(const fs::path& folder, const fs::path& target) {
    const std::string name = target.filename().native();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!IsTempNameOf(it->path().filename().native(), name)) continue;
        if (Status removed = RemoveIfStale(it->path()); !removed) return removed;
    }
    if (ec && ec != std::errc::no_such_file_or_directory)
        return Failure{"cannot list the folder " + PathForLog(folder) + ": " + ec.message()};
    return {};
}

std::atomic<std::uint64_t> g_tempCounter{0};

fs::path NextTempName(const fs::path& target) {
    return target.native() + ".tmp." + std::to_string(::getpid()) + "." + std::to_string(g_tempCounter++);
}

// Locks the freshly created `temp` and checks that the name still belongs to it: a writer that
// removes leftovers may have taken it for one between its creation and the lock.
bool LockOwnTemp(int fd, const fs::path& temp) {
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) return true;  // no locks on this file system: nobody removes it either
    }
    return SameFile(fd, temp);
}

}  // namespace

Result<std::string> ReadFile(const fs::path& path, std::size_t maxBytes) {
    Result<std::optional<std::string>> read = Read(path, maxBytes);
    if (!read) return Failure{read.Error()};
    if (!*read) return Failure{"cannot read " + PathForLog(path) + ": " + SystemText(ENOENT)};
    return std::move(**read);
}

Result<std::optional<std::string>> ReadFileIfPresent(const fs::path& path, std::size_t maxBytes) {
    return Read(path, maxBytes);
}

Status CreateFolders(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (!ec) return {};
    const std::string failure = "cannot create the folder " + PathForLog(folder) + ": ";
    if (auto file = FileInTheWay(folder)) return Failure{failure + NotAFolder(*file)};
    return Failure{failure + ec.message()};
}

void SetAtomicWriteHook(std::function<bool(AtomicWriteStep)> hook) {
    std::lock_guard lock(g_hookMutex);
    g_hook = std::move(hook);
}

Status WriteFileAtomic(const fs::path& target, std::string_view bytes) {
    auto fail = [&](const std::string& why) {
        return Failure{"cannot write " + PathForLog(target) + ": " + why};
    };
    // A step refused by the test hook fails the way an I/O error would.
    auto stepError = [](AtomicWriteStep step, auto&& call) -> int {
        if (!StepAllowed(step)) return EIO;
        return call() == 0 ? 0 : errno;
    };

    std::error_code ec;
    const fs::file_status existing = fs::symlink_status(target, ec);
    if (fs::is_directory(existing)) return fail("it is a folder, not a file");
    if (fs::exists(existing) && !fs::is_regular_file(existing) && !fs::is_symlink(existing))
        return fail("it is not a regular file");
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    if (target.has_parent_path()) {
        if (Status created = CreateFolders(folder); !created) return fail(created.Error());
    }

    if (!StepAllowed(AtomicWriteStep::RemoveStaleTemp))
        return fail("cannot remove leftover temporary files: " + SystemText(EIO));
    if (Status removed = RemoveStaleTemps(folder, target); !removed) return fail(removed.Error());

    if (!StepAllowed(AtomicWriteStep::OpenTemp))
        return fail("cannot create a temporary file: " + SystemText(EIO));
    fs::path temp;
    Descriptor fd;
    constexpr int kAttempts = 100;
    for (int attempt = 1;; ++attempt) {
        temp = NextTempName(target);
        const int raw = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
        if (raw < 0) {
            const int error = errno;
            if (error != EEXIST || attempt == kAttempts)
                return fail("cannot create the temporary file " + PathForLog(temp) + ": " +
                            SystemText(error));
            continue;
        }
        fd.Reset(raw);
        if (LockOwnTemp(fd.Get(), temp)) break;
        fd.Reset();  // taken for a leftover between its creation and the lock: another name
        if (attempt == kAttempts) return fail("cannot keep a temporary file next to it");
    }

    // From here the temporary file is ours and locked; it is removed on every failure.
    auto abandon = [&](const std::string& why) {
        ::unlink(temp.c_str());
        fd.Reset();
        return fail(why);
    };

    int error = stepError(AtomicWriteStep::WriteTemp, [&] {
        for (size_t done = 0; done < bytes.size();) {
            const ssize_t n = ::write(fd.Get(), bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return -1;
            done += static_cast<size_t>(n);
        }
        return 0;
    });
    if (error)
        return abandon("cannot write the temporary file " + PathForLog(temp) + ": " + SystemText(error));
    error = stepError(AtomicWriteStep::SyncTemp, [&] { return ::fsync(fd.Get()); });
    if (error)
        return abandon("cannot flush the temporary file " + PathForLog(temp) + ": " + SystemText(error));
    // Renamed while still locked, so nobody takes it for a leftover before it is in place.
    error = stepError(AtomicWriteStep::Replace, [&] { return ::rename(temp.c_str(), target.c_str()); });
    if (error) return abandon("cannot replace it with " + PathForLog(temp) + ": " + SystemText(error));
    fd.Reset();

    // Make the rename itself durable.
    Descriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.IsOpen()) ::fsync(folderFd.Get());
    return {};
}

bool IsFile(const std::filesystem::path& path) {
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(path, error);
}

}  // namespace Vela::Engine
