#pragma once
// What `vela run` prints about the resource check: the same shared state the update window draws
// (status tip, version, extraction and download progress), read once per frame and turned into
// one line of text. Reading and formatting only; when to print is the console's business.
//
// The status and version texts come from the update server or the scripts, so every text is
// escaped before it is printed: no value can move the cursor, clear the screen or forge a line.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Vela::Scence::Launch {
class ResCheckData;
}

namespace Vela::App {

// The members of the check's shared state that the view shows.
struct UpdateSnapshot {
    bool tipLock = false;        // true: the status tip and the extraction bar; false: download progress
    std::string tip{};           // status tip
    float unzipProgress = 0.0f;  // 0..1 while the package is extracted
    std::string progressRecord{};  // "speed kb/s|bytes of the current file|percent|product"
    std::int64_t finishedBytes = 0;  // bytes of the files completed in this pass
    std::int64_t neededBytes = 0;    // bytes the pass has to fetch
    std::string version{};           // text of the sandbox ver.txt
};

UpdateSnapshot ReadUpdateState(const Scence::Launch::ResCheckData& info);

// The two figures of a progress record the view uses; a field that does not read as a number
// (the record "0|0" before the first file, or text a script wrote) is absent.
struct ProgressRecord {
    std::optional<double> speedKbPerSecond;
    std::optional<std::int64_t> currentFileBytes;
};
ProgressRecord ParseProgressRecord(std::string_view record);

// Bytes as MB of 1048576 bytes with two decimals ("12.34").
std::string FormatMegabytes(std::int64_t bytes);
// "123.4 kB/s"; empty when unknown or not a finite, non-negative figure.
std::string FormatSpeed(std::optional<double> kbPerSecond);
// done ÷ total within 0..1; absent when the total is not above 0.
std::optional<double> ProgressFraction(std::int64_t done, std::int64_t total);
// "[#####-----]" with `width` cells inside the brackets; an absent or non-finite fraction draws an
// empty bar, a fraction outside 0..1 is clamped.
std::string FormatBar(std::optional<double> fraction, int width);
// Outside text made printable on one line: control characters and bytes that are not UTF-8 are
// escaped, and the result is cut to about `maxBytes`.
std::string PrintableText(std::string_view text, std::size_t maxBytes);

inline constexpr int kBarWidth = 24;

// `line` cut to at most `columns` terminal cells, so a redrawn line never wraps (a wrapped line
// cannot be redrawn in place). Wide characters (CJK, full-width forms) take two cells; the cut
// falls between characters. `line` is printable text (PrintableText).
std::string FitToColumns(std::string_view line, int columns);

// Whether there is anything to show yet (the check has set a tip or started a download pass).
bool HasStatus(const UpdateSnapshot& state);
// Whether the window shows download progress (rather than the status tip).
bool ShowsDownload(const UpdateSnapshot& state);
// The share of the pass done, the file in flight included; absent before anything is due.
std::optional<double> DownloadFraction(const UpdateSnapshot& state);
// The redrawn terminal line: version, status, bar, MB figures and speed.
std::string FormatStatusLine(const UpdateSnapshot& state);
// The line printed when standard output is not a terminal: the same without what changes every
// frame (the bytes of the file in flight and the speed), so a line is printed per change of
// status, per extraction step and per finished file.
std::string FormatPlainLine(const UpdateSnapshot& state);
// The plain line of a download in progress, the bytes of the file in flight included
// ("[1.0.0.1] downloading: 1.20/5.00 MB (24%)"), printed every tenth of the pass and every few
// seconds so a log shows a long download moving.
std::string FormatPlainProgressLine(const UpdateSnapshot& state);

}  // namespace Vela::App
