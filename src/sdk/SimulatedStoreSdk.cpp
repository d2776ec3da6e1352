/*
 * Plays the phone's part on the desktop. Invoke records the call and picks a JSON text from the
 * configured answers, Answer queues it on the engine's main queue, and Deliver queues itself again
 * until the delay has run out, then hands the text to the SDKManager. Only "quit" and
 * "getChannelType" give their result as the return value. Queued steps hold copies and a weak
 * flag, never a pointer to this object, so it may be destroyed while answers are under way.
 */
#include "sdk/SimulatedStoreSdk.h"

#include <nlohmann/json.hpp>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "registry/AppFacade.h"
#include "sdk/SDKManager.h"

namespace Vela::Sdk {
namespace {

using AnswerJson = nlohmann::ordered_json;

// Codes travel as JSON strings, "3" for a login success.
std::string Code(int code) { return std::to_string(code); }

std::string UserAnswer(int code, const SimulatedSdkAnswers::User& user) {
    return AnswerJson{{"code", Code(code)}, {"userid", user.userId}, {"token", user.token}, {"account", user.account}}
        .dump();
}

std::string CodeOnly(int code) { return AnswerJson{{"code", Code(code)}}.dump(); }

// One frame of the wait: the answer goes out on the last one, like a message from the phone's
// Java side to the scene object that carries the manager.
void Deliver(std::weak_ptr<bool> alive, std::string json, int framesLeft) {
    // The flag expires with the SDK that owns it, which ends the chain at its next step.
    if (alive.expired()) return;
    Engine::Engine* engine = Engine::Engine::Current();
    if (!engine) return;
    // With a delay of 3 the runs see 3, 2 and 1, and the third one delivers.
    if (framesLeft > 1) {
        engine->MainQueue().Post([alive, json = std::move(json), framesLeft] { Deliver(alive, json, framesLeft - 1); });
        return;
    }
    // Looked up at delivery, not at the call, so the manager present by then gets the answer.
    Engine::Ref<Engine::SceneObject> host = AppFacade::Instance().AppGameManager();
    Engine::Ref<SDKManager> manager = host ? host->GetComponent<SDKManager>() : nullptr;
    if (!manager) {
        Engine::Log::Warning("simulated store SDK: no SDKManager on the manager host; an answer was dropped");
        return;
    }
    manager->PlatformCallBack(json);
}

}  // namespace

SimulatedStoreSdk::SimulatedStoreSdk(SimulatedSdkAnswers answers) : m_answers(std::move(answers)) {}

// An unknown field gives 0, and Invoke on target 0 does nothing but record the call.
PhoneBridge::JavaObject SimulatedStoreSdk::PlayerStatic(const std::string& field) {
    return field == "currentActivity" ? kActivity : 0;
}

// Goes through the queue even with a delay of 1, so the answer does not arrive inside the call
// that asked for it.
void SimulatedStoreSdk::Answer(std::string json) {
    Engine::Engine* engine = Engine::Engine::Current();
    if (!engine) return;
    std::weak_ptr<bool> alive = m_alive;
    const int frames = m_answers.delayFrames;
    engine->MainQueue().Post([alive, json = std::move(json), frames] { Deliver(alive, json, frames); });
}

int SimulatedStoreSdk::Invoke(JavaObject target, const std::string& method, const std::optional<std::string>& argument,
                              Returns) {
    // Recorded before the target check, so calls on a wrong target are kept too; a missing
    // argument is stored as empty text.
    m_calls.push_back({method, argument.value_or("")});
    if (target != kActivity) return 0;
    const SimulatedSdkAnswers& a = m_answers;
    // "channel_id" is the decimal text of the same number that "getChannelType" returns, so the
    // two agree.
    if (method == "Init") {
        if (a.initSucceeds)
            Answer(AnswerJson::object({{"code", Code(SDKManager::CODE_INIT_SUCCESS)},
                                   {"game_id", a.gameId},
                                   {"partner_id", a.partnerId},
                                   {"channel_id", std::to_string(a.channelType)}})
                       .dump());
        else
            Answer(CodeOnly(SDKManager::CODE_INIT_FAILURE));
    } else if (method == "Login" || method == "reLogin") {
        if (!a.loginSucceeds) {
            Answer(CodeOnly(SDKManager::CODE_LOGIN_FAILURE));
        } else {
            // Queued before the service flag with the same delay, as the flag is meant to follow
            // the login.
            Answer(UserAnswer(SDKManager::CODE_LOGIN_SUCCESS, a.login));
            if (a.serviceFlag)
                Answer(AnswerJson{{"code", Code(SDKManager::CODE_SERVICEFLAG)}, {"serviceFlag", *a.serviceFlag}}.dump());
        }
    } else if (method == "switchAccount") {
        if (a.switchSucceeds) Answer(UserAnswer(SDKManager::CODE_SWITCH_ACCOUNT_SUCCESS, a.switchTo));
        else Answer(CodeOnly(SDKManager::CODE_SWITCH_ACCOUNT_FAILURE));
    } else if (method == "LogOut") {
        Answer(CodeOnly(a.logoutSucceeds ? SDKManager::CODE_LOGOUT_SUCCESS : SDKManager::CODE_LOGOUT_FAILURE));
    } else if (method == "Pay") {
        Answer(CodeOnly(a.paySucceeds ? SDKManager::CODE_PAY_SUCCESS : SDKManager::CODE_PAY_FAILURE));
    } else if (method == "quit") {
        return a.quit ? 1 : 0;
    } else if (method == "getChannelType") {
        return a.channelType;
    }
    // "checkSelfPermission" answers 0, the phone's "granted"; other methods answer nothing.
    return 0;
}

}  // namespace Vela::Sdk
