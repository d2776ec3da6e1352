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

class ValueSource;
class ValueSink;

struct FieldInfo {
    std::string name;
    ValueType type;
    std::function<FieldValue(const Object&)> get;
    // Takes a value of the field's kind that fits the member; anything else is a failure and leaves
    // the member as it was. A reference to an object of the wrong type is stored as no reference.
    std::function<Result<void>(Object&, const FieldValue&)> set;
    // The scripts' fast path: push the member to a sink, or read it from a source position.
    void (*push)(const FieldInfo&, const Object&, ValueSink&) = nullptr;
    bool (*pull)(const FieldInfo&, Object&, const ValueSource&, int at, std::string& error) = nullptr;
    std::shared_ptr<const void> member;  // what push and pull reach the member through
};

// A field of a value struct (a plain struct passed by value, not an engine object).
struct ValueFieldInfo {
    std::string name;
    ValueType type;
    std::function<FieldValue(const void*)> get;
    std::function<bool(void*, const FieldValue&)> set;
};

// A method, property accessor or static function as the script binding sees it.
struct CallableInfo {
    enum class Form { Method, Getter, Setter, Static, StaticGetter, StaticSetter };
    std::string name;
    Form form = Form::Method;
    std::vector<ValueType> arguments;
    // Arguments past `required` may be left out; they then take `defaults[i - required]`.
    size_t required = 0;
    std::vector<FieldValue> defaults;
    bool returnsValue = false;
    ValueType result;
    const TypeInfo* owner = nullptr;
    // Registered as one of several forms under this name (chosen by argument count, then kind).
    bool overloaded = false;

    // Reads the arguments from `arguments` (the instance is `self`: null for static functions),
    // runs the member and pushes its result (if any) to `results`. False with `error` set when
    // the instance or an argument is wrong, or the member threw.
    using Invoker = bool (*)(const CallableInfo&, Object* self, const ValueSource& arguments, ValueSink& results,
                             std::string& error);
    Invoker invoke = nullptr;
    std::shared_ptr<const void> target;  // what `invoke` calls

    bool IsStatic() const { return form == Form::Static || form == Form::StaticGetter || form == Form::StaticSetter; }
    // The same call with `FieldValue`s, for code that holds values in that form.
    Result<FieldValue> Call(Object* self, std::span<const FieldValue> arguments) const;
    // Whether the arguments fit this form (count, then kind); for choosing among overloads.
    bool Accepts(const ValueSource& arguments) const;
};

// An event member (`onClick`): script functions are added as listeners and removed by equality.
struct EventInfo {
    std::string name;
    std::function<void(Object&, const ScriptFunction&)> add;
    // Takes out the first listener equal to the function; false when none was.
    std::function<bool(Object&, const ScriptFunction&)> remove;
    std::function<void(Object&)> removeAll;
    std::function<size_t(const Object&)> count;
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
    // Objects live in the object table; static classes only offer static members; value structs
    // are copied in and out of calls.
    enum class Kind : std::uint8_t { Object, Static, Value };

    std::string name;
    Kind kind = Kind::Object;
    const TypeInfo* base = nullptr;
    std::uint32_t index = 0;  // position in the registry
    // Null for abstract types and types only the engine creates.
    std::function<std::unique_ptr<Object>()> create;
    std::vector<FieldInfo> fields;  // this type's own; see `FindField` for the inherited ones
    std::vector<CallableInfo> callables;
    std::vector<EventInfo> events;
    std::vector<ValueFieldInfo> valueFields;  // value structs only
    std::uint8_t frameCalls = kNoFrameCalls;  // inherited ones included

    // The chain from the root type down to this one, for constant-time `IsA`.
    std::array<const TypeInfo*, kMaxTypeDepth> chain{};
    std::uint8_t depth = 0;

    bool IsA(const TypeInfo& other) const { return other.depth <= depth && chain[other.depth] == &other; }
    bool Creatable() const { return static_cast<bool>(create); }
    // Own fields first, then the base's, nearest first.
    const FieldInfo* FindField(std::string_view fieldName) const;
    // The first callable of that name, own ones first, then the base's; with a form, only that form
    // (a property's setter is found under its own entry this way).
    const CallableInfo* FindCallable(std::string_view callableName) const;
    const CallableInfo* FindCallable(std::string_view callableName, CallableInfo::Form form) const;
    const EventInfo* FindEvent(std::string_view eventName) const;
    // Every field of the type, base fields first.
    std::vector<const FieldInfo*> AllFields() const;
};

}  // namespace Vela::Engine
