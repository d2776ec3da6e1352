/*
 * Passes the engine's data path through, looked up on every call.
 */
#include "registry/AppConst.h"

#include "engine/core/Application.h"

namespace Vela {

std::filesystem::path AppConst::FrameworkRoot() { return Engine::Application::DataPath(); }

}  // namespace Vela
