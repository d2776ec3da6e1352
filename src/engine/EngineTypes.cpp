/*
 * Fills a TypeRegistry with the engine's object classes, one value type and several enums, tying
 * string names to C++ members. Each class is added together with its base, and the bases come
 * before the types that derive from them. The calls chained to an Add describe that type: Field
 * takes a data member, Property a getter with an optional setter, Method a function called on an
 * object, and Static one without an object. RegisterUiTypes adds the UI types at the end.
 */
#include "engine/EngineTypes.h"

#include "engine/animation/Animation.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/DataAssets.h"
#include "engine/audio/AudioClip.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/particles/ParticleSystemRenderer.h"
#include "engine/physics/Collider.h"
#include "engine/platform/LogViewer.h"
#include "engine/render/Camera.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/UiTypes.h"

namespace Vela::Engine {

// The strings are the registered names and need not match C++: "gameObject" is tied to OwnerRef
// and "GetChild" to Child. Renaming a C++ member therefore leaves its registered name alone, while
// editing a string changes the name that lookups must use.
void RegisterEngineTypes(TypeRegistry& registry) {
    // The two destroy lambdas fetch Engine::Instance() when they are called, not while the types
    // are being registered.
    registry.AddRoot()
        .Property("name", &Object::Name, &Object::SetName)
        .Static("Destroy", [](Ref<Object> object) { Engine::Instance().Destroy(object); })
        .Static("DestroyImmediate", [](Ref<Object> object) { Engine::Instance().DestroyImmediate(object); });

    // activeSelf and parent have getters only; changes go through SetActive and SetParent.
    // GetComponent is overloaded in C++, so the cast picks the version that takes a name, and
    // Overload adds a version that takes a type under the same registered name.
    registry.Add<SceneObject, Object>()
        .Property("activeSelf", &SceneObject::ActiveSelf)
        .Property("activeInHierarchy", &SceneObject::ActiveInHierarchy)
        .Property("layer", &SceneObject::Layer, &SceneObject::SetLayer)
        .Property("parent", &SceneObject::Parent)
        .Property("childCount", &SceneObject::ChildCount)
        .Property("path", &SceneObject::Path)
        .Method("SetActive", &SceneObject::SetActive)
        .Method("SetParent", &SceneObject::SetParent)
        .Method("GetChild", &SceneObject::Child)
        .Method("FindChild", &SceneObject::FindChild)
        .Method("GetComponent", static_cast<Ref<Component> (SceneObject::*)(std::string_view) const>(
                                    &SceneObject::GetComponent))
        .Overload("GetComponent",
                  [](SceneObject& self, const TypeInfo* type) -> Ref<Component> {
                      // A null type gives an empty reference; without this test the loop would
                      // dereference it.
                      if (!type) return {};
                      // Returns the first match in the order of Components(), passing over
                      // components that are being destroyed. IsA also accepts derived types, so
                      // asking for Renderer can return a MeshRenderer.
                      for (auto& c : self.Components())
                          if (!c->IsDestroying() && c->Type().IsA(*type)) return Ref<Component>(c.get());
                      return {};
                  })
        .Method("AddComponent",
                [](SceneObject& self, const TypeInfo* type) -> Ref<Component> {
                    // As in GetComponent, a null type gives an empty reference and adds nothing.
                    return type ? self.AddComponent(*type) : Ref<Component>();
                })
        .Static("Instantiate", [](Ref<SceneObject> original, Ref<SceneObject> parent) -> Ref<SceneObject> {
            // A null original is answered with an empty reference, because Instantiate takes the
            // object itself and not a pointer.
            return original ? Instantiate(*original, parent) : Ref<SceneObject>();
        })
        .Defaults({FieldValue{}})
        .Static("Find", &SceneObject::Find)
        .Static("Create", &SceneObject::Create);

    // Component is marked as not creatable, and AddComponent on a SceneObject is the way here to
    // get one of its derived types. CancelInvoke and IsInvoking are overloaded, so the casts pick
    // the versions without arguments.
    registry.Add<Component, Object>()
        .NotCreatable()
        .Property("enabled", &Component::Enabled, &Component::SetEnabled)
        .Property("isActiveAndEnabled", &Component::IsActiveAndEnabled)
        .Property("gameObject", &Component::OwnerRef)
        .Method("StopAllTasks", &Component::StopAllTasks)
        .Method("CancelInvoke", static_cast<void (Component::*)()>(&Component::CancelInvoke))
        .Method("IsInvoking", static_cast<bool (Component::*)() const>(&Component::IsInvoking));

    // Fields are bound to the data members themselves, so a write runs no Camera code. aspect
    // comes from a getter and has no setter.
    registry.Add<Camera, Component>()
        .Field("rect", &Camera::rect)
        .Field("depth", &Camera::depth)
        .Field("cullingMask", &Camera::cullingMask)
        .Field("fieldOfView", &Camera::fieldOfView)
        .Field("nearClipPlane", &Camera::nearClipPlane)
        .Field("farClipPlane", &Camera::farClipPlane)
        .Field("orthographic", &Camera::orthographic)
        .Field("orthographicSize", &Camera::orthographicSize)
        .Property("aspect", &Camera::Aspect);
    // Base of the four renderer types registered below, so it has to stay above them. The sorting
    // order and bounds are declared once here and not repeated on those types.
    registry.Add<Renderer, Component>()
        .Field("sortingOrder", &Renderer::sortingOrder)
        .Field("boundsCenter", &Renderer::boundsCenter)
        .Field("boundsSize", &Renderer::boundsSize)
        .Property("isVisible", &Renderer::IsVisible);
    // Derives from Component and not from Renderer, so a search for Renderer by type passes it
    // over.
    registry.Add<MeshFilter, Component>()
        .Field("mesh", &MeshFilter::mesh)
        .Field("vertexCount", &MeshFilter::vertexCount);
    // The static batch values can only be read through the registry; sharedMaterial is the one
    // member declared here that can be written.
    registry.Add<MeshRenderer, Renderer>()
        .Field("sharedMaterial", &MeshRenderer::sharedMaterial)
        .Property("isPartOfStaticBatch", &MeshRenderer::IsPartOfStaticBatch)
        .Property("staticBatchRoot", &MeshRenderer::StaticBatchRoot)
        .Property("staticBatchId", &MeshRenderer::StaticBatchId);
    // The settings are plain fields that can be written, while the playing state and the particle
    // count are read-only and change through Play, Pause and Stop or as the system runs. Updates()
    // is set in this function only here and on Animation.
    registry.Add<ParticleSystem, Component>()
        .Updates()
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("looping", &ParticleSystem::looping)
        .Field("duration", &ParticleSystem::duration)
        .Field("startDelay", &ParticleSystem::startDelay)
        .Field("emissionEnabled", &ParticleSystem::emissionEnabled)
        .Field("startLifetime", &ParticleSystem::startLifetime)
        .Field("emissionRate", &ParticleSystem::emissionRate)
        .Field("maxParticles", &ParticleSystem::maxParticles)
        .Method("Play", &ParticleSystem::Play)
        .Method("Pause", &ParticleSystem::Pause)
        .Method("Stop", &ParticleSystem::Stop)
        .Property("isPlaying", &ParticleSystem::IsPlaying)
        .Property("isPaused", &ParticleSystem::IsPaused)
        .Property("isStopped", &ParticleSystem::IsStopped)
        .Property("time", &ParticleSystem::Time)
        .Property("particleCount", &ParticleSystem::ParticleCount);
    // Adds no members of its own, but the entry gives the type its place under Renderer.
    registry.Add<ParticleSystemRenderer, Renderer>();
    // sharedMaterial is a separate member from the one in MeshRenderer, and Renderer does not
    // declare it, so it is bound again here.
    registry.Add<SkinnedMeshRenderer, Renderer>().Field("sharedMaterial", &SkinnedMeshRenderer::sharedMaterial);

    // Animation: legacy clips and states, and animators' controllers.
    registry.AddValue<AnimationState>()
        .Field("name", &AnimationState::name)
        .Field("length", &AnimationState::length)
        .Field("time", &AnimationState::time)
        .Field("speed", &AnimationState::speed)
        .Field("enabled", &AnimationState::enabled);
    // The lambda gives Play one fixed form, a name in and the result of self.Play out. The cast on
    // IsPlaying picks the version without arguments.
    registry.Add<Animation, Component>()
        .Updates()
        .Field("clip", &Animation::clip)
        .Field("playAutomatically", &Animation::playAutomatically)
        .Method("Play", [](Animation& self, std::string_view name) { return self.Play(name); })
        .Method("Stop", &Animation::Stop)
        .Property("isPlaying", static_cast<bool (Animation::*)() const>(&Animation::IsPlaying));
    registry.Add<Animator, Component>().Field("speed", &Animator::speed);
    // color is written straight into the member, whereas assigning sprite goes through SetSprite,
    // so any work done there runs on each assignment.
    registry.Add<SpriteRenderer, Renderer>()
        .Field("color", &SpriteRenderer::color)
        .Property("sprite", &SpriteRenderer::GetSprite, &SpriteRenderer::SetSprite);

    // isTrigger sits on the base and is not repeated for the box and the sphere, which add only
    // their own shape.
    registry.Add<Collider, Component>().Field("isTrigger", &Collider::isTrigger);
    registry.Add<BoxCollider, Collider>().Field("center", &BoxCollider::center).Field("size", &BoxCollider::size);
    registry.Add<SphereCollider, Collider>()
        .Field("center", &SphereCollider::center)
        .Field("radius", &SphereCollider::radius);

    // Asset and each type derived from it in this function are marked as not creatable. The mark
    // is repeated on every one of them, so a new asset type added here should carry it too.
    registry.Add<Asset, Object>().NotCreatable();
    // The size has no setters, so it can be read but not changed by assignment.
    registry.Add<Texture2D, Asset>()
        .NotCreatable()
        .Property("width", &Texture2D::Width)
        .Property("height", &Texture2D::Height)
        .Method("Apply", &Texture2D::Apply);
    registry.Add<Sprite, Asset>().NotCreatable().Property("texture", &Sprite::Texture);
    registry.Add<TextAsset, Asset>().NotCreatable().Property("text", &TextAsset::Text);
    // This type and some of the following ones declare no members; they are registered for their
    // identity and their place under Asset.
    registry.Add<TemplateAsset, Asset>().NotCreatable();
    registry.Add<FontAsset, Asset>().NotCreatable();
    registry.Add<Shader, Asset>().NotCreatable();
    // All three values describe the clip and are bound to getters only.
    registry.Add<AudioClip, Asset>()
        .NotCreatable()
        .Property("channels", &AudioClip::Channels)
        .Property("frequency", &AudioClip::Frequency)
        .Property("length", &AudioClip::Length);
    registry.Add<Material, Asset>().NotCreatable();
    registry.Add<Mesh, Asset>().NotCreatable();
    registry.Add<AssetBundleManifest, Asset>().NotCreatable().Method(
        "GetAllAssetBundles", &AssetBundleManifest::GetAllAssetBundles);
    // An AssetBundle is itself an Asset in the registry, so it can be passed wherever an Asset
    // reference is taken.
    registry.Add<AssetBundle, Asset>()
        .NotCreatable()
        .Method("GetAllAssetNames", &AssetBundle::GetAllAssetNames)
        .Method("GetAllScenePaths", &AssetBundle::GetAllScenePaths)
        .Method("Unload", &AssetBundle::Unload);

    // An ordinary component without the NotCreatable mark; both settings are plain fields.
    registry.Add<LogViewer, Component>()
        .Field("numOfCircleToShow", &LogViewer::numOfCircleToShow)
        .Field("maxLines", &LogViewer::maxLines);

    // Each name is paired with its enumerator explicitly, so reordering the C++ enum does not
    // shift the names. A new enumerator needs a line of its own here to get a name; the same holds
    // for the enums below.
    registry.AddEnum<LoadSceneMode>("LoadSceneMode")
        .Value("Single", LoadSceneMode::Single)
        .Value("Additive", LoadSceneMode::Additive);
    registry.AddEnum<RuntimePlatform>("RuntimePlatform")
        .Value("Linux", RuntimePlatform::Linux)
        .Value("Android", RuntimePlatform::Android)
        .Value("IPhone", RuntimePlatform::IPhone)
        .Value("Editor", RuntimePlatform::Editor);
    registry.AddEnum<ScreenOrientation>("ScreenOrientation")
        .Value("Portrait", ScreenOrientation::Portrait)
        .Value("PortraitUpsideDown", ScreenOrientation::PortraitUpsideDown)
        .Value("LandscapeLeft", ScreenOrientation::LandscapeLeft)
        .Value("LandscapeRight", ScreenOrientation::LandscapeRight);
    registry.AddEnum<NetworkReachability>("NetworkReachability")
        .Value("NotReachable", NetworkReachability::NotReachable)
        .Value("ViaCarrierDataNetwork", NetworkReachability::ViaCarrierDataNetwork)
        .Value("ViaLocalAreaNetwork", NetworkReachability::ViaLocalAreaNetwork);

    // Comes last, so the base types registered above are already in place when the UI types are
    // added.
    RegisterUiTypes(registry);
}

}  // namespace Vela::Engine
