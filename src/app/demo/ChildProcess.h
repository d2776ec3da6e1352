#pragma once
// A program the demo starts (the client run, the game's development server): its standard output
// goes to a file or a pipe the demo reads, and it is stopped (SIGTERM, then SIGKILL) and waited for
// when the object goes, so no child outlives the demo on any exit path.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Result.h"

namespace Vela::App::Demo {

struct ChildOptions {
    std::vector<std::string> arguments;  // the program first
    // Each of stdout and stderr: a file, or with nothing the demo's own stream. `pipeStdout` gives
    // stdout to ReadLine instead.
    std::optional<std::filesystem::path> stdoutFile;
    std::optional<std::filesystem::path> stderrFile;
    bool pipeStdout = false;
    std::vector<std::string> unsetEnvironment;  // variables the child must not see
    std::vector<std::pair<std::string, std::string>> environment;  // set for the child
};

class ChildProcess {
public:
    static Engine::Result<std::unique_ptr<ChildProcess>> Start(const ChildOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // The next line of the piped stdout, waiting up to `seconds`; nothing on a timeout or at its end.
    std::optional<std::string> ReadLine(double seconds);
    // Its exit code once it ended (128 + the signal when a signal ended it); nothing while it runs.
    std::optional<int> Poll();
    // Asks it to end (SIGTERM), waits up to `graceSeconds`, then kills it.
    void Stop(double graceSeconds = 3.0);

private:
    ChildProcess() = default;
    pid_t m_pid = -1;
    int m_stdout = -1;
    std::string m_buffered;
    std::optional<int> m_exitCode;
};

}  // namespace Vela::App::Demo
