#pragma once
// The engine's assembly: the one place that makes the subsystems above the core, in order, and
// says which frame phase each joins and when teardown ends it.

namespace Vela::Engine {

class Engine;

// Registers the subsystems with an engine being made (`Engine::InstallAssembly`).
void AssembleEngine(Engine& engine);

}  // namespace Vela::Engine
