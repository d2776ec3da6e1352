#pragma once
// The client's types, registered once and frozen: `vela run` boots with them, and `vela pack`
// reads templates and scenes against the same registry, so what packs is what the client loads.

#include <string>

namespace Vela {
struct AppSettings;
}

namespace Vela::App {

void UseClientTypes();

// The desktop's phone: the simulated store SDK, answering as the "SimulatedSdkFile" setting says
// (its built-in answers without one). False, with the reason in `error`, when that file cannot be
// used; the bridge in use then stays as it was.
bool UseSimulatedStoreSdk(const AppSettings& settings, std::string& error);

}  // namespace Vela::App
