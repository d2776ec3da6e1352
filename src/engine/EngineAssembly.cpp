#include "engine/EngineAssembly.h"

#include <memory>

#include "engine/assets/AssetStore.h"
#include "engine/core/Engine.h"
#include "engine/core/Subsystem.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/RenderWorld.h"
#include "engine/tween/TweenRunner.h"
#include "engine/ui/Input.h"
#include "engine/ui/UiSystem.h"
#include "engine/web/WebRequests.h"

namespace Vela::Engine {
namespace {

// Each subsystem owns its service and maps the phases it was joined to onto the service's calls.

class WebPart final : public Subsystem {
public:
    WebRequests requests;
    void RunPhase(FramePhase) override { requests.Poll(); }
    // Requests still running complete as cancelled before the objects that own them go.
    void Stop() override { requests.CancelAll(); }
};

class TweenPart final : public Subsystem {
public:
    explicit TweenPart(Engine& engine) : m_engine(engine) {}
    TweenRunner runner;
    void RunPhase(FramePhase) override { runner.Step(m_engine.DeltaTime(), m_engine.UnscaledDeltaTime()); }
    // A tween ends with its target.
    void ObjectEnded(ObjectId id) override { runner.KillAllOf(id); }
    void Stop() override { runner.Clear(); }

private:
    Engine& m_engine;
};

class SettingsPart final : public Subsystem {
public:
    void RunPhase(FramePhase) override { SettingsStore::Instance().SaveAtEndOfFrame(); }
    // What is still pending is written once the engine has ended everything else.
    ~SettingsPart() override { SettingsStore::Instance().Save(); }
};

class AssetPart final : public Subsystem {
public:
    explicit AssetPart(Engine& engine) : store(engine) {}
    AssetStore store;
    void RunPhase(FramePhase) override { store.Update(); }
};

class RenderPart final : public Subsystem {
public:
    RenderWorld world;
    void RunPhase(FramePhase) override { world.UpdateVisibility(); }
};

class UiPart final : public Subsystem {
public:
    UiSystem ui;
    void RunPhase(FramePhase phase) override {
        if (phase == FramePhase::Layout)
            ui.Layout();
        else
            Input::EndFrame();
    }
};

template <class Part>
Part& Add(Engine& engine, std::unique_ptr<Part> part, SubsystemRole role) {
    Part& added = *part;
    engine.AddSubsystem(std::move(part), role);
    return added;
}

}  // namespace

void AssembleEngine(Engine& engine) {
    // Registration order is the order within a phase and the order of `Stop`; teardown destroys
    // each stage newest first.
    auto& web = Add(engine, std::make_unique<WebPart>(), SubsystemRole{}.Joins(FramePhase::WebRequests));
    auto& tweens = Add(engine, std::make_unique<TweenPart>(engine),
                       SubsystemRole{.seesObjectEnds = true}.Joins(FramePhase::Tweens));
    Add(engine, std::make_unique<SettingsPart>(), SubsystemRole{}.Joins(FramePhase::FrameEnd));
    // The assets outlive the objects' last callbacks, which may still look assets up or release them.
    auto& assets = Add(engine, std::make_unique<AssetPart>(engine),
                       SubsystemRole{.teardown = TeardownStage::AfterObjects}.Joins(FramePhase::AsyncLoads));
    auto& render = Add(engine, std::make_unique<RenderPart>(), SubsystemRole{}.Joins(FramePhase::Visibility));
    auto& ui = Add(engine, std::make_unique<UiPart>(),
                   SubsystemRole{}.Joins(FramePhase::Layout).Joins(FramePhase::FrameEnd));
    engine.SetParts(EngineParts{
        .assets = &assets.store,
        .assetObjects = &assets.store.Objects(),
        .templates = &assets.store,
        .ui = &ui.ui,
        .render = &render.world,
        .tweens = &tweens.runner,
        .web = &web.requests,
    });
}

}  // namespace Vela::Engine
