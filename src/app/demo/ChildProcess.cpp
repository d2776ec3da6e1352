/*
 * Runs one child program and looks after it until it has ended. Start sets up its streams, signals
 * and environment and spawns it; ReadLine takes piped output a line at a time, within a time
 * limit. Poll collects the exit code, and Stop builds on Poll to end the child. The stored exit
 * code tells both that the process has been collected, after which its pid is neither waited for
 * nor signalled again.
 */
#include "app/demo/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "engine/core/LogText.h"

extern char** environ;

namespace Vela::App::Demo {
namespace {

// The demo's own environment without the unset names and without the names about to be set, which
// are added last. So an inherited value does not stay beside its replacement, and a name in both
// lists ends up set.
std::vector<std::string> ChildEnvironment(const ChildOptions& options) {
    std::vector<std::string> result;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        bool dropped = false;
        for (const std::string& unset : options.unsetEnvironment) dropped |= unset == name;
        for (const auto& [setName, value] : options.environment) dropped |= setName == name;
        if (!dropped) result.push_back(text);
    }
    for (const auto& [name, value] : options.environment) result.push_back(name + "=" + value);
    return result;
}

}  // namespace

// `arguments` must hold at least the program, whose path is used as given, since posix_spawn does
// not search PATH. With pipeStdout the stdoutFile is ignored.
Engine::Result<std::unique_ptr<ChildProcess>> ChildProcess::Start(const ChildOptions& options) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipeFds[2] = {-1, -1};
    if (options.pipeStdout) {
        // Both ends close on exec, so the child keeps only the copy on descriptor 1, which dup2
        // leaves open.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return Engine::Failure{std::string("cannot make a pipe: ") + std::strerror(errno)};
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    } else if (options.stdoutFile) {
        posix_spawn_file_actions_addopen(&actions, 1, options.stdoutFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    if (options.stderrFile)
        posix_spawn_file_actions_addopen(&actions, 2, options.stderrFile->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);

    // The child starts with the default signal handling and nothing blocked, whatever the demo set.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (const std::string& argument : options.arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    // envp points into these strings, so the vector has to stay unchanged until the spawn.
    std::vector<std::string> environment = ChildEnvironment(options);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::unique_ptr<ChildProcess> child(new ChildProcess());
    const int failed = posix_spawn(&child->m_pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // While the demo held its own write end open, the read end would never report the end of the
    // output.
    if (pipeFds[1] >= 0) ::close(pipeFds[1]);
    if (failed != 0) {
        if (pipeFds[0] >= 0) ::close(pipeFds[0]);
        // A failed spawn leaves the pid unspecified; -1 makes the destructor's Stop return at
        // once.
        child->m_pid = -1;
        return Engine::Failure{"cannot start " + Engine::QuotedForLog(options.arguments.front()) + ": " +
                               std::strerror(failed)};
    }
    child->m_stdout = pipeFds[0];
    return child;
}

ChildProcess::~ChildProcess() {
    Stop();
    if (m_stdout >= 0) ::close(m_stdout);
}

std::optional<std::string> ChildProcess::ReadLine(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (true) {
        // Lines already buffered come out first, even when the time is up or the pipe has closed.
        if (const std::size_t end = m_buffered.find('\n'); end != std::string::npos) {
            std::string line = m_buffered.substr(0, end);
            m_buffered.erase(0, end + 1);
            return line;
        }
        if (m_stdout < 0) return std::nullopt;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd ready{m_stdout, POLLIN, 0};
        const int polled = ::poll(&ready, 1, static_cast<int>(left.count()));
        if (polled < 0 && errno == EINTR) return std::nullopt;  // a signal: the caller looks at why
        if (polled <= 0) continue;
        char buffer[4096];
        const ssize_t got = ::read(m_stdout, buffer, sizeof buffer);
        if (got <= 0) {
            ::close(m_stdout);
            m_stdout = -1;
            continue;
        }
        // A child that prints without end is not read without bound.
        if (m_buffered.size() < 1 << 20) m_buffered.append(buffer, static_cast<std::size_t>(got));
    }
}

std::optional<int> ChildProcess::Poll() {
    // An ended child can be collected only once, so its code is kept. A pid of 0 or below would
    // make waitpid mean other children.
    if (m_exitCode || m_pid <= 0) return m_exitCode;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid) return std::nullopt;
    m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return m_exitCode;
}

void ChildProcess::Stop(double graceSeconds) {
    // Poll is tested for having a value, so exit code 0 counts as ended too.
    if (m_pid <= 0 || Poll()) return;
    ::kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(graceSeconds);
    while (!Poll() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!Poll()) {
        ::kill(m_pid, SIGKILL);
        // Collects the killed child, so that no zombie stays behind.
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_exitCode = 128 + SIGKILL;
    }
}

}  // namespace Vela::App::Demo
