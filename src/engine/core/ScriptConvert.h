#pragma once
// Reading a C++ value of a registered member's type from a `ValueSource` and pushing one to a
// `ValueSink`: the typed fast path of calls between scripts and registered members. The plain kinds
// convert directly; composite kinds go through `FieldValue` (see ValueTraits.h).

#include <string>
#include <string_view>
#include <type_traits>

#include "engine/core/ScriptValues.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/ValueTraits.h"

namespace Vela::Engine::Detail {

// What a call holds for a parameter of type A while it runs: a string_view parameter reads the
// caller's string in place.
template <class A>
using Held = std::decay_t<A>;

std::string ExpectedText(const ValueType& type);
std::string WrongKind(int at, const ValueType& type, const ValueSource& source);
std::string OutOfRange(int at, std::int64_t value, const ValueType& type);
std::string NotAnObjectOfType(int at, const ValueType& type, ObjectId id);

// The common plain kinds read straight, with no message to build: a call of numbers, flags and
// strings inlines this and leaves everything else (and every failure) to `ReadValue`.
template <class X>
inline bool ReadPlain(const ValueSource& source, int at, X& out) {
    if constexpr (std::is_same_v<X, bool>) {
        return source.Bool(at, out);
    } else if constexpr (std::is_floating_point_v<X>) {
        double number = 0;
        if (!source.Number(at, number) || !FitsFloat<X>(number)) return false;
        out = static_cast<X>(number);
        return true;
    } else if constexpr (std::is_integral_v<X> && !std::is_enum_v<X>) {
        std::int64_t number = 0;
        if (!source.Integer(at, number) || !FitsInteger<X>(number)) return false;
        out = static_cast<X>(number);
        return true;
    } else if constexpr (std::is_same_v<X, std::string_view>) {
        return source.String(at, out);
    } else {
        return false;
    }
}

// Reads the value at `at` into `out`; false with `error` set when it is of the wrong kind or does
// not fit.
template <class X>
bool ReadValue(const ValueSource& source, int at, const ValueType& type, X& out, std::string& error) {
    if constexpr (std::is_same_v<X, bool>) {
        if (source.Bool(at, out)) return true;
    } else if constexpr (std::is_enum_v<X>) {
        std::int64_t number = 0;
        if (source.Integer(at, number)) {
            out = static_cast<X>(number);
            return true;
        }
        if (auto value = source.Composite(at, type)) {
            if (auto converted = FromFieldValue<X>(*value)) {
                out = *converted;
                return true;
            }
        }
    } else if constexpr (std::is_integral_v<X>) {
        std::int64_t number = 0;
        if (source.Integer(at, number)) {
            if (!FitsInteger<X>(number)) {
                error = OutOfRange(at, number, type);
                return false;
            }
            out = static_cast<X>(number);
            return true;
        }
    } else if constexpr (std::is_floating_point_v<X>) {
        double number = 0;
        if (source.Number(at, number)) {
            if (!FitsFloat<X>(number)) {
                error = "argument " + std::to_string(at + 1) + ": " + std::to_string(number) + " is beyond a float's range";
                return false;
            }
            out = static_cast<X>(number);
            return true;
        }
    } else if constexpr (std::is_same_v<X, std::string_view>) {
        if (source.String(at, out)) return true;
    } else if constexpr (std::is_same_v<X, std::string>) {
        std::string_view text;
        if (source.String(at, text)) {
            out.assign(text);
            return true;
        }
    } else if constexpr (std::is_same_v<X, Bytes>) {
        std::string_view text;
        if (source.String(at, text)) {
            out.assign(text.begin(), text.end());
            return true;
        }
    } else if constexpr (IsRef<X>::value) {
        ObjectId id;
        if (source.ObjectHandle(at, id)) {
            out = X::FromId(id);
            if (!id || out) return true;
            error = NotAnObjectOfType(at, type, id);
            return false;
        }
    } else if constexpr (std::is_same_v<X, ScriptFunction>) {
        if (source.Function(at, out)) return true;
    } else if constexpr (IsCallback<X>::value) {
        ScriptFunction function;
        if (source.Function(at, function)) {
            out = X(std::move(function));
            return true;
        }
    } else if constexpr (std::is_same_v<X, const TypeInfo*>) {
        if (source.Type(at, out)) return true;
    } else if constexpr (std::is_same_v<X, TypeRef>) {
        if (source.Type(at, out.type)) return true;
    } else {
        if (auto value = source.Composite(at, type)) {
            if (auto converted = FromFieldValue<X>(*value)) {
                out = std::move(*converted);
                return true;
            }
        }
    }
    error = WrongKind(at, type, source);
    return false;
}

template <class X>
void PushValue(ValueSink& sink, const X& value, const ValueType& type) {
    if constexpr (std::is_same_v<X, bool>) {
        sink.Bool(value);
    } else if constexpr (std::is_enum_v<X>) {
        sink.Integer(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_integral_v<X>) {
        if constexpr (std::is_unsigned_v<X> && sizeof(X) >= sizeof(std::int64_t))
            sink.Number(static_cast<double>(value));
        else
            sink.Integer(static_cast<std::int64_t>(value));
    } else if constexpr (std::is_floating_point_v<X>) {
        sink.Number(static_cast<double>(value));
    } else if constexpr (std::is_same_v<X, std::string> || std::is_same_v<X, std::string_view>) {
        sink.String(value);
    } else if constexpr (std::is_same_v<X, const char*>) {
        sink.String(value ? std::string_view(value) : std::string_view());
    } else if constexpr (std::is_same_v<X, Bytes>) {
        sink.Bytes(value);
    } else if constexpr (IsRef<X>::value) {
        sink.ObjectHandle(value.Get());
    } else if constexpr (std::is_same_v<X, ScriptFunction>) {
        sink.Function(value);
    } else if constexpr (IsCallback<X>::value) {
        sink.Function(value.Script());
    } else if constexpr (std::is_same_v<X, const TypeInfo*>) {
        sink.Type(value);
    } else if constexpr (std::is_same_v<X, TypeRef>) {
        sink.Type(value.type);
    } else {
        sink.Composite(ToFieldValue(value), type);
    }
}

}  // namespace Vela::Engine::Detail
