#pragma once
// The engine's result of an operation that can fail in an expected way (a missing file, a bad
// template, a refused value): either the value or a message that says what failed and where.
// Programming errors are not results: they throw or assert (see docs/engine.md, "Errors").
//
//   Result<std::string> ReadFile(const std::filesystem::path& path);
//   auto text = ReadFile(path);
//   if (!text) { Log::Error(text.Error()); return; }
//   Use(*text);
//
// A failure is made with `Failure{"message"}`, which converts to any `Result<T>`.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace Vela::Engine {

struct Failure {
    std::string message;
};

template <class T>
class [[nodiscard]] Result {
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Failure failure) : m_error(std::move(failure.message)) {}

    bool Ok() const { return m_value.has_value(); }
    explicit operator bool() const { return Ok(); }

    // The value; asking for the value of a failure is a programming error.
    T& Value() & { return Checked(); }
    const T& Value() const& { return const_cast<Result*>(this)->Checked(); }
    T&& Value() && { return std::move(Checked()); }
    T& operator*() & { return Checked(); }
    const T& operator*() const& { return Value(); }
    T* operator->() { return &Checked(); }
    const T* operator->() const { return &Value(); }
    T ValueOr(T fallback) const& { return Ok() ? *m_value : std::move(fallback); }

    // Empty for a success.
    const std::string& Error() const { return m_error; }

private:
    T& Checked() {
        if (!m_value) throw std::logic_error("the value of a failed result was asked for: " + m_error);
        return *m_value;
    }

    std::optional<T> m_value;
    std::string m_error;
};

// The result of an operation that gives nothing back but may fail.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : m_error(std::move(failure.message)), m_failed(true) {}

    bool Ok() const { return !m_failed; }
    explicit operator bool() const { return Ok(); }
    const std::string& Error() const { return m_error; }

private:
    std::string m_error;
    bool m_failed = false;
};

using Status = Result<void>;

}  // namespace Vela::Engine
