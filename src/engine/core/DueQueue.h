#pragma once
// Moments to act at, earliest first: the timed waits of tasks and the timed invokes.
//
// An entry names a slot of its scheduler and a ticket, the value the slot's ticket had when the
// entry was made. A scheduler that ends or re-arms an item changes the slot's ticket instead of
// searching the heap, and treats an entry whose ticket no longer matches as gone. `NoteStale`
// counts such entries, so the heap is swept once they make up most of it. Main thread only.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/core/Clock.h"

namespace Vela::Engine {

struct DueEntry {
    double due = 0;
    std::uint64_t sequence = 0;  // ties on `due` go in this order (start order)
    std::uint32_t slot = 0;
    std::uint32_t ticket = 0;
};

class DueQueue {
public:
    void Push(const DueEntry& entry) {
        m_heap.push_back(entry);
        std::push_heap(m_heap.begin(), m_heap.end(), Later);
    }

    // Moves every entry due at `now` (see `IsDue`) to `out`, earliest first.
    void PopDue(double now, std::vector<DueEntry>& out) {
        while (!m_heap.empty() && IsDue(now, m_heap.front().due)) {
            std::pop_heap(m_heap.begin(), m_heap.end(), Later);
            out.push_back(m_heap.back());
            m_heap.pop_back();
        }
    }

    // One entry of the heap no longer counts; `PopDue` still returns it, and the caller skips it.
    void NoteStale() { ++m_stale; }
    // An entry noted stale was returned by `PopDue`.
    void StaleTaken() {
        if (m_stale > 0) --m_stale;
    }

    // Drops the stale entries once they are most of the heap; `isCurrent(entry)` tells them apart.
    template <class IsCurrent>
    void Sweep(IsCurrent&& isCurrent) {
        if (m_stale < kSweepAt || m_stale * 2 < m_heap.size()) return;
        std::erase_if(m_heap, [&](const DueEntry& e) { return !isCurrent(e); });
        std::make_heap(m_heap.begin(), m_heap.end(), Later);
        m_stale = 0;
    }

    size_t Size() const { return m_heap.size(); }
    void Clear() {
        m_heap.clear();
        m_stale = 0;
    }

private:
    static constexpr size_t kSweepAt = 64;

    static bool Later(const DueEntry& a, const DueEntry& b) {
        return a.due != b.due ? a.due > b.due : a.sequence > b.sequence;
    }

    std::vector<DueEntry> m_heap;
    size_t m_stale = 0;
};

}  // namespace Vela::Engine
