// The game-server connection against the sample game server (`vela devserver`, started as a
// child process by each figure): a flood of 1 000 000 small frames dispatched to a C++ listener
// against a raw blocking receive loop, the same flood to a Lua listener, the round trip of an
// echo at 60 frames a second against the bound the design implies, and the records steady echo
// traffic makes after warm-up.

#include <lua.hpp>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "BenchTypes.h"
#include "devserver/DevServerProcess.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/SceneObject.h"
#include "engine/core/TypeRegistry.h"
#include "lua/LuaManager.h"
#include "lua/binding/LuaState.h"
#include "net/ClientSocket.h"
#include "net/NetTypes.h"
#include "registry/AppConst.h"
#include "runner/BenchFolder.h"
#include "runner/BenchRunner.h"

namespace {

using Clock = std::chrono::steady_clock;
using Vela::Bench::Seconds;
using Vela::Bench::Detail::Median;
using Core::Net::ClientSocket;
using Core::Net::ProtoListener;
using Vela::Engine::Bytes;

// This initialiser runs during static initialisation, so the callback is already handed over when
// main calls RegisterBenchTypes.
const bool kTypes = Vela::Bench::AddBenchTypes([](Vela::Engine::TypeRegistry& registry) {
    Core::Net::RegisterNetTypes(registry);
});

// The sample server's protocol ids (docs/devserver.md).
constexpr std::uint16_t kEcho = 110;
constexpr std::uint16_t kFlood = 112;
constexpr std::uint16_t kFloodFrame = 113;
constexpr std::uint16_t kFloodDone = 114;

// Besides being requested from the server, this is the count that both the connection floods and
// the raw loop must reach exactly.
constexpr std::uint32_t kFloodFrames = 1'000'000;
constexpr std::uint32_t kFloodBody = 64;

// Appends the value most significant byte first; the cast keeps the low 8 bits of each shift, so
// 64 becomes 00 00 00 40.
void Put32(Bytes& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Builds an eight-byte body, count before size: 1,000,000 and 64 give 00 0F 42 40 00 00 00 40.
Bytes FloodRequest(std::uint32_t count, std::uint32_t size) {
    Bytes body;
    Put32(body, count);
    Put32(body, size);
    return body;
}

// The member starts the process before the constructor body checks it. Port 0 names no fixed port,
// so the figures ask the process for its TcpPort.
struct Server {
    Vela::Testing::DevServerProcess process{"--port 0"};
    Server() {
        if (!process.Started()) throw std::runtime_error("vela devserver did not start: " + process.Log());
    }
};

// The process-wide connection, pointed at the server, with the debug name hook off.
class Connection {
public:
    // The socket is a reference to the single shared instance, so two of these must not be alive
    // at once.
    explicit Connection(std::uint16_t port) : socket(ClientSocket::GetInstance()) {
        Vela::AppConst::DebugMode = false;
        socket.SetIp("127.0.0.1", port);
        socket.Connect();
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        // Connect can return before the connection is open, so Run is called between 1 ms sleeps
        // until it is, for at most 20 seconds.
        while (!socket.IsConnected()) {
            if (Clock::now() > deadline) throw std::runtime_error("the connection to vela devserver did not open");
            socket.Run();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The next figure gets the same instance, so the flag that the floods switch off and the debug
    // mode are put back to true here.
    ~Connection() {
        socket.Dispose();
        socket.SetHandleMsg(true, 128, 32, 3);
        Vela::AppConst::DebugMode = true;
    }
    // Runs frames back to back until `done` (a limit of a minute).
    template <class Done>
    void RunUntil(Done done) {
        // The minute covers the whole call, not one frame. The condition is tested before the
        // first Run, so one that already holds runs nothing.
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (Clock::now() > deadline) throw std::runtime_error("the connection stalled");
            socket.Run();
            // Yields only with an empty queue, so a backlog is worked off without giving up the
            // processor.
            if (socket.QueuedCount() == 0) std::this_thread::yield();
        }
    }
    ClientSocket& socket;
};

// The time for the flood to reach `listener` (registered for the flood frames) through `Run`.
template <class Register, class Counted>
double FloodThroughConnection(std::uint16_t port, Register registerListener, Counted counted) {
    Connection connection(port);
    connection.socket.SetHandleMsg(false, 128, 32, 3);
    bool done = false;
    // Both listeners must be in place before the request goes out, or early frames would find
    // nobody to count them.
    registerListener(connection.socket);
    connection.socket.AddEventListener(kFloodDone, ProtoListener(&done, [&done](const Bytes&) { done = true; }));
    // Connecting and registering are left out of the time, which runs from just before the request
    // until the done frame is dispatched.
    const auto start = Clock::now();
    connection.socket.LuaSend(kFlood, FloodRequest(kFloodFrames, kFloodBody));
    connection.RunUntil([&] { return done; });
    const double seconds = Seconds(start);
    // A surplus fails as well as a shortfall, so a time is returned only for a complete flood.
    if (counted() != kFloodFrames) throw std::runtime_error("the flood lost frames: " + std::to_string(counted()));
    return seconds;
}

// The listener ignores the body and only increments a counter, which keeps the measured work close
// to receiving and dispatching. Each call starts from a fresh count.
double FloodToCppListener(std::uint16_t port) {
    std::size_t count = 0;
    return FloodThroughConnection(
        port,
        [&count](ClientSocket& socket) {
            socket.AddEventListener(kFloodFrame, ProtoListener(&count, [&count](const Bytes&) { ++count; }));
        },
        [&count] { return count; });
}

// The reference: a blocking socket that receives the same flood and splits it into frames.
double FloodToRawLoop(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("the raw socket cannot connect");
    const int one = 1;
    // Turns off Nagle's algorithm, so the small request is not held back to be merged with later
    // data.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    Bytes request;
    const Bytes body = FloodRequest(kFloodFrames, kFloodBody);
    // The length leaves out its own four bytes but counts the 4-byte field and the 2-byte protocol
    // id that follow: 8 + 6 = 14 here, for 18 bytes sent.
    Put32(request, static_cast<std::uint32_t>(body.size() + 6));
    Put32(request, 2);
    // The protocol id also goes high byte first: 112 is sent as 00 70.
    request.push_back(kFlood >> 8);
    request.push_back(kFlood & 0xFF);
    request.insert(request.end(), body.begin(), body.end());

    const auto start = Clock::now();
    if (send(fd, request.data(), request.size(), 0) != static_cast<ssize_t>(request.size()))
        throw std::runtime_error("the raw socket cannot send");
    std::vector<std::uint8_t> buffer(64 * 1024);
    // TCP keeps no frame boundaries, so the tail of one recv stays here until the next one
    // completes it.
    std::vector<std::uint8_t> pending;
    std::size_t frames = 0;
    bool done = false;
    while (!done) {
        const ssize_t n = recv(fd, buffer.data(), buffer.size(), 0);
        // Zero means that the peer closed the connection, a negative value that recv failed;
        // neither can happen before the done frame in a good run.
        if (n <= 0) throw std::runtime_error("the raw socket lost the server");
        pending.insert(pending.end(), buffer.begin(), buffer.begin() + n);
        std::size_t at = 0;
        while (pending.size() - at >= 4) {
            const std::uint32_t length = (std::uint32_t(pending[at]) << 24) | (std::uint32_t(pending[at + 1]) << 16) |
                                         (std::uint32_t(pending[at + 2]) << 8) | pending[at + 3];
            // The frame has not fully arrived, so its bytes stay in place and are parsed again
            // after the next recv.
            if (pending.size() - at < 4 + length) break;
            // The id sits after the 4-byte length and another 4-byte field, hence offsets 8 and 9.
            const std::uint16_t protoId = static_cast<std::uint16_t>((pending[at + 8] << 8) | pending[at + 9]);
            if (protoId == kFloodFrame) ++frames;
            if (protoId == kFloodDone) done = true;
            // Steps over the length field and what it counts: a length of 70 moves on by 74 bytes.
            at += 4 + length;
        }
        // Consumed frames are dropped once per recv rather than one by one, so the leftover bytes
        // are moved only once.
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
    }
    const double seconds = Seconds(start);
    close(fd);
    if (frames != kFloodFrames) throw std::runtime_error("the raw loop lost frames");
    return seconds;
}

// Half a second for the million frames gives "2.00M".
std::string FramesPerSecond(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2fM", kFloodFrames / seconds / 1e6);
    return text;
}

// A running Lua state on a fresh engine, as the lua figures make one.
struct RunningLua {
    // Members are destroyed in reverse order, so the engine must stay first to outlive the
    // references to its object and component.
    Vela::Engine::Engine engine;
    Vela::Engine::Ref<Vela::Engine::SceneObject> host;
    Vela::Engine::Ref<Qorvn::LuaManager> manager;

    RunningLua() {
        host = engine.CreateObject("NetBench");
        manager = host->AddComponent<Qorvn::LuaManager>();
        {
            // The inner block ends the capture as soon as InitStart returns.
            Vela::Engine::LogCapture quiet;
            manager->InitStart();
        }
        if (!manager->IsLuaRun()) throw std::runtime_error("the Lua state did not start");
    }
    void Run(const char* chunk) const {
        lua_State* L = manager->State()->Raw();
        // A failing chunk leaves its message on top of the Lua stack, from where it is copied into
        // the exception.
        if (luaL_dostring(L, chunk) != 0) throw std::runtime_error(std::string("lua: ") + lua_tostring(L, -1));
    }
    // lua_tonumber gives 0 for a global that is unset or not a number, so a counter that was never
    // set fails the flood's count check. The pop leaves the stack as it was.
    double Number(const char* global) const {
        lua_State* L = manager->State()->Raw();
        lua_getglobal(L, global);
        const double value = lua_tonumber(L, -1);
        lua_pop(L, 1);
        return value;
    }
};

// Five floods each way, taken in turn; the medians, with the frames per second of both.
template <class Ours, class Reference>
Vela::Bench::Figure FloodFigure(Ours ours, Reference reference, double target) {
    // Alternating the two spreads a slow change in machine load over both sides. Five is odd, so
    // each median is a time that was really measured.
    std::vector<double> oursTimes, referenceTimes;
    for (int i = 0; i < 5; ++i) {
        oursTimes.push_back(ours());
        referenceTimes.push_back(reference());
    }
    const double vela = Median(oursTimes), base = Median(referenceTimes);
    return {.vela = vela,
            .reference = base,
            .unit = "s/1M frames (" + FramesPerSecond(vela) + " vs " + FramesPerSecond(base) + " frames/s)",
            .target = target};
}

VELA_BENCH_FIGURE("net.flood_1m_frames_vs_raw_recv") {
    Server server;
    const std::uint16_t port = server.process.TcpPort();
    // The target of 2 lets the connection take up to twice as long as the raw loop: 0.6 s against
    // 0.4 s is a ratio of 1.5 and holds.
    return FloodFigure([port] { return FloodToCppListener(port); }, [port] { return FloodToRawLoop(port); }, 2);
}

VELA_BENCH_FIGURE("net.flood_1m_frames_lua_vs_cpp_listener") {
    Server server;
    const std::uint16_t port = server.process.TcpPort();
    RunningLua lua;
    lua.Run("floodCount = 0 function onFlood(body) floodCount = floodCount + 1 end");
    // The Lua state serves all five floods, so each one resets the counter when it registers. The
    // 113 in the chunk is kFloodFrame written out and must change together with it.
    const auto luaFlood = [&lua, port] {
        return FloodThroughConnection(
            port, [&lua](ClientSocket&) { lua.Run("floodCount = 0 ClientSocket.AddLuaEventListener(113, onFlood)"); },
            [&lua] { return static_cast<std::size_t>(lua.Number("floodCount")); });
    };
    // Here the C++ listener is the reference, so the ratio shows what handling the frames in Lua
    // costs on top.
    return FloodFigure(luaFlood, [port] { return FloodToCppListener(port); }, 3);
}

VELA_BENCH_FIGURE("net.round_trip_60fps_p99_vs_bound") {
    Server server;
    Connection connection(server.process.TcpPort());
    // At 60 frames a second, 300 echoes take five seconds.
    constexpr int kFrames = 300;
    const auto frameTime = std::chrono::nanoseconds(16'666'667);
    std::vector<Clock::time_point> sent(kFrames);
    std::vector<double> roundTrips;
    connection.socket.AddEventListener(kEcho, ProtoListener(&roundTrips, [&](const Bytes& body) {
                                           std::uint32_t index = 0;
                                           // Reads back the frame number that Put32 wrote at the
                                           // start of the body, to find its send time: 00 00 01 05
                                           // gives 261.
                                           for (int i = 0; i < 4; ++i) index = index * 256 + body[static_cast<std::size_t>(i)];
                                           roundTrips.push_back(
                                               std::chrono::duration<double, std::milli>(Clock::now() - sent[index]).count());
                                       }));
    auto next = Clock::now();
    // The ten extra frames send nothing and only call Run, which leaves about 167 ms for the last
    // echoes to arrive.
    for (int frame = 0; frame < kFrames + 10; ++frame) {
        // Waiting for absolute times keeps the schedule: one late frame does not push back the
        // ones after it.
        std::this_thread::sleep_until(next);
        next += frameTime;
        // Echoes are dispatched only by this call, once a frame, so a round trip includes the wait
        // for the next frame after the echo arrives.
        connection.socket.Run();
        if (frame < kFrames) {
            Bytes body;
            Put32(body, static_cast<std::uint32_t>(frame));
            body.resize(32, 'e');
            // Taken before LuaSend, so the cost of sending is part of the round trip.
            sent[static_cast<std::size_t>(frame)] = Clock::now();
            connection.socket.LuaSend(kEcho, body);
        }
    }
    if (roundTrips.size() != kFrames) throw std::runtime_error("echoes were lost: " + std::to_string(roundTrips.size()));
    std::sort(roundTrips.begin(), roundTrips.end());
    const double median = roundTrips[roundTrips.size() / 2];
    // With 300 sorted samples this is index 297, which leaves two slower ones above it.
    const double p99 = roundTrips[roundTrips.size() * 99 / 100];
    char unit[64];
    std::snprintf(unit, sizeof unit, "ms p99 (median %.2f ms)", median);
    // The bound adds up to 33.7 ms, of which 16.7 is one frame; a target of 1 means that p99 may
    // not exceed it.
    return {.vela = p99, .reference = 15 + 16.7 + 2, .unit = unit, .target = 1};
}

VELA_BENCH_FIGURE("net.records_made_per_100k_echoes") {
    Server server;
    Connection connection(server.process.TcpPort());
    std::size_t echoed = 0;
    connection.socket.AddEventListener(kEcho, ProtoListener(&echoed, [&echoed](const Bytes&) { ++echoed; }));
    const Bytes body(48, 'r');
    // Bursts of 100 echoes, each burst sent once the one before has come back.
    const auto traffic = [&](std::size_t messages) {
        echoed = 0;
        // At most 100 echoes are under way at a time. The message count should be a multiple of
        // 100, since 250 would send 300.
        for (std::size_t sentCount = 0; sentCount < messages; sentCount += 100) {
            for (int i = 0; i < 100; ++i) connection.socket.LuaSend(kEcho, body);
            connection.RunUntil([&] { return echoed >= sentCount + 100; });
        }
    };
    // Warm-up: records made during these 5,000 echoes fall before the first reading and are not
    // counted.
    traffic(5'000);
    const std::int64_t before = connection.socket.RecordsMade();
    traffic(100'000);
    const double made = static_cast<double>(connection.socket.RecordsMade() - before);
    // With a target of 0 a single new record already misses, as 1 / 100,000 is above 0.
    return {.vela = made, .reference = 100'000, .unit = "records made (reference: the echoes)", .target = 0};
}

}  // namespace
