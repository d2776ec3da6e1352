#pragma once
// What the type registry knows of a registered type: its stable name, its base, how to create it,
// its fields, its callable surface (methods, properties, static functions) and which per-frame
// lists its instances join. Filled once at start by `TypeRegistry` and read-only afterwards, so any
// thread may read it.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/FieldValue.h"
#include "engine/core/Result.h"

namespace Vela::Engine {

class Object;
struct TypeInfo;

// The names and numbers of a registered enumeration.
struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, std::int64_t>> values;

    const std::string* NameOf(std::int64_t number) const;
    const std::int64_t* NumberOf(std::string_view valueName) const;
};

// The kind of a field, an argument or a result, with what the kind needs to know more.
struct ValueType {
    FieldKind kind = FieldKind::Bool;
    // Enum: the enumeration; refs: the target type (filled once both are registered).
    const EnumInfo* const* enumInfo = nullptr;
    const TypeInfo* const* target = nullptr;
    // List: the kind of the items (a list of lists is not a field kind).
    FieldKind itemKind = FieldKind::Bool;
    // Int: the range of the C++ member.
    std::int64_t min = INT64_MIN, max = INT64_MAX;
    // Float: the C++ member is a float (values beyond its range are refused).
    bool singlePrecision = false;

    const EnumInfo* Enum() const { return enumInfo ? *enumInfo : nullptr; }
    const TypeInfo* Target() const { return target ? *target : nullptr; }
    ValueType Item() const {
        ValueType item = *this;
        item.kind = itemKind;
        return item;
    }
};

struct FieldInfo {
    std::string name;
    ValueType type;
    std::function<FieldValue(const Object&)> get;
    // Takes a value of the field's kind; a reference to an object of the wrong type is stored as
    // no reference.
    std::function<void(Object&, const FieldValue&)> set;
};

// A method, property accessor or static function as the script binding sees it.
struct CallableInfo {
    enum class Form { Method, Getter, Setter, Static };
    std::string name;
    Form form = Form::Method;
    std::vector<ValueType> arguments;
    bool returnsValue = false;
    ValueType result;
    // Methods and accessors get the instance; static functions get null. Wrong argument counts or
    // kinds are failures, not crashes.
    std::function<Result<FieldValue>(Object* self, std::span<const FieldValue> arguments)> call;
};

// Per-frame lists a type's instances join once started.
enum FrameCall : std::uint8_t {
    kNoFrameCalls = 0,
    kUpdate = 1,
    kLateUpdate = 2,
    kFixedUpdate = 4,
};

inline constexpr int kMaxTypeDepth = 16;

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;
    std::uint32_t index = 0;  // position in the registry
    // Null for abstract types and types only the engine creates.
    std::function<std::unique_ptr<Object>()> create;
    std::vector<FieldInfo> fields;  // this type's own; see `FindField` for the inherited ones
    std::vector<CallableInfo> callables;
    std::uint8_t frameCalls = kNoFrameCalls;  // inherited ones included

    // The chain from the root type down to this one, for constant-time `IsA`.
    std::array<const TypeInfo*, kMaxTypeDepth> chain{};
    std::uint8_t depth = 0;

    bool IsA(const TypeInfo& other) const { return other.depth <= depth && chain[other.depth] == &other; }
    bool Creatable() const { return static_cast<bool>(create); }
    // Own fields first, then the base's, nearest first.
    const FieldInfo* FindField(std::string_view fieldName) const;
    const CallableInfo* FindCallable(std::string_view callableName) const;
    // Every field of the type, base fields first.
    std::vector<const FieldInfo*> AllFields() const;
};

}  // namespace Vela::Engine
