#include "update/GzipMembers.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

namespace Vela::Common::zip {
namespace {

// A few cores for a fraction of a second, not every core of a shared machine.
constexpr unsigned kMaxThreads = 8;
// Header and trailer: the smallest gzip member.
constexpr std::size_t kSmallestMember = 18;
// The first room a multi-member stream grows to when its last trailer promised less.
constexpr std::size_t kSmallestGrowth = std::size_t{64} << 10;

struct CompressorFree {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
struct DecompressorFree {
    void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

struct Member {
    std::unique_ptr<std::uint8_t[]> bytes;  // not zero-filled: the compressor writes it
    std::size_t size = 0;                   // 0 until compressed (a member is never empty)
};

}  // namespace

ByteArray CompressGzipMembers(ByteView bytes, int level, std::string& error) {
    const std::size_t count = std::max<std::size_t>(1, (bytes.size() + kGzipMemberBytes - 1) / kGzipMemberBytes);
    std::vector<Member> members(count);
    std::atomic<std::size_t> next{0};
    std::atomic<bool> noCompressor{false};
    // Each thread takes the next member still to do, so a member of random bytes (fast) and one of
    // text (slow) even out.
    auto work = [&] {
        std::unique_ptr<libdeflate_compressor, CompressorFree> compressor(libdeflate_alloc_compressor(level));
        if (!compressor) {
            noCompressor = true;
            return;
        }
        for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < count;) {
            const std::size_t start = i * kGzipMemberBytes;
            const std::size_t length = std::min(kGzipMemberBytes, bytes.size() - start);
            const std::size_t bound = libdeflate_gzip_compress_bound(compressor.get(), length);
            Member& member = members[i];
            member.bytes.reset(new (std::nothrow) std::uint8_t[bound]);
            if (!member.bytes) continue;
            member.size = libdeflate_gzip_compress(compressor.get(), bytes.data() + start, length,
                                                   member.bytes.get(), bound);
        }
    };
    const unsigned threads =
        static_cast<unsigned>(std::min<std::size_t>(count, std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads)));
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads do the same work
        }
    }
    work();
    for (std::thread& helper : helpers) helper.join();

    std::size_t total = 0;
    for (const Member& member : members) {
        if (member.size == 0) {
            // The bound always fits, so a member without output had no memory to be written to.
            error = member.bytes   ? "the compressed stream did not fit"
                    : noCompressor ? "out of memory for the compressor"
                                   : "out of memory for the compressed stream";
            return {};
        }
        total += member.size;
    }
    ByteArray out;
    out.reserve(total);
    for (Member& member : members) {
        out.insert(out.end(), member.bytes.get(), member.bytes.get() + member.size);
        member.bytes.reset();
    }
    return out;
}

std::optional<ByteArray> InflateGzipMembers(ByteView bytes, std::uint64_t maxBytes) {
    if (bytes.size() < kSmallestMember) return std::nullopt;
    std::unique_ptr<libdeflate_decompressor, DecompressorFree> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) return std::nullopt;
    const std::size_t cap = static_cast<std::size_t>(std::min<std::uint64_t>(maxBytes, SIZE_MAX));
    // The last member's trailer gives its size: the whole result for one member (the common case,
    // inflated in one call into a buffer of just that size), a first room for several.
    const std::uint8_t* trailer = bytes.data() + bytes.size() - 4;
    const std::uint64_t lastSize = std::uint64_t(trailer[0]) | std::uint64_t(trailer[1]) << 8 |
                                   std::uint64_t(trailer[2]) << 16 | std::uint64_t(trailer[3]) << 24;
    ByteArray out(static_cast<std::size_t>(std::min<std::uint64_t>(lastSize, cap)));
    std::size_t read = 0, produced = 0;
    while (read < bytes.size()) {
        std::size_t memberRead = 0, memberWritten = 0;
        const libdeflate_result result = libdeflate_gzip_decompress_ex(
            decompressor.get(), bytes.data() + read, bytes.size() - read, out.data() + produced,
            out.size() - produced, &memberRead, &memberWritten);
        if (result == LIBDEFLATE_INSUFFICIENT_SPACE) {
            if (out.size() >= cap) return std::nullopt;
            // Room for the rest at the ratio seen so far, and at least twice as much; the member
            // that did not fit is inflated again.
            std::size_t wanted = std::max(2 * out.size(), kSmallestGrowth);
            if (read > 0)
                wanted = std::max(wanted, static_cast<std::size_t>(double(produced) / double(read) *
                                                                   double(bytes.size()) * 1.1));
            out.resize(std::min(wanted, cap));
            continue;
        }
        if (result != LIBDEFLATE_SUCCESS || memberRead == 0) return std::nullopt;
        read += memberRead;
        produced += memberWritten;
    }
    out.resize(produced);
    if (out.capacity() - produced > produced / 4) out.shrink_to_fit();
    return out;
}

}  // namespace Vela::Common::zip
