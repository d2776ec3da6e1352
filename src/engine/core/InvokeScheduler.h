#pragma once
// Timed invokes: work a component asks to run once after a delay, or repeatedly, in game time.
//
// They fire in the engine's invoke phase, also while their object is inactive or their component
// disabled, and end with the component. Invokes that are due in the same phase fire in the order
// they were added; an invoke added during the phase fires in a later frame at the earliest. A
// repeating invoke fires at most once per frame and is re-armed by adding its repeat to its due
// time (so its rhythm does not drift with frame lengths). An exception that escapes the work is
// logged with the component ("invoke failed: <what> (<Type> on <path>)"); a repeating invoke
// stays armed.
//
// Invokes live in slots with generations, due times in a heap, and each host's invokes in a list
// of their own, so cancelling or destroying never scans the invokes of others. Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/DueQueue.h"
#include "engine/core/HostIndex.h"
#include "engine/core/Object.h"

namespace Vela::Engine {

class InvokeScheduler {
public:
    // Fires `work` at game time `due`, then every `repeat` seconds when `repeat` > 0.
    void Add(ObjectId host, std::function<void()> work, double due, double repeat, std::string key);
    void CancelAllOf(ObjectId host);
    // As `TaskScheduler::FetchAhead`, for `CancelAllOf`.
    void FetchAhead(ObjectId host, FetchStage stage) const;
    void Cancel(ObjectId host, std::string_view key);
    bool IsInvoking(ObjectId host) const { return !m_byHost.Empty(host); }
    bool IsInvoking(ObjectId host, std::string_view key) const;
    // Invokes added and not yet fired (one-shot) or cancelled.
    size_t Count() const { return m_count; }

    // The invoke phase at game time `now`.
    void Run(double now);
    void Clear();

private:
    // What ending an invoke and telling a heap entry stale read comes first, in one cache line.
    struct alignas(64) Invoke {
        std::uint32_t generation = 1;  // moves on when the invoke ends; heap entries carry it
        bool live = false;
        std::function<void()> work;
        std::string key;
        ObjectId host;
        double due = 0;
        double repeat = 0;
        std::uint64_t sequence = 0;  // adding order
    };

    std::uint32_t Acquire();
    void Release(std::uint32_t slot);
    bool IsCurrent(const DueEntry& entry) const;
    void Fire(const DueEntry& entry);

    std::vector<Invoke> m_slots;
    std::vector<std::uint32_t> m_free;
    HostIndex m_byHost;
    DueQueue m_due;
    std::vector<DueEntry> m_batch;  // kept between phases for its capacity
    std::uint64_t m_nextSequence = 1;
    size_t m_count = 0;
};

}  // namespace Vela::Engine
