#pragma once
// A real nginx serving a folder on a free port of 127.0.0.1 for one test, run as the current user
// with a configuration of its own: pid, logs and temporary files live in a folder of the test.
// Stopped (and waited for) when the object goes.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace Vela::Testing {

class NginxServer {
public:
    // The nginx program, or nothing when it is not installed.
    static std::optional<std::filesystem::path> Program();

    // Serves `documentRoot`; `extraServerLines` go into the server block as they are (locations
    // with `limit_rate`, say). `workFolder` holds what nginx writes. Check Started() after.
    NginxServer(const std::filesystem::path& documentRoot, const std::filesystem::path& workFolder,
                const std::string& extraServerLines = "");
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    bool Started() const { return m_pid > 0; }
    // Why it did not start: nginx's error log.
    const std::string& Failure() const { return m_failure; }
    int Port() const { return m_port; }
    std::string Url(const std::string& path) const;

private:
    bool Start(const std::filesystem::path& program, const std::filesystem::path& documentRoot,
               const std::string& extraServerLines);
    void Stop();

    std::filesystem::path m_work;
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_failure;
};

}  // namespace Vela::Testing
