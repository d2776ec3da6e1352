#pragma once
// Legacy animation: a list of clips, each played through a state of the same name. `Play` starts a
// state from its beginning and stops the others; the playing state's time advances with game time
// times its speed while the object is active and the component enabled. A clip that wraps `Once`
// stops at its end; `Loop` and `PingPong` go on; `ClampForever` holds its last frame playing.
//
// `clip` names the default clip, which `Play()` without a name plays (the first clip added
// unless set). States are values: `GetState` hands out a copy of the state as it is now.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/animation/AnimationClip.h"
#include "engine/core/Component.h"

namespace Vela::Engine {

struct AnimationState {
    static constexpr std::string_view kTypeName = "AnimationState";
    static constexpr bool kValueStruct = true;
    std::string name;
    float length = 0;
    float time = 0;
    float speed = 1;
    bool enabled = false;  // playing
};

class Animation : public Component {
public:
    static constexpr std::string_view kTypeName = "Animation";

    std::string clip;  // the default clip's name
    bool playAutomatically = true;

    // Adds `added` (a clip of the same name is replaced) with a state of its name.
    void AddClip(AnimationClip added);
    // The clip of that name, or null.
    const AnimationClip* GetClip(std::string_view name) const;
    // The default clip, or null when there is none.
    const AnimationClip* DefaultClip() const;
    const std::vector<AnimationClip>& Clips() const { return m_clips; }

    std::optional<AnimationState> GetState(std::string_view name) const;
    // The states' names in the order their clips were added.
    std::vector<std::string> StateNames() const;

    // False when there is no such clip.
    bool Play(std::string_view name);
    bool Play();
    void Stop();
    bool IsPlaying() const;
    bool IsPlaying(std::string_view name) const;
    void SetSpeed(std::string_view name, float speed);

    // Clips are added after the component, so the automatic play waits for the first frame.
    void OnStart() override;
    void OnUpdate() override;

private:
    struct Playing {
        float time = 0;
        float speed = 1;
        bool enabled = false;
    };
    std::vector<AnimationClip> m_clips;
    std::vector<Playing> m_states;  // by clip
};

// Plays clips through a state machine; headless, it keeps the controller whose clips it plays.
struct AnimatorController {
    std::string name;
    std::vector<AnimationClip> animationClips;
};

class Animator : public Component {
public:
    static constexpr std::string_view kTypeName = "Animator";

    // Shared by the animators of one character kind; null: none.
    std::shared_ptr<const AnimatorController> runtimeAnimatorController;
    float speed = 1;
};

}  // namespace Vela::Engine
