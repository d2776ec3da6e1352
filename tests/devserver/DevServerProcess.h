#pragma once
// `vela devserver` as a child process, as the demo and load runs start it: the test reads the
// addresses it prints, talks to it, and stops it with a signal.
//
//   DevServerProcess server("--port 0");
//   ASSERT_TRUE(server.Started()) << server.Log();
//   FrameSocket client(server.TcpPort());
//   EXPECT_EQ(server.Stop(SIGTERM), 0);

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Vela::Testing {

class DevServerProcess {
public:
    // `arguments` after "vela devserver", split at spaces; `environment` entries "NAME=value" are
    // added to the test's own.
    explicit DevServerProcess(const std::string& arguments, std::vector<std::string> environment = {});
    ~DevServerProcess();  // SIGKILL if still running
    DevServerProcess(const DevServerProcess&) = delete;
    DevServerProcess& operator=(const DevServerProcess&) = delete;

    // True once the listening lines were printed.
    bool Started() const { return m_tcpPort != 0; }
    std::uint16_t TcpPort() const { return m_tcpPort; }
    std::uint16_t HttpPort() const { return m_httpPort; }
    pid_t Pid() const { return m_pid; }

    // Sends `signal` and waits for the exit: the exit code, or -1 when killed by a signal (or no
    // exit within a minute).
    int Stop(int signal);
    // Waits for the process to end by itself (command-line errors).
    int Wait();

    // stdout and stderr so far.
    std::string Log() const;
    // Peak resident memory (VmHWM) in KiB, 0 when unknown.
    long PeakMemoryKiB() const;

private:
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_exited = false;
    std::uint16_t m_tcpPort = 0;
    std::uint16_t m_httpPort = 0;
    std::filesystem::path m_stdout;
    std::filesystem::path m_stderr;
};

}  // namespace Vela::Testing
