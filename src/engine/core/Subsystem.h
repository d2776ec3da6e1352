#pragma once
// A part of the engine that stands above its core: the asset store, the render world, the UI, tweens,
// web requests, the settings. The core knows them only through this interface; the engine's
// assembly (engine/EngineAssembly.cpp) makes them, registers them in order and says which frame
// phases each joins and when it ends.

#include <cstdint>

#include "engine/core/ObjectId.h"

namespace Vela::Engine {

class Engine;

// The frame phases a subsystem can join, in frame order. The core's own phases run around them:
// main-thread queue, first-frame calls, fixed updates, updates, timed invokes → Tweens →
// WebRequests → task resumption → AsyncLoads → after-update calls → Visibility → Layout →
// end-of-frame waits, deferred destroys, scene switches → FrameEnd.
enum class FramePhase : std::uint8_t {
    Tweens,
    WebRequests,
    AsyncLoads,
    Visibility,
    Layout,
    FrameEnd,
};
inline constexpr int kFramePhaseCount = 6;

// When engine teardown destroys a subsystem.
enum class TeardownStage : std::uint8_t {
    BeforeObjects,  // before the scene objects are torn down (nothing may call back into them)
    AfterObjects,   // once the objects are gone (their last callbacks may still use it)
    Last,           // after the core's own queues and workers
};

class Subsystem {
public:
    virtual ~Subsystem() = default;
    // Once every subsystem is registered, in registration order, before the first frame.
    virtual void Start(Engine&) {}
    // Each frame phase the assembly joined it to.
    virtual void RunPhase(FramePhase) {}
    // An object or component ends (for subsystems registered to see it): work kept for it goes.
    virtual void ObjectEnded(ObjectId) {}
    // Engine teardown, before the scene objects are torn down; it stays until its stage.
    virtual void Stop() {}
};

// What the assembly says of one subsystem.
struct SubsystemRole {
    std::uint8_t phases = 0;  // bits of FramePhase
    bool seesObjectEnds = false;
    TeardownStage teardown = TeardownStage::Last;

    SubsystemRole& Joins(FramePhase phase) {
        phases = static_cast<std::uint8_t>(phases | (1u << static_cast<unsigned>(phase)));
        return *this;
    }
};

}  // namespace Vela::Engine
