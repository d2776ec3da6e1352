#include "update/SandboxWrites.h"

#include "registry/TaskMgr.h"
#include "update/ResPaths.h"
#include "update/SafeText.h"
#include "update/UpdateFileNames.h"

namespace Vela::Scence::Launch {
namespace {

// Parameters by value: the coroutine keeps them in its frame for as long as it runs.
Engine::Task WriteAllTextTask(std::string file, std::string text, WriteDone done) {
    const bool written = WriteListText(file, text);
    if (done) done(written);
    co_await Engine::NextFrame();
}

}  // namespace

Engine::TaskHandle FileWriteAllText(std::string file, std::string text, WriteDone done) {
    return TaskMgr::StartTask(WriteAllTextTask(std::move(file), std::move(text), std::move(done)));
}

void CreateFullTxt(WriteDone done) {
    const bool written = WriteListText(ResPaths::InSandbox(UpdateFileNames::Full), "");
    if (done) done(written);
}

}  // namespace Vela::Scence::Launch
