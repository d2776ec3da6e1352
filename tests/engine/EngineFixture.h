#pragma once
// A fresh engine on the virtual clock for every test, and a component that records its life cycle.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Application.h"
#include "engine/core/Engine.h"
#include "TestAssembly.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "engine/core/WorkerPool.h"

namespace Vela::Engine::Testing {

using Vela::Testing::AddTestTypes;

// Callbacks noted by `Recorder`, as "<tag>.<callback>".
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

class EngineTest : public ::testing::Test {
protected:
    EngineTest() {
        Application::Reset();
        Screen::Reset();
        engine = std::make_unique<Engine>();
        Journal().clear();
    }
    ~EngineTest() override { engine.reset(); }

    std::unique_ptr<Engine> engine;
};

// Writes "<name>.<callback>" into a shared journal for every callback it receives.
class Recorder : public Component {
public:
    static constexpr std::string_view kTypeName = "Recorder";

    std::string tag = "r";
    bool wantsUpdates = true;

    void OnCreate() override { Note("create"); }
    void OnEnable() override { Note("enable"); }
    void OnStart() override { Note("start"); }
    void OnUpdate() override {
        if (wantsUpdates) Note("update");
    }
    void OnLateUpdate() override {
        if (wantsUpdates) Note("late");
    }
    void OnDisable() override { Note("disable"); }
    void OnDestroy() override { Note("destroy"); }


private:
    void Note(const char* what) { Journal().push_back(tag + "." + what); }
};

// Takes the journal's entries so far.
inline std::vector<std::string> TakeJournal() {
    std::vector<std::string> taken;
    taken.swap(Journal());
    return taken;
}

}  // namespace Vela::Engine::Testing
