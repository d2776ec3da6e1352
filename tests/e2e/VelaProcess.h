#pragma once
// The built `vela` program as a running child of a test, for commands that keep running (serve,
// demo): its stdout or stderr is read line by line, and it is stopped and waited for at the end.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

namespace Vela::Testing {

class VelaProcess {
public:
    enum class Read { Stdout, Stderr };

    // Starts `vela arguments...` with the chosen stream piped to the test; the other goes to /dev/null.
    // `environment` ("NAME=value") is set for the child only.
    VelaProcess(const std::vector<std::string>& arguments, Read read, std::vector<std::string> environment = {}) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(fds[1], read == Read::Stdout ? 1 : 2);
            const int devNull = ::open("/dev/null", O_RDWR);
            ::dup2(devNull, 0);
            ::dup2(devNull, read == Read::Stdout ? 2 : 1);
            for (std::string& entry : environment) ::putenv(entry.data());
            std::vector<char*> argv{const_cast<char*>(VELA_BINARY)};
            for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            ::execv(VELA_BINARY, argv.data());
            ::_exit(127);
        }
        ::close(fds[1]);
        m_fd = fds[0];
    }
    ~VelaProcess() {
        if (m_pid > 0 && !m_exitCode) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
        if (m_fd >= 0) ::close(m_fd);
    }
    VelaProcess(const VelaProcess&) = delete;
    VelaProcess& operator=(const VelaProcess&) = delete;

    pid_t Pid() const { return m_pid; }

    // The next line; nothing once the stream ended (the program closed it or ended).
    std::optional<std::string> ReadLine() {
        while (true) {
            if (const std::size_t end = m_buffer.find('\n'); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            if (m_fd < 0) return std::nullopt;
            char chunk[4096];
            const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
            if (got <= 0) {
                ::close(m_fd);
                m_fd = -1;
                continue;
            }
            m_buffer.append(chunk, static_cast<std::size_t>(got));
        }
    }

    // Lines until one contains `text` (that one is returned); nothing when the stream ended first.
    std::optional<std::string> ReadUntil(const std::string& text) {
        while (std::optional<std::string> line = ReadLine())
            if (line->find(text) != std::string::npos) return line;
        return std::nullopt;
    }

    void Signal(int signal) { ::kill(m_pid, signal); }

    // Waits for the end; the exit code (128 + the signal for a signal's end).
    int Wait() {
        if (m_exitCode) return *m_exitCode;
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return *m_exitCode;
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    std::string m_buffer;
    std::optional<int> m_exitCode;
};

}  // namespace Vela::Testing
