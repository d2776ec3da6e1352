// CompressUtil: gzip and zlib byte arrays.

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/Log.h"
#include "update/CompressUtil.h"
#include "update/GzipMembers.h"

namespace Vela::Common::zip {
namespace {

// Selects three things below: the window bits given to zlib, the name in error lines, and whether
// bytes after a stream's end start another member or are an error.
enum class Format { Gzip, Zlib };

const char* FormatName(Format format) {
    return format == Format::Gzip ? "gzip" : "zlib";
}

constexpr int kDefaultLevel = 6;  // zlib's default, and libdeflate's
constexpr size_t kInflateBufferBytes = 4096;

struct CompressorDeleter {
    void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// Compresses the whole buffer in one call. `operation` only names the public method in error
// lines. A failure gives an empty array, which real output never is, since a zlib stream has at
// least its header and checksum.
ByteArray CompressZlib(ByteView bytes, const char* operation) {
    std::unique_ptr<libdeflate_compressor, CompressorDeleter> compressor(
        libdeflate_alloc_compressor(kDefaultLevel));
    if (!compressor) {
        Engine::Log::Error(std::string("CompressUtil.") + operation + ": out of memory for the compressor");
        return {};
    }
    // Sized for the worst case first, then cut down to the bytes written.
    ByteArray out(libdeflate_zlib_compress_bound(compressor.get(), bytes.size()));
    // The bound always fits, so a zero size cannot happen; checked all the same.
    const size_t written =
        libdeflate_zlib_compress(compressor.get(), bytes.data(), bytes.size(), out.data(), out.size());
    if (written == 0) {
        Engine::Log::Error(std::string("CompressUtil.") + operation + ": the compressed stream did not fit");
        return {};
    }
    out.resize(written);
    return out;
}

// Inflates one stream through a small stack buffer, so the result grows by at most 4096 bytes
// between two checks of the cap. Use a new object for each input, as Inflate does: a Run that
// fails leaves the zlib state in the middle of its stream.
class Inflater {
public:
    explicit Inflater(Format format) : m_format(format) {
        // 16 + window bits: a gzip wrapper; the plain window bits: a zlib wrapper.
        m_ready = inflateInit2(&m_stream, format == Format::Gzip ? 16 + MAX_WBITS : MAX_WBITS) == Z_OK;
    }
    ~Inflater() {
        // inflateEnd is due only when inflateInit2 succeeded.
        if (m_ready) inflateEnd(&m_stream);
    }
    // A copy would share zlib's internal state, and both destructors would free it.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // The inflated bytes, or an error text in `error`.
    ByteArray Run(ByteView input, std::uint64_t maxBytes, std::string& error) {
        if (!m_ready) {
            error = "out of memory for the inflater";
            return {};
        }
        ByteArray out;
        std::uint8_t buffer[kInflateBufferBytes];
        size_t consumed = 0;
        for (;;) {
            // zlib counts input in 32 bits; larger inputs go in slices.
            if (m_stream.avail_in == 0 && consumed < input.size()) {
                // With a 64-bit size_t, an input of 5368709120 bytes goes in as 4294967295 and
                // then 1073741825.
                const size_t slice = std::min<size_t>(input.size() - consumed, UINT_MAX);
                m_stream.next_in = const_cast<Bytef*>(input.data() + consumed);
                m_stream.avail_in = static_cast<uInt>(slice);
                consumed += slice;
            }
            m_stream.next_out = buffer;
            m_stream.avail_out = sizeof buffer;
            const int status = inflate(&m_stream, Z_NO_FLUSH);
            const size_t produced = sizeof buffer - m_stream.avail_out;
            // Checked before the append, so `out` never holds more than maxBytes. With a cap of
            // 10000, a stream of exactly 10000 bytes passes (4096 + 4096 + 1808), while a third
            // full buffer makes 12288 and is refused.
            if (out.size() + produced > maxBytes) {
                error = "it inflates to more than the " + std::to_string(maxBytes) + " bytes allowed";
                return {};
            }
            out.insert(out.end(), buffer, buffer + produced);

            // Unread bytes of the current slice plus those not yet handed to zlib.
            const size_t left = m_stream.avail_in + (input.size() - consumed);
            if (status == Z_STREAM_END) {
                if (left == 0) return out;
                // RFC 1952: a gzip file is a series of members. A zlib stream has one end.
                if (m_format == Format::Zlib) {
                    error = std::to_string(left) + " bytes follow the end of the stream";
                    return {};
                }
                // The reset keeps the gzip mode and the input position, so the next member starts
                // at the next byte. `out` is kept too, which joins the members and puts them under
                // one cap.
                inflateReset(&m_stream);
                continue;
            }
            if (status == Z_NEED_DICT) {
                error = "the stream needs a preset dictionary, which none is given for";
                return {};
            }
            if (status == Z_DATA_ERROR) {
                error =
                    std::string("the stream is corrupt (") + (m_stream.msg ? m_stream.msg : "bad data") + ")";
                return {};
            }
            if (status == Z_MEM_ERROR) {
                error = "out of memory while inflating";
                return {};
            }
            // Z_BUF_ERROR only means that this call could make no progress, so it goes on to the
            // check below.
            if (status != Z_OK && status != Z_BUF_ERROR) {
                error = "the inflater failed (zlib status " + std::to_string(status) + ")";
                return {};
            }
            // Z_BUF_ERROR or Z_OK with nothing left to read: the input stopped before the stream did.
            if (left == 0 && produced == 0) {
                error = input.empty()
                            ? std::string("the input is empty")
                            : std::string("the stream is truncated (it ends before its end marker)");
                return {};
            }
        }
    }

private:
    // Zeroed because inflateInit2 reads the allocator fields, where null selects zlib's own
    // allocator.
    z_stream m_stream{};
    Format m_format;
    bool m_ready = false;
};

ByteArray Inflate(ByteView bytes, Format format, std::uint64_t maxBytes, const char* operation) {
    std::string error;
    ByteArray out = Inflater(format).Run(bytes, maxBytes, error);
    // The error text decides, not the size: a valid stream of no bytes also gives an empty array.
    if (!error.empty()) {
        Engine::Log::Error(std::string("CompressUtil.") + operation + ": cannot inflate the " +
                           FormatName(format) + " stream: " + error);
        return {};
    }
    return out;
}

}  // namespace

ByteArray CompressUtil::CompressInGzip(ByteView bytes) {
    std::string error;
    ByteArray out = CompressGzipMembers(bytes, kDefaultLevel, error);
    if (!error.empty()) Engine::Log::Error("CompressUtil.CompressInGzip: " + error);
    return out;
}

// The fast path reports no reason when it declines. The zlib pass then starts again from the first
// byte and either gives the result or logs what is wrong.
ByteArray CompressUtil::DecompressFromGzip(ByteView bytes, std::uint64_t maxBytes) {
    if (std::optional<ByteArray> whole = InflateGzipMembers(bytes, maxBytes)) return std::move(*whole);
    return Inflate(bytes, Format::Gzip, maxBytes, "DecompressFromGzip");
}

ByteArray CompressUtil::CompressInZlib(ByteView bytes) {
    return CompressZlib(bytes, "CompressInZlib");
}

ByteArray CompressUtil::DecompressFromZlib(ByteView bytes, std::uint64_t maxBytes) {
    return Inflate(bytes, Format::Zlib, maxBytes, "DecompressFromZlib");
}

}  // namespace Vela::Common::zip
