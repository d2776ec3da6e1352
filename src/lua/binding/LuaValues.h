#pragma once
// Values between the Lua stack and registered members: a `ValueSource` over a run of stack slots,
// a `ValueSink` pushing onto the stack, and the object handles scripts hold.
//
// An object reaches scripts as a userdata holding its id and the index of its registered type;
// each live object has one such userdata (kept in a weak cache), so identity holds in scripts.

#include <string>

#include "engine/core/Object.h"
#include "engine/core/ScriptValues.h"
#include "lua/binding/LuaContext.h"

namespace Qorvn::Binding {

struct ObjectBox {
    static constexpr std::uint32_t kMagic = 0x56454c41;  // "VELA"
    std::uint32_t magic = kMagic;
    std::uint32_t typeIndex = 0;
    Vela::Engine::ObjectId id;
};

// The box at `index`, or null when the value is not an object handle.
ObjectBox* ToBox(lua_State* L, int index);
// The registered type a box was made for; null for an index the registry does not hold.
const Vela::Engine::TypeInfo* BoxType(const ObjectBox& box);
// The live object a box names; null when it was destroyed or is queued for destruction.
Vela::Engine::Object* Resolve(const ObjectBox& box);
void PushObject(LuaContext& context, Vela::Engine::Object* object);
// The registered type a class table (or a type name) stands for.
const Vela::Engine::TypeInfo* ToType(lua_State* L, int index);
void PushType(LuaContext& context, const Vela::Engine::TypeInfo* type);

// Arguments at stack slots first .. first + count - 1.
class LuaSource final : public Vela::Engine::ValueSource {
public:
    LuaSource(LuaContext& context, int first, int count) : m_context(context), m_first(first), m_count(count) {}

    int Count() const override { return m_count; }
    bool IsNil(int at) const override;
    bool Bool(int at, bool& out) const override;
    bool Number(int at, double& out) const override;
    bool Integer(int at, std::int64_t& out) const override;
    bool String(int at, std::string_view& out) const override;
    bool ObjectHandle(int at, Vela::Engine::ObjectId& out) const override;
    bool Function(int at, Vela::Engine::ScriptFunction& out) const override;
    bool Type(int at, const Vela::Engine::TypeInfo*& out) const override;
    std::optional<Vela::Engine::FieldValue> Composite(int at, const Vela::Engine::ValueType& type) const override;
    std::string Describe(int at) const override;

private:
    int Slot(int at) const { return m_first + at; }
    bool Has(int at) const { return at >= 0 && at < m_count; }
    LuaContext& m_context;
    int m_first;
    int m_count;
};

class LuaSink final : public Vela::Engine::ValueSink {
public:
    explicit LuaSink(LuaContext& context) : m_context(context) {}
    int Pushed() const { return m_pushed; }

    void Nil() override;
    void Bool(bool value) override;
    void Integer(std::int64_t value) override;
    void Number(double value) override;
    void String(std::string_view value) override;
    void Bytes(std::span<const std::uint8_t> value) override;
    void ObjectHandle(Vela::Engine::Object* object) override;
    void Function(const Vela::Engine::ScriptFunction& function) override;
    void Type(const Vela::Engine::TypeInfo* type) override;
    void Composite(const Vela::Engine::FieldValue& value, const Vela::Engine::ValueType& type) override;

private:
    LuaContext& m_context;
    int m_pushed = 0;
};

// A composite value (vector, colour, rect, list, struct, enum name) from the table or value at
// `index`; nothing when it does not have the type's form.
std::optional<Vela::Engine::FieldValue> ReadComposite(LuaContext& context, int index, const Vela::Engine::ValueType& type);
void PushComposite(LuaContext& context, const Vela::Engine::FieldValue& value, const Vela::Engine::ValueType& type);
// The type a value of no declared kind is pushed as (its own alternative's kind, lists as lists of
// any values).
Vela::Engine::ValueType KindOfValue(const Vela::Engine::FieldValue& value);

}  // namespace Qorvn::Binding
