#pragma once
// The per-frame driver on the manager host: steps the timers, then runs the server connection,
// every frame from its creation on. One per process.

#include "engine/core/Component.h"

namespace Core::Net {
class ClientSocket;
}

namespace Vela {

class TimerManager;

class TotalManager : public Engine::Component {
public:
    static constexpr std::string_view kTypeName = "TotalManager";

    // The existing driver, or a new one added to the scene object "GameManager" (null, with an
    // error logged, when there is no such object).
    static TotalManager* GetInstance();

    TotalManager();
    ~TotalManager() override;

    void OnCreate() override;
    void OnUpdate() override;

private:
    static inline TotalManager* _instance = nullptr;
    TimerManager* _timerManager = nullptr;
    Core::Net::ClientSocket* _clientSocket = nullptr;
};

}  // namespace Vela
