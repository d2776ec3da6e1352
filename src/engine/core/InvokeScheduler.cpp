#include "engine/core/InvokeScheduler.h"

#include <algorithm>

#include "engine/core/FailureLog.h"
#include "engine/core/FreeSlots.h"

namespace Vela::Engine {

std::uint32_t InvokeScheduler::Acquire() { return TakeFreeSlot(m_slots, m_free); }

void InvokeScheduler::Add(ObjectId host, std::function<void()> work, double due, double repeat,
                          std::string key) {
    const std::uint32_t slot = Acquire();
    Invoke& invoke = m_slots[slot];
    invoke.host = host;
    invoke.key = std::move(key);
    invoke.work = std::move(work);
    invoke.due = due;
    invoke.repeat = repeat;
    invoke.sequence = m_nextSequence++;
    invoke.live = true;
    ++m_count;
    m_byHost.Add(host, slot);
    m_due.Push({due, invoke.sequence, slot, invoke.generation});
}

// The invoke's heap entry, if it has one, goes stale with the generation.
void InvokeScheduler::Release(std::uint32_t slot) {
    Invoke& invoke = m_slots[slot];
    invoke.live = false;
    --m_count;
    m_byHost.Remove(slot);
    if (++invoke.generation == 0) invoke.generation = 1;
    invoke.key.clear();
    // Moved out first: destroying the captures may add or cancel invokes.
    std::function<void()> work = std::move(invoke.work);
    invoke.work = nullptr;
    m_free.push_back(slot);
}

void InvokeScheduler::CancelAllOf(ObjectId host) {
    for (std::uint32_t slot; (slot = m_byHost.First(host)) != HostIndex::kNone;) {
        Release(slot);
        m_due.NoteStale();
    }
}

void InvokeScheduler::FetchAhead(ObjectId host, FetchStage stage) const {
    if (stage == FetchStage::List) {
        m_byHost.FetchList(host);
        return;
    }
    if (stage != FetchStage::Items) return;
    const std::uint32_t slot = m_byHost.First(host);
    if (slot == HostIndex::kNone) return;
    __builtin_prefetch(&m_slots[slot]);
    m_byHost.FetchLink(slot);
}

void InvokeScheduler::Cancel(ObjectId host, std::string_view key) {
    for (std::uint32_t slot = m_byHost.First(host); slot != HostIndex::kNone;) {
        const std::uint32_t next = m_byHost.Next(slot);
        if (m_slots[slot].key == key) {
            Release(slot);
            m_due.NoteStale();
        }
        slot = next;
    }
}

bool InvokeScheduler::IsInvoking(ObjectId host, std::string_view key) const {
    for (std::uint32_t slot = m_byHost.First(host); slot != HostIndex::kNone; slot = m_byHost.Next(slot))
        if (m_slots[slot].key == key) return true;
    return false;
}

void InvokeScheduler::Run(double now) {
    auto isCurrent = [this](const DueEntry& e) { return IsCurrent(e); };
    m_due.Sweep(isCurrent);
    // What is due now; invokes added or re-armed while these fire wait for a later phase.
    std::vector<DueEntry> batch = std::move(m_batch);
    batch.clear();
    m_due.PopDue(now, batch);
    std::erase_if(batch, [&](const DueEntry& e) {
        if (isCurrent(e)) return false;
        m_due.StaleTaken();
        return true;
    });
    std::sort(batch.begin(), batch.end(),
              [](const DueEntry& a, const DueEntry& b) { return a.sequence < b.sequence; });
    for (const DueEntry& entry : batch)
        if (isCurrent(entry)) Fire(entry);
    m_batch = std::move(batch);
}

void InvokeScheduler::Clear() {
    // Taken out first: destroying the captures may reach for the invokes.
    std::vector<Invoke> slots = std::move(m_slots);
    m_slots.clear();
    m_free.clear();
    m_byHost.Clear();
    m_due.Clear();
    m_count = 0;
}

bool InvokeScheduler::IsCurrent(const DueEntry& entry) const {
    const Invoke& invoke = m_slots[entry.slot];
    return invoke.live && invoke.generation == entry.ticket;
}

void InvokeScheduler::Fire(const DueEntry& entry) {
    Invoke& invoke = m_slots[entry.slot];
    const ObjectId host = invoke.host;
    if (!ObjectTable::Instance().Resolve(host)) {
        Release(entry.slot);
        return;
    }
    // The work runs from a local: it may cancel its own invoke, or add invokes and so move the
    // slots. A repeating invoke is armed again first, so it counts as invoking while it runs.
    const bool repeating = invoke.repeat > 0;
    std::function<void()> work = std::move(invoke.work);
    invoke.work = nullptr;
    std::string key;
    if (repeating) {
        invoke.due += invoke.repeat;
        m_due.Push({invoke.due, invoke.sequence, entry.slot, invoke.generation});
    } else {
        key = std::move(invoke.key);
        Release(entry.slot);
    }
    try {
        work();
    } catch (...) {
        if (repeating && IsCurrent(entry)) key = m_slots[entry.slot].key;
        LogFailure(key.empty() ? "invoke failed" : "invoke '" + key + "' failed", host);
    }
    if (repeating && IsCurrent(entry)) m_slots[entry.slot].work = std::move(work);
}

}  // namespace Vela::Engine
