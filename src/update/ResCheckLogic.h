#pragma once
// The resource check's flow: whether the sandbox must be filled from the package, whether the
// server holds another version, what to download and when the game may start. One instance,
// owned by the launch manager for the whole process; its state survives reloads of the update
// scene. The flow itself comes with the check-flow issue.

namespace Vela::Scence::Launch {

class ResCheckLogic {};

}  // namespace Vela::Scence::Launch
