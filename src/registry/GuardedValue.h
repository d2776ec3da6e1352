#pragma once
// A process-wide value that one thread sets and others read: every Get sees one whole value that
// was Set, never a half-written one. For values too large for an atomic (strings); the lock is
// held only for the copy in or out.

#include <mutex>
#include <utility>

namespace Vela {

template <class T>
class GuardedValue {
public:
    GuardedValue() = default;
    explicit GuardedValue(T value) : m_value(std::move(value)) {}
    GuardedValue(const GuardedValue&) = delete;
    GuardedValue& operator=(const GuardedValue&) = delete;

    T Get() const {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

    void Set(T value) {
        std::lock_guard lock(m_mutex);
        m_value = std::move(value);
    }

private:
    // Guards `m_value`.
    mutable std::mutex m_mutex;
    T m_value{};
};

}  // namespace Vela
