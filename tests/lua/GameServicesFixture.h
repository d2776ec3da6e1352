#pragma once
// A Lua state with the game-services manager next to it and a local HTTP server: scripts call the
// manager through the binding, callbacks land in the global table `Got`.

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "LuaFixture.h"
#include "engine/web/WebRequests.h"
#include "lua/GameManager.h"
#include "registry/AppSettings.h"
#include "support/TestHttpServer.h"

namespace Vela::Testing {

class GameServicesTest : public LuaTest {
public:
    GameServicesTest();
    ~GameServicesTest() override;

    // Starts the state with `Got`, `Record` (appends its argument to `Got`) and `GM`.
    void StartServices(std::string_view extra = "");
    // Sets the Lua global `name` to the text `value`.
    void SetGlobal(const char* name, std::string_view value);
    // Runs `chunk`, then frames until `done` holds (network activity awaited between frames).
    template <class Done>
    void RunUntil(std::string_view chunk, Done done, int maxFrames = 2000) {
        ASSERT_TRUE(Run(chunk)) << lastError;
        for (int i = 0; i < maxFrames && !done(); ++i) {
            engine->Web().WaitForActivity(std::chrono::milliseconds(20));
            engine->Step();
        }
        ASSERT_TRUE(done()) << "still waiting after " << maxFrames << " frames: " << chunk;
    }
    // Frames until no engine request runs any more, then one more.
    void Settle(int maxFrames = 2000);
    // What the callbacks received, bytes as they came.
    std::vector<std::string> Got();
    std::vector<std::string> Errors() const { return log.Messages(Engine::LogLevel::Error); }
    void UseSettings(AppSettings settings);

    TempFolder served;
    TestHttpServer server{served.Path()};
    Engine::Ref<Qorvn::GameManager> game;
};

// 32 lower-case hex digits of the MD5 of `text`, computed here independently of the client.
std::string Md5Of(std::string_view text);

}  // namespace Vela::Testing
