/*
 * Small helpers for game code: colours to and from hex text, a point short of a target, ray casts
 * between two points, vectors from number lists, and a dump of an object's properties. The dump is
 * the largest part: it walks the object's type information from its own type up through the bases,
 * calls the getters and turns each value into text with a visitor that calls itself for lists. Bad
 * input is logged and answered with a stand-by value, such as white for a colour that cannot be
 * read.
 */
#include "util/GameUtils.h"

#include <cmath>

#include <fmt/format.h>
#include <glm/geometric.hpp>

#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/TypeInfo.h"
#include "util/ColorUtils.h"

namespace Vela::Tool {

namespace {

std::string ValueText(const Engine::FieldValue& value);

std::string Vector(std::initializer_list<float> parts) {
    std::string text = "(";
    // The text starts with "(", so a length above 1 means a part is already there and a comma is
    // due: 1.5 and 2.5 give "(1.5, 2.5)".
    for (float part : parts) text += (text.size() > 1 ? ", " : "") + fmt::format("{}", part);
    return text + ")";
}

std::string ValueText(const Engine::FieldValue& value) {
    using namespace Engine;
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                return "null";
            else if constexpr (std::is_same_v<V, bool>)
                return v ? "True" : "False";
            else if constexpr (std::is_same_v<V, std::int64_t> || std::is_same_v<V, double>)
                return fmt::format("{}", v);
            else if constexpr (std::is_same_v<V, std::string>)
                return EscapeForLog(v);
            else if constexpr (std::is_same_v<V, glm::vec2>)
                return Vector({v.x, v.y});
            else if constexpr (std::is_same_v<V, glm::vec3>)
                return Vector({v.x, v.y, v.z});
            else if constexpr (std::is_same_v<V, glm::vec4>)
                return Vector({v.x, v.y, v.z, v.w});
            else if constexpr (std::is_same_v<V, glm::quat>)
                return Vector({v.x, v.y, v.z, v.w});
            else if constexpr (std::is_same_v<V, Color>)
                return "RGBA" + Vector({v.r, v.g, v.b, v.a});
            else if constexpr (std::is_same_v<V, Rect>)
                return Vector({v.x, v.y, v.width, v.height});
            else if constexpr (std::is_same_v<V, EnumValue>)
                return std::to_string(v.number);
            else if constexpr (std::is_same_v<V, AssetPath>)
                return EscapeForLog(v.path);
            else if constexpr (std::is_same_v<V, RefValue>) {
                // A reference holds only an id, which is looked up at this moment; if it leads to
                // no object, "null" is printed.
                Object* target = ObjectTable::Instance().Resolve(v.id);
                return target ? EscapeForLog(target->Name()) : "null";
            } else if constexpr (std::is_same_v<V, Bytes>) {
                return std::to_string(v.size()) + " bytes";
            } else if constexpr (std::is_same_v<V, ScriptFunction>) {
                return "function";
            } else if constexpr (std::is_same_v<V, TypeRef>) {
                return v.type ? v.type->name : "null";
            } else {
                // Fails the build when the variant gains a type that has no branch above, instead
                // of treating it as a list.
                static_assert(std::is_same_v<V, FieldList>);
                std::string text = "[";
                // Each item goes through the same function, so nested lists keep their brackets,
                // as in "[1, [2, 3]]".
                for (const FieldValue& item : v) text += (text.size() > 1 ? ", " : "") + ValueText(item);
                return text + "]";
            }
        },
        value.Variant());
}

}  // namespace

std::string GameUtils::ColorToHex(Engine::Color color) {
    // Padding to two digits keeps each channel at a fixed place, in the red, green, blue, alpha
    // order that HexToColor reads: a byte of 10 becomes "0A".
    return fmt::format("{:02X}{:02X}{:02X}{:02X}", Detail::ScaledByte(color.r, true),
                       Detail::ScaledByte(color.g, true), Detail::ScaledByte(color.b, true),
                       Detail::ScaledByte(color.a, true));
}

Engine::Color GameUtils::HexToColor(std::string_view hex) {
    // Alpha starts at 255 and is read only from a text of exactly 8 characters, so "FF8000" gives
    // an opaque colour with green at 128/255, about 0.5.
    int bytes[4] = {0, 0, 0, 255};
    const size_t count = hex.size() == 8 ? 4 : 3;
    bool valid = hex.size() >= 6;
    for (size_t i = 0; valid && i < count; ++i) {
        bytes[i] = Detail::HexByte(hex, i * 2);
        // A negative byte marks characters that are not hex digits. It ends the loop, and opaque
        // white is returned in place of a half-read colour.
        valid = bytes[i] >= 0;
    }
    if (!valid) {
        Engine::Log::Error("HexToColor: " + Engine::QuotedForLog(hex) + " is not a hex colour");
        return Engine::Color{1, 1, 1, 1};
    }
    return Engine::Color{bytes[0] / 255.0f, bytes[1] / 255.0f, bytes[2] / 255.0f, bytes[3] / 255.0f};
}

// Steps back from the end towards the start by dis: from (0,0,0) to (10,0,0) with dis 2 the result
// is (8,0,0). The distance is not capped, so a dis of 12 lands behind the start, at (-2,0,0).
glm::vec3 GameUtils::CalStopPos(glm::vec3 start, glm::vec3 end, float dis) {
    const glm::vec3 back = start - end;
    const float length = glm::length(back);
    // Written as a negated test so that a NaN length is caught too; dividing by a zero or NaN
    // length would give a position of NaNs.
    if (!(length > 0) || !std::isfinite(length)) {
        Engine::Log::Warning("CalStopPos: the start and the end are the same point; the end is taken");
        return end;
    }
    return end + back / length * dis;
}

bool GameUtils::Raycast(glm::vec3 start, glm::vec3 end, Engine::RaycastHit& hit, float distance) {
    // The end point gives only the direction, passed on without being normalised; how far the ray
    // may reach is the separate distance argument.
    return Engine::Physics::Raycast(start, end - start, hit, distance);
}

bool GameUtils::Raycast(glm::vec3 start, glm::vec3 end, Engine::RaycastHit& hit, float distance,
                        int layerMask) {
    return Engine::Physics::Raycast(start, end - start, hit, distance, layerMask);
}

glm::vec3 GameUtils::Vector3(std::span<const float> t) {
    glm::vec3 v(0.0f);
    if (t.size() < 3) Engine::Log::Warning("Vector3: " + std::to_string(t.size()) + " numbers, 3 expected");
    // Missing numbers stay 0 and extra ones are ignored: {1, 2} gives (1, 2, 0) with a warning,
    // while a list of four gives its first three without one.
    for (size_t i = 0; i < t.size() && i < 3; ++i) v[static_cast<glm::length_t>(i)] = t[i];
    return v;
}

void GameUtils::PrintAllPropertyInfo(Engine::Ref<Engine::Object> obj) {
    Engine::Object* object = obj.Get();
    const Engine::TypeInfo* type = object ? object->TypePtr() : nullptr;
    if (!type) {
        Engine::Log::Error("PrintAllPropertyInfo >> null:");
        return;
    }
    std::string text = "PrintAllPropertyInfo >> " + type->name + ":";
    // Goes from the object's own type to its bases, so a getter listed at two levels is printed
    // twice, the derived one first.
    for (const Engine::TypeInfo* level = type; level; level = level->base) {
        for (const Engine::CallableInfo& callable : level->callables) {
            if (callable.form != Engine::CallableInfo::Form::Getter || !callable.invoke) continue;
            // This runs the getter's real code, with whatever effects it has. A getter that fails
            // puts its error in brackets where the value would be, and the list goes on.
            const auto value = callable.Call(object, {});
            text += "\n" + callable.name + ":" + (value ? ValueText(*value) : "(" + value.Error() + ")");
        }
    }
    Engine::Log::Error(text);
}

}  // namespace Vela::Tool
