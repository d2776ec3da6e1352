#pragma once
// The client's types, registered once and frozen: `vela run` boots with them, and `vela pack`
// reads templates and scenes against the same registry, so what packs is what the client loads.

namespace Vela::App {

void UseClientTypes();

}  // namespace Vela::App
