/*
 * Turns the resource check's state into one line of text, for a redrawn terminal line or for a
 * log. ReadUpdateState takes a snapshot of the shared state, and the formatting functions work
 * from that snapshot alone. ShowsDownload picks the branch: either the tip, or the download
 * figures, where the current file's bytes are parsed out of the progress record and added to the
 * finished ones. Nothing is kept between calls.
 */
#include "app/UpdateView.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "engine/core/LogText.h"
#include "update/ResCheckData.h"

namespace Vela::App {
namespace {

constexpr double kBytesPerMegabyte = 1048576.0;
constexpr std::size_t kMaxStatusBytes = 120;
constexpr std::size_t kMaxVersionBytes = 40;

// The view without the blanks at both ends; it points into the caller's text and owns nothing.
// With one blank on each side of "12" the first kept byte is 1 and the last is 2, so two bytes
// remain. Text of blanks alone gives an empty view.
std::string_view TrimmedBlanks(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Drops `index` fields with their bars from the front, then cuts at the next bar. In "5
// kb/s|300|6" index 1 gives "300"; an index past the last field gives an empty view.
std::string_view Field(std::string_view record, int index) {
    for (int i = 0; i < index; ++i) {
        const size_t bar = record.find('|');
        if (bar == std::string_view::npos) return {};
        record.remove_prefix(bar + 1);
    }
    return record.substr(0, record.find('|'));
}

// The bytes shown as done: the finished files plus what arrived of the current one.
std::int64_t DoneBytes(const UpdateSnapshot& state) {
    // A missing count is taken as 0. A negative one passes the parser but is raised to 0 below, so
    // it cannot lower the finished total.
    const std::int64_t current = ParseProgressRecord(state.progressRecord).currentFileBytes.value_or(0);
    // Saturating, so odd figures from a script cannot overflow.
    if (current > 0 && state.finishedBytes > std::numeric_limits<std::int64_t>::max() - current)
        return std::numeric_limits<std::int64_t>::max();
    return state.finishedBytes + std::max<std::int64_t>(current, 0);
}

std::string VersionPrefix(const UpdateSnapshot& state) {
    // Trimmed before escaping, since a line end after the version would otherwise show up as an
    // escape. A blank version gives no brackets at all.
    const std::string version = PrintableText(TrimmedBlanks(state.version), kMaxVersionBytes);
    return version.empty() ? std::string() : "[" + version + "] ";
}

std::string Sizes(std::int64_t done, std::int64_t total) {
    return FormatMegabytes(done) + "/" + FormatMegabytes(total) + " MB";
}

}  // namespace

UpdateSnapshot ReadUpdateState(const Scence::Launch::ResCheckData& info) {
    return {.tipLock = info.v_SetUpdateVal_Tips_Lock,
            .tip = info.v_ForceReflash_WinResCheck_Tips_Content,
            .unzipProgress = info.v_UnZipProgress,
            .progressRecord = info.v_ForceReflash_SetUpdateVal_Tips_Content,
            .finishedBytes = info.v_FinshDownSize,
            .neededBytes = info.v_NeedDownSize,
            .version = info.v_PerVer};
}

ProgressRecord ParseProgressRecord(std::string_view record) {
    ProgressRecord parsed;
    std::string_view speed = TrimmedBlanks(Field(record, 0));
    // The unit is optional and has to go first, because the parse below must consume the whole
    // field: "12.5 kb/s" and "12.5" both give 12.5, while "12.5x" gives nothing.
    if (speed.ends_with("kb/s")) speed = TrimmedBlanks(speed.substr(0, speed.size() - 4));
    double kb = 0;
    auto [speedEnd, speedError] = std::from_chars(speed.data(), speed.data() + speed.size(), kb);
    // from_chars also reads "inf" and "nan", so finiteness is checked apart from the parse.
    if (speedError == std::errc() && speedEnd == speed.data() + speed.size() && std::isfinite(kb) && kb >= 0)
        parsed.speedKbPerSecond = kb;
    const std::string_view bytes = TrimmedBlanks(Field(record, 1));
    std::int64_t count = 0;
    auto [bytesEnd, bytesError] = std::from_chars(bytes.data(), bytes.data() + bytes.size(), count);
    if (bytesError == std::errc() && bytesEnd == bytes.data() + bytes.size()) parsed.currentFileBytes = count;
    return parsed;
}

std::string FormatMegabytes(std::int64_t bytes) {
    char text[48];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(bytes) / kBytesPerMegabyte);
    return text;
}

std::string FormatSpeed(std::optional<double> kbPerSecond) {
    if (!kbPerSecond || !std::isfinite(*kbPerSecond) || *kbPerSecond < 0) return {};
    char text[48];
    // The cap keeps a huge finite speed, which %f could write with hundreds of digits, inside the
    // buffer.
    std::snprintf(text, sizeof text, "%.1f kB/s", std::min(*kbPerSecond, 1e12));
    return text;
}

std::optional<double> ProgressFraction(std::int64_t done, std::int64_t total) {
    if (total <= 0) return std::nullopt;
    return std::clamp(static_cast<double>(done) / static_cast<double>(total), 0.0, 1.0);
}

std::string FormatBar(std::optional<double> fraction, int width) {
    width = std::max(width, 1);
    const double share = fraction && std::isfinite(*fraction) ? std::clamp(*fraction, 0.0, 1.0) : 0.0;
    // Rounded down, so the last cell fills only at 1.0: 0.99 of 24 cells is 23.76 and draws 23.
    const int filled = static_cast<int>(std::floor(share * width));
    return "[" + std::string(filled, '#') + std::string(width - filled, '-') + "]";
}

namespace {

// Cells of a code point on a terminal: two for the wide East Asian ranges, one otherwise.
int Cells(char32_t c) {
    const bool wide = (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
                      (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
                      (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                      (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    return wide ? 2 : 1;
}

}  // namespace

std::string FitToColumns(std::string_view line, int columns) {
    int used = 0;
    size_t at = 0;
    while (at < line.size()) {
        const unsigned char lead = static_cast<unsigned char>(line[at]);
        // Length of the character from its lead byte; a stray continuation byte counts as one, so
        // the loop moves on through malformed text too.
        const size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (at + length > line.size()) break;
        // The mask keeps the lead byte's payload bits, 0x0F for three bytes. E6 9B B4 becomes 0x6,
        // then 0x19B, then 0x66F4, a wide character.
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(line[at + i]) & 0x3F);
        // A wide character that would straddle the edge is left out whole: of two such characters
        // in 3 columns one is kept, using 2 cells.
        if (used + Cells(c) > columns) break;
        used += Cells(c);
        at += length;
    }
    return std::string(line.substr(0, at));
}

std::string PrintableText(std::string_view text, std::size_t maxBytes) { return Engine::EscapeForLog(text, maxBytes); }

bool HasStatus(const UpdateSnapshot& state) { return ShowsDownload(state) || !state.tip.empty(); }

// The window shows download progress while the tip lock is clear; before the first record of a
// pass (and when a tip is set without the lock, as for "no internet") the tip is what there is.
bool ShowsDownload(const UpdateSnapshot& state) { return !state.tipLock && !state.progressRecord.empty(); }

std::optional<double> DownloadFraction(const UpdateSnapshot& state) {
    return ProgressFraction(DoneBytes(state), state.neededBytes);
}

std::string FormatStatusLine(const UpdateSnapshot& state) {
    std::string line = VersionPrefix(state);
    if (!ShowsDownload(state)) {
        line += PrintableText(state.tip, kMaxStatusBytes);
        // Only the locked state has an extraction bar; a tip set without the lock stands alone.
        if (state.tipLock) line += " " + FormatBar(state.unzipProgress, kBarWidth);
        return line;
    }
    const std::int64_t done = DoneBytes(state);
    line += "downloading " + FormatBar(ProgressFraction(done, state.neededBytes), kBarWidth) + " " +
            Sizes(done, state.neededBytes);
    if (const std::string speed = FormatSpeed(ParseProgressRecord(state.progressRecord).speedKbPerSecond);
        !speed.empty())
        line += "  " + speed;
    return line;
}

namespace {

std::string PlainDownloadLine(const UpdateSnapshot& state, std::int64_t done) {
    std::string line = VersionPrefix(state) + "downloading: " + Sizes(done, state.neededBytes);
    // No percentage while nothing is due. Rounded down, so 999 of 1000 bytes reads 99% and 100%
    // waits for the full total.
    if (auto fraction = ProgressFraction(done, state.neededBytes))
        line += " (" + std::to_string(static_cast<int>(std::floor(*fraction * 100))) + "%)";
    return line;
}

}  // namespace

std::string FormatPlainLine(const UpdateSnapshot& state) {
    if (!ShowsDownload(state)) return VersionPrefix(state) + PrintableText(state.tip, kMaxStatusBytes);
    return PlainDownloadLine(state, state.finishedBytes);
}

std::string FormatPlainProgressLine(const UpdateSnapshot& state) {
    if (!ShowsDownload(state)) return FormatPlainLine(state);
    return PlainDownloadLine(state, DoneBytes(state));
}

}  // namespace Vela::App
