#pragma once
// Reads back the log file `vela run --log-file` wrote ("2026-12-26T07:30:01.123Z info: text"):
// each line's time, level and text, and the flow points, skips and figures the client reported
// (StopPoint.h).

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Vela::App::Demo {

struct LogLine {
    double seconds = 0;  // since the first line of the file
    double epoch = 0;    // the line's time stamp, in seconds since 1970
    std::string level;   // "info", "warning", "error"
    std::string text;
};

class RunLogFile {
public:
    // An unreadable file reads as one without lines.
    static RunLogFile Read(const std::filesystem::path& file);

    const std::vector<LogLine>& Lines() const { return m_lines; }
    // When the point was first reported (seconds since the first line).
    std::optional<double> PointTime(std::string_view point) const;
    // The line that first reported the point.
    const LogLine* PointLine(std::string_view point) const;
    // Why a script skipped the point ("flow skip: NAME: why"), when it did.
    std::optional<std::string> SkipReason(std::string_view point) const;
    // The first line starting with `prefix`.
    const LogLine* FirstStartingWith(std::string_view prefix) const;
    // "flow figure: NAME VALUE", the last value reported.
    std::optional<double> Figure(std::string_view name) const;
    // The last `count` warnings and errors, for a failure's report.
    std::vector<std::string> LastProblems(std::size_t count) const;

private:
    std::vector<LogLine> m_lines;
};

// "2026-12-26T07:30:01.123Z" as seconds since 1970; nothing when the text is not of that form.
std::optional<double> ParseUtcTimeStamp(std::string_view text);

}  // namespace Vela::App::Demo
