/*
 * Fills and freezes the shared type registry, and puts a simulated store SDK behind the phone
 * bridge.
 */
#include "app/ClientAssembly.h"

#include <memory>

#include "boot/BootTypes.h"
#include "engine/core/TypeRegistry.h"
#include "registry/AppSettings.h"
#include "sdk/SimulatedStoreSdk.h"

namespace Vela::App {

void UseClientTypes() {
    Engine::TypeRegistry& types = Engine::TypeRegistry::Instance();
    // Once the registry is frozen, a repeated call returns here without registering anything
    // twice.
    if (types.Frozen()) return;
    RegisterClientTypes(types);
    types.Freeze();
}

bool UseSimulatedStoreSdk(const AppSettings& settings, std::string& error) {
    Sdk::SimulatedSdkAnswers answers;
    if (!settings.simulatedSdkFile.empty()) {
        auto loaded = Sdk::SimulatedSdkAnswers::Load(settings.simulatedSdkFile);
        if (!loaded) {
            error = "SimulatedSdkFile: " + loaded.Error();
            return false;
        }
        answers = std::move(*loaded);
    }
    // The process's phone: it stays installed until the process ends.
    static std::unique_ptr<Sdk::SimulatedStoreSdk> phone;
    auto next = std::make_unique<Sdk::SimulatedStoreSdk>(std::move(answers));
    // The bridge moves to the new phone first: the assignment below destroys the earlier one,
    // which the bridge would otherwise still point at.
    Sdk::PhoneBridge::Install(next.get());
    phone = std::move(next);
    return true;
}

}  // namespace Vela::App
