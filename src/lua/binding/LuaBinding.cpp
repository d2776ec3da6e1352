#include "lua/binding/LuaBinding.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/TypeRegistry.h"
#include "lua/binding/LuaPrelude.h"
#include "lua/binding/LuaValues.h"

namespace Qorvn::Binding {

using namespace Vela::Engine;

namespace {

// One name a type offers in one role (method, getter, setter, static...), its base chain's
// included: the forms registered under it by the nearest type that registers it.
struct Member {
    std::string name;
    const TypeInfo* type = nullptr;  // the type the plan is for
    std::vector<const CallableInfo*> forms;
    const FieldInfo* field = nullptr;
    const EventInfo* event = nullptr;
};

struct TypePlan {
    std::vector<Member> methods, getters, setters, statics, staticGetters, staticSetters;
};

using Roles = std::map<std::string, std::pair<int, Member>, std::less<>>;

Member& Slot(Roles& roles, const std::string& name, int depth, const TypeInfo& type) {
    auto& [ownerDepth, member] = roles[name];
    if (member.name.empty() || ownerDepth < depth) {
        member = Member{name, &type, {}, nullptr, nullptr};
        ownerDepth = depth;
    }
    return member;
}

const std::string& NameOf(const Member& member) { return member.name; }
const std::string& NameOf(const std::string& name) { return name; }

// Sorted by name (the roles are a map).
std::vector<Member> Flatten(Roles& roles) {
    std::vector<Member> members;
    members.reserve(roles.size());
    for (auto& [name, entry] : roles) members.push_back(std::move(entry.second));
    return members;
}

// Built once per process from the frozen registry; never freed, since closures in every state
// point into it.
const std::vector<TypePlan>& Plan() {
    static const std::vector<TypePlan>* plan = [] {
        auto* plans = new std::vector<TypePlan>;
        for (auto& typePtr : TypeRegistry::Instance().Types()) {
            const TypeInfo& type = *typePtr;
            Roles methods, getters, setters, statics, staticGetters, staticSetters;
            for (int d = 0; d <= type.depth; ++d) {
                const TypeInfo& level = *type.chain[d];
                for (const CallableInfo& callable : level.callables) {
                    Roles* roles = nullptr;
                    switch (callable.form) {
                        case CallableInfo::Form::Method: roles = &methods; break;
                        case CallableInfo::Form::Getter: roles = &getters; break;
                        case CallableInfo::Form::Setter: roles = &setters; break;
                        case CallableInfo::Form::Static: roles = &statics; break;
                        case CallableInfo::Form::StaticGetter: roles = &staticGetters; break;
                        case CallableInfo::Form::StaticSetter: roles = &staticSetters; break;
                    }
                    Slot(*roles, callable.name, d, type).forms.push_back(&callable);
                }
                for (const FieldInfo& field : level.fields) {
                    Slot(getters, field.name, d, type).field = &field;
                    Slot(setters, field.name, d, type).field = &field;
                }
                for (const EventInfo& event : level.events) Slot(getters, event.name, d, type).event = &event;
            }
            plans->push_back(TypePlan{Flatten(methods), Flatten(getters), Flatten(setters), Flatten(statics),
                                      Flatten(staticGetters), Flatten(staticSetters)});
        }
        return plans;
    }();
    return *plan;
}

std::string ErrorKey(lua_State* L, int index) {
    if (lua_type(L, index) == LUA_TSTRING) return lua_tostring(L, index);
    return std::string("(a ") + luaL_typename(L, index) + ")";
}

// The name of the registered type of the handle at `index`, for messages.
std::string TypeNameAt(lua_State* L, int index) {
    ObjectBox* box = ToBox(L, index);
    const TypeInfo* type = box ? BoxType(*box) : nullptr;
    return type ? type->name : "object";
}

// What a member closure carries as its one upvalue: the member and its state's context, so a call
// reads one upvalue and looks up no name.
struct BoundMember {
    const Member* member;
    LuaContext* context;
};

const BoundMember& UpBound(lua_State* L) {
    return *static_cast<const BoundMember*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Picks the form the arguments fit; with one form, that one (its own checks say what is wrong).
const CallableInfo* Choose(const Member& member, const ValueSource& arguments) {
    if (member.forms.size() == 1) return member.forms.front();
    for (const CallableInfo* form : member.forms)
        if (form->Accepts(arguments)) return form;
    return nullptr;
}

// A call from a script coroutine comes on the coroutine's own stack, not the main state's: for the
// length of the call the context's state is the calling thread, so arguments are read from and
// results pushed to the caller's stack (and script functions called back run on it). Lives inside
// Guarded's work, so it is restored before a Lua error unwinds.
class CallingThread {
public:
    CallingThread(LuaContext& context, lua_State* L) : m_context(context), m_saved(context.L) { context.L = L; }
    ~CallingThread() { m_context.L = m_saved; }
    CallingThread(const CallingThread&) = delete;
    CallingThread& operator=(const CallingThread&) = delete;

private:
    LuaContext& m_context;
    lua_State* m_saved;
};

// Runs a member with the C++ work in its own scope, so that a failure is raised as a Lua error
// only after every C++ object of the call is gone.
template <class Work>
int Guarded(lua_State* L, Work&& work) {
    bool failed = false;
    int results = 0;
    {
        std::string error;
        results = work(error);
        if (results < 0) {
            failed = true;
            luaL_where(L, 1);
            lua_pushlstring(L, error.data(), error.size());
            lua_concat(L, 2);
        }
    }
    if (failed) return lua_error(L);
    return results;
}

Object* Self(lua_State* L, const Member& member, std::string& error) {
    ObjectBox* box = ToBox(L, 1);
    if (!box) {
        error = member.type->name + "." + member.name + " needs a " + member.type->name +
                " object as its first argument (call methods with ':')";
        return nullptr;
    }
    Object* self = Resolve(*box);
    if (!self) error = member.type->name + "." + member.name + ": the object was destroyed";
    return self;
}

// Runs the member with the `count` values from stack slot `first` as its arguments.
int Invoke(LuaContext& context, const Member& member, Object* self, int first, int count, std::string& error) {
    LuaSource arguments(context, first, count);
    const CallableInfo* form = Choose(member, arguments);
    if (!form) {
        error = "no form of " + member.type->name + "." + member.name + " takes these arguments";
        return -1;
    }
    LuaSink results(context);
    if (!form->invoke(*form, self, arguments, results, error)) {
        error = member.type->name + "." + error;
        return -1;
    }
    return results.Pushed();
}

// The same with every value from `first` to the top of the stack.
int Invoke(LuaContext& context, const Member& member, Object* self, int first, std::string& error) {
    return Invoke(context, member, self, first, lua_gettop(context.L) - first + 1, error);
}

int CallMethod(lua_State* L) {
    const BoundMember& bound = UpBound(L);
    return Guarded(L, [&](std::string& error) {
        Object* self = Self(L, *bound.member, error);
        if (!self) return -1;
        CallingThread thread(*bound.context, L);
        return Invoke(*bound.context, *bound.member, self, 2, error);
    });
}

int CallStatic(lua_State* L) {
    const BoundMember& bound = UpBound(L);
    return Guarded(L, [&](std::string& error) {
        CallingThread thread(*bound.context, L);
        return Invoke(*bound.context, *bound.member, nullptr, 1, error);
    });
}

struct EventBox {
    ObjectId id;
    const EventInfo* event;
};

void PushEvent(LuaContext& context, Object& self, const EventInfo& event) {
    auto* box = static_cast<EventBox*>(lua_newuserdata(context.L, sizeof(EventBox)));
    *box = EventBox{self.Id(), &event};
    lua_rawgeti(context.L, LUA_REGISTRYINDEX, context.eventMeta);
    lua_setmetatable(context.L, -2);
}

// Getters are called by the objects' __index with the object alone.
int Get(lua_State* L) {
    const BoundMember& bound = UpBound(L);
    const Member& member = *bound.member;
    return Guarded(L, [&](std::string& error) {
        Object* self = Self(L, member, error);
        if (!self) return -1;
        LuaContext& context = *bound.context;
        CallingThread thread(context, L);
        if (member.field) {
            LuaSink sink(context);
            member.field->push(*member.field, *self, sink);
            return 1;
        }
        if (member.event) {
            PushEvent(context, *self, *member.event);
            return 1;
        }
        return Invoke(context, member, self, 2, 0, error);
    });
}

// __newindex of objects: upvalue 1 maps names to their setter members.
int Set(lua_State* L) {
    return Guarded(L, [&](std::string& error) {
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(1));
        auto* member = static_cast<const Member*>(lua_touserdata(L, -1));
        lua_pop(L, 1);
        const std::string typeName = TypeNameAt(L, 1);
        if (!member) {
            error = typeName + " has no writable member '" + ErrorKey(L, 2) + "'";
            return -1;
        }
        Object* self = Self(L, *member, error);
        if (!self) return -1;
        LuaContext& context = *ContextOf(L);
        CallingThread thread(context, L);
        if (member->field) {
            LuaSource value(context, 3, 1);
            if (!member->field->pull(*member->field, *self, value, 0, error)) {
                error = typeName + "." + member->name + ": " + error;
                return -1;
            }
            return 0;
        }
        lua_remove(L, 2);  // self, value
        return Invoke(context, *member, self, 2, error) < 0 ? -1 : 0;
    });
}

int StaticGet(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    auto* member = static_cast<const Member*>(lua_touserdata(L, -1));
    if (!member) return 0;
    lua_settop(L, 0);
    return Guarded(L, [&](std::string& error) {
        LuaContext& context = *ContextOf(L);
        CallingThread thread(context, L);
        return Invoke(context, *member, nullptr, 1, error);
    });
}

// __newindex of class tables: upvalue 1 maps names to static setters, upvalue 2 to getters.
int StaticSet(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    auto* member = static_cast<const Member*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (!member) {
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(2));
        const bool readOnly = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (readOnly) {
            lua_getfield(L, 1, "__name");
            return luaL_error(L, "%s.%s is read-only", lua_tostring(L, -1), ErrorKey(L, 2).c_str());
        }
        lua_rawset(L, 1);  // scripts may add their own entries to a class table
        return 0;
    }
    lua_remove(L, 2);
    lua_remove(L, 1);
    return Guarded(L, [&](std::string& error) {
        LuaContext& context = *ContextOf(L);
        CallingThread thread(context, L);
        return Invoke(context, *member, nullptr, 1, error) < 0 ? -1 : 0;
    });
}

int ObjectToString(lua_State* L) {
    ObjectBox* box = ToBox(L, 1);
    const std::string typeName = TypeNameAt(L, 1);
    Object* self = box ? Resolve(*box) : nullptr;
    std::string text = self ? typeName + ": " + self->Name() : typeName + " (destroyed)";
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

EventBox* ToEvent(lua_State* L) {
    if (lua_type(L, 1) != LUA_TUSERDATA || lua_objlen(L, 1) != sizeof(EventBox)) return nullptr;
    return static_cast<EventBox*>(lua_touserdata(L, 1));
}

template <class Work>
int EventCall(lua_State* L, const char* what, Work&& work) {
    return Guarded(L, [&](std::string& error) {
        EventBox* box = ToEvent(L);
        Object* self = box ? ObjectTable::Instance().Resolve(box->id) : nullptr;
        if (!box || !self) {
            error = std::string(what) + ": the event's object was destroyed";
            return -1;
        }
        ScriptFunction function;
        LuaContext& context = *ContextOf(L);
        CallingThread thread(context, L);
        LuaSource argument(context, 2, lua_gettop(L) - 1);
        if (!argument.Function(0, function)) {
            error = std::string(what) + " takes a function";
            return -1;
        }
        return work(*box->event, *self, function);
    });
}

int EventAdd(lua_State* L) {
    return EventCall(L, "AddListener", [](const EventInfo& e, Object& o, const ScriptFunction& f) {
        if (f) e.add(o, f);
        return 0;
    });
}
int EventRemove(lua_State* L) {
    return EventCall(L, "RemoveListener", [L](const EventInfo& e, Object& o, const ScriptFunction& f) {
        lua_pushboolean(L, f && e.remove(o, f));
        return 1;
    });
}
int EventRemoveAll(lua_State* L) {
    return EventCall(L, "RemoveAllListeners", [](const EventInfo& e, Object& o, const ScriptFunction&) {
        e.removeAll(o);
        return 0;
    });
}
int EventCount(lua_State* L) {
    return EventCall(L, "ListenerCount", [L](const EventInfo& e, Object& o, const ScriptFunction&) {
        lua_pushnumber(L, static_cast<lua_Number>(e.count(o)));
        return 1;
    });
}

int IsNull(lua_State* L) {
    if (lua_isnoneornil(L, 1)) {
        lua_pushboolean(L, 1);
        return 1;
    }
    ObjectBox* box = ToBox(L, 1);
    lua_pushboolean(L, box && !Resolve(*box));
    return 1;
}

int TypeOf(lua_State* L) {
    const TypeInfo* type = nullptr;
    if (ObjectBox* box = ToBox(L, 1)) {
        type = BoxType(*box);
    } else {
        type = ToType(L, 1);
    }
    LuaContext& context = *ContextOf(L);
    {
        CallingThread thread(context, L);
        PushType(context, type);
    }
    return 1;
}

// The scripts' print writes to the client's log at the information level.
int Print(lua_State* L) {
    const int count = lua_gettop(L);
    luaL_Buffer line;
    luaL_buffinit(L, &line);
    for (int i = 1; i <= count; ++i) {
        if (i > 1) luaL_addchar(&line, '\t');
        lua_getglobal(L, "tostring");
        lua_pushvalue(L, i);
        lua_call(L, 1, 1);
        luaL_addvalue(&line);
    }
    luaL_pushresult(&line);
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    Log::Info(std::string_view(text, length));
    return 0;
}

// Whether a name-sorted member list holds `name`.
bool Holds(const std::vector<Member>& members, const std::string& name) {
    return std::binary_search(members.begin(), members.end(), name,
                              [](const auto& a, const auto& b) { return NameOf(a) < NameOf(b); });
}

// A table of name -> closure over each member, less those `shadowing` has under the same name.
void PushClosures(LuaContext& context, const std::vector<Member>& members, lua_CFunction function,
                  const std::vector<Member>* shadowing = nullptr) {
    lua_State* L = context.L;
    lua_createtable(L, 0, static_cast<int>(members.size()));
    for (const Member& member : members) {
        if (shadowing && Holds(*shadowing, member.name)) continue;
        *static_cast<BoundMember*>(lua_newuserdata(L, sizeof(BoundMember))) = BoundMember{&member, &context};
        lua_pushcclosure(L, function, 1);
        lua_setfield(L, -2, member.name.c_str());
    }
}

// A table of name -> the member itself (light userdata), for lookups done in C.
void PushMemberTable(lua_State* L, const std::vector<Member>& members) {
    lua_createtable(L, 0, static_cast<int>(members.size()));
    for (const Member& member : members) {
        lua_pushlightuserdata(L, const_cast<Member*>(&member));
        lua_setfield(L, -2, member.name.c_str());
    }
}

// The __index of objects, in Lua so that lookups stay in the interpreter (and in compiled traces):
// getters (called with the object), then methods. A name that is both is a method: its getter is
// left out of the table, so asking the getters first costs a property read one lookup less and
// changes nothing else.
constexpr const char* kIndexMaker = R"(
local methods, getters = ...
return function(self, key)
    local g = getters[key]
    if g ~= nil then return g(self) end
    return methods[key]
end
)";

void BindType(LuaContext& context, const TypeInfo& type, const TypePlan& plan, int indexMaker) {
    lua_State* L = context.L;
    if (type.kind == TypeInfo::Kind::Object) {
        lua_createtable(L, 0, 5);  // the metatable
        lua_rawgeti(L, LUA_REGISTRYINDEX, indexMaker);
        PushClosures(context, plan.methods, CallMethod);
        PushClosures(context, plan.getters, Get, &plan.methods);
        lua_call(L, 2, 1);
        lua_setfield(L, -2, "__index");
        PushMemberTable(L, plan.setters);
        lua_pushcclosure(L, Set, 1);
        lua_setfield(L, -2, "__newindex");
        lua_pushcfunction(L, ObjectToString);
        lua_setfield(L, -2, "__tostring");
        lua_pushstring(L, type.name.c_str());
        lua_setfield(L, -2, "__name");
        lua_pushliteral(L, "handle");
        lua_setfield(L, -2, "__metatable");
        context.metatables[type.index] = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    PushClosures(context, plan.statics, CallStatic);  // the class table
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(&type));
    lua_setfield(L, -2, "__typeinfo");
    lua_pushstring(L, type.name.c_str());
    lua_setfield(L, -2, "__name");
    lua_createtable(L, 0, 2);
    PushMemberTable(L, plan.staticGetters);
    lua_pushcclosure(L, StaticGet, 1);
    lua_setfield(L, -2, "__index");
    PushMemberTable(L, plan.staticSetters);
    PushMemberTable(L, plan.staticGetters);
    lua_pushcclosure(L, StaticSet, 2);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    context.classTables[type.index] = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_getglobal(L, type.name.c_str());
    const bool taken = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (taken) {
        Log::Warning("lua binding: the global " + type.name + " is taken; the type is reachable through typeof");
        lua_pop(L, 1);
    } else {
        lua_setglobal(L, type.name.c_str());
    }
}

void BindEnums(lua_State* L) {
    for (auto& info : TypeRegistry::Instance().Enums()) {
        lua_getglobal(L, info->name.c_str());
        const bool taken = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (taken) {
            Log::Warning("lua binding: the global " + info->name + " is taken; the enumeration is not bound");
            continue;
        }
        lua_createtable(L, 0, static_cast<int>(info->values.size()));
        for (auto& [name, number] : info->values) {
            lua_pushnumber(L, static_cast<lua_Number>(number));
            lua_setfield(L, -2, name.c_str());
        }
        lua_setglobal(L, info->name.c_str());
    }
}

void BindEvents(LuaContext& context) {
    lua_State* L = context.L;
    lua_createtable(L, 0, 2);
    lua_createtable(L, 0, 4);
    lua_pushcfunction(L, EventAdd);
    lua_setfield(L, -2, "AddListener");
    lua_pushcfunction(L, EventRemove);
    lua_setfield(L, -2, "RemoveListener");
    lua_pushcfunction(L, EventRemoveAll);
    lua_setfield(L, -2, "RemoveAllListeners");
    lua_pushcfunction(L, EventCount);
    lua_setfield(L, -2, "ListenerCount");
    lua_setfield(L, -2, "__index");
    context.eventMeta = luaL_ref(L, LUA_REGISTRYINDEX);
}

}  // namespace

void BindRegistry(LuaContext& context) {
    lua_State* L = context.L;
    const auto& types = TypeRegistry::Instance().Types();
    const auto& plan = Plan();
    context.metatables.assign(types.size(), LUA_NOREF);
    context.classTables.assign(types.size(), LUA_NOREF);

    lua_newtable(L);
    lua_createtable(L, 0, 1);
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    context.objectCache = luaL_ref(L, LUA_REGISTRYINDEX);

    if (luaL_loadstring(L, kIndexMaker) != 0) throw std::logic_error("lua binding: " + std::string(lua_tostring(L, -1)));
    const int indexMaker = luaL_ref(L, LUA_REGISTRYINDEX);
    for (size_t i = 0; i < types.size() && i < plan.size(); ++i) BindType(context, *types[i], plan[i], indexMaker);
    luaL_unref(L, LUA_REGISTRYINDEX, indexMaker);
    BindEnums(L);
    BindEvents(context);

    lua_register(L, "IsNull", IsNull);
    lua_register(L, "print", Print);
    lua_register(L, "typeof", TypeOf);
    RunPrelude(context);
}

}  // namespace Qorvn::Binding
