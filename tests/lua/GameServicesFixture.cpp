#include "GameServicesFixture.h"

#include <openssl/evp.h>

#include <cstdio>

#include <lua.hpp>

#include "engine/platform/NetworkInterfaces.h"
#include "registry/AppConst.h"
#include "registry/AppFacade.h"
#include "registry/ManagerName.h"

namespace Vela::Testing {

GameServicesTest::GameServicesTest() {
    game = AppFacade::Instance().AddManager<Qorvn::GameManager>(ManagerName::Game);
}

GameServicesTest::~GameServicesTest() {
    Qorvn::GameManager::requestSent = nullptr;
    Qorvn::GameManager::CheckTimeoutSeconds = 15;
    Qorvn::GameManager::Initialize = false;
    AppConst::UseSettings({});
    Engine::NetworkInterfaces::Reset();
    server.Stop();
}

void GameServicesTest::StartServices(std::string_view extra) {
    std::string client =
        "Got = {}\n"
        "function Record(body) Got[#Got + 1] = body end\n"
        "GM = LuaHelper.GetGameManager()\n";
    client += extra;
    Start(client);
}

void GameServicesTest::SetGlobal(const char* name, std::string_view value) {
    lua_pushlstring(L(), value.data(), value.size());
    lua_setglobal(L(), name);
}

void GameServicesTest::Settle(int maxFrames) {
    for (int i = 0; i < maxFrames && engine->Web().Running() > 0; ++i) {
        engine->Web().WaitForActivity(std::chrono::milliseconds(20));
        engine->Step();
    }
    engine->Step();
}

std::vector<std::string> GameServicesTest::Got() {
    std::vector<std::string> got;
    lua_State* state = L();
    if (!state) return got;
    lua_getglobal(state, "Got");
    for (int i = 1; lua_istable(state, -1); ++i) {
        lua_rawgeti(state, -1, i);
        size_t length = 0;
        const char* text = lua_tolstring(state, -1, &length);
        const bool more = text != nullptr;
        if (more) got.emplace_back(text, length);
        lua_pop(state, 1);
        if (!more) break;
    }
    lua_pop(state, 1);
    return got;
}

void GameServicesTest::UseSettings(AppSettings settings) {
    ASSERT_FALSE(settings.Validate().has_value()) << *settings.Validate();
    AppConst::UseSettings(std::move(settings));
}

std::string Md5Of(std::string_view text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
    std::string hex;
    char byte[3];
    for (unsigned int i = 0; i < length; ++i) {
        std::snprintf(byte, sizeof byte, "%02x", digest[i]);
        hex += byte;
    }
    return hex;
}

}  // namespace Vela::Testing
