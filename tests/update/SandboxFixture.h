#pragma once
// A test whose sandbox is a fresh temporary folder, with the log captured.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "TempFolder.h"
#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/io/FileIO.h"

namespace Vela::Scence::Launch {

class SandboxTest : public ::testing::Test {
protected:
    SandboxTest() { Engine::Application::SetSandboxPath(sandbox.Path()); }
    ~SandboxTest() override { Engine::Application::Reset(); }

    void Put(std::string_view relative, std::string_view text) const {
        ASSERT_TRUE(Engine::WriteFileAtomic(sandbox / relative, text)) << relative;
    }
    std::string Text(std::string_view relative) const {
        return Engine::ReadFile(sandbox / relative).ValueOr("<missing>");
    }
    // The sandbox path of a file as the size table and the downloads name it.
    std::string InSandbox(std::string_view relative) const { return (sandbox / relative).string(); }

    Vela::Testing::TempFolder sandbox;
    Engine::LogCapture log;
};

}  // namespace Vela::Scence::Launch
