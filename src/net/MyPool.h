#pragma once
// A pool of reusable objects: `New` takes the last one stored, or makes a fresh one when the pool
// is empty. No size limit, no check for an object stored twice. The factory and the reset run
// outside the pool's lock, so they may be slow or use the pool themselves.

#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace Core::Net {

template <class T>
class MyPool {
public:
    MyPool(std::function<T()> mNew, std::function<void(T&)> mReset = nullptr)
        : m_new(std::move(mNew)), m_reset(std::move(mReset)) {}

    T New() {
        std::unique_lock lock(m_mutex);
        if (m_stack.empty()) {
            lock.unlock();
            return m_new();
        }
        T t = std::move(m_stack.back());
        m_stack.pop_back();
        lock.unlock();
        if (m_reset) m_reset(t);
        return t;
    }

    void Store(T t) {
        std::lock_guard lock(m_mutex);
        m_stack.push_back(std::move(t));
    }

    void Clear() {
        std::vector<T> released;
        {
            std::lock_guard lock(m_mutex);
            released.swap(m_stack);
        }
    }

    std::size_t Count() const {
        std::lock_guard lock(m_mutex);
        return m_stack.size();
    }

private:
    std::function<T()> m_new;
    std::function<void(T&)> m_reset;
    // Guards `m_stack`.
    mutable std::mutex m_mutex;
    std::vector<T> m_stack;
};

}  // namespace Core::Net
