#pragma once
// Base of the manager components: cached access to the registry and the other managers. Each
// accessor fetches its manager from the registry by name when the cache is empty or its target
// was destroyed, and keeps it.
//
// The accessors are templates whose type defaults to the manager's class, so this low module
// needs only the names of the manager classes; the code that calls an accessor includes the
// manager's header.

#include "registry/AppFacade.h"
#include "registry/ManagerName.h"
#include "engine/core/Component.h"

namespace Qorvn {
class LuaManager;
class ResourceManager;
}  // namespace Qorvn

namespace Vela {

class SoundManager;
class SDKManager;
class ThreadManager;

class Base : public Engine::Component {
public:
    AppFacade& Facade() { return AppFacade::Instance(); }

    static constexpr std::string_view kTypeName = "Base";

    template <class T = Qorvn::LuaManager>
    Engine::Ref<T> LuaManager() { return Cached<T>(_mLuaMgr, ManagerName::Lua); }
    template <class T = Qorvn::ResourceManager>
    Engine::Ref<T> ResManager() { return Cached<T>(_mResMgr, ManagerName::Resource); }
    template <class T = Vela::SoundManager>
    Engine::Ref<T> SoundManager() { return Cached<T>(_mSoundMgr, ManagerName::Sound); }
    template <class T = Vela::ThreadManager>
    Engine::Ref<T> ThreadManager() { return Cached<T>(_mThreadMgr, ManagerName::Thread); }
    template <class T = Vela::SDKManager>
    Engine::Ref<T> SDKManager() { return Cached<T>(_mSDKMgr, ManagerName::SDK); }

private:
    template <class T>
    Engine::Ref<T> Cached(Engine::Ref<Engine::Component>& cache, std::string_view name) {
        if (!cache) cache = AppFacade::Instance().GetManager<Engine::Component>(name);
        return Engine::RefCast<T>(cache);
    }

    Engine::Ref<Engine::Component> _mLuaMgr;
    Engine::Ref<Engine::Component> _mResMgr;
    Engine::Ref<Engine::Component> _mSoundMgr;
    Engine::Ref<Engine::Component> _mThreadMgr;
    Engine::Ref<Engine::Component> _mSDKMgr;
};

}  // namespace Vela
