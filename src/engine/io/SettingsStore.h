#pragma once
// Persistent key-value settings of the player (volume, last account, chosen quality...), kept in
// the sandbox as "settings.json". Values are strings, integers or floats under string keys.
//
// Changes are kept in memory and written at the end of the frame in which they were made (and by
// `Save()`), through the crash-safe file write, so a crash never leaves a half-written file. A file
// that cannot be read as settings (not JSON, unreadable, too large) is moved aside to
// "settings.json.bad" with an error logged and the store starts empty: the player's other data is
// not touched and nothing is silently lost.
// Main thread only.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace Vela::Engine {

class SettingsStore {
public:
    static constexpr std::string_view kFileName = "settings.json";

    static SettingsStore& Instance();

    bool HasKey(std::string_view key);
    std::string GetString(std::string_view key, std::string_view fallback = {});
    std::int64_t GetInt(std::string_view key, std::int64_t fallback = 0);
    double GetFloat(std::string_view key, double fallback = 0.0);
    void SetString(std::string_view key, std::string_view value);
    void SetInt(std::string_view key, std::int64_t value);
    void SetFloat(std::string_view key, double value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // Writes pending changes now; false (error logged) when the file cannot be written, and the
    // changes stay pending for the next try.
    bool Save();
    bool HasUnsavedChanges() const { return m_dirty; }
    // The engine's end-of-frame write: like Save(), but after a failed write it waits for the next
    // change instead of retrying (and logging) every frame.
    void SaveAtEndOfFrame();
    // Forgets the loaded values, so the next use reads the file of the current sandbox again.
    void Unload();

private:
    using Value = std::variant<std::string, std::int64_t, double>;
    void EnsureLoaded();
    // Moves a file that cannot be used as settings out of the way, so no save replaces it.
    void SetAside(const std::string& problem);
    void Set(std::string_view key, Value value);
    std::filesystem::path FilePath() const;

    std::map<std::string, Value, std::less<>> m_values;
    std::filesystem::path m_loadedFrom;
    bool m_loaded = false;
    bool m_dirty = false;
    bool m_lastSaveFailed = false;
};

}  // namespace Vela::Engine
