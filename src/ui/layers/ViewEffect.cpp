/*
 * Runs a window's opening and closing through two tweens, m_scale and m_fade, and switches its
 * effect objects along with them. Show and Close both kill the running tweens before starting
 * their own, so the latest call wins. Both set visivle first, because SetActiveParticleSystem and
 * the closing fade's callback check it.
 */
#include "ui/layers/ViewEffect.h"

#include "engine/assets/AssetStore.h"
#include "engine/core/Engine.h"
#include "engine/core/SceneObject.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/tween/Tweens.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Images.h"
#include "engine/ui/UiTweens.h"

using namespace Vela::Engine;

namespace {

constexpr int kUiLayer = 5, kHiddenLayer = 15, kKeptLayer = 14;
constexpr float kCloseScaleSeconds = 0.5f;

template <class Visit>
void ForEachObject(SceneObject& object, const Visit& visit) {
    visit(object);
    for (const Ref<SceneObject>& child : object.Children()) ForEachObject(*child, visit);
}

// Reads and parses the material asset on each call; an empty path, unreadable file or failed parse
// counts as no.
bool DrawsFrameAnimation(Engine& engine, const MeshRenderer& renderer) {
    if (renderer.sharedMaterial.path.empty()) return false;
    auto json = engine.Assets().Read(renderer.sharedMaterial.path);
    if (!json) return false;
    auto values = Material::Parse(*json);
    return values && values->shader == ViewEffect::kFrameAnimationShader;
}

}  // namespace

void ViewEffect::OnCreate() {
    // A group the layout names stays; otherwise the window's own, added when missing.
    if (!canvasGroup) canvasGroup = Owner().GetComponent<CanvasGroup>();
    if (!canvasGroup) canvasGroup = Owner().AddComponent<CanvasGroup>();
}

void ViewEffect::Show() {
    visivle = true;
    if (ScaleTime == 0) ScaleTime = 0.5f;
    SetActiveParticleSystem(false);
    m_fade.Kill(false);  // a close under way: its callback is cancelled
    m_scale.Kill(false);
    // Starts from 0 even when a close was interrupted halfway.
    if (canvasGroup) canvasGroup->alpha = 0;
    if (ScaleRoot) {
        ScaleRoot->GetTransform().SetLocalScale(glm::vec3(StartScale));
        m_scale = Tweens::ScaleTo(ScaleRoot, glm::vec3(1.0f), ScaleTime).SetEase(Ease::OutBack);
    }
    if (canvasGroup) {
        if (isGradient)
            m_fade = Tweens::FadeTo(canvasGroup, 1, AlphaTime).SetEase(Ease::OutQuart);
        else
            canvasGroup->alpha = 1;
    }
    // Effects come back at once, without waiting for the tweens.
    SetActiveParticleSystem(true);
}

// With the default AlphaTime of 0.8 the callback comes after 0.4 s, before the 0.5 s scale tween
// ends; without a fade or a group it runs before Close returns.
void ViewEffect::Close(Vela::Engine::Callback<void()> callback) {
    visivle = false;
    SetActiveParticleSystem(false);
    m_fade.Kill(false);
    m_scale.Kill(false);
    if (ScaleRoot)
        m_scale =
            Tweens::ScaleTo(ScaleRoot, glm::vec3(StartScale), kCloseScaleSeconds).SetEase(Ease::OutBack);
    if (isGradient && canvasGroup) {
        Ref<ViewEffect> self(this);
        m_fade = Tweens::FadeTo(canvasGroup, 0, AlphaTime * 0.5f)
                     .SetEase(Ease::OutQuart)
                     .OnComplete([self, callback = std::move(callback)] {
                         // An interrupting Show sets visivle, so a callback that still arrives is
                         // dropped.
                         if (self && !self->visivle && callback) callback();
                     });
    } else {
        if (canvasGroup) canvasGroup->alpha = 0;
        if (callback) callback();
    }
}

void ViewEffect::SetActiveParticleSystem(bool active) {
    // Hiding is always allowed; showing needs an open window.
    if (active && !visivle) return;
    Engine& engine = Owner().GetEngine();
    ForEachObject(Owner(), [&](SceneObject& object) {
        const bool particles = static_cast<bool>(object.GetComponent<ParticleSystem>());
        const Ref<MeshRenderer> mesh = object.GetComponent<MeshRenderer>();
        // Showing puts these objects on the UI layer whatever layer they had before; the original
        // is not remembered.
        if ((particles || mesh) && object.Layer() != kKeptLayer)
            object.SetLayer(active ? kUiLayer : kHiddenLayer);
        if (isHaveEffect && mesh && DrawsFrameAnimation(engine, *mesh)) mesh->SetEnabled(active);
        // Includes the pictures ImageTarget creates for frame animations and named sprites.
        if (object.Name() == "DotRemove" && object.GetComponent<Image>()) object.SetActive(active);
    });
}
