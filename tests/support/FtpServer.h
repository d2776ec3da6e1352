#pragma once
// A real FTP server (pyftpdlib) serving a folder on a free port of 127.0.0.1 for one test, with
// one account: user "ftpuser" and a password made up for this server. Stopped (and waited for)
// when the object goes.

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace Vela::Testing {

class FtpServer {
public:
    static constexpr const char* kUser = "ftpuser";

    // Serves `root` (read and write) to the account.
    explicit FtpServer(const std::filesystem::path& root);
    ~FtpServer();
    FtpServer(const FtpServer&) = delete;
    FtpServer& operator=(const FtpServer&) = delete;

    bool Started() const { return m_pid > 0; }
    // Why it did not start (pyftpdlib missing, say).
    const std::string& Failure() const { return m_failure; }
    int Port() const { return m_port; }
    const std::string& Password() const { return m_password; }
    // "ftp://127.0.0.1:PORT/path", without credentials.
    std::string Url(const std::string& path) const;

    // A loopback port on which nothing listens right now.
    static int RefusedPort();

private:
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_password;
    std::string m_failure;
};

}  // namespace Vela::Testing
