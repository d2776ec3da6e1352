/*
 * Runs nginx as a child process with a configuration generated for one test. The constructor finds
 * the program and calls Start up to three times; each attempt takes a new port, rebuilds the work
 * folder, writes nginx.conf, spawns the process and polls the port until it answers. m_pid carries
 * the state: it is positive while a child is owned and -1 otherwise, which is what Started() and
 * Stop() go by. Failures are reported through m_failure, not by return value or exception of the
 * constructor.
 */
#include "support/NginxServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "support/FreePort.h"

extern char** environ;

namespace Vela::Testing {
namespace {

// A port free right now; nginx binds it a moment later (a start that loses the race is tried again
// on another port).
int FreePort() { return FreeLoopbackPort(); }

// Probes the port with a real TCP connection that is closed at once, without sending a request.
bool Answers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    const bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// A file that cannot be opened gives an empty string, so failure messages can be built before
// nginx has written any log.
std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

std::optional<std::filesystem::path> NginxServer::Program() {
    for (const char* candidate : {"/usr/sbin/nginx", "/usr/bin/nginx", "/usr/local/sbin/nginx"})
        if (::access(candidate, X_OK) == 0) return std::filesystem::path(candidate);
    return std::nullopt;
}

NginxServer::NginxServer(const std::filesystem::path& documentRoot, const std::filesystem::path& workFolder,
                         const std::string& extraServerLines)
    : m_work(workFolder) {
    const auto program = Program();
    if (!program) {
        m_failure = "nginx is not installed";
        return;
    }
    // Start's result shows in m_pid, so the loop tests Started(). Failure() keeps the text of the
    // last failed attempt even if a later one succeeds, so it has meaning just when Started() is
    // false.
    for (int attempt = 0; attempt < 3 && !Started(); ++attempt) Start(*program, documentRoot, extraServerLines);
}

NginxServer::~NginxServer() { Stop(); }

std::string NginxServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/" + path;
}

bool NginxServer::Start(const std::filesystem::path& program, const std::filesystem::path& documentRoot,
                        const std::string& extraServerLines) {
    m_port = FreePort();
    if (m_port == 0) {
        m_failure = "no free port";
        return false;
    }
    // Everything in the work folder is deleted on each attempt, so neither the document root nor
    // other test data may live there. It also keeps one attempt's logs out of the next one's
    // failure text.
    std::filesystem::remove_all(m_work);
    std::filesystem::create_directories(m_work / "tmp");
    const std::string work = m_work.string();
    {
        // The enclosing block closes the stream, so the whole configuration is on disk before
        // nginx reads it.
        std::ofstream conf(m_work / "nginx.conf");
        // As root, workers would switch to an unprivileged user that cannot read the test's folder.
        if (::geteuid() == 0) conf << "user root;\n";
        // With "daemon off" the spawned process stays the nginx master. A daemonizing nginx would
        // fork and exit, and m_pid would then name a finished process.
        conf << "daemon off;\nworker_processes 1;\npid " << work << "/nginx.pid;\nerror_log " << work
             << "/error.log warn;\nevents { worker_connections 64; }\nhttp {\n"
             << "    access_log " << work << "/access.log;\n";
        // Each temporary path is moved into the work folder, because the built-in defaults may not
        // be writable for the current user.
        for (const char* kind : {"client_body", "proxy", "fastcgi", "uwsgi", "scgi"})
            conf << "    " << kind << "_temp_path " << work << "/tmp/" << kind << ";\n";
        conf << "    default_type application/octet-stream;\n    server {\n        listen 127.0.0.1:" << m_port
             << ";\n        root " << documentRoot.string() << ";\n"
             << extraServerLines << "\n    }\n}\n";
    }
    const std::string programText = program.string(), prefix = work + "/", confPath = work + "/nginx.conf",
                      errorLog = work + "/error.log", output = work + "/output.log";
    // The -e option sends errors met before the configuration is parsed to the same log that
    // failure messages read.
    std::vector<char*> argv{const_cast<char*>(programText.c_str()), const_cast<char*>("-p"),
                            const_cast<char*>(prefix.c_str()),      const_cast<char*>("-c"),
                            const_cast<char*>(confPath.c_str()),    const_cast<char*>("-e"),
                            const_cast<char*>(errorLog.c_str()),    nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Must follow the open above, so that both streams share one file and one write position.
    posix_spawn_file_actions_adddup2(&files, STDOUT_FILENO, STDERR_FILENO);
    const int spawned = ::posix_spawn(&m_pid, programText.c_str(), &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0) {
        m_pid = -1;
        m_failure = "cannot start " + programText;
        return false;
    }
    // Ready once the port takes connections; a failed start ends the process.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (Answers(m_port)) return true;
        int status = 0;
        // With WNOHANG the call gives 0 while nginx runs. Once it gives the pid, the child is
        // reaped and the number may be reused, so m_pid is cleared before anything can signal it.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            m_failure = ReadText(m_work / "error.log") + ReadText(m_work / "output.log");
            return false;
        }
        ::poll(nullptr, 0, 10);
    }
    // Stopping comes first: it clears m_pid, so the constructor may try again, and the log is read
    // after nginx has finished writing it.
    Stop();
    m_failure = "nginx did not take connections within 20 s: " + ReadText(m_work / "error.log");
    return false;
}

// Does nothing without a child, so it can follow a failed start or an earlier Stop.
void NginxServer::Stop() {
    if (m_pid <= 0) return;
    // Fast shutdown: a trickling transfer is cut off rather than waited for.
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    m_pid = -1;
}

}  // namespace Vela::Testing
