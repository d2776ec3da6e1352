#pragma once
// A map from relative path to value that enumerates in the order the paths were first added. The
// resource check's dictionaries are walked in the order of the lists they were read from, and a
// path given again keeps its first place, whichever value it ends up with.
//
// Lists hold a hundred thousand paths, so the map allocates per growth, not per path: the items
// sit in one vector in order, and an open-addressing table of item positions finds them. `Key` is
// std::string where the map owns its paths, std::string_view where they view a text that outlives
// the map (the parsed lists).

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Vela::Scence::Launch {

template <typename Value, typename Key = std::string>
class InsertionOrderedMap {
public:
    using Item = std::pair<Key, Value>;

    // Adds `key` at the end unless it is there already. Gives the value now under `key` and whether
    // it was added; when it was not, `value` is left as it was passed.
    template <typename K, typename V>
    std::pair<Value*, bool> TryEmplace(K&& key, V&& value) {
        const std::uint32_t hash = HashOf(std::string_view(key));
        return TryEmplaceHashed(hash, std::forward<K>(key), std::forward<V>(value));
    }
    // The same with the key's HashOf, computed ahead for Prefetch.
    template <typename K, typename V>
    std::pair<Value*, bool> TryEmplaceHashed(std::uint32_t hash, K&& key, V&& value) {
        if (const std::size_t known = IndexOf(std::string_view(key), hash); known != kNone)
            return {&m_items[known].second, false};
        if ((m_items.size() + 1) * 2 > m_slots.size()) Rehash(m_items.size() + 1);
        PlaceIndex(hash, static_cast<std::uint32_t>(m_items.size()));
        m_items.emplace_back(std::forward<K>(key), std::forward<V>(value));
        return {&m_items.back().second, true};
    }

    // A large table does not fit the cache, and a lookup then waits for memory. A reader of many
    // keys hashes a few keys ahead and prefetches their slots, so that the waits overlap.
    // Eight bytes a step, then a full mix so that the low bits, which pick the slot, depend on every
    // byte (paths of one list differ mostly in a few digits).
    static std::uint32_t HashOf(std::string_view key) {
        std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ key.size();
        std::size_t at = 0;
        for (; at + 8 <= key.size(); at += 8) {
            std::uint64_t word;
            std::memcpy(&word, key.data() + at, 8);
            hash = (std::rotl(hash, 29) ^ word) * 0xBF58476D1CE4E5B9ull;
        }
        if (at < key.size()) {
            std::uint64_t word = 0;
            std::memcpy(&word, key.data() + at, key.size() - at);
            hash = (std::rotl(hash, 29) ^ word) * 0xBF58476D1CE4E5B9ull;
        }
        hash = (hash ^ (hash >> 31)) * 0x94D049BB133111EBull;
        return static_cast<std::uint32_t>(hash ^ (hash >> 32));
    }
    void Prefetch(std::uint32_t hash) const {
        // No branch around the prefetch: GCC drops one that sits in a conditional block. An empty
        // table gives the mask 0 and its null data, which a prefetch may name.
        const std::size_t mask = m_slots.size() - !m_slots.empty();
        __builtin_prefetch(m_slots.data() + (hash & mask));
    }

    // Sets the value of `key`; a new key goes to the end, a known one keeps its place.
    template <typename K>
    void InsertOrAssign(K&& key, Value value) {
        auto [stored, added] = TryEmplace(std::forward<K>(key), std::move(value));
        if (!added) *stored = std::move(value);
    }

    // Adds `key` at the end unless it is there already; false (and nothing changed) when it is.
    template <typename K>
    bool TryAdd(K&& key, Value value) {
        return TryEmplace(std::forward<K>(key), std::move(value)).second;
    }

    Value* Find(std::string_view key) { return ValueAt(IndexOf(key, HashOf(key))); }
    const Value* Find(std::string_view key) const { return ValueAt(IndexOf(key, HashOf(key))); }
    bool Contains(std::string_view key) const { return Find(key) != nullptr; }

    // Find for keys that mostly come in the map's own order (two lists of one release): looks at
    // the item at `next` first, and leaves `next` at the place after the item found.
    const Value* FindInOrder(std::string_view key, std::size_t& next) const {
        if (next < m_items.size() && m_items[next].first == key) return &m_items[next++].second;
        const std::size_t found = IndexOf(key, HashOf(key));
        if (found != kNone) next = found + 1;
        return ValueAt(found);
    }

    void reserve(std::size_t count) {
        m_items.reserve(count);
        if (count * 2 > m_slots.size()) Rehash(count);
    }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    void clear() {
        m_items.clear();
        std::fill(m_slots.begin(), m_slots.end(), Slot{});
    }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

    // The keys in order (mostly for tests and logs).
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        keys.reserve(m_items.size());
        for (const Item& item : m_items) keys.emplace_back(item.first);
        return keys;
    }

private:
    // A table entry: the position of an item in m_items and its key's hash, which settles most
    // mismatches without reading the item.
    struct Slot {
        static constexpr std::uint32_t kEmpty = UINT32_MAX;
        std::uint32_t hash = 0;
        std::uint32_t index = kEmpty;
    };

    static constexpr std::size_t kNone = SIZE_MAX;

    // The place of `key` in m_items, or kNone.
    std::size_t IndexOf(std::string_view key, std::uint32_t hash) const {
        if (m_slots.empty()) return kNone;
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const Slot& slot = m_slots[at];
            if (slot.index == Slot::kEmpty) return kNone;
            if (slot.hash == hash && m_items[slot.index].first == key) return slot.index;
        }
    }
    Value* ValueAt(std::size_t index) { return index == kNone ? nullptr : &m_items[index].second; }
    const Value* ValueAt(std::size_t index) const { return index == kNone ? nullptr : &m_items[index].second; }

    // Puts an item's position in the first free slot of its probe run (the table has room).
    void PlaceIndex(std::uint32_t hash, std::uint32_t index) {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t at = hash & mask;
        while (m_slots[at].index != Slot::kEmpty) at = (at + 1) & mask;
        m_slots[at] = {hash, index};
    }

    // A table for `count` items at most half full, which keeps probe runs short.
    void Rehash(std::size_t count) {
        std::vector<Slot> old = std::move(m_slots);
        m_slots.assign(std::bit_ceil(std::max<std::size_t>(16, count * 2)), Slot{});
        for (const Slot& slot : old)
            if (slot.index != Slot::kEmpty) PlaceIndex(slot.hash, slot.index);
    }

    std::vector<Item> m_items;
    std::vector<Slot> m_slots;  // size a power of two, or empty
};

}  // namespace Vela::Scence::Launch
