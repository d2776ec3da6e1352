#pragma once
// A map from a first key to maps from a second key to values: a table indexed by two keys, whose
// rows appear on first use.

#include <unordered_map>

namespace Vela::Tool {

template <class K1, class K2, class V>
class MultiKeyDictionary {
public:
    using Inner = std::unordered_map<K2, V>;

    // The inner map of `k1`, made empty on first access.
    Inner& operator[](const K1& k1) { return m_rows[k1]; }

    bool ContainsKey(const K1& k1, const K2& k2) const {
        const auto row = m_rows.find(k1);
        return row != m_rows.end() && row->second.contains(k2);
    }
    bool ContainsKey(const K1& k1) const { return m_rows.contains(k1); }
    // The value at (k1, k2), or null; makes no row.
    const V* Find(const K1& k1, const K2& k2) const {
        const auto row = m_rows.find(k1);
        if (row == m_rows.end()) return nullptr;
        const auto cell = row->second.find(k2);
        return cell == row->second.end() ? nullptr : &cell->second;
    }
    // Removes the value at (k1, k2), and the row once it is empty.
    bool Remove(const K1& k1, const K2& k2) {
        const auto row = m_rows.find(k1);
        if (row == m_rows.end() || row->second.erase(k2) == 0) return false;
        if (row->second.empty()) m_rows.erase(row);
        return true;
    }
    size_t Count() const { return m_rows.size(); }
    void Clear() { m_rows.clear(); }

private:
    std::unordered_map<K1, Inner> m_rows;
};

}  // namespace Vela::Tool
