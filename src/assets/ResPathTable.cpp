/*
 * Turns the text of the asset map into a table from asset path to bundle path and asset name. Keys
 * are stored as written, while GetPathInfo looks them up lower-cased and with forward slashes, so
 * the map must hold them in that form.
 */
#include "assets/ResPathTable.h"

#include "engine/io/SafePath.h"

namespace Qorvn {

ResPathTable ParseResPath(std::string_view text) {
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\r') clean.push_back(c);
    ResPathTable table;
    std::size_t lines = 1;
    for (char c : clean) lines += c == '\n';
    table.entries.reserve(lines);
    std::size_t start = 0;
    while (start <= clean.size()) {
        std::size_t end = clean.find('\n', start);
        if (end == std::string::npos) end = clean.size();
        std::string_view line(clean.data() + start, end - start);
        start = end + 1;
        const std::size_t first = line.find('|');
        if (first == std::string_view::npos) continue;
        const std::size_t second = line.find('|', first + 1);
        if (second == std::string_view::npos) continue;
        const std::size_t third = line.find('|', second + 1);
        // For "a.png|ui/a|icon" the bars are at 5 and 10, which gives the bundle path "ui/a" and
        // the name "icon"; anything after a third bar is dropped.
        std::string_view abPath = line.substr(first + 1, second - first - 1);
        std::string_view name = line.substr(
            second + 1, third == std::string_view::npos ? std::string_view::npos : third - second - 1);
        // An empty bundle path is kept; ResourceManager::Load returns null for such an entry.
        if (!abPath.empty() && !Vela::Engine::IsSafeRelativePath(abPath)) {
            if (table.refusedLines++ == 0) table.firstRefused = std::string(line);
            continue;
        }
        table.entries[std::string(line.substr(0, first))] = SPathInfo{std::string(abPath), std::string(name)};
    }
    return table;
}

}  // namespace Qorvn
