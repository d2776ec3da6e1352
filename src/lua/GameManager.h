#pragma once
// The game-services manager: starts the game once resources are ready, returns the client to the
// update scene on logout, and makes the scripts' HTTP calls outside the game-server connection
// (login and payment checks, word filtering, user-data reports, the public address, a plain GET).
// Registered at boot under "GameManager".
//
// Each call runs as a stepwise task on this component and hands the answer's body, bytes as the
// server sent them, to the script's callback. A call fails on a transport error, a limit or an
// HTTP status of 400 and above: it logs "<what>url:<url>,err=<reason>" and skips the callback
// (`HttpGetRequest` then calls it with "error"; `DirtyCheck2` stays silent). Bodies are bounded by
// the "ServiceMaxBodyBytes" setting; calls without a time-out of their own use the engine's web
// defaults (docs/engine-web.md).

#include <functional>
#include <string>

#include "engine/core/Callback.h"
#include "engine/core/Task.h"
#include "registry/Base.h"

namespace Vela::Engine {
struct WebRequestSpec;
}

namespace Qorvn {

class GameManager : public Vela::Base {
public:
    static constexpr std::string_view kTypeName = "GameManager";
    using RequestEnd = Vela::Engine::Callback<void(std::string)>;

    // GET url + md5(md5sign): the signature's 32 lower-case hex digits follow the URL directly.
    void LoginServerCheck(std::string url, std::string md5sign, RequestEnd requestEnd);
    void DirtyCheck(std::string url, std::string md5sign, RequestEnd requestEnd);
    // A blocking form POST of the one field "content" (after one frame); fails silently.
    void DirtyCheck2(std::string url, std::string content, RequestEnd requestEnd);
    void ChatCheck(std::string url, RequestEnd requestEnd);
    // GET of the address-echo endpoint (the "IpEchoUrl" setting).
    void GteUserIp(RequestEnd requestEnd);
    void PayServerCheck(std::string url, std::string md5sign, RequestEnd requestEnd);
    // Every "IPAddress" in `url` and `md5sign` becomes the device's IPv4 address before signing.
    void UploadUserData(std::string url, std::string md5sign, RequestEnd requestEnd);
    void HttpGetRequest(std::string url, RequestEnd requestEnd);

    // The resource check's last step: the resource manager switches to bundle mode, the game's
    // root UI is loaded, the scripts start, then the game counts as initialised.
    void OnResourceInited();
    // Logout: the root UI goes now; then, one step per frame at its end, the connection, the
    // scripts, memory, and the update scene "ResUpdate" in place of the open scenes.
    void BackLoginView();

    // Keeps the screen awake and the display full screen.
    void OnCreate() override;
    // Disposes the connection, unloads every bundle, clears memory and closes the scripts.
    void OnDestroy() override;

    static inline bool Initialize = false;
    std::string IpConfig;
    bool IsLoadingSuccess = true;

    // Loads the root UI; the launch manager (a module above this one) sets it at boot.
    static inline std::function<void()> InitGameAndStartCheckRes;
    // The time-out of the payment check and the data report, 15 seconds; tests shorten it.
    static inline double CheckTimeoutSeconds = 15;
    // Sees every request as it is sent (tests check what reaches the engine).
    static inline std::function<void(const Vela::Engine::WebRequestSpec&)> requestSent;

private:
    // GET `url`; on failure logs `what` + "url:{0},err={1}" (and calls back "error" when asked).
    Vela::Engine::Task GetText(std::string url, double timeoutSeconds, std::string what,
                               RequestEnd requestEnd, bool callBackOnError);
    Vela::Engine::Task PostForm(std::string url, std::string content, RequestEnd requestEnd);
    Vela::Engine::Task ReloadUpdateScene();
    void ClearMemory();
};

}  // namespace Qorvn
