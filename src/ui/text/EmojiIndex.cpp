/*
 * Turns the tab-separated emoji configuration into a map from code to atlas cell and keeps it for
 * the process. Get loads and parses on the first call and hands out a reference to the cached map;
 * Reset empties that cache, so a reference taken earlier must not be used after it.
 */
#include "ui/text/EmojiIndex.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "assets/ResourceManager.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"

namespace {

// The whole field must be consumed: "12" parses, while "12px", an empty field, a leading space or
// "inf" gives nothing.
std::optional<float> ParseNumber(std::string_view field) {
    float value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc{} || end != field.data() + field.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The one cache that Get and Reset share. An empty optional means not read yet, which differs from
// a table that was read and has no entries.
std::optional<EmojiIndex::Table>& Loaded() {
    static std::optional<EmojiIndex::Table> table;
    return table;
}

}  // namespace

EmojiIndex::Table EmojiIndex::Parse(std::string_view text) {
    Table table;
    bool header = true;
    // Counts the header and empty lines too, so that the number in a warning matches the file.
    std::size_t lineNumber = 0;
    std::vector<std::string_view> fields;
    while (!text.empty()) {
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        // Steps over the newline as well; the minimum keeps a last line without one from removing
        // more than is left.
        text.remove_prefix(std::min(end + 1, text.size()));
        ++lineNumber;
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (line.empty()) continue;
        if (header) {
            header = false;
            continue;
        }
        fields.clear();
        for (std::size_t start = 0;;) {
            const std::size_t tab = line.find('\t', start);
            fields.push_back(
                line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
            if (tab == std::string_view::npos) break;
            start = tab + 1;
        }
        if (fields.size() < 6) continue;
        EmojiInfo info;
        float* numbers[] = {&info.x, &info.y, &info.size};
        for (int i = 0; i < 3; ++i) {
            std::optional<float> number = ParseNumber(fields[3 + i]);
            if (!number) {
                Vela::Engine::Log::Warning(std::string(kFileName) + " line " + std::to_string(lineNumber) +
                                           ": " + Vela::Engine::QuotedForLog(fields[3 + i]) +
                                           " is not a number; the emoji table ends before this line");
                return table;
            }
            *numbers[i] = *number;
        }
        const std::string code(fields[1]);
        if (!table.emplace(code, info).second)
            Vela::Engine::Log::Warning(std::string(kFileName) + " line " + std::to_string(lineNumber) +
                                       ": the code " + Vela::Engine::QuotedForLog(code) +
                                       " is given again; its first cell stays");
    }
    return table;
}

const EmojiIndex::Table& EmojiIndex::Get() {
    std::optional<Table>& table = Loaded();
    if (!table) table = Parse(Qorvn::ResourceManager::LoadConfig(kFileName));
    return *table;
}

void EmojiIndex::Reset() {
    Loaded().reset();
}
