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

    template <class T = Qorvn::LuaManager>
    T* LuaManager() { return Cached<T>(_mLuaMgr, ManagerName::Lua); }
    template <class T = Qorvn::ResourceManager>
    T* ResManager() { return Cached<T>(_mResMgr, ManagerName::Resource); }
    template <class T = Vela::SoundManager>
    T* SoundManager() { return Cached<T>(_mSoundMgr, ManagerName::Sound); }
    template <class T = Vela::ThreadManager>
    T* ThreadManager() { return Cached<T>(_mThreadMgr, ManagerName::Thread); }
    template <class T = Vela::SDKManager>
    T* SDKManager() { return Cached<T>(_mSDKMgr, ManagerName::SDK); }

private:
    template <class T>
    T* Cached(Engine::Ref<Engine::Component>& cache, std::string_view name) {
        if (!cache) cache = AppFacade::Instance().GetManager<Engine::Component>(name);
        return dynamic_cast<T*>(cache.Get());
    }

    Engine::Ref<Engine::Component> _mLuaMgr;
    Engine::Ref<Engine::Component> _mResMgr;
    Engine::Ref<Engine::Component> _mSoundMgr;
    Engine::Ref<Engine::Component> _mThreadMgr;
    Engine::Ref<Engine::Component> _mSDKMgr;
};

}  // namespace Vela
