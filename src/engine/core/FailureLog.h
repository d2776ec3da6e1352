#pragma once
// One error line for a callback that failed on behalf of an object (a task, a condition, an
// invoke, a main-thread job): what failed, the exception's message and the object, as in
// "task failed: boom (Recorder on UIRoot/Panel)".
//
// The object is looked up by id when the line is written: a callback that destroyed its own
// owner before it threw is logged without the owner, and nothing freed is read. Main thread only.

#include <string>
#include <string_view>

#include "engine/core/Object.h"

namespace Vela::Engine {

// "Recorder on UIRoot/Panel" for a component, "UIRoot/Panel" for a scene object, the name of any
// other object; empty when `id` names no live object.
std::string DescribeObject(ObjectId id);

// Call from a catch block: logs "<what>: <message of the exception in flight> (<owner>)"; the
// owner part is left out when the owner is gone (or none was given).
void LogFailure(std::string_view what, ObjectId owner);

}  // namespace Vela::Engine
