/*
 * Computes MD5 and size for a list of files with a small pool of threads. HashFiles sets up one
 * result slot and one error slot per file, and each worker, the calling thread among them, takes
 * the next index from a shared counter and runs HashOne with its own context and buffer. After the
 * joins the error slots are read in file order, and one error turns the whole call into a failure.
 */
#include "app/pack/FileHasher.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "engine/core/LogText.h"

namespace Vela::App::Pack {
namespace {

// Small enough to stay in a core's cache between the read and the digest.
constexpr std::size_t kChunkBytes = 128u << 10;

struct DigestContextFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestContextFree>;

// Owns the descriptor and closes it on every way out of HashOne; a copy would close the same
// number twice.
class OpenFile {
public:
    explicit OpenFile(const std::filesystem::path& path) : m_fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~OpenFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int Fd() const { return m_fd; }

private:
    int m_fd;
};

std::string Hex(const unsigned char* bytes, unsigned length) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (unsigned i = 0; i < length; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

Engine::Result<FileDigest> HashOne(const std::filesystem::path& path, EVP_MD_CTX* context,
                                   std::vector<unsigned char>& buffer) {
    // Reads errno, so it is called straight after the failed system call.
    auto failed = [&](const char* what) {
        return Engine::Failure{std::string("cannot ") + what + " " + Engine::PathForLog(path) + ": " +
                               std::strerror(errno)};
    };
    OpenFile file(path);
    if (file.Fd() < 0) return failed("open");
    ::posix_fadvise(file.Fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    // Starting the digest anew lets one context serve one file after another.
    if (EVP_DigestInit_ex(context, EVP_md5(), nullptr) != 1)
        return Engine::Failure{"MD5 is not available from OpenSSL"};
    FileDigest digest;
    for (;;) {
        const ssize_t read = ::read(file.Fd(), buffer.data(), buffer.size());
        if (read < 0) {
            // A signal can interrupt the read before any byte came; the same read is tried again.
            if (errno == EINTR) continue;
            return failed("read");
        }
        if (read == 0) break;
        EVP_DigestUpdate(context, buffer.data(), static_cast<std::size_t>(read));
        // Counted from the bytes hashed, so size and MD5 describe the same content.
        digest.size += static_cast<std::uint64_t>(read);
    }
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_DigestFinal_ex(context, md, &length);
    digest.md5 = Hex(md, length);
    return digest;
}

}  // namespace

unsigned DefaultHashThreads() {
    // hardware_concurrency may return 0 when the count is unknown; that becomes 1.
    return std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
}

Engine::Result<std::vector<FileDigest>> HashFiles(const std::vector<std::filesystem::path>& files,
                                                  unsigned threads) {
    if (threads == 0) threads = DefaultHashThreads();
    // With no files this is still 1, so the calling thread runs once and takes nothing.
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, std::max<std::size_t>(files.size(), 1)));
    std::vector<FileDigest> digests(files.size());
    // One slot per file, written by the one thread that took the file; read after the joins.
    std::vector<std::optional<std::string>> errors(files.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        DigestContext context(EVP_MD_CTX_new());
        std::vector<unsigned char> buffer(kChunkBytes);
        // fetch_add hands each index to one thread. Relaxed order is enough, because the results
        // are read only after the joins.
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < files.size();) {
            if (!context) {
                // The slot must not stay empty, as an empty error slot counts as success.
                errors[i] = "cannot make an MD5 context (out of memory)";
                continue;
            }
            auto digest = HashOne(files[i], context.get(), buffer);
            if (digest)
                digests[i] = std::move(*digest);
            else
                errors[i] = digest.Error();
        }
    };
    std::vector<std::thread> pool;
    try {
        for (unsigned t = 1; t < threads; ++t) pool.emplace_back(work);
    } catch (const std::system_error&) {
        // Fewer threads than asked for still hash every file.
    }
    work();
    for (std::thread& thread : pool) thread.join();
    for (const auto& error : errors)
        if (error) return Engine::Failure{*error};
    return digests;
}

}  // namespace Vela::App::Pack
