// The registry's call checks and messages, the `FieldValue` form of calls, and value structs.

#include <cmath>

#include "engine/core/FieldKinds.h"
#include "engine/core/TypeRegistry.h"

namespace Vela::Engine {

namespace Detail {

// The phrase that follows "expects" in an error. An integer type with limits 0 and 255 gives "an
// integer from 0 to 255"; references add "or nil" because an empty handle is accepted for them.
// Kinds without a case of their own take their wording from the field kind table.
std::string ExpectedText(const ValueType& type) {
    switch (type.kind) {
        case FieldKind::Int:
            return "an integer from " + std::to_string(type.min) + " to " + std::to_string(type.max);
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef:
            return "a " + (type.Target() ? type.Target()->name : std::string("object")) + " or nil";
        case FieldKind::Enum:
            return "a value of " + (type.Enum() ? type.Enum()->name : std::string("an enumeration"));
        case FieldKind::Struct:
            return "a " + (type.Target() ? type.Target()->name : std::string("value struct"));
        default:
            return std::string(KindOps(type.kind).form);
    }
}

std::string WrongKind(int at, const ValueType& type, const ValueSource& source) {
    // `at` counts from zero and messages count from one, so a bad value at 0 is reported as
    // "argument 1".
    return "argument " + std::to_string(at + 1) + " expects " + ExpectedText(type) + ", got " + source.Describe(at);
}

std::string OutOfRange(int at, std::int64_t value, const ValueType& type) {
    return "argument " + std::to_string(at + 1) + ": " + std::to_string(value) + " is out of range (" +
           std::to_string(type.min) + " to " + std::to_string(type.max) + ")";
}

std::string NotAnObjectOfType(int at, const ValueType& type, ObjectId id) {
    const TypeInfo* actual = ObjectTable::Instance().TypeOfObject(id);
    const std::string wanted = type.Target() ? type.Target()->name : std::string("object");
    // An id without a type in the object table no longer names a live object. That relies on
    // callers passing a non-null id, as `ReadValue` does; a null id would be reported as destroyed
    // too.
    if (!actual) return "argument " + std::to_string(at + 1) + " is a destroyed object (a " + wanted + " was expected)";
    return "argument " + std::to_string(at + 1) + " is a " + actual->name + ", not a " + wanted;
}

std::string ArityError(const CallableInfo& info, int given) {
    // A single number when nothing is optional, otherwise a range: 1 required of 3, called with 4,
    // reads "takes 1 to 3 arguments, not 4".
    std::string takes = info.required == info.arguments.size()
                            ? std::to_string(info.arguments.size())
                            : std::to_string(info.required) + " to " + std::to_string(info.arguments.size());
    return info.name + " takes " + takes + " arguments, not " + std::to_string(given);
}

std::string NeedsInstance(const CallableInfo& info) {
    return info.name + " needs an instance of " + (info.owner ? info.owner->name : std::string("its type"));
}

std::string Threw(const CallableInfo& info, const char* what) { return info.name + " failed: " + what; }

// Always returns null, so a caller can set the error and yield the missing instance in one
// expression.
Object* NoInstance(const CallableInfo& info, std::string& error) {
    error = NeedsInstance(info);
    return nullptr;
}

}  // namespace Detail

namespace {

// Arguments held as `FieldValue`s, read through the same checks as a script's.
class FieldValueSource final : public ValueSource {
public:
    // Keeps only a span, so the values must outlive this source and every string view read from
    // it.
    explicit FieldValueSource(std::span<const FieldValue> values) : m_values(values) {}
    int Count() const override { return static_cast<int>(m_values.size()); }
    // A position outside the list counts as nil, just like an empty value, so an omitted argument
    // reads as a null handle, function or type.
    bool IsNil(int at) const override { return !Has(at) || m_values[at].IsEmpty(); }
    bool Bool(int at, bool& out) const override { return Read(at, out); }
    bool Number(int at, double& out) const override {
        if (Read(at, out)) return true;
        // Whole numbers are accepted where a number is wanted; beyond 2^53 the conversion to
        // double may round.
        std::int64_t integer;
        if (!Read(at, integer)) return false;
        out = static_cast<double>(integer);
        return true;
    }
    bool Integer(int at, std::int64_t& out) const override {
        if (Read(at, out)) return true;
        double number;
        // Accepts 3.0 but not 2.5. NaN fails because it never equals itself, which is why the
        // comparison is negated as a whole; infinity passes the truncation test and is stopped by
        // the limit. The limit is 2^63, the first double too large for the cast, whose result
        // would be undefined.
        if (!Read(at, number) || !(std::trunc(number) == number) || std::fabs(number) >= 9.2233720368547758e18) return false;
        out = static_cast<std::int64_t>(number);
        return true;
    }
    bool String(int at, std::string_view& out) const override {
        if (!Has(at)) return false;
        if (auto* text = m_values[at].As<std::string>()) {
            out = *text;
            return true;
        }
        if (auto* bytes = m_values[at].As<Bytes>()) {
            // Bytes are viewed in place as characters, without a copy and without any check of
            // their encoding.
            out = std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
            return true;
        }
        return false;
    }
    bool ObjectHandle(int at, ObjectId& out) const override {
        // Nil is a successful read of a null handle, not a failure; only a value of another kind
        // is refused.
        if (IsNil(at)) {
            out = {};
            return true;
        }
        auto* ref = m_values[at].As<RefValue>();
        if (!ref) return false;
        out = ref->id;
        return true;
    }
    bool Function(int at, ScriptFunction& out) const override {
        if (IsNil(at)) {
            out.Reset();
            return true;
        }
        return Read(at, out);
    }
    bool Type(int at, const TypeInfo*& out) const override {
        if (IsNil(at)) {
            out = nullptr;
            return true;
        }
        TypeRef ref;
        if (!Read(at, ref)) return false;
        out = ref.type;
        return true;
    }
    std::optional<FieldValue> Composite(int at, const ValueType&) const override {
        // Hands over whatever is stored, whatever type was asked for; the caller's conversion
        // decides whether it suits. Only a position outside the list gives no value.
        if (!Has(at)) return std::nullopt;
        return m_values[at];
    }
    std::string Describe(int at) const override {
        if (IsNil(at)) return "nothing";
        // Indexed by the position of the alternative a `FieldValue` holds, so the names must stay
        // in the order of those alternatives, and a new alternative needs a name at the same
        // place.
        static constexpr const char* kNames[] = {"nothing", "a bool",   "an integer", "a number", "a string", "a vec2",
                                                 "a vec3",  "a vec4",   "a quat",     "a color",  "a rect",   "an enum value",
                                                 "an asset", "a reference", "a list", "a byte buffer", "a script function",
                                                 "a type"};
        return kNames[m_values[at].index()];
    }

private:
    bool Has(int at) const { return at >= 0 && at < Count(); }
    template <class X>
    bool Read(int at, X& out) const {
        if (!Has(at)) return false;
        // Matches the stored type exactly. Conversions between integer and number are made in
        // `Number` and `Integer`, which try this for one type and then the other.
        auto* value = m_values[at].As<X>();
        if (!value) return false;
        out = *value;
        return true;
    }
    std::span<const FieldValue> m_values;
};

// Collects a call's result as a `FieldValue`.
class FieldValueSink final : public ValueSink {
public:
    // Stays empty when a call pushes nothing, and a later push replaces an earlier one.
    FieldValue value;
    void Nil() override { value = FieldValue{}; }
    void Bool(bool v) override { value = v; }
    void Integer(std::int64_t v) override { value = v; }
    void Number(double v) override { value = v; }
    // Copied, since the view may point at storage that ends with the call.
    void String(std::string_view v) override { value = std::string(v); }
    // The qualified name is needed: inside this class plain `Bytes` means the member function, not
    // the type.
    void Bytes(std::span<const std::uint8_t> v) override { value = Engine::Bytes(v.begin(), v.end()); }
    // A null object becomes an empty value rather than a reference with a null id, so `IsNil`
    // holds if the result is passed on as an argument.
    void ObjectHandle(Object* object) override { value = object ? FieldValue(RefValue{object->Id()}) : FieldValue{}; }
    void Function(const ScriptFunction& f) override { value = f; }
    void Type(const TypeInfo* type) override { value = TypeRef{type}; }
    void Composite(const FieldValue& v, const ValueType&) override { value = v; }
};

// Whether the value at `at` could be read as `type`, without reading it.
bool Fits(const ValueSource& source, int at, const ValueType& type) {
    switch (type.kind) {
        case FieldKind::Bool: {
            bool b;
            return source.Bool(at, b);
        }
        case FieldKind::Int: {
            std::int64_t i;
            // The range belongs to the test: with limits 0 and 255, 300 does not fit.
            return source.Integer(at, i) && i >= type.min && i <= type.max;
        }
        case FieldKind::Float: {
            double d;
            // Only the kind is tested here; a number beyond a float's range is reported when
            // `ReadValue` converts it.
            return source.Number(at, d);
        }
        case FieldKind::String:
        case FieldKind::Bytes: {
            std::string_view text;
            return source.String(at, text);
        }
        case FieldKind::ObjectRef:
        case FieldKind::ComponentRef: {
            ObjectId id;
            if (!source.ObjectHandle(at, id)) return false;
            // Null fits any reference type. Otherwise the object must still be alive and be of the
            // target type or derived from it; a destroyed one has no type and does not fit.
            if (!id) return true;
            const TypeInfo* actual = ObjectTable::Instance().TypeOfObject(id);
            return actual && type.Target() && actual->IsA(*type.Target());
        }
        case FieldKind::Function: {
            ScriptFunction f;
            return source.Function(at, f);
        }
        case FieldKind::Type: {
            const TypeInfo* t;
            return source.Type(at, t);
        }
        case FieldKind::Enum: {
            std::int64_t i;
            // Follows the two ways `ReadValue` takes an enum, but a composite only has to be
            // present; whether it converts shows when it is read.
            return source.Integer(at, i) || source.Composite(at, type).has_value();
        }
        default:
            return source.Composite(at, type).has_value();
    }
}

}  // namespace

Result<FieldValue> CallableInfo::Call(Object* self, std::span<const FieldValue> arguments) const {
    FieldValueSource source(arguments);
    FieldValueSink sink;
    std::string error;
    if (!invoke(*this, self, source, sink, error)) return Failure{error};
    // The explicit move is needed because `value` is a member of a local, which a return statement
    // would otherwise copy.
    return std::move(sink.value);
}

bool CallableInfo::Accepts(const ValueSource& source) const {
    const int given = source.Count();
    // Trailing arguments beyond `required` may be left out, so 1 required of 3 accepts one to
    // three. The loop then checks only those given.
    if (given < static_cast<int>(required) || given > static_cast<int>(arguments.size())) return false;
    for (int at = 0; at < given; ++at)
        if (!Fits(source, at, arguments[at])) return false;
    return true;
}

bool ScriptFunction::Call(const CallArguments& arguments, CallResults* results) const {
    // An empty handle returns false without a call, the same answer as a function that was refused
    // or failed.
    return m_target && m_target->Call(arguments, results);
}

FieldList StructToList(const TypeInfo& type, const void* value) {
    FieldList fields;
    fields.reserve(type.valueFields.size());
    // Values are stored by position without names, so `StructFromList` can only read them back
    // with the same field order.
    for (const ValueFieldInfo& field : type.valueFields) fields.push_back(field.get(value));
    return fields;
}

bool StructFromList(const TypeInfo& type, void* value, const FieldList& fields) {
    // The counts must match exactly, as a shorter list would not say which fields it lacks. An
    // empty entry leaves its field as it was.
    if (fields.size() != type.valueFields.size()) return false;
    // Fields are written one after another, so if the second of three is refused, the first
    // already holds its new value when false is returned.
    for (size_t i = 0; i < fields.size(); ++i)
        if (!fields[i].IsEmpty() && !type.valueFields[i].set(value, fields[i])) return false;
    return true;
}

}  // namespace Vela::Engine
