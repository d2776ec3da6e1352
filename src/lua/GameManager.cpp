/*
 * Makes the scripts' HTTP calls and drives the start, logout and teardown of the game. The public
 * call methods complete the URL or form and start a task: GetText awaits a request in the engine's
 * shared transfer set, while PostForm fetches in one blocking call. OnResourceInited brings up
 * resources, root UI and scripts in that order. BackLoginView takes the game down through
 * ReloadUpdateScene over several frames, and OnDestroy does a similar teardown at once.
 */
#include "lua/GameManager.h"

#include <openssl/evp.h>

#include "assets/ResourceManager.h"
#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/LogText.h"
#include "engine/core/SceneManager.h"
#include "engine/core/SceneObject.h"
#include "engine/web/CurlSupport.h"
#include "engine/web/WebRequests.h"
#include "lua/LuaLooper.h"
#include "lua/LuaManager.h"
#include "net/ClientSocket.h"
#include "net/IPHelper.h"
#include "registry/AppConst.h"
#include "update/LaunchState.h"

namespace Qorvn {
namespace {

namespace Engine = Vela::Engine;
using Engine::Log;

// 32 lower-case hex digits of the MD5 of the text's bytes.
std::string Md5Hex(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr) != 1) return {};
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned int i = 0; i < length; ++i) {
        // High four bits first: the byte 0x3F becomes "3f", and MD5's 16 bytes give 32 digits.
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    return hex;
}

// application/x-www-form-urlencoded: letters, digits and "*-._" stay, a blank becomes "+", every
// other byte (UTF-8 of Chinese text included) "%XX".
std::string FormEncode(std::string_view text) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string encoded;
    // Unsigned, so a byte above 0x7F gives an index from 0 to 15 below and not a negative one. "a
    // b+" becomes "a+b%2B", which keeps a real plus apart from a blank.
    for (unsigned char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '*' || c == '-' || c == '.' || c == '_';
        if (plain) {
            encoded += static_cast<char>(c);
        } else if (c == ' ') {
            encoded += '+';
        } else {
            encoded += '%';
            encoded += kDigits[c >> 4];
            encoded += kDigits[c & 0x0F];
        }
    }
    return encoded;
}

// The text to replace must not be empty, as it would match without end. The search goes on behind
// the inserted text, so a replacement that contains the searched text is not replaced again.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The services' bound on a body; the time-out of the whole request when the call states one.
Engine::WebRequestOptions ServiceOptions(double timeoutSeconds) {
    Engine::WebRequestOptions options;
    options.maxBodyBytes = Vela::AppConst::CurrentSettings().ServiceMaxBodyByteCount();
    options.timeoutSeconds = timeoutSeconds;
    return options;
}

// "登录失败url:{0},err={1}"-style lines; the URL came from a script and is escaped for the log.
std::string FailureLine(std::string_view what, std::string_view url, std::string_view reason) {
    return std::string(what) + "url:" + Engine::EscapeForLog(url, 2048) + ",err=" + std::string(reason);
}

// WebTransfer sets a whole-request limit only above zero, so with 0 just the connect and stall
// limits bound the call.
constexpr double kNoTimeout = 0;

}  // namespace

// The URL is complete before the task starts. The final false means that a failure is logged and
// the callback is not called.
void GameManager::LoginServerCheck(std::string url, std::string md5sign, RequestEnd requestEnd) {
    StartTask(GetText(url + Md5Hex(md5sign), kNoTimeout, "登录失败", std::move(requestEnd), false));
}

void GameManager::DirtyCheck(std::string url, std::string md5sign, RequestEnd requestEnd) {
    StartTask(GetText(url + Md5Hex(md5sign), kNoTimeout, "屏蔽字验证失败", std::move(requestEnd), false));
}

void GameManager::DirtyCheck2(std::string url, std::string content, RequestEnd requestEnd) {
    StartTask(PostForm(std::move(url), std::move(content), std::move(requestEnd)));
}

void GameManager::ChatCheck(std::string url, RequestEnd requestEnd) {
    StartTask(GetText(std::move(url), kNoTimeout, "屏蔽字验证失败", std::move(requestEnd), false));
}

void GameManager::GteUserIp(RequestEnd requestEnd) {
    StartTask(GetText(Vela::AppConst::CurrentSettings().ipEchoUrl, kNoTimeout, "获取用户IP失败",
                      std::move(requestEnd), false));
}

void GameManager::PayServerCheck(std::string url, std::string md5sign, RequestEnd requestEnd) {
    StartTask(
        GetText(url + Md5Hex(md5sign), CheckTimeoutSeconds, "充值认证失败", std::move(requestEnd), false));
}

void GameManager::UploadUserData(std::string url, std::string md5sign, RequestEnd requestEnd) {
    // Both strings get the same address before Md5Hex runs, so the signed text agrees with the
    // URL. Without an IPv4 address the placeholder becomes empty: "ip=IPAddress" turns into "ip=".
    const std::string ip = Vela::IPHelper::GetIP(Vela::ADDRESSFAM::IPv4).value_or("");
    ReplaceAll(url, "IPAddress", ip);
    ReplaceAll(md5sign, "IPAddress", ip);
    StartTask(
        GetText(url + Md5Hex(md5sign), CheckTimeoutSeconds, "上报数据失败", std::move(requestEnd), false));
}

void GameManager::HttpGetRequest(std::string url, RequestEnd requestEnd) {
    StartTask(GetText(std::move(url), kNoTimeout, "Http 请求失败", std::move(requestEnd), true));
}

// The strings are taken by value because the coroutine outlives the call that starts it, and
// references could dangle across co_await. The URL is copied into the spec, not moved, as the
// failure line needs it later.
Engine::Task GameManager::GetText(std::string url, double timeoutSeconds, std::string what,
                                  RequestEnd requestEnd, bool callBackOnError) {
    auto spec = Engine::WebRequestSpec::Get(url, ServiceOptions(timeoutSeconds));
    if (requestSent) requestSent(spec);
    // Owned by this manager: its destruction cancels the request and ends the task.
    auto request = Engine::Engine::Instance().Web().Send(std::move(spec), Engine::Ref<Engine::Object>(this));
    co_await request;
    if (!request->Succeeded()) {
        const std::string reason = request->Cancelled() ? std::string("cancelled")
                                                        : Engine::FailureReason(request->Error(), "GET", url);
        Log::Error(FailureLine(what, url, reason));
        if (callBackOnError && requestEnd) requestEnd("error");
        co_return;
    }
    if (requestEnd) requestEnd(request->Text());
}

Engine::Task GameManager::PostForm(std::string url, std::string content, RequestEnd requestEnd) {
    // Blocks the main thread while it runs, so it is bounded as a whole, not only while stalled.
    const double timeout = Vela::AppConst::CurrentSettings().ServicePostTimeout();
    Engine::WebRequestOptions options = ServiceOptions(timeout);
    // Caps the connect and stall limits at the whole limit: with a timeout of 5, a connect limit
    // of 10 becomes 5 and one of 3 stays.
    options.connectTimeoutSeconds = std::min(options.connectTimeoutSeconds, timeout);
    options.stallTimeoutSeconds = std::min(options.stallTimeoutSeconds, timeout);
    auto spec = Engine::WebRequestSpec::Post(std::move(url), "content=" + FormEncode(content),
                                             "application/x-www-form-urlencoded", options);
    // Waiting a frame lets DirtyCheck2 return before the blocking fetch, so the callback does not
    // run inside the script's own call.
    co_await Engine::NextFrame();
    if (requestSent) requestSent(spec);
    const Engine::WebResponse response = Engine::WebRequest::Fetch(spec);
    if (!response.Ok()) co_return;
    if (requestEnd) requestEnd(response.body);
}

void GameManager::OnResourceInited() {
    Log::Info("GameManager OnResourceInited");
    // A missing manager is logged and the later steps still run. Initialize is set last, so it
    // does not read true because of this call until the steps before it have run.
    if (auto resources = ResManager())
        resources->Initialize();
    else
        Log::Error("OnResourceInited: no ResourceManager registered");
    if (InitGameAndStartCheckRes) InitGameAndStartCheckRes();
    if (auto lua = LuaManager())
        lua->InitStart();
    else
        Log::Error("OnResourceInited: no LuaManager registered");
    Initialize = true;
}

void GameManager::BackLoginView() {
    if (auto uiRoot = Engine::SceneObject::Find("UIRoot")) Engine::Engine::Instance().Destroy(*uiRoot);
    // The task waits for the end of the frame before its first step, so the launch state below is
    // reset before the connection and the scripts go.
    StartTask(ReloadUpdateScene());
    auto& launch = Vela::Scence::Launch::LaunchState::Get();
    launch.info.v_SetUpdateVal_Tips_Lock = false;
    launch.info.v_IsDownLoadingFullRes = false;
    if (!launch.logic.SandBoxIsHaveFullTxt()) {
        launch.logic.ClearSplitDownMes();
        launch.info.ResetData();
    }
}

// The scripts and the LuaLooper on the same owner go in one step, so no frame passes between
// closing the one and destroying the other. Managers are fetched again after the waits, because
// they may have gone in the meantime, and a missing one is skipped.
Engine::Task GameManager::ReloadUpdateScene() {
    co_await Engine::EndOfFrame();
    Vela::ClientSocket::GetInstance().Dispose();
    co_await Engine::EndOfFrame();
    if (auto lua = LuaManager()) lua->Close();
    if (auto looper = Owner().GetComponent<LuaLooper>()) Engine::Engine::Instance().Destroy(*looper);
    co_await Engine::EndOfFrame();
    ClearMemory();
    co_await Engine::EndOfFrame();
    Engine::SceneManager::LoadScene("ResUpdate");
    if (auto resources = ResManager()) resources->ClearHasLoadMainfestAB();
}

// A full collection of the scripts' garbage; the engine releases assets with their last user.
void GameManager::ClearMemory() {
    if (auto lua = LuaManager()) lua->LuaGC();
}

void GameManager::OnCreate() {
    Engine::Screen::SetSleepTimeout(Engine::Screen::kNeverSleep);
    Engine::Screen::SetFullScreen(true);
}

// Runs without waits, unlike ReloadUpdateScene. Garbage is collected before Close here, while this
// teardown has not yet closed the scripts.
void GameManager::OnDestroy() {
    Vela::ClientSocket::GetInstance().Dispose();
    if (auto resources = ResManager()) resources->UnLoadAllAb();
    ClearMemory();
    if (auto lua = LuaManager()) lua->Close();
}

}  // namespace Qorvn
