/*
 * Serves settings from one in-memory map that mirrors a JSON file in the sandbox. Lookups, setters
 * and deletions first go through EnsureLoaded, which reads the file on first use and again when
 * the sandbox path has changed. Changes touch only the map and raise m_dirty; Save later writes
 * the whole map back as one JSON object. m_lastSaveFailed holds back the end-of-frame write after
 * a failure until another change clears it.
 */
#include "engine/io/SettingsStore.h"

#include <nlohmann/json.hpp>
#include <system_error>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/io/FileIO.h"

namespace Vela::Engine {

SettingsStore& SettingsStore::Instance() {
    static SettingsStore store;
    return store;
}

std::filesystem::path SettingsStore::FilePath() const {
    return Application::SandboxPath() / kFileName;
}

// Works on m_loadedFrom, so EnsureLoaded must set that first. The map is already empty by then, so
// each outcome here differs only in what is logged.
void SettingsStore::SetAside(const std::string& problem) {
    std::error_code ec;
    // Only a regular file is renamed; a directory of that name, for example, stays where it is.
    if (!std::filesystem::is_regular_file(m_loadedFrom, ec)) {
        Log::Error(problem + "; starting with no settings");
        return;
    }
    std::filesystem::path aside = m_loadedFrom;
    aside += ".bad";
    // The rename replaces an earlier ".bad" file, so only the latest one is kept.
    std::filesystem::rename(m_loadedFrom, aside, ec);
    if (ec) {
        Log::Error(problem + "; cannot keep it as " + PathForLog(aside) + " (" + ec.message() +
                   ") and starting with no settings");
        return;
    }
    Log::Error(problem + "; kept as " + PathForLog(aside) + " and starting with no settings");
}

void SettingsStore::EnsureLoaded() {
    // Comparing the path as well as the flag makes a changed sandbox load its own file.
    if (m_loaded && m_loadedFrom == FilePath()) return;
    m_values.clear();
    m_dirty = false;
    // Set before the read, so a file that fails to load is not read and reported again on every
    // lookup.
    m_loaded = true;
    m_loadedFrom = FilePath();

    Result<std::optional<std::string>> text = ReadFileIfPresent(m_loadedFrom);
    if (text && !*text) return;  // first start
    // With exceptions off, bad JSON parses to a discarded value, which is not an object. A failed
    // read gives a null value, so both end in the branch below.
    const nlohmann::json json = text ? nlohmann::json::parse(**text, nullptr, false) : nlohmann::json();
    if (!json.is_object()) {
        SetAside(text ? PathForLog(m_loadedFrom) + " is not a settings file" : text.Error());
        return;
    }
    for (auto& [key, value] : json.items()) {
        // Integers are tested before numbers in general because is_number() is true for them too:
        // 3 is kept as an integer, 3.0 as a double.
        if (value.is_string())
            m_values.emplace(key, value.get<std::string>());
        else if (value.is_number_integer())
            m_values.emplace(key, value.get<std::int64_t>());
        else if (value.is_number())
            m_values.emplace(key, value.get<double>());
        else
            Log::Warning(PathForLog(m_loadedFrom) + ": setting " + QuotedForLog(key) +
                         " is not a string or number; ignored");
    }
}

bool SettingsStore::HasKey(std::string_view key) {
    EnsureLoaded();
    return m_values.find(key) != m_values.end();
}

std::string SettingsStore::GetString(std::string_view key, std::string_view fallback) {
    EnsureLoaded();
    auto it = m_values.find(key);
    if (it == m_values.end()) return std::string(fallback);
    // A number stored under the key is not converted to text; the caller gets the fallback.
    if (auto* s = std::get_if<std::string>(&it->second)) return *s;
    return std::string(fallback);
}

std::int64_t SettingsStore::GetInt(std::string_view key, std::int64_t fallback) {
    EnsureLoaded();
    auto it = m_values.find(key);
    if (it == m_values.end()) return fallback;
    // A stored 2.5 is not truncated to 2; it gives the fallback.
    if (auto* i = std::get_if<std::int64_t>(&it->second)) return *i;
    return fallback;
}

double SettingsStore::GetFloat(std::string_view key, double fallback) {
    EnsureLoaded();
    auto it = m_values.find(key);
    if (it == m_values.end()) return fallback;
    if (auto* d = std::get_if<double>(&it->second)) return *d;
    // Integers widen, so a stored 3 reads as 3.0, unlike the other getters, which want the exact
    // type.
    if (auto* i = std::get_if<std::int64_t>(&it->second)) return static_cast<double>(*i);
    return fallback;
}

void SettingsStore::Set(std::string_view key, Value value) {
    EnsureLoaded();
    auto it = m_values.find(key);
    if (it == m_values.end())
        m_values.emplace(std::string(key), std::move(value));
    else if (it->second == value)
        return;
    else
        it->second = std::move(value);
    m_dirty = true;
    // A new change earns the end-of-frame write another try.
    m_lastSaveFailed = false;
}

void SettingsStore::SetString(std::string_view key, std::string_view value) {
    Set(key, std::string(value));
}
void SettingsStore::SetInt(std::string_view key, std::int64_t value) {
    Set(key, value);
}
void SettingsStore::SetFloat(std::string_view key, double value) {
    Set(key, value);
}

void SettingsStore::DeleteKey(std::string_view key) {
    EnsureLoaded();
    auto it = m_values.find(key);
    // Deleting a missing key leaves the store clean, so no write follows.
    if (it == m_values.end()) return;
    m_values.erase(it);
    m_dirty = true;
    m_lastSaveFailed = false;
}

void SettingsStore::DeleteAll() {
    EnsureLoaded();
    if (m_values.empty()) return;
    m_values.clear();
    m_dirty = true;
    m_lastSaveFailed = false;
}

bool SettingsStore::Save() {
    if (!m_loaded || !m_dirty) return true;
    nlohmann::json json = nlohmann::json::object();
    for (auto& entry : m_values) std::visit([&](auto& v) { json[entry.first] = v; }, entry.second);
    // Writes to the path the values were loaded from, not to FilePath(), so values never land in
    // another sandbox's file.
    if (Status written = WriteFileAtomic(m_loadedFrom, json.dump(2) + "\n"); !written) {
        Log::Error("cannot save settings: " + written.Error());
        m_lastSaveFailed = true;
        return false;
    }
    m_dirty = false;
    m_lastSaveFailed = false;
    return true;
}

void SettingsStore::SaveAtEndOfFrame() {
    if (m_dirty && !m_lastSaveFailed) Save();
}

// Pending changes are dropped without being written; call Save() first to keep them. m_loadedFrom
// can stay, as the cleared m_loaded alone forces a reload.
void SettingsStore::Unload() {
    m_values.clear();
    m_loaded = false;
    m_dirty = false;
    m_lastSaveFailed = false;
}

}  // namespace Vela::Engine
