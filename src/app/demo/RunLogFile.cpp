/*
 * Turns a log file into a list of lines with time, level and text, then answers questions by
 * scanning that list from the start or, for problems, from the end. Read does all the parsing
 * once; the lookups only compare the stored texts with prefixes or flow points. Lookups that
 * return a LogLine point into the list, so the RunLogFile must outlive the pointer.
 */
#include "app/demo/RunLogFile.h"

#include <charconv>
#include <ctime>
#include <fstream>

#include "app/StopPoint.h"

namespace Vela::App::Demo {
namespace {

constexpr std::string_view kFigurePrefix = "flow figure: ";

// The whole slice has to be consumed: from_chars stops at the first character that is no digit, so
// "1x" would otherwise pass as 1.
std::optional<int> Digits(std::string_view text, std::size_t at, std::size_t count) {
    int value = 0;
    if (at + count > text.size()) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + at + count, value);
    if (error != std::errc() || end != text.data() + at + count) return std::nullopt;
    return value;
}

}  // namespace

std::optional<double> ParseUtcTimeStamp(std::string_view text) {
    // 0123456789012345678901234
    // 2026-12-26T07:30:01.123Z
    if (text.size() != 24 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':' || text[19] != '.' || text[23] != 'Z')
        return std::nullopt;
    const auto year = Digits(text, 0, 4), month = Digits(text, 5, 2), day = Digits(text, 8, 2);
    const auto hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
    const auto millis = Digits(text, 20, 3);
    if (!year || !month || !day || !hour || !minute || !second || !millis) return std::nullopt;
    if (*month < 1 || *month > 12 || *day < 1 || *day > 31 || *hour > 23 || *minute > 59 || *second > 60)
        return std::nullopt;
    // std::tm counts years from 1900 and months from 0, so 2026-12 is stored as 126 and 11.
    std::tm parts{};
    parts.tm_year = *year - 1900;
    parts.tm_mon = *month - 1;
    parts.tm_mday = *day;
    parts.tm_hour = *hour;
    parts.tm_min = *minute;
    parts.tm_sec = *second;
    // timegm takes the fields as UTC; mktime would shift them by the machine's time zone.
    return static_cast<double>(timegm(&parts)) + *millis / 1000.0;
}

RunLogFile RunLogFile::Read(const std::filesystem::path& file) {
    RunLogFile log;
    std::ifstream in(file, std::ios::binary);
    std::optional<double> first;
    double last = 0;
    for (std::string line; std::getline(in, line);) {
        const std::size_t space = line.find(' ');
        // In "2026-12-26T07:30:01.123Z info: text" the space is at 24 and the colon at 29, so the
        // level is the 4 characters from 25 and the text starts at 31.
        const std::size_t colon = line.find(": ", space == std::string::npos ? 0 : space);
        std::optional<double> at = space == std::string::npos ? std::nullopt : ParseUtcTimeStamp(line.substr(0, space));
        if (!at || colon == std::string::npos) {
            // A message of several lines goes on without a time stamp: it belongs to the line before.
            if (!log.m_lines.empty()) log.m_lines.back().text += "\n" + line;
            continue;
        }
        // The first stamped line sets the zero for the seconds of all lines.
        if (!first) first = *at;
        last = *at - *first;
        log.m_lines.push_back({last, *at, line.substr(space + 1, colon - space - 1), line.substr(colon + 2)});
    }
    return log;
}

std::optional<double> RunLogFile::PointTime(std::string_view point) const {
    const LogLine* line = PointLine(point);
    return line ? std::optional(line->seconds) : std::nullopt;
}

const LogLine* RunLogFile::PointLine(std::string_view point) const {
    for (const LogLine& line : m_lines)
        if (FlowPointOf(line.text) == point) return &line;
    return nullptr;
}

std::optional<std::string> RunLogFile::SkipReason(std::string_view point) const {
    // The ": " after the name keeps a point from matching a longer one that begins with it.
    const std::string prefix = std::string(kFlowSkipPrefix) + std::string(point) + ": ";
    for (const LogLine& line : m_lines)
        if (line.text.starts_with(prefix)) return line.text.substr(prefix.size());
    return std::nullopt;
}

const LogLine* RunLogFile::FirstStartingWith(std::string_view prefix) const {
    for (const LogLine& line : m_lines)
        if (line.text.starts_with(prefix)) return &line;
    return nullptr;
}

std::optional<double> RunLogFile::Figure(std::string_view name) const {
    const std::string prefix = std::string(kFigurePrefix) + std::string(name) + " ";
    std::optional<double> value;
    for (const LogLine& line : m_lines) {
        if (!line.text.starts_with(prefix)) continue;
        double parsed = 0;
        const std::string_view number = std::string_view(line.text).substr(prefix.size());
        const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), parsed);
        // A value with anything after the number is ignored and leaves the earlier one standing.
        if (error == std::errc() && end == number.data() + number.size()) value = parsed;
    }
    return value;
}

std::vector<std::string> RunLogFile::LastProblems(std::size_t count) const {
    std::vector<std::string> problems;
    // Walks back from the newest line and inserts at the front, so the result reads oldest first.
    for (auto it = m_lines.rbegin(); it != m_lines.rend() && problems.size() < count; ++it)
        if (it->level != "info") problems.insert(problems.begin(), it->level + ": " + it->text);
    return problems;
}

}  // namespace Vela::App::Demo
