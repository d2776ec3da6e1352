/*
 * Attaches a driver component to the manager host and lets it step the timers and the server
 * connection. The constructor publishes the instance, OnCreate connects the socket to its message
 * names, send actions and the Lua scripts, and OnUpdate works through the two pointers OnCreate
 * stored.
 */
#include "boot/TotalManager.h"

#include "registry/TimerManager.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "net/ClientSocket.h"
#include "net/NetUtils.h"
#include "lua/LuaManager.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"

namespace Vela {

TotalManager* TotalManager::GetInstance() {
    if (_instance) return _instance;
    Engine::Ref<Engine::SceneObject> host = Engine::SceneObject::Find("GameManager");
    if (!host) {
        Engine::Log::Error("TotalManager: the scene has no object \"GameManager\"");
        return nullptr;
    }
    // The constructor sets _instance while the component is being added, so the next call returns
    // at the first line.
    return host->AddComponent<TotalManager>().Get();
}

TotalManager::TotalManager() { _instance = this; }

TotalManager::~TotalManager() {
    // If a later driver has taken over _instance, destroying the older one must not clear it.
    if (_instance == this) _instance = nullptr;
}

void TotalManager::OnCreate() {
    _timerManager = &TimerManager::GetInstance();
    using Core::Net::NetUtils;
    // The connection's script hooks reach the scripts through the Lua manager.
    NetUtils::SetScriptCall([](std::string_view name, const Engine::FieldList& args) -> std::optional<Engine::FieldList> {
        // Fetched on each call, so the hook holds on to no manager; nullopt means none is
        // registered.
        auto lua = AppFacade::Instance().GetManager<Qorvn::LuaManager>(ManagerName::Lua);
        if (!lua) return std::nullopt;
        return lua->CallFunction(name, args);
    });
    _clientSocket = &Core::Net::ClientSocket::GetInstance();
    _clientSocket->Init(&NetUtils::MsgNameFun);
    _clientSocket->SetSendAction(&NetUtils::SendHurtBeat, &NetUtils::SendProtoCount, &NetUtils::SendProtoClean,
                                 &NetUtils::SendOperationVerify, nullptr, nullptr);
}

void TotalManager::OnUpdate() {
    if (_timerManager) _timerManager->Tick();
    if (_clientSocket) _clientSocket->Run();
}

}  // namespace Vela
