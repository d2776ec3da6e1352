/*
 * Threads doubly linked lists through two arrays, `m_lists` by host slot and `m_links` by item,
 * with `kNone` marking both ends. `Add` appends at the tail and `Remove` unlinks without a walk. A
 * list counts only while its generation equals the host's, so `First` reports nothing for a newer
 * object until that object adds an item.
 */
#include "engine/core/HostIndex.h"

namespace Vela::Engine {

void HostIndex::Add(ObjectId host, std::uint32_t item) {
    if (host.index >= m_lists.size()) m_lists.resize(host.index + 1);
    if (item >= m_links.size()) m_links.resize(item + 1);
    List& list = m_lists[host.index];
    if (list.generation != host.generation) {
        // The items of an earlier object in this slot stay unlisted; their scheduler ends them
        // when it finds their host gone.
        for (std::uint32_t i = list.first; i != kNone; i = m_links[i].next) m_links[i].listed = false;
        list = {host.generation, kNone, kNone};
    }
    Link& link = m_links[item];
    link = {host.index, list.last, kNone, true};
    if (list.last == kNone) list.first = item;
    else m_links[list.last].next = item;
    list.last = item;
}

void HostIndex::Remove(std::uint32_t item) {
    // Items that `Add` unlisted still hold old neighbours; returning here keeps those from being
    // written into the new object's list.
    if (!Listed(item)) return;
    Link& link = m_links[item];
    List& list = m_lists[link.hostIndex];
    if (link.prev == kNone) list.first = link.next;
    else m_links[link.prev].next = link.next;
    if (link.next == kNone) list.last = link.prev;
    else m_links[link.next].prev = link.prev;
    link = {};
}

std::uint32_t HostIndex::First(ObjectId host) const {
    if (host.index >= m_lists.size()) return kNone;
    const List& list = m_lists[host.index];
    return list.generation == host.generation ? list.first : kNone;
}

void HostIndex::Clear() {
    m_lists.clear();
    m_links.clear();
}

}  // namespace Vela::Engine
