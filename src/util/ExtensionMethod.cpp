/*
 * Helpers for scene objects, text parsing and random picks, all static. The transparency calls
 * share one map from object id to canvas group: SetAlpha and DOAlpha both go through
 * GetCanvasGroup, which fills the map and now and then sweeps it. The parsers trim the text,
 * convert it and hand the outcome to one function that logs a failure.
 */
#include "util/ExtensionMethod.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/SceneObject.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiTweens.h"
#include "util/NumberForms.h"
#include "util/UnicodeText.h"

namespace Vela::Tool {

using Engine::CanvasGroup;
using Engine::Ref;
using Engine::SceneObject;

namespace {

// Puts the generation in the upper 32 bits and the index below it: generation 2 with index 5 gives
// 0x0000000200000005. An index used again under another generation therefore gets a different key
// and cannot find the old object's entry.
std::uint64_t InstanceKey(const SceneObject& object) {
    const Engine::ObjectId id = object.Id();
    return (std::uint64_t{id.generation} << 32) | id.index;
}

// Entries are swept once the map has doubled since the last sweep, so a sweep costs O(1) per
// insertion however many objects come and go.
size_t& SweptSize() {
    static size_t size = 0;
    return size;
}

// Drops the entries whose group no longer exists and records how many are left, which sets the
// size at which the next sweep is due.
void SweepDestroyed(std::unordered_map<std::uint64_t, Ref<CanvasGroup>>& groups) {
    std::erase_if(groups, [](const auto& entry) {
        const Ref<CanvasGroup>& group = entry.second;
        return !group;
    });
    SweptSize() = groups.size();
}

template <class T>
std::optional<T> Parsed(std::optional<T> value, std::string_view text, std::string_view what) {
    if (!value)
        Engine::Log::Error(std::string(what) + ": " + Engine::QuotedForLog(text) +
                           " is not in the right form");
    return value;
}

}  // namespace

Ref<SceneObject> ExtensionMethod::AddChild(Ref<SceneObject> parent, Ref<SceneObject> templ) {
    if (!templ) return {};
    Ref<SceneObject> copy = Engine::Instantiate(*templ);
    if (!copy || !parent) return copy;
    copy->SetParent(parent, false);
    Engine::Transform& transform = copy->GetTransform();
    transform.SetLocalPose(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f), glm::vec3(1.0f));
    copy->SetLayer(parent->Layer());
    return copy;
}

void ExtensionMethod::DestroyChildren(Ref<SceneObject> t) {
    if (!t) return;
    while (t->ChildCount() > 0) {
        Ref<SceneObject> child = t->Child(0);
        // Detaching is what lets the loop end: the child count has to fall on each pass, and
        // destruction alone comes too late for that.
        child->SetParent(nullptr, true);
        child->GetEngine().Destroy(Ref<Engine::Object>(child));
    }
}

std::unordered_map<std::uint64_t, Ref<CanvasGroup>>& ExtensionMethod::CanvasGroupDict() {
    static std::unordered_map<std::uint64_t, Ref<CanvasGroup>> groups;
    return groups;
}

Ref<CanvasGroup> ExtensionMethod::GetCanvasGroup(Ref<SceneObject> target) {
    if (!target) return {};
    auto& groups = CanvasGroupDict();
    const std::uint64_t key = InstanceKey(*target);
    if (auto found = groups.find(key); found != groups.end()) {
        if (found->second) return found->second;
        // The object is still there but its remembered group is gone, so the entry is dropped and
        // the lookup starts again from the object's components.
        groups.erase(found);
    }
    Ref<CanvasGroup> group = target->GetComponent<CanvasGroup>();
    if (!group) group = target->AddComponent<CanvasGroup>();
    if (!group) return {};
    // The floor of 16 keeps small maps from being swept often. The first sweep comes at 32
    // entries; if 20 survive, the next is due at 40, and if 10 survive, at 32 again.
    if (groups.size() >= 2 * std::max<size_t>(SweptSize(), 16)) SweepDestroyed(groups);
    groups[key] = group;
    return group;
}

void ExtensionMethod::SetAlpha(Ref<SceneObject> target, float value) {
    // NaN is refused first because std::clamp would let it through: both of its comparisons are
    // false for NaN.
    if (std::isnan(value)) {
        Engine::Log::Error("SetAlpha: NaN is no transparency");
        return;
    }
    if (Ref<CanvasGroup> group = GetCanvasGroup(target)) group->alpha = std::clamp(value, 0.0f, 1.0f);
}

Engine::Tween ExtensionMethod::DOAlpha(Ref<SceneObject> target, float endValue, float duration) {
    if (std::isnan(endValue)) {
        Engine::Log::Error("DOAlpha: NaN is no transparency");
        return {};
    }
    Ref<CanvasGroup> group = GetCanvasGroup(target);
    if (!group) {
        Engine::Log::Error("DOAlpha: the target is null or destroyed");
        return {};
    }
    return Engine::Tweens::FadeTo(group, std::clamp(endValue, 0.0f, 1.0f), duration);
}

std::optional<std::int32_t> ExtensionMethod::ToInt(std::string_view value) {
    return Parsed(ParseInt32(TrimWhiteSpace(value)), value, "ToInt");
}

std::optional<std::uint32_t> ExtensionMethod::ToUint(std::string_view value) {
    std::optional<std::uint64_t> wide = ParseUInt64(TrimWhiteSpace(value));
    std::optional<std::uint32_t> narrow;
    // The range is checked before narrowing, so "4294967296" is reported as an error instead of
    // wrapping to 0.
    if (wide && *wide <= UINT32_MAX) narrow = static_cast<std::uint32_t>(*wide);
    return Parsed(narrow, value, "ToUint");
}

std::optional<float> ExtensionMethod::ToFloat(std::string_view value) {
    return Parsed(ParseFloat(TrimWhiteSpace(value)), value, "ToFloat");
}

std::optional<bool> ExtensionMethod::ToBool(std::string_view value) {
    const std::string_view word = TrimWhiteSpace(value);
    // Only the letters A to Z of the input are lowered, so the wanted word must be given in lower
    // case.
    auto same = [word](std::string_view wanted) {
        if (word.size() != wanted.size()) return false;
        for (size_t i = 0; i < word.size(); ++i) {
            char c = word[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != wanted[i]) return false;
        }
        return true;
    };
    std::optional<bool> flag;
    if (same("true")) flag = true;
    if (same("false")) flag = false;
    return Parsed(flag, value, "ToBool");
}

std::optional<size_t> ExtensionMethod::RandomIndex(size_t count) {
    if (count == 0) {
        Engine::Log::Error("RandomItem: the list is empty");
        return std::nullopt;
    }
    static std::mt19937_64 random{std::random_device{}()};
    // Both bounds are inclusive, hence count - 1; the check above keeps a count of 0 from wrapping
    // to the largest size_t.
    return std::uniform_int_distribution<size_t>(0, count - 1)(random);
}

}  // namespace Vela::Tool
