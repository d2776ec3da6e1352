/*
 * Runs the devserver command of the built binary as a child process, with its output sent to two
 * temporary files. The constructor returns once the listening lines give the ports, the child
 * exits, or a minute passes. Stop and Wait then collect the exit code, and the destructor kills a
 * child that is still running. The exited flag and saved status are shared by all of them, because
 * a child can be reaped only once.
 */
#include "DevServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace Vela::Testing {

namespace {

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The port of the line "devserver: KIND ADDRESS:PORT", 0 when there is none yet.
std::uint16_t PortOfLine(const std::string& output, const std::string& kind) {
    const std::string lead = "devserver: " + kind + " ";
    const std::size_t at = output.find(lead);
    if (at == std::string::npos) return 0;
    const std::size_t end = output.find('\n', at);
    // A line without its end may be half written: port 4711 could be read as 47. It counts as
    // absent until the newline arrives.
    if (end == std::string::npos) return 0;
    const std::string line = output.substr(at, end - at);
    // Takes the last colon, so an address with colons of its own, such as [::1]:8080, still gives
    // 8080.
    return static_cast<std::uint16_t>(std::stoul(line.substr(line.rfind(':') + 1)));
}

}  // namespace

DevServerProcess::DevServerProcess(const std::string& arguments, std::vector<std::string> environment) {
    static int counter = 0;
    // The process id separates test programs running side by side, and the counter separates
    // servers within one of them.
    const std::string stem = "vela-devserver-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    m_stdout = std::filesystem::temp_directory_path() / (stem + ".out");
    m_stderr = std::filesystem::temp_directory_path() / (stem + ".err");

    std::vector<std::string> words = {VELA_BINARY, "devserver"};
    std::istringstream split(arguments);
    for (std::string word; split >> word;) words.push_back(word);
    std::vector<char*> argv;
    // The pointers lead into the strings of words, which must not change until the spawn is done.
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    // The caller's entries come first, so a lookup that takes the first match prefers them to
    // inherited ones.
    for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, m_stdout.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, m_stderr.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // posix_spawn returns its error instead of setting errno. A pid of -1 marks a child that never
    // started, which the other methods check before signalling or waiting.
    if (::posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (m_pid < 0) return;

    // The listening lines come at once; a minute is a generous bound for a loaded machine.
    const bool wantsHttp = arguments.find("--http-port") != std::string::npos;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string output = ReadAll(m_stdout);
        const std::uint16_t tcp = PortOfLine(output, "tcp");
        const std::uint16_t http = PortOfLine(output, "http");
        if (tcp && (!wantsHttp || http)) {
            m_tcpPort = tcp;
            m_httpPort = http;
            return;
        }
        int status = 0;
        // With WNOHANG the call gives 0 while the child runs and its pid once it has ended. That
        // also reaps it, so the status is kept here for Wait.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_exited = true;
            m_status = status;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

DevServerProcess::~DevServerProcess() {
    if (m_pid > 0 && !m_exited) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    // The overload with an error code does not throw when a file is missing, which matters in a
    // destructor.
    std::error_code ignored;
    std::filesystem::remove(m_stdout, ignored);
    std::filesystem::remove(m_stderr, ignored);
}

// An exited child is not signalled, since its pid may already belong to another process.
int DevServerProcess::Stop(int signal) {
    if (m_pid > 0 && !m_exited) ::kill(m_pid, signal);
    return Wait();
}

// Returns the exit code, or -1 if the child never started, was ended by a signal or is still
// running after a minute. Once it has exited, later calls give the same answer from the saved
// status.
int DevServerProcess::Wait() {
    if (m_pid <= 0) return -1;
    if (!m_exited) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        while (!m_exited && std::chrono::steady_clock::now() < deadline) {
            if (::waitpid(m_pid, &m_status, WNOHANG) == m_pid)
                m_exited = true;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!m_exited) return -1;
    }
    return WIFEXITED(m_status) ? WEXITSTATUS(m_status) : -1;
}

// All of standard output comes first, then standard error, so the order does not show which was
// written earlier.
std::string DevServerProcess::Log() const {
    return ReadAll(m_stdout) + ReadAll(m_stderr);
}

// Reads the peak resident size from Linux's /proc: "VmHWM:   5120 kB" gives 5120, as stol skips
// the blanks and stops at the unit. Call it while the child runs; without that line the result is
// 0.
long DevServerProcess::PeakMemoryKiB() const {
    std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
    return 0;
}

}  // namespace Vela::Testing
