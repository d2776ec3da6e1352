#pragma once
// How a caller outside C++ (the script binding) hands arguments to a registered member and takes
// its results, without the engine knowing the caller's value types: the caller implements a
// `ValueSource` over its arguments and a `ValueSink` for what comes back. Calls into scripts use
// the same pair the other way round. Positions count from 0.
//
// The plain kinds (bool, numbers, strings, bytes, objects, functions, types) have a method each,
// so a bound call reads its arguments without building a `FieldValue`; composite kinds (vectors,
// colours, lists, value structs) go through `FieldValue`.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/FieldValue.h"
#include "engine/core/ObjectId.h"

namespace Vela::Engine {

struct TypeInfo;
struct ValueType;
class Object;
class ScriptFunction;

class ValueSource {
public:
    virtual ~ValueSource() = default;

    virtual int Count() const = 0;
    // Missing positions (at or past `Count`) are nil.
    virtual bool IsNil(int at) const = 0;
    virtual bool Bool(int at, bool& out) const = 0;
    virtual bool Number(int at, double& out) const = 0;
    // Integral values only: 2.5 is not an integer; a number beyond 64 bits is refused.
    virtual bool Integer(int at, std::int64_t& out) const = 0;
    // Valid until the call returns. Byte buffers are strings too.
    virtual bool String(int at, std::string_view& out) const = 0;
    // An object handle (id and the type it was handed out as); nil reads as no object.
    virtual bool ObjectHandle(int at, ObjectId& out) const = 0;
    virtual bool Function(int at, ScriptFunction& out) const = 0;
    virtual bool Type(int at, const TypeInfo*& out) const = 0;
    // Composite kinds: vectors, colours, rects, lists, value structs, enums by name.
    virtual std::optional<FieldValue> Composite(int at, const ValueType& type) const = 0;
    // What the value at `at` is, for error messages ("a table", "nil", "a string").
    virtual std::string Describe(int at) const = 0;
};

class ValueSink {
public:
    virtual ~ValueSink() = default;

    virtual void Nil() = 0;
    virtual void Bool(bool value) = 0;
    virtual void Integer(std::int64_t value) = 0;
    virtual void Number(double value) = 0;
    virtual void String(std::string_view value) = 0;
    virtual void Bytes(std::span<const std::uint8_t> value) = 0;
    // A live object, as the most derived registered type it has; null pushes nil.
    virtual void ObjectHandle(Object* object) = 0;
    virtual void Function(const ScriptFunction& function) = 0;
    virtual void Type(const TypeInfo* type) = 0;
    virtual void Composite(const FieldValue& value, const ValueType& type) = 0;
};

}  // namespace Vela::Engine
