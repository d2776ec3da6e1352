#pragma once
// The scripts' utility surface, and the framework's way into the scripts by module and function
// name. Main thread only, except the FTP transfers, which block the calling thread and may run on
// any. Failures are logged and return nothing (nil to scripts); only `md5file` raises an error.
// See docs/lua-util.md.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Engine.h"
#include "engine/core/FieldValue.h"
#include "engine/core/SceneObject.h"
#include "lua/LuaManager.h"

namespace Vela::Engine {
class Animation;
struct AnimationState;
class RectTransform;
class ScrollRect;
}  // namespace Vela::Engine

namespace Qorvn {

class Util {
public:
    static constexpr std::string_view kTypeName = "Util";
    using SceneObjectRef = Vela::Engine::Ref<Vela::Engine::SceneObject>;
    using RectRef = Vela::Engine::Ref<Vela::Engine::RectTransform>;

    // "Leave it" for the optional rotation and scale of the placement calls.
    static constexpr float kKeep = std::numeric_limits<float>::lowest();

    // The default cipher key: the "UtilKey" setting when the class is first used; scripts may
    // replace it.
    static std::string& KEY();
    // The number of the thread that first used the class (the main thread).
    static std::int32_t mainThreadId();

    // Calls into the scripts by module + "." + func.
    static void CallMethod(std::string_view module, std::string_view func);
    template <class A>
    static void CallMethod(std::string_view module, std::string_view func, const A& arg1) {
        if (LuaManager* lua = Lua()) lua->CallFunction(Path(module, func), arg1);
    }
    template <class A, class B>
    static void CallMethod(std::string_view module, std::string_view func, const A& arg1, const B& arg2) {
        if (LuaManager* lua = Lua()) lua->CallFunction(Path(module, func), arg1, arg2);
    }
    template <class R>
    static R InvokeMethod(std::string_view module, std::string_view func) {
        LuaManager* lua = Lua();
        return lua ? lua->InvokeFunction<R>(Path(module, func)) : R{};
    }
    template <class R, class A>
    static R InvokeMethod(std::string_view module, std::string_view func, const A& arg1) {
        LuaManager* lua = Lua();
        return lua ? lua->InvokeFunction<R, A>(Path(module, func), arg1) : R{};
    }

    // Conversions: a number, a numeric text or a boolean; nil (logged) for anything else and for
    // values out of range. Nil converts to 0.
    static Vela::Engine::FieldValue Int(const Vela::Engine::FieldValue& o);
    static Vela::Engine::FieldValue Long(const Vela::Engine::FieldValue& o);
    // Rounded to 2 decimals, halves to even.
    static Vela::Engine::FieldValue Float(const Vela::Engine::FieldValue& o);
    static std::string Uid(std::string_view uid);
    static bool StringContains(std::string_view str, std::string_view s);
    static std::int64_t GetTime();

    static SceneObjectRef Child(SceneObjectRef go, std::string_view subnode);
    static SceneObjectRef Peer(SceneObjectRef go, std::string_view subnode);
    static SceneObjectRef Instantiate(SceneObjectRef obj, SceneObjectRef parent, bool isWorldSpace);
    // The component T on the descendant at `subnode`; null when either is missing.
    template <class T>
    static Vela::Engine::Ref<T> Get(SceneObjectRef go, std::string_view subnode) {
        SceneObjectRef child = Child(go, subnode);
        return child ? child->GetComponent<T>() : Vela::Engine::Ref<T>{};
    }
    // Destroys every T on `go` at once, then adds a fresh one.
    template <class T>
    static Vela::Engine::Ref<T> Add(SceneObjectRef go) {
        if (!go) return {};
        for (auto& old : go->GetComponents<T>())
            if (old) go->GetEngine().DestroyImmediate(*old.Get());
        return go->AddComponent<T>();
    }

    static std::string md5(std::string_view source);
    // Throws "md5file() fail, error:" + the reason, which scripts receive as a Lua error.
    static std::string md5file(std::string_view file);
    // DES-CBC, PKCS#7 padding, key and IV the 8 ASCII bytes of `sKey`; upper-case hex. Nil
    // (logged) for a key that is not 8 ASCII bytes, and for text that is not such hex or does not
    // decrypt.
    static Vela::Engine::FieldValue Encrypt(std::string_view pToEncrypt, std::string_view sKey);
    static Vela::Engine::FieldValue Decrypt(std::string_view pToDecrypt, std::string_view sKey);

    static void ClearChild(SceneObjectRef go);
    static void ClearSecondChild(SceneObjectRef go);
    static void ClearMemory();
    static void UnloadUnusedAssets();

    // The file's text, or nil (logged) when it cannot be read.
    static Vela::Engine::FieldValue GetFileText(std::string_view path);
    // False (logged) when it cannot be written.
    static bool WriteFile(std::string_view path, std::string_view str);
    // With the FTP account, time-out and size bound of the settings (FtpTransfer.h).
    static Vela::Engine::FieldValue FtpDownloadData(std::string_view url);
    static bool FtpUploadData(std::string_view url, const Vela::Engine::Bytes& data);

    static void MY_DoFile(std::string_view file);
    static void Log(std::string_view str);
    static void LogWarning(std::string_view str);
    static void LogError(std::string_view str);

    static bool NetAvailable();
    static bool IsWifi();
    static bool IsMainThread();
    static bool CheckEnvironment() { return true; }
    static int CheckRuntimeFile() { return 0; }

    // A byte buffer that scripts receive as a Lua string.
    static Vela::Engine::Bytes ConvertToLuaBuffer(const Vela::Engine::Bytes& bytes) { return bytes; }

    // The state of that name (an empty state, name "", when there is none).
    static Vela::Engine::AnimationState GetAniState(Vela::Engine::Ref<Vela::Engine::Animation> ani,
                                                    std::string_view state);
    static std::string DumpAniStates(Vela::Engine::Ref<Vela::Engine::Animation> ani);

    static void SetGridLayoutGroup(SceneObjectRef obj, int left, int right, int top, int bottom);
    static void SetGridLayoutGroupSpacing(SceneObjectRef obj, float length, float height);
    static void SetHorizontalLayoutGroup(SceneObjectRef obj);
    static void SetVerticalLayoutGroup(SceneObjectRef obj);
    // `offSetXY` is accepted and not applied, as callers have always had it.
    static void CopyRectTransformPosAndWH(RectRef source, RectRef destination, glm::vec2 offSetXY = {},
                                          glm::vec2 offSetWH = {});

    static void SetTransformLocalPos(SceneObjectRef t, SceneObjectRef parent, float x, float y, float z,
                                     float ratationY = kKeep, float scale = kKeep);
    static void SetTransformPos(SceneObjectRef t, SceneObjectRef parent, float x, float y, float z,
                                float ratationY = kKeep, float scale = kKeep);
    static void NormalTransform(SceneObjectRef t, SceneObjectRef parent);

    // Seconds until the effect has played out; -1 when it never does.
    static float GetEffectDelay(SceneObjectRef selObj);
    // Name and path (relative to `trf`) of every descendant named "Fx..." from last to first;
    // `ts` receives the objects in the same order.
    static std::vector<std::string> GetMounts(SceneObjectRef trf, std::vector<SceneObjectRef>& ts);
    static glm::vec3 GetFootPos(SceneObjectRef go);

    static SceneObjectRef GetClickUI();
    static bool IsAreaInsert(RectRef rectTrans1, RectRef rectTrans2);
    static void ListenChange(Vela::Engine::Ref<Vela::Engine::ScrollRect> scrollRect,
                             Vela::Engine::Callback<void()> onMoveCallback, bool add);

private:
    static LuaManager* Lua();
    static std::string Path(std::string_view module, std::string_view func);
};

}  // namespace Qorvn
