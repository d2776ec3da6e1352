/*
 * Collects registration functions during static initialisation and runs them from a gtest
 * environment, module types first, before freezing the registry.
 */
#include "TestAssembly.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/TypeRegistry.h"

namespace Vela::Testing {
namespace {

// A local static is built on first use, so AddTestTypes works in whatever order the source files
// are initialised.
std::vector<TypeRegistration>& TestTypes() {
    static std::vector<TypeRegistration> registrations;
    return registrations;
}

class AssemblyEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        Engine::TypeRegistry& registry = Engine::TypeRegistry::Instance();
        // A repeated test run can call SetUp again, when the types are already in.
        if (registry.Frozen()) return;
        RegisterModuleTypes(registry);
        for (TypeRegistration registration : TestTypes()) registration(registry);
        registry.Freeze();
    }
};

// gtest takes ownership of the environment and deletes it.
const auto* kEnvironment = ::testing::AddGlobalTestEnvironment(new AssemblyEnvironment);

}  // namespace

bool AddTestTypes(TypeRegistration registration) {
    TestTypes().push_back(registration);
    // The value only gives a namespace-scope constant something to be initialised with.
    return true;
}

}  // namespace Vela::Testing
