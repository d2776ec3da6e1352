/*
 * Starts the static server and holds the calling thread in sigwait until SIGINT or SIGTERM, then
 * stops the server and reports its totals. Standard output gets the URL alone, while request
 * lines, errors and status go to standard error. The mutex is declared before the server object,
 * so it outlives the callback that refers to it.
 */
#include "app/ServeCommand.h"

#include <pthread.h>

#include <csignal>
#include <cstdio>
#include <mutex>

#include "app/serve/StaticServer.h"
#include "engine/core/LogText.h"

namespace Vela::App {

int RunServe(const ServeOptions& options) {
    // The signals are taken by sigwait below; blocked before the server's threads start, so none
    // of them gets one.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    std::mutex printing;
    Serve::ServerOptions server;
    server.root = options.root;
    server.host = options.host;
    server.port = options.port;
    server.bytesPerSecond = options.bytesPerSecond;
    if (!options.quiet)
        server.onRequest = [&printing](const Serve::RequestRecord& record) {
            std::lock_guard lock(printing);
            // The joined strings are temporaries that live until fprintf returns, so their
            // pointers hold. A 200 of 512 bytes ends in "200 512 bytes".
            std::fprintf(stderr, "vela serve: %s %s %d%s%s\n", Engine::EscapeForLog(record.method, 20).c_str(),
                         record.path.c_str(), record.status,
                         record.status == 200 ? (" " + std::to_string(record.bytes) + " bytes").c_str() : "",
                         record.reason.empty() ? "" : (" (" + record.reason + ")").c_str());
        };
    auto started = Serve::StaticServer::Start(std::move(server));
    if (!started) {
        std::fprintf(stderr, "vela serve: %s\n", started.Error().c_str());
        return 1;
    }
    std::printf("%s\n", (*started)->Url().c_str());
    // Output to a pipe is buffered in full; without the flush a waiting script would not see the
    // URL while the server runs.
    std::fflush(stdout);
    std::fprintf(stderr, "vela serve: serving %s at %s until Ctrl-C\n", Engine::PathForLog(options.root).c_str(),
                 (*started)->Url().c_str());
    int signal = 0;
    sigwait(&stopSignals, &signal);
    (*started)->Stop();
    std::fprintf(stderr, "vela serve: stopped (%llu files, %llu bytes sent)\n",
                 static_cast<unsigned long long>((*started)->FilesSent()),
                 static_cast<unsigned long long>((*started)->BytesSent()));
    return 0;
}

}  // namespace Vela::App
