#pragma once
// A fresh connection object per test (the process-wide statics reset), the log captured, and
// helpers that step it frame by frame until something has happened on the real sockets.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "TestGameServer.h"
#include "engine/core/Log.h"
#include "net/ClientSocket.h"

namespace Vela::Testing {

class NetTest : public ::testing::Test {
protected:
    NetTest();
    ~NetTest() override;

    // Points the connection at the server and connects; true once connected.
    bool ConnectTo(const TestGameServer& server);
    // Steps `Run` until `done` holds (generous limit); whether it did.
    bool RunUntil(const std::function<bool()>& done, double seconds = 20);
    // Waits (without running frames) until `count` messages are queued.
    bool QueuedAtLeast(std::size_t count);
    // Runs frames until the connection has closed and every thread has ended.
    bool ClosedAndQuiet();
    // Error lines logged so far that start with `prefix`.
    std::vector<std::string> Errors(std::string_view prefix) const;

    // A native listener that records the bodies it gets.
    Core::Net::ProtoListener Recorder(std::vector<std::string>& into);

    Engine::LogCapture log;
    std::unique_ptr<Core::Net::ClientSocket> socket;
};

std::string Text(const std::vector<std::uint8_t>& bytes);

}  // namespace Vela::Testing
