#pragma once
// Compression for the rest of the client: gzip (RFC 1952) and zlib (RFC 1950) byte arrays, zip
// archives of a folder, and unzipping an archive into a folder, at once or as a stepwise task that
// writes one file per frame while it feeds the update window's bar and tip.
//
// Libraries: whole-buffer compression uses libdeflate, which compresses a buffer it can see whole
// about twice as fast as zlib's stream at the same level (same formats, output a few per cent
// smaller). A gzip stream is written as members of 1 MiB of input each, compressed on a few
// threads (GzipMembers.h): gunzip and every gzip reader join members, and the bytes do not depend
// on the number of threads. Inflating a zlib stream uses zlib's: the size of the result is not
// known in advance and must stay under a bound, which a stream through a small buffer gives.
// A gzip stream goes first to libdeflate, member after member straight into the result (its last
// trailer gives the size of a one-member stream), about twice as fast; a stream it does not take
// whole, or one over the bound, goes to zlib, which says what is wrong. Zip archives use libzip.
//
// Everything here takes outside input (server files, downloaded archives) and fails cleanly: a
// corrupt, truncated or oversized stream logs an error naming the operation and the reason and
// gives an empty result (or false); nothing is thrown. Inflating stops at a cap per call, so a
// small stream that would inflate to gigabytes (a decompression bomb) is refused instead of
// filling memory or disk. An archive entry whose name would leave the destination folder (an
// absolute name, a ".." part, a drive letter, the same written with backslashes) is refused with
// an error line and skipped; backslashes in other names separate folders, as the tools that write
// them mean. Main thread only (the stepwise unzip feeds the check's shared state).

#include <cstdint>
#include <functional>
#include <set>
#include <string>

#include "engine/core/Task.h"
#include "update/ByteArray.h"

namespace Vela::Scence::Launch {
class ResCheckData;
}

namespace Vela::Common::zip {

class CompressUtil {
public:
    // Cap of one in-memory inflate: the same bound the engine sets on a whole-file read.
    static constexpr std::uint64_t kDefaultMaxInflatedBytes = 64u << 20;
    // Cap of one archive extraction, all entries together: room for a game's resources, short of
    // filling a phone.
    static constexpr std::uint64_t kDefaultMaxExtractedBytes = 2ull << 30;

    // The gzip stream of `bytes` (default level 6), one member per MiB of input.
    static ByteArray CompressInGzip(ByteView bytes);
    // The inflated bytes of a gzip stream; members written one after another are joined, as
    // gunzip does. Empty, with an error logged, for a stream that is corrupt, truncated, followed by
    // bytes that are no gzip member, or larger than `maxBytes` once inflated.
    static ByteArray DecompressFromGzip(ByteView bytes, std::uint64_t maxBytes = kDefaultMaxInflatedBytes);

    // The zlib stream of `bytes` (default level 6).
    static ByteArray CompressInZlib(ByteView bytes);
    // The inflated bytes of a zlib stream; fails like DecompressFromGzip, and on bytes after the
    // stream's end.
    static ByteArray DecompressFromZlib(ByteView bytes, std::uint64_t maxBytes = kDefaultMaxInflatedBytes);

    // The content of the first file entry of a zip archive held in memory. Input that is not a zip
    // archive, or an archive without a file entry, logs an error and gives an empty result.
    static ByteArray ICDecompressFromZlib(ByteView bytes, std::uint64_t maxBytes = kDefaultMaxInflatedBytes);

    // A flat archive (deflate, level 9) of the files directly in `filesPath`, each entry named by
    // the file's name. A missing folder writes "Cannot find directory '<folder>'" to the console
    // and creates no archive; a failure writes "Exception during processing <reason>" there. The
    // archive replaces an old one only once it is complete.
    static bool ZipFile(const std::string& filesPath, const std::string& zipFilePath);
    // An archive of the whole tree under `strDirectory`, entries named by their path below it with
    // "/" between folders (the zip format's separator on every platform). Files whose extension
    // (with its dot, as ".meta") is in `ignoreExtensions` are left out; folders reached through a
    // symbolic link are not entered. Console texts as ZipFile's.
    static bool ZipFileDirectory(const std::string& strDirectory, const std::string& zipedFile,
                                 const std::set<std::string>& ignoreExtensions = {});

    // Extracts the archive at `zipFilePath` into `decPath` (created when missing). `progress` gets
    // the share of the archive read so far, in percent, after every chunk. A missing archive logs
    // "源文件不存在"; an entry that fails logs "item uncompless fail:<target>" and the next one
    // follows. Each file is written beside its target and renamed over it once complete, so a
    // failed entry leaves the old file in place. True when every entry was extracted.
    static bool DecompressFromZlib(const std::string& zipFilePath, const std::string& decPath,
                                   const std::function<void(int percent)>& progress = {},
                                   std::uint64_t maxBytes = kDefaultMaxExtractedBytes);

    // The same as a stepwise task: each step writes one file (and any folders before it), sets the
    // bar (`v_UnZipProgress`, the share read × 10 with the whole part dropped, so it fills ten
    // times) and the tip "大侠稍等，正在飞速解压中，解压过程不消耗流量... <percent>%" after every
    // chunk, sets the tip lock and waits for the next frame. Start it on a host component;
    // `display` must outlive it (the check's state lives for the whole process).
    static Engine::Task DecompressFromZlibAsync(std::string zipFilePath, std::string decPath,
                                                Scence::Launch::ResCheckData& display,
                                                std::uint64_t maxBytes = kDefaultMaxExtractedBytes);

    // Creates the folder part of `pFilePath` (before its last "/") when missing; false, with an
    // error logged, when it cannot.
    static bool CheckFilePath(const std::string& pFilePath);
};

}  // namespace Vela::Common::zip
