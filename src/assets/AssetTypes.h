#pragma once
// The small records of the resource manager: where an asset lives, a waiting asynchronous asset
// request, and a waiting remote-image request.

#include <functional>
#include <string>
#include <vector>

#include "engine/core/Callback.h"
#include "engine/core/Object.h"
#include "engine/core/TypeInfo.h"

namespace Qorvn {

// Receives a loaded asset, an instance of it, or null.
// A load's completion: native code or a script's function.
using ObjectCallback = Vela::Engine::Callback<void(Vela::Engine::Ref<Vela::Engine::Object>)>;

// An asset's bundle path and its name inside the bundle (may be empty).
struct SPathInfo {
    std::string AbPath;
    std::string AssetName;
    friend bool operator==(const SPathInfo&, const SPathInfo&) = default;
};

// One asynchronous asset request waiting for its bundle.
struct LoadAssetRequest {
    std::string assetName;
    const Vela::Engine::TypeInfo* type = nullptr;  // null: any asset
    ObjectCallback endFun;
    bool isNeedGo = false;
};

// One image request waiting for its file.
struct DownLoadFileInfo {
    std::string v_PathName;  // full sandbox path of the PNG file
    std::string v_resName;   // image key: lower-cased image path + ".png"
    std::vector<ObjectCallback> v_FinshCB;
    bool v_IsNeedSprite = false;

    void AddSameDownLoadCB(ObjectCallback cb) {
        if (cb) v_FinshCB.push_back(std::move(cb));
    }
    // Calls every callback with `result`, in the order they were added.
    void Deliver(Vela::Engine::Ref<Vela::Engine::Object> result) const {
        for (const ObjectCallback& cb : v_FinshCB)
            if (cb) cb(result);
    }
    bool HasCallback() const {
        for (const ObjectCallback& cb : v_FinshCB)
            if (cb) return true;
        return false;
    }
};

}  // namespace Qorvn
