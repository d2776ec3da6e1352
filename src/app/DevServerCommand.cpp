/*
 * Defines a subcommand's options and runs the sample game server from them. The command line fills
 * a DevServerOptions, environment variables fill in missing keys, and then the TCP game server
 * and, if asked for, the HTTP services start and share one record of confirmed logins. The calling
 * thread stays in the game server's loop until SIGINT or SIGTERM arrives through a file
 * descriptor. The signals must be blocked before the servers are set up, and the addresses are
 * printed only once everything listens.
 */
#include "app/DevServerCommand.h"

#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <cstdlib>

#include "devserver/ConfirmedLogins.h"
#include "devserver/GameServer.h"
#include "devserver/GameServices.h"
#include "devserver/ServiceAnswers.h"
#include "devserver/WordFilter.h"
#include "engine/core/LogText.h"
#include "engine/core/NumberText.h"

namespace Vela::App {

namespace {

// An option taking a whole number in plain decimal within [min, max], as the other commands take
// numbers; the checked text is stored into `target`.
template <class T>
CLI::Option* AddDecimal(CLI::App& command, const std::string& name, T& target, std::int64_t min,
                        std::int64_t max, const std::string& typeName, const std::string& help) {
    // `target` is captured by reference and written during parsing, so it must live until then.
    return command
        .add_option_function<std::string>(
            name,
            [&target](const std::string& text) {
                // Read without a check because the validator below has already run on the same
                // text, and with the tighter range.
                target = static_cast<T>(*Engine::ParseDecimalInteger(text));
            },
            help)
        ->type_name(typeName)
        ->check(CLI::Validator(
            [min, max](std::string& text) {
                // CLI11 takes an empty text as a pass and any other text as the error message to
                // show.
                auto value = Engine::ParseDecimalInteger(text, min, max);
                return value ? std::string() : value.Error();
            },
            "", typeName));
}

void Fail(const std::string& message) {
    std::fprintf(stderr, "vela devserver: %s\n", message.c_str());
}

}  // namespace

// Only describes the options and binds them to the fields of `options`, which must outlive the
// parsing. Starting the server is left to RunDevServer.
CLI::App* AddDevServerCommand(CLI::App& program, DevServerOptions& options) {
    CLI::App* command = program.add_subcommand(
        "devserver", "Run the sample game server: game frames over TCP, game services over HTTP");
    AddDecimal(*command, "--port", options.port, 0, 65535, "P",
               "TCP port of the game server; 0 picks a free one")
        ->required();
    command->add_option("--host", options.host, "IPv4 address to listen on (default 127.0.0.1)")
        ->type_name("ADDRESS");
    AddDecimal(*command, "--max-frame", options.maxFrame, 64, 1 << 30, "BYTES",
               "Largest frame length a client may send, in bytes (default 16777216); a longer one closes its "
               "connection");
    AddDecimal(
        *command, "--max-output", options.maxOutput, 65536, 1 << 30, "BYTES",
        "Bytes that may wait for one client (default 8388608); a client that lets more wait is dropped");
    AddDecimal(*command, "--max-clients", options.maxClients, 1, 1000000, "N",
               "Clients connected at once (default 10000); more are refused");
    // Giving 0 is not the same as leaving the option out: 0 still turns the HTTP services on, on a
    // free port, while without the option they stay off.
    AddDecimal(*command, "--http-port", options.httpPort, 0, 65535, "P",
               "Also serve the game services over HTTP on this port; 0 picks a free one");
    command
        ->add_option("--sign-key", options.signKey,
                     "Key of the login check, word filter and data report signatures (default: "
                     "VELA_DEVSERVER_SIGN_KEY); needed with --http-port")
        ->type_name("KEY");
    command
        ->add_option(
            "--pay-key", options.payKey,
            "Key of the payment check's signature (default: VELA_DEVSERVER_PAY_KEY, else the sign key)")
        ->type_name("KEY");
    command
        ->add_option("--words", options.wordsFile,
                     "Word list of the word filter, one a line (default: a few sample words)")
        ->type_name("FILE");
    command->footer(
        "The first lines on stdout are \"devserver: tcp ADDRESS:PORT\" and, with --http-port, \"devserver: "
        "http "
        "ADDRESS:PORT\". Protocol ids, endpoints and answers: docs/devserver.md.\n"
        "Exit codes: 0 stopped by SIGINT or SIGTERM; 1 could not start; 2 command-line error.");
    return command;
}

int RunDevServer(DevServerOptions options) {
    // The command line wins over the environment. The pay key falls back to the sign key last,
    // after the sign key has been settled, so a sign key from the environment can serve for both.
    if (options.signKey.empty())
        if (const char* key = std::getenv("VELA_DEVSERVER_SIGN_KEY")) options.signKey = key;
    if (options.payKey.empty())
        if (const char* key = std::getenv("VELA_DEVSERVER_PAY_KEY")) options.payKey = key;
    if (options.payKey.empty()) options.payKey = options.signKey;
    // Checked before anything is opened, so there is nothing to undo. It returns 2, as for other
    // command-line errors.
    if (options.httpPort && options.signKey.empty()) {
        Fail("--http-port needs a sign key: --sign-key KEY or VELA_DEVSERVER_SIGN_KEY");
        std::fprintf(stderr, "Run with --help for more information.\n");
        return 2;
    }
    // The built-in list is wrapped in a Result so that both branches have the same type and share
    // the error check below.
    auto words = options.wordsFile.empty()
                     ? Engine::Result<DevServer::WordFilter>(DevServer::WordFilter::Sample())
                     : DevServer::WordFilter::FromFile(options.wordsFile);
    if (!words) {
        Fail(words.Error());
        return 1;
    }

    // The signals are taken as events of the server's loop: blocked before any thread starts, so
    // every thread inherits the mask and none is interrupted by them.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    ::pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A client gone mid-write is an error of that write, not the end of the server.
    ::signal(SIGPIPE, SIG_IGN);
    // Blocked signals stay pending and make this descriptor readable, which wakes the server's
    // loop. Unblocked, they would end the process before the descriptor could report them.
    const int stopFd = ::signalfd(-1, &stopSignals, SFD_CLOEXEC | SFD_NONBLOCK);
    if (stopFd < 0) {
        Fail("cannot watch SIGINT and SIGTERM");
        return 1;
    }

    // Shared by the game server and the service answers, and declared before both so that it
    // outlives them.
    DevServer::ConfirmedLogins logins;
    DevServer::ServerOptions serverOptions;
    serverOptions.host = options.host;
    serverOptions.port = options.port;
    serverOptions.maxFrameLength = options.maxFrame;
    serverOptions.maxOutputBytes = options.maxOutput;
    serverOptions.maxClients = options.maxClients;
    DevServer::GameServer server(serverOptions, logins);
    // Listening comes before the HTTP start, which uses the address this server reports.
    if (auto listening = server.Listen(); !listening) {
        Fail(listening.Error());
        ::close(stopFd);
        return 1;
    }
    DevServer::ServiceAnswers answers(
        {options.signKey, options.payKey}, std::move(*words), logins,
        [](const std::string& line) { std::fprintf(stderr, "devserver: %s\n", line.c_str()); });
    DevServer::GameServices services(answers);
    if (options.httpPort) {
        if (auto started = services.Start(server.Address(), *options.httpPort); !started) {
            Fail(started.Error());
            ::close(stopFd);
            return 1;
        }
    }
    // The ports come from the servers and not from the options, so a requested 0 shows the port
    // really taken.
    std::printf("devserver: tcp %s:%u\n", server.Address().c_str(), static_cast<unsigned>(server.Port()));
    if (options.httpPort)
        std::printf("devserver: http %s:%u\n", server.Address().c_str(),
                    static_cast<unsigned>(services.Port()));
    // Into a pipe, stdout is held back in a buffer; without the flush, a program waiting for these
    // lines would get nothing while the server runs.
    std::fflush(stdout);

    // Blocks until a stop signal or an error. The result is looked at only after the clean-up, so
    // both endings stop the services and close the descriptor.
    auto served = server.Serve(stopFd);
    services.Stop();
    ::close(stopFd);
    if (!served) {
        Fail(served.Error());
        return 1;
    }
    std::fprintf(stderr, "devserver: stopped\n");
    return 0;
}

}  // namespace Vela::App
