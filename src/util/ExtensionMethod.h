#pragma once
// Scene-object conveniences the framework's components share: attaching copies, clearing
// children, transparency groups and their fades, value parsing and random picks.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/Object.h"
#include "engine/tween/Tween.h"

namespace Vela::Engine {
class CanvasGroup;
class SceneObject;
}  // namespace Vela::Engine

namespace Vela::Tool {

class ExtensionMethod {
public:
    // A copy of `templ` attached under `parent` with a zero local pose, unit scale and the parent's
    // layer. Without a parent (or a template) the copy, if any, is returned unattached.
    static Engine::Ref<Engine::SceneObject> AddChild(Engine::Ref<Engine::SceneObject> parent,
                                                     Engine::Ref<Engine::SceneObject> templ);
    // Takes the children off one by one: each is detached at once and destroyed at the end of the
    // frame (the engine always runs, so the form that destroys at once is not needed).
    static void DestroyChildren(Engine::Ref<Engine::SceneObject> t);

    // The object's transparency group: the one remembered for it, else the one on it, else a new
    // one. Null for a null target.
    static Engine::Ref<Engine::CanvasGroup> GetCanvasGroup(Engine::Ref<Engine::SceneObject> target);
    // Sets the group's transparency (a NaN value is refused with an error line).
    static void SetAlpha(Engine::Ref<Engine::SceneObject> target, float value);
    // Fades the group's transparency to `endValue` (clamped to 0..1) in `duration` seconds; an inert
    // handle, with an error line, for a null target or a NaN value.
    static Engine::Tween DOAlpha(Engine::Ref<Engine::SceneObject> target, float endValue, float duration);

    // The text as a number or flag (NumberForms.h; white space around it is allowed; a flag is
    // "true" or "false" in any case). Text that is none of them gives nothing and an error line.
    static std::optional<std::int32_t> ToInt(std::string_view value);
    static std::optional<std::uint32_t> ToUint(std::string_view value);
    static std::optional<float> ToFloat(std::string_view value);
    static std::optional<bool> ToBool(std::string_view value);

    // An element chosen uniformly at random; null, with an error line, for an empty list.
    template <class T>
    static const T* RandomItem(std::span<const T> list) {
        const std::optional<size_t> index = RandomIndex(list.size());
        return index ? &list[*index] : nullptr;
    }

    // Transparency groups by the instance id of their object. Entries of destroyed objects or
    // groups are dropped when met, and all of them whenever the map has doubled since the last sweep.
    static std::unordered_map<std::uint64_t, Engine::Ref<Engine::CanvasGroup>>& CanvasGroupDict();

private:
    static std::optional<size_t> RandomIndex(size_t count);
};

}  // namespace Vela::Tool
