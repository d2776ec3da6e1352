#pragma once
// Which items (tasks, invokes) belong to which host object: one list per host, kept in the order
// the items were added, so that finding or ending the items of one host never looks at another's.
//
// Items are slot numbers of the scheduler that owns them. Hosts are found by the index of their
// object-table slot; a list left behind by a host that is gone (its slot now has a newer
// generation) is dropped the first time the slot's new object adds an item. Main thread only.

#include <cstdint>
#include <limits>
#include <vector>

#include "engine/core/Object.h"

namespace Vela::Engine {

// How far a fetch ahead of a destroy goes for one host (see `TaskScheduler::FetchAhead`): its list,
// the records of its items, or what those records point at.
enum class FetchStage { List, Items, Targets };

class HostIndex {
public:
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    // Appends `item` to the list of `host`; the item must not be listed yet.
    void Add(ObjectId host, std::uint32_t item);
    // Takes `item` off its host's list; nothing when it is not listed.
    void Remove(std::uint32_t item);
    bool Listed(std::uint32_t item) const { return item < m_links.size() && m_links[item].listed; }

    // The host's first item (kNone when it has none), and the item after `item` on its list.
    std::uint32_t First(ObjectId host) const;
    std::uint32_t Next(std::uint32_t item) const { return m_links[item].next; }
    bool Empty(ObjectId host) const { return First(host) == kNone; }
    // Start fetching the host's list, or an item's link, for a destroy that reads them soon.
    void FetchList(ObjectId host) const {
        if (host.index < m_lists.size()) __builtin_prefetch(&m_lists[host.index]);
    }
    void FetchLink(std::uint32_t item) const {
        if (item < m_links.size()) __builtin_prefetch(&m_links[item]);
    }

    void Clear();

private:
    struct List {
        std::uint32_t generation = 0;  // of the host the list belongs to
        std::uint32_t first = kNone;
        std::uint32_t last = kNone;
    };
    struct Link {
        std::uint32_t hostIndex = 0;
        std::uint32_t prev = kNone;
        std::uint32_t next = kNone;
        bool listed = false;
    };

    std::vector<List> m_lists;  // by the host's object-table index
    std::vector<Link> m_links;  // by item
};

}  // namespace Vela::Engine
