#pragma once
// Writes of the sandbox's version and list files.
//
// The safe write puts the text in a temporary file next to the target, flushes it to disk and
// renames it over the target in one step (Engine::WriteFileAtomic), so a crash leaves the old or
// the new file whole, never neither. A temporary file left by an earlier crash is removed by the
// next write of the same target.

#include <functional>
#include <string>

#include "engine/core/Task.h"

namespace Vela::Scence::Launch {

// Called when a write is over: true when the file holds the new text, false when the write
// failed (the error is logged and the old file is still there).
using WriteDone = std::function<void(bool written)>;

// The safe write as a stepwise task on the task runner (TaskMgr): its first step writes `text`
// to `file` and calls `done`; the task ends at its next step (the next frame). With no task
// runner nothing is written and `done` is not called (TaskMgr logs why).
Engine::TaskHandle FileWriteAllText(std::string file, std::string text, WriteDone done);

// Creates the sandbox full.txt empty (an existing one is emptied), then calls `done` when given.
void CreateFullTxt(WriteDone done = nullptr);

}  // namespace Vela::Scence::Launch
