/*
 * Gives each test a new connection and puts the process-wide settings back to known values before
 * and after it. The connect and queue helpers only wait, so received messages stay queued, while
 * the frame helpers call Run on each step and so deliver them. A test therefore decides when its
 * listeners are called.
 */
#include "NetFixture.h"

#include "registry/AppConst.h"

namespace Vela::Testing {

using Core::Net::ClientSocket;

NetTest::NetTest() {
    AppConst::DebugMode = false;
    ClientSocket::ignoreProtoList.clear();
    ClientSocket::Serialize = nullptr;
    ClientSocket::ReceiveSizeWaring = 0x40000;
    ClientSocket::hurtBeatAction = nullptr;
    socket = std::make_unique<ClientSocket>();
    socket->Init(nullptr);
}

NetTest::~NetTest() {
    socket.reset();
    ClientSocket::hurtBeatAction = nullptr;
    ClientSocket::Serialize = nullptr;
    AppConst::DebugMode = true;
}

bool NetTest::ConnectTo(const TestGameServer& server) {
    socket->SetIp("127.0.0.1", server.Port());
    socket->Connect();
    // No frames meanwhile: messages stay queued until the test runs one.
    return Testing::RunUntil([this] { return socket->IsConnected(); });
}

bool NetTest::RunUntil(const std::function<bool()>& done, double seconds) {
    return Testing::RunUntil(done, [this] { socket->Run(); }, seconds);
}

bool NetTest::QueuedAtLeast(std::size_t count) {
    return Testing::RunUntil([&] { return socket->QueuedCount() >= count; });
}

bool NetTest::ClosedAndQuiet() {
    // Both conditions are needed, since the connection can report closed while its threads are
    // still ending.
    return RunUntil([this] { return !socket->IsConnected() && socket->RunningThreads() == 0; });
}

std::vector<std::string> NetTest::Errors(std::string_view prefix) const {
    std::vector<std::string> found;
    for (const std::string& line : log.Messages(Engine::LogLevel::Error))
        if (line.starts_with(prefix)) found.push_back(line);
    return found;
}

Core::Net::ProtoListener NetTest::Recorder(std::vector<std::string>& into) {
    // The vector is captured by reference, so it must outlive the last frame that can call this
    // listener.
    return Core::Net::ProtoListener(&into, [&into](const Engine::Bytes& body) { into.push_back(Text(body)); });
}

std::string Text(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace Vela::Testing
