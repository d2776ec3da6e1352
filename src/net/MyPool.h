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

    // Moves up to `count` objects into `into` under one lock, each as `New` would hand it out
    // (reset when set); fewer when the pool holds fewer. For a thread that takes many at once.
    void TakeUpTo(std::vector<T>& into, std::size_t count) {
        const std::size_t first = into.size();
        {
            std::lock_guard lock(m_mutex);
            while (count-- > 0 && !m_stack.empty()) {
                into.push_back(std::move(m_stack.back()));
                m_stack.pop_back();
            }
        }
        if (m_reset)
            for (std::size_t i = first; i < into.size(); ++i) m_reset(into[i]);
    }

    // Stores every object of `items` under one lock (a batch returned at once) and empties it.
    void StoreAll(std::vector<T>& items) {
        std::lock_guard lock(m_mutex);
        for (T& t : items) m_stack.push_back(std::move(t));
        items.clear();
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
