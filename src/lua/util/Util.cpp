/*
 * Gives the scripts static helpers for conversions, files, FTP, ciphers, layout, placement and
 * effects, and carries calls into the scripts through the Lua manager. Number, cipher, file and
 * FTP work is delegated, and a failed result becomes a log line and an empty value, except in
 * md5file, which throws. SetTransformPos and SetTransformLocalPos share Place, the layout setters
 * end in RebuildLayout, and Instantiate and CopyRectTransformPosAndWH move rectangles through
 * MoveRectTo. The cipher key and the main thread's number are fixed on first use and kept, so
 * mainThreadId must first be asked on the main thread.
 */
#include "lua/util/Util.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>

#include "engine/animation/Animation.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/ObjectTemplate.h"
#include "engine/io/FileIO.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Input.h"
#include "engine/ui/Layout.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/UiSystem.h"
#include "lua/util/UtilCipher.h"
#include "lua/util/UtilNumbers.h"
#include "registry/AppConst.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"
#include "util/FtpTransfer.h"

namespace Qorvn {

using namespace Vela;
using Engine::FieldValue;
using Engine::Ref;
using Engine::SceneObject;

namespace {

// Thread numbers: 1 for the first thread that asks, then 2, 3...
std::int32_t ThreadNumber() {
    // The counter is atomic so that threads asking at the same moment get different numbers; the
    // thread_local below then fixes each thread's number for its lifetime.
    static std::atomic<std::int32_t> next{1};
    thread_local const std::int32_t number = next.fetch_add(1);
    return number;
}

// Every object under `object` (itself first), depth first; inactive ones only when asked.
template <class Visit>
void VisitTree(SceneObject& object, bool includeInactive, Visit&& visit) {
    // An inactive object cuts off its whole subtree, active children included. Only the object's
    // own flag is read, so an inactive ancestor above the starting object goes unnoticed.
    if (!includeInactive && !object.ActiveSelf()) return;
    visit(object);
    for (size_t i = 0; i < object.ChildCount(); ++i)
        if (Ref<SceneObject> child = object.Child(i)) VisitTree(*child, includeInactive, visit);
}

// Climbs until an object has no parent; an object without one is its own root.
Ref<SceneObject> RootOf(SceneObject& object) {
    Ref<SceneObject> root = object.Self();
    while (Ref<SceneObject> parent = root->Parent()) root = parent;
    return root;
}

// Lays out from the topmost ancestor, not from the object itself, so even a change deep in the
// hierarchy costs a pass from its root.
void RebuildLayout(SceneObject& object) {
    object.GetEngine().Ui().LayoutHierarchy(*RootOf(object));
}

// Moves `rect` so that its pivot lands on `world`: the rectangle is the authority over the
// transform's x and y, so the move goes through its anchored position.
void MoveRectTo(Engine::RectTransform& rect, glm::vec3 world) {
    // Brings the transform up to date with the rectangle first, since the move below is the
    // difference between the target and the transform's current local position.
    rect.ApplyToTransform();
    Engine::Transform& transform = rect.Owner().GetTransform();
    Engine::Transform* parent = transform.Parent();
    const glm::vec3 local = parent ? parent->InverseTransformPoint(world) : world;
    const glm::vec3 now = transform.LocalPosition();
    // With the target at local x 120, the transform at 100 and an anchored x of 10, the anchored x
    // becomes 30.
    rect.SetAnchoredPosition(rect.anchoredPosition + glm::vec2(local.x - now.x, local.y - now.y));
    // The anchored position has no z, so depth is set on the transform; x and y are read again
    // because the anchored move may have changed them.
    transform.SetLocalPosition(glm::vec3(transform.LocalPosition().x, transform.LocalPosition().y, local.z));
}

void Place(Ref<SceneObject> t, Ref<SceneObject> parent, glm::vec3 position, bool world, float ratationY, float scale) {
    if (!t) return;
    // Reparenting comes first because the local position, rotation and scale set below are
    // measured against the new parent.
    t->SetParent(parent, false);
    Engine::Transform& transform = t->GetTransform();
    if (world) transform.SetPosition(position);
    else transform.SetLocalPosition(position);
    // The exact comparison works because kKeep is passed through unchanged. A given angle turns
    // the object about y and sets its x and z angles to 0.
    if (ratationY != Util::kKeep) transform.SetLocalEulerAngles(glm::vec3(0, ratationY, 0));
    if (scale != Util::kKeep) transform.SetLocalScale(glm::vec3(scale));
}

// Reads the settings anew for each transfer, so nothing is kept between them.
Tool::FtpOptions FtpSettings() {
    Tool::FtpOptions options;
    options.user = AppConst::FtpUser();
    options.password = AppConst::FtpPassword();
    options.timeoutSeconds = AppConst::FtpTimeoutSeconds();
    options.maxDownloadBytes = AppConst::FtpMaxDownloadBytes();
    return options;
}

}  // namespace

// The setting is read once, at the first call. The reference is to the static itself, so an
// assignment through it is seen by later callers. Encrypt and Decrypt do not read it; their key is
// an argument.
std::string& Util::KEY() {
    static std::string key = AppConst::UtilKey();
    return key;
}

// Freezes the number of whichever thread calls first; IsMainThread compares against it from then
// on.
std::int32_t Util::mainThreadId() {
    static const std::int32_t id = ThreadNumber();
    return id;
}

// Looks the manager up on each call and may return null, so callers test the result before using
// it.
LuaManager* Util::Lua() {
    return AppFacade::Instance().GetManager<LuaManager>(ManagerName::Lua).Get();
}

// Module "Main" and function "Start" give "Main.Start", the form in which CallFunction and
// InvokeFunction receive their target.
std::string Util::Path(std::string_view module, std::string_view func) {
    std::string path(module);
    path += '.';
    path += func;
    return path;
}

// This overload logs a warning when there is no Lua manager; the templates in the header skip the
// call silently.
void Util::CallMethod(std::string_view module, std::string_view func) {
    LuaManager* lua = Lua();
    if (!lua) {
        Engine::Log::Warning("luaMgr == null");
        return;
    }
    lua->CallFunction(Path(module, func));
}

// Shares its conversion with Long and differs only in the bounds passed: 2147483648 lies outside
// the 32-bit range used here but inside Long's.
FieldValue Util::Int(const FieldValue& o) {
    auto value = UtilNumbers::ToInteger(o, std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max());
    if (!value) {
        Engine::Log::Error("Util.Int: " + value.Error());
        return {};
    }
    return FieldValue(*value);
}

FieldValue Util::Long(const FieldValue& o) {
    auto value = UtilNumbers::ToInteger(o, std::numeric_limits<std::int64_t>::min(),
                                        std::numeric_limits<std::int64_t>::max());
    if (!value) {
        Engine::Log::Error("Util.Long: " + value.Error());
        return {};
    }
    return FieldValue(*value);
}

FieldValue Util::Float(const FieldValue& o) {
    auto value = UtilNumbers::ToFloat(o);
    if (!value) {
        Engine::Log::Error("Util.Float: " + value.Error());
        return {};
    }
    return FieldValue(UtilNumbers::RoundTo2(*value));
}

// Keeps what follows the last underscore: "a_12_345" gives "345". Text without an underscore comes
// back whole, and text ending in one gives an empty string.
std::string Util::Uid(std::string_view uid) {
    const size_t last = uid.rfind('_');
    return std::string(last == std::string_view::npos ? uid : uid.substr(last + 1));
}

// An empty `s` is found in any text, so it gives true.
bool Util::StringContains(std::string_view str, std::string_view s) { return str.find(s) != std::string_view::npos; }

// Milliseconds since the Unix epoch from the wall clock, which can jump when the system time is
// set, so differences are not reliable as durations.
std::int64_t Util::GetTime() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

Util::SceneObjectRef Util::Child(SceneObjectRef go, std::string_view subnode) {
    return go ? go->FindChild(subnode) : SceneObjectRef{};
}

// Searches from the parent, so an object without a parent has no peers and gives null.
Util::SceneObjectRef Util::Peer(SceneObjectRef go, std::string_view subnode) {
    if (!go) return {};
    SceneObjectRef parent = go->Parent();
    return parent ? parent->FindChild(subnode) : SceneObjectRef{};
}

Util::SceneObjectRef Util::Instantiate(SceneObjectRef obj, SceneObjectRef parent, bool isWorldSpace) {
    if (!obj) return {};
    SceneObjectRef copy = Engine::Instantiate(*obj, parent);
    if (!copy || !isWorldSpace) return copy;
    // The copy keeps the original's local values; in world space it takes the original's pose.
    const Engine::Transform& from = obj->GetTransform();
    Engine::Transform& to = copy->GetTransform();
    to.SetRotation(from.Rotation());
    // Local scale is the wanted world scale divided by the parent's: an original at 2 under a
    // parent at 4 gets 0.5. An axis where the parent's scale is 0 is left undivided.
    const glm::vec3 parentScale = parent ? parent->GetTransform().LossyScale() : glm::vec3(1);
    glm::vec3 scale = from.LossyScale();
    for (int axis = 0; axis < 3; ++axis)
        if (parentScale[axis] != 0) scale[axis] /= parentScale[axis];
    to.SetLocalScale(scale);
    // A rectangle controls its transform's x and y, so a plain SetPosition would not be enough for
    // UI objects.
    if (auto rect = copy->GetComponent<Engine::RectTransform>()) MoveRectTo(*rect, from.Position());
    else to.SetPosition(from.Position());
    return copy;
}

std::string Util::md5(std::string_view source) { return UtilCipher::Md5Hex(source); }

std::string Util::md5file(std::string_view file) {
    auto digest = UtilCipher::Md5FileHex(std::filesystem::path(file));
    if (!digest) throw std::runtime_error("md5file() fail, error:" + digest.Error());
    return *digest;
}

// Fails for a bad key as well as for a cipher error; either way the reason goes to the log and the
// caller gets an empty value.
FieldValue Util::Encrypt(std::string_view pToEncrypt, std::string_view sKey) {
    auto hex = UtilCipher::DesEncryptHex(pToEncrypt, sKey);
    if (!hex) {
        Engine::Log::Error("Util.Encrypt: " + hex.Error());
        return {};
    }
    return FieldValue(std::move(*hex));
}

FieldValue Util::Decrypt(std::string_view pToDecrypt, std::string_view sKey) {
    auto text = UtilCipher::DesDecryptHex(pToDecrypt, sKey);
    if (!text) {
        Engine::Log::Error("Util.Decrypt: " + text.Error());
        return {};
    }
    return FieldValue(std::move(*text));
}

void Util::ClearChild(SceneObjectRef go) {
    if (!go) return;
    // Walks from the last child to the first, so the indices still to be visited stay valid even
    // if a destroyed child leaves the list.
    for (size_t i = go->ChildCount(); i-- > 0;)
        if (SceneObjectRef child = go->Child(i)) go->GetEngine().Destroy(*child);
}

void Util::ClearSecondChild(SceneObjectRef go) {
    if (!go) return;
    // Keeps child 0 and destroys the rest: with three children the loop visits 2 and 1, then
    // stops. With none or one it does not run.
    for (size_t i = go->ChildCount(); i-- > 1;)
        if (SceneObjectRef child = go->Child(i)) go->GetEngine().Destroy(*child);
}

// UnloadUnusedAssets does nothing, so the Lua collection is the whole effect, and without a
// manager nothing happens.
void Util::ClearMemory() {
    if (LuaManager* lua = Lua()) lua->LuaGC();
    UnloadUnusedAssets();
}

// The headless engine keeps no asset that nothing owns: loose assets belong to their loader and
// bundle assets to their bundle, freed when it unloads. There is nothing more to release.
void Util::UnloadUnusedAssets() {}

FieldValue Util::GetFileText(std::string_view path) {
    auto text = Engine::ReadFile(std::filesystem::path(path));
    if (!text) {
        Engine::Log::Error("Util.GetFileText: " + text.Error());
        return {};
    }
    return FieldValue(std::move(*text));
}

bool Util::WriteFile(std::string_view path, std::string_view str) {
    auto written = Engine::WriteFileAtomic(std::filesystem::path(path), str);
    if (!written) Engine::Log::Error("Util.WriteFile: " + written.Error());
    return written.Ok();
}

FieldValue Util::FtpDownloadData(std::string_view url) {
    auto bytes = Tool::FtpTransfer::Download(url, FtpSettings());
    if (!bytes) {
        Engine::Log::Error("Util.FtpDownloadData: " + bytes.Error());
        return {};
    }
    return FieldValue(std::move(*bytes));
}

bool Util::FtpUploadData(std::string_view url, const Engine::Bytes& data) {
    auto sent = Tool::FtpTransfer::Upload(url, data, FtpSettings());
    if (!sent) Engine::Log::Error("Util.FtpUploadData: " + sent.Error());
    return sent.Ok();
}

void Util::MY_DoFile(std::string_view file) {
    if (LuaManager* lua = Lua()) lua->MY_DoFile(file);
}

void Util::Log(std::string_view str) { Engine::Log::Info(str); }
void Util::LogWarning(std::string_view str) { Engine::Log::Warning(str); }
void Util::LogError(std::string_view str) { Engine::Log::Error(str); }

bool Util::NetAvailable() {
    return Engine::Application::InternetReachability() != Engine::NetworkReachability::NotReachable;
}

// False both when there is no connection and when the connection is of another kind; NetAvailable
// tells the two apart.
bool Util::IsWifi() {
    return Engine::Application::InternetReachability() == Engine::NetworkReachability::ViaLocalAreaNetwork;
}

// ThreadNumber gives the calling thread's own number, so the answer is about the caller.
bool Util::IsMainThread() { return ThreadNumber() == mainThreadId(); }

Engine::AnimationState Util::GetAniState(Ref<Engine::Animation> ani, std::string_view state) {
    if (!ani) return {};
    return ani->GetState(state).value_or(Engine::AnimationState{});
}

// Joins the names as "idle|run"; a null animation and one without states both give an empty
// string.
std::string Util::DumpAniStates(Ref<Engine::Animation> ani) {
    if (!ani) return {};
    std::string names;
    for (const std::string& name : ani->StateNames()) {
        if (!names.empty()) names += '|';
        names += name;
    }
    return names;
}

void Util::SetGridLayoutGroup(SceneObjectRef obj, int left, int right, int top, int bottom) {
    if (!obj) return;
    auto grid = obj->GetComponent<Engine::GridLayoutGroup>();
    if (!grid) return;
    grid->paddingLeft = left;
    grid->paddingRight = right;
    grid->paddingTop = top;
    grid->paddingBottom = bottom;
    // Lays out at once, so the new padding takes effect before the call returns. An object without
    // a grid has already returned, without a layout pass.
    RebuildLayout(*obj);
}

void Util::SetGridLayoutGroupSpacing(SceneObjectRef obj, float length, float height) {
    if (!obj) return;
    auto grid = obj->GetComponent<Engine::GridLayoutGroup>();
    if (!grid) return;
    grid->spacing = glm::vec2(length, height);
    RebuildLayout(*obj);
}

// Changes no setting and needs no layout group on the object; it only forces a layout pass, as
// does SetVerticalLayoutGroup.
void Util::SetHorizontalLayoutGroup(SceneObjectRef obj) {
    if (obj) RebuildLayout(*obj);
}

void Util::SetVerticalLayoutGroup(SceneObjectRef obj) {
    if (obj) RebuildLayout(*obj);
}

void Util::CopyRectTransformPosAndWH(RectRef source, RectRef destination, glm::vec2 offSetXY, glm::vec2 offSetWH) {
    (void)offSetXY;
    if (!source || !destination) return;
    auto corners = source->WorldCorners();
    // The corners are converted into the destination's parent space because its size is set in
    // those units: a source 200 world units wide under a parent scaled by 2 measures 100. Without
    // a parent, world units are used as they are.
    Engine::Transform* parent = destination->Owner().GetTransform().Parent();
    for (glm::vec3& corner : corners)
        if (parent) corner = parent->InverseTransformPoint(corner);
    // Puts the destination's pivot on the source's position, so rectangles with different pivots
    // do not line up edge to edge.
    MoveRectTo(*destination, source->Owner().GetTransform().Position());
    // Corners: 0 lower left, 1 upper left, 2 upper right, 3 lower right.
    destination->SetSizeWithCurrentAnchors(0, corners[3].x - corners[0].x + offSetWH.x);
    // Axis 0 above is the width and axis 1 the height. A measured width of 100 with an
    // `offSetWH.x` of 10 gives 110.
    destination->SetSizeWithCurrentAnchors(1, corners[2].y - corners[3].y + offSetWH.y);
}

void Util::SetTransformLocalPos(SceneObjectRef t, SceneObjectRef parent, float x, float y, float z, float ratationY,
                                float scale) {
    Place(t, parent, glm::vec3(x, y, z), false, ratationY, scale);
}

void Util::SetTransformPos(SceneObjectRef t, SceneObjectRef parent, float x, float y, float z, float ratationY,
                           float scale) {
    Place(t, parent, glm::vec3(x, y, z), true, ratationY, scale);
}

void Util::NormalTransform(SceneObjectRef t, SceneObjectRef parent) {
    if (!t) return;
    t->SetParent(parent, false);
    // glm's quaternion constructor takes w first, so (1, 0, 0, 0) is no rotation.
    t->GetTransform().SetLocalPose(glm::vec3(0), glm::quat(1, 0, 0, 0), glm::vec3(1));
}

// Walks the active objects twice, first for particle systems and then for animations, and returns
// the longest end found. An object with neither gives 0, and a null one gives -1.
float Util::GetEffectDelay(SceneObjectRef selObj) {
    if (!selObj) return -1;
    constexpr float kNever = std::numeric_limits<float>::max();
    float particles = 0;
    bool loops = false;
    VisitTree(*selObj, false, [&](SceneObject& object) {
        object.ForEachComponent<Engine::ParticleSystem>([&](Engine::ParticleSystem& system) {
            // Returning leaves only this visit; the walk goes on, and once a loop is found the
            // remaining systems are skipped here. Systems with emission off count for nothing,
            // even looping ones.
            if (loops || !system.emissionEnabled) return;
            if (system.looping) {
                loops = true;
                return;
            }
            // With delay 0.5, duration 5 and lifetime 1, a system with a positive emission rate
            // ends at 5.5; with rate 0 the duration drops out and it ends at 1.5.
            const float end = system.startDelay + (system.emissionRate > 0 ? std::max(system.duration, system.startLifetime)
                                                                            : system.startLifetime);
            particles = std::max(particles, end);
        });
    });
    // An infinite end never comes either.
    if (loops || particles >= kNever) return -1;
    float animations = 0;
    VisitTree(*selObj, false, [&](SceneObject& object) {
        object.ForEachComponent<Engine::Animation>([&](Engine::Animation& animation) {
            if (const Engine::AnimationClip* clip = animation.DefaultClip())
                animations = std::max(animations, clip->length);
        });
        object.ForEachComponent<Engine::Animator>([&](Engine::Animator& animator) {
            const auto& controller = animator.runtimeAnimatorController;
            // Only the controller's first clip is measured, just as only the default clip counts
            // for an Animation.
            if (controller && !controller->animationClips.empty())
                animations = std::max(animations, controller->animationClips.front().length);
        });
    });
    const float longest = std::max(particles, animations);
    return longest >= kNever ? -1 : longest;
}

// Each mount adds two strings to the result and one object to `ts`, which is appended to and not
// cleared. If `ts` starts empty, ts[i] belongs to result[2 * i] and result[2 * i + 1].
std::vector<std::string> Util::GetMounts(SceneObjectRef trf, std::vector<SceneObjectRef>& ts) {
    std::vector<std::string> result;
    if (!trf) return result;
    std::vector<SceneObject*> descendants;
    for (size_t i = 0; i < trf->ChildCount(); ++i)
        if (SceneObjectRef child = trf->Child(i))
            VisitTree(*child, true, [&](SceneObject& object) { descendants.push_back(&object); });
    // The walk lists parents before their children, so going through it backwards yields nested
    // mounts before the mounts that contain them.
    for (auto it = descendants.rbegin(); it != descendants.rend(); ++it) {
        SceneObject& mount = **it;
        if (!mount.Name().starts_with("Fx")) continue;
        ts.push_back(mount.Self());
        std::string path;
        // Builds the path upwards and stops before `trf`: a mount FxGlow under Body/Hand gets
        // "Body/Hand/" here and is stored as "Body/Hand/FxGlow".
        for (SceneObjectRef up = mount.Parent(); up && up.Get() != trf.Get(); up = up->Parent())
            path = up->Name() + "/" + path;
        result.push_back(mount.Name());
        result.push_back(path + mount.Name());
    }
    return result;
}

glm::vec3 Util::GetFootPos(SceneObjectRef go) {
    if (!go) return glm::vec3(0);
    // Skinned meshes win over plain ones, and within each kind the object's own renderer wins over
    // a descendant's.
    Ref<Engine::Renderer> renderer = go->GetComponent<Engine::SkinnedMeshRenderer>();
    if (!renderer) renderer = go->GetComponentInChildren<Engine::SkinnedMeshRenderer>();
    if (!renderer) renderer = go->GetComponent<Engine::MeshRenderer>();
    if (!renderer) renderer = go->GetComponentInChildren<Engine::MeshRenderer>();
    if (!renderer) return glm::vec3(0);
    const Engine::Bounds bounds = renderer->WorldBounds();
    const glm::vec3 foot(bounds.center.x, bounds.Min().y, bounds.center.z);
    // The offset leads from the bottom centre of the bounds to the object's origin: with the
    // origin at y 1 and the lowest point at y 0, y is 1. Adding it to a ground point gives the
    // position that stands the object there.
    return go->GetTransform().Position() - foot;
}

Util::SceneObjectRef Util::GetClickUI() {
    const auto& touches = Engine::Input::Touches();
    if (touches.empty()) return {};
    Ref<Engine::EventSystem> system = Engine::EventSystem::Current();
    // Only the first touch is tested; without an event system or a hit the result is null.
    if (!system || system->RaycastAll(touches.front().position).empty()) return {};
    return system->Owner().Self();
}

bool Util::IsAreaInsert(RectRef rectTrans1, RectRef rectTrans2) {
    if (!rectTrans1 || !rectTrans2) return false;
    const auto a = rectTrans1->WorldCorners();
    const auto b = rectTrans2->WorldCorners();
    // Corners: 0 lower left, 1 upper left, 2 upper right.
    const bool inside = b[0].x >= a[0].x && b[0].y >= a[0].y && b[1].x >= a[1].x && b[1].y <= a[1].y &&
                        b[2].x <= a[2].x && b[2].y <= a[2].y;
    if (inside) return false;
    return b[2].x > a[0].x && b[0].x < b[2].x;
}

void Util::ListenChange(Ref<Engine::ScrollRect> scrollRect, Engine::Callback<void()> onMoveCallback, bool add) {
    if (!scrollRect) return;
    if (onMoveCallback && add) {
        // The scroll position is dropped because the callback takes no arguments.
        scrollRect->onValueChanged.AddListener([onMoveCallback](glm::vec2) { onMoveCallback(); });
    } else {
        // Clears all the listeners of the scroll rectangle, not just this callback; a null
        // callback leads here too, even when `add` is true.
        scrollRect->onValueChanged.RemoveAllListeners();
    }
}

}  // namespace Qorvn
