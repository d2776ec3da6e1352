#pragma once
// A map from relative path to value that enumerates in the order the paths were first added. The
// resource check's dictionaries are walked in the order of the lists they were read from, and a
// path given again keeps its first place, whichever value it ends up with.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Vela::Scence::Launch {

template <typename Value>
class InsertionOrderedMap {
public:
    using Item = std::pair<std::string, Value>;

    // Sets the value of `key`; a new key goes to the end, a known one keeps its place.
    void InsertOrAssign(std::string key, Value value) {
        if (Value* known = Find(key)) {
            *known = std::move(value);
            return;
        }
        m_index.emplace(key, m_items.size());
        m_items.emplace_back(std::move(key), std::move(value));
    }

    // Adds `key` at the end unless it is there already; false (and nothing changed) when it is.
    bool TryAdd(std::string key, Value value) {
        if (Contains(key)) return false;
        m_index.emplace(key, m_items.size());
        m_items.emplace_back(std::move(key), std::move(value));
        return true;
    }

    Value* Find(std::string_view key) {
        auto found = m_index.find(key);
        return found == m_index.end() ? nullptr : &m_items[found->second].second;
    }
    const Value* Find(std::string_view key) const {
        auto found = m_index.find(key);
        return found == m_index.end() ? nullptr : &m_items[found->second].second;
    }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }

    void reserve(std::size_t count) {
        m_items.reserve(count);
        m_index.reserve(count);
    }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    void clear() {
        m_items.clear();
        m_index.clear();
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // The keys in order (mostly for tests and logs).
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        keys.reserve(m_items.size());
        for (const Item& item : m_items) keys.push_back(item.first);
        return keys;
    }

private:
    // Looks keys up by view, without making a string of each.
    struct KeyHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
    };

    std::vector<Item> m_items;
    std::unordered_map<std::string, std::size_t, KeyHash, std::equal_to<>>
        m_index;  // key -> place in m_items
};

}  // namespace Vela::Scence::Launch
