/*
 * Runs a Python FTP server as a child process for as long as the object lives. The constructor
 * spawns the interpreter with the script inline, then reads the port the child chose from a pipe
 * on its standard output. A failure does not throw: m_pid ends at -1 and m_failure holds the
 * reason, so callers check Started() before they use the port. The destructor terminates the child
 * and reaps it.
 */
#include "support/FtpServer.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <random>
#include <vector>

#include "support/FreePort.h"

extern char** environ;

namespace Vela::Testing {
namespace {

// The server binds port 0 and prints the port the kernel gave it, so no other process can take
// the port between choosing and binding it. The password arrives in the environment, not argv.
constexpr const char* kServerScript = R"PY(
import logging, os, sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
logging.basicConfig(level=logging.CRITICAL)
authorizer = DummyAuthorizer()
authorizer.add_user(sys.argv[2], os.environ["VELA_TEST_FTP_PASSWORD"], sys.argv[1], perm="elradfmw")
FTPHandler.authorizer = authorizer
FTPHandler.auth_failed_timeout = 0
server = FTPServer(("127.0.0.1", 0), FTPHandler)
print(server.address[1], flush=True)
server.serve_forever()
)PY";

std::string MakePassword() {
    std::random_device seed;
    std::uniform_int_distribution<int> letter('a', 'z');
    std::string password(12, 'a');
    for (char& c : password) c = static_cast<char>(letter(seed));
    return password;
}

// Reads the port line, waiting at most 20 s.
int ReadPort(int fd) {
    std::string line;
    // Counts empty 10 ms polls, so 2000 of them make the 20 s; time spent receiving bytes is not
    // counted.
    for (int waited = 0; waited < 2000;) {
        pollfd ready{fd, POLLIN, 0};
        if (::poll(&ready, 1, 10) == 0) {
            ++waited;
            continue;
        }
        char c;
        // End of file lands here too: a child that exits before printing a port ends the wait at
        // once. That works because the constructor closes its own copy of the write end first.
        if (::read(fd, &c, 1) != 1) return 0;
        if (c == '\n') return std::atoi(line.c_str());
        line += c;
    }
    return 0;
}

}  // namespace

FtpServer::FtpServer(const std::filesystem::path& root) : m_password(MakePassword()) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        m_failure = "no pipe";
        return;
    }
    const std::string rootText = root.string();
    // Debian's interpreter, which python3-pyftpdlib installs into (another python3 may come
    // first on the PATH).
    const char* python = ::access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    // With -c, Python's sys.argv[0] is "-c", so the root folder is sys.argv[1] and the user
    // sys.argv[2], as the script reads them.
    std::vector<char*> argv{const_cast<char*>(python), const_cast<char*>("-c"), const_cast<char*>(kServerScript),
                            const_cast<char*>(rootText.c_str()), const_cast<char*>(kUser), nullptr};
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e) environment.emplace_back(*e);
    environment.push_back("VELA_TEST_FTP_PASSWORD=" + m_password);
    std::vector<char*> envp;
    // Pointers are taken once every string is in place, since growing the vector would move the
    // strings.
    for (auto& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&files, pipeFds[0]);
    const int spawned = ::posix_spawnp(&m_pid, python, &files, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&files);
    ::close(pipeFds[1]);
    if (spawned != 0) {
        // Keeps Started() false and stops the destructor from signalling a process that was never
        // made.
        m_pid = -1;
        ::close(pipeFds[0]);
        m_failure = "cannot start python3";
        return;
    }
    m_port = ReadPort(pipeFds[0]);
    ::close(pipeFds[0]);
    // Zero covers a timeout, an early exit and a line that is not a number; the child may still be
    // running, so it is ended and reaped here.
    if (m_port <= 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
        m_failure = "the FTP server did not start (is python3-pyftpdlib installed?)";
    }
}

FtpServer::~FtpServer() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
}

std::string FtpServer::Url(const std::string& path) const {
    return "ftp://127.0.0.1:" + std::to_string(m_port) + "/" + path;
}

int FtpServer::RefusedPort() { return FreeLoopbackPort(); }

}  // namespace Vela::Testing
