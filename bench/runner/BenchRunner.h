#pragma once
// The one runner through which every benchmark of the project reports.
//
// A benchmark is a "figure": one number of ours (`vela`) next to a reference measured in the same
// run on the same machine, and the highest ratio vela / reference that we accept (`target`). The
// runner prints every figure as a table row and writes the rows to results.json.
//
// Adding a figure:
//   1. Write bench/<module>/<Topic>Bench.cpp:
//
//          #include "runner/BenchRunner.h"
//
//          VELA_BENCH_FIGURE("module.what_is_measured") {
//              ... set up ...
//              auto timing = Vela::Bench::MeasurePair([&] { ours(); }, [&] { reference(); });
//              return {.vela = timing.vela, .reference = timing.reference, .unit = "ns/op", .target = 2};
//          }
//
//      The name is "<module>.<snake_case_what>"; a figure keeps it forever (results are compared
//      over time by name). Set up inside the function: figures run one after another, and only the
//      ones selected on the command line run at all.
//   2. Add the file to VELA_BENCH_FIGURES in bench/CMakeLists.txt and the module's library to the
//      link line there. The files are compiled into the program itself (not a library), so the
//      linker keeps their registrations.
//
// Each figure should take at most a few seconds; `MeasurePair` with its default options takes well
// under one second for bodies up to a millisecond.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace Vela::Bench {

// What a figure function returns.
struct Figure {
    double vela = 0;       // our measured figure
    double reference = 0;  // the reference, measured in the same run
    std::string unit;      // of both numbers, e.g. "ns/frame"
    double target = 1;     // the highest acceptable vela / reference
};

// One row of the table and of results.json.
struct FigureRow {
    std::string name;
    double vela = 0;
    double reference = 0;
    std::string unit;
    double ratio = 0;  // vela / reference; NaN when the reference is not positive
    double target = 0;
    bool holds = false;  // ratio <= target
};

FigureRow MakeRow(std::string name, const Figure& figure);

using FigureFunction = std::function<Figure()>;

struct RegisteredFigure {
    std::string name;
    FigureFunction run;
};

// Figures in registration order. Registering a name twice is a programming error and aborts.
void RegisterFigure(std::string name, FigureFunction run);
const std::vector<RegisteredFigure>& RegisteredFigures();

struct Registrar {
    Registrar(const char* name, Figure (*run)()) { RegisterFigure(name, run); }
};

#define VELA_BENCH_CONCAT_INNER(a, b) a##b
#define VELA_BENCH_CONCAT(a, b) VELA_BENCH_CONCAT_INNER(a, b)
#define VELA_BENCH_FIGURE_AT(name, id)                                                \
    static ::Vela::Bench::Figure VELA_BENCH_CONCAT(VelaBenchFigure_, id)();           \
    static const ::Vela::Bench::Registrar VELA_BENCH_CONCAT(velaBenchRegistrar_, id){ \
        name, &VELA_BENCH_CONCAT(VelaBenchFigure_, id)};                              \
    static ::Vela::Bench::Figure VELA_BENCH_CONCAT(VelaBenchFigure_, id)()
// Defines and registers a figure function: `VELA_BENCH_FIGURE("engine.x") { ...; return {...}; }`.
#define VELA_BENCH_FIGURE(name) VELA_BENCH_FIGURE_AT(name, __COUNTER__)

// ---- timing ------------------------------------------------------------------------------------

struct MeasureOptions {
    int samples = 15;             // the median of this many samples is taken, per body
    double sampleSeconds = 0.01;  // length aimed at for one sample (a batch of iterations)
    double warmupSeconds = 0.05;  // run before sampling: caches, branch predictors, CPU clock
};

// Median nanoseconds per iteration of each body.
struct PairTiming {
    double vela = 0;
    double reference = 0;
};

namespace Detail {
using TimerClock = std::chrono::steady_clock;

double Median(std::vector<double> values);

template <class Body>
double RunBatch(Body& body, std::uint64_t iterations) {
    const auto start = TimerClock::now();
    for (std::uint64_t i = 0; i < iterations; ++i) {
        body();
        benchmark::ClobberMemory();
    }
    return std::chrono::duration<double>(TimerClock::now() - start).count();
}

// Iterations that make one batch last about `seconds`; also warms the body up.
template <class Body>
std::uint64_t Calibrate(Body& body, double seconds, double warmupSeconds) {
    std::uint64_t iterations = 1;
    double spent = 0;
    for (;;) {
        const double elapsed = RunBatch(body, iterations);
        spent += elapsed;
        if (elapsed >= seconds / 4 || iterations >= (std::uint64_t{1} << 40)) {
            const double perIteration = elapsed / static_cast<double>(iterations);
            iterations = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(seconds / perIteration));
            break;
        }
        iterations *= 2;
    }
    while (spent < warmupSeconds) spent += RunBatch(body, iterations);
    return iterations;
}
}  // namespace Detail

// Times both bodies with their samples interleaved, so both see the same machine load; each body
// is one iteration (e.g. one frame). Returns the median time per iteration of each.
template <class VelaBody, class ReferenceBody>
PairTiming MeasurePair(VelaBody&& vela, ReferenceBody&& reference, const MeasureOptions& options = {}) {
    const std::uint64_t velaIterations =
        Detail::Calibrate(vela, options.sampleSeconds, options.warmupSeconds);
    const std::uint64_t referenceIterations =
        Detail::Calibrate(reference, options.sampleSeconds, options.warmupSeconds);
    std::vector<double> velaSamples, referenceSamples;
    for (int i = 0; i < options.samples; ++i) {
        velaSamples.push_back(Detail::RunBatch(vela, velaIterations) * 1e9 /
                              static_cast<double>(velaIterations));
        referenceSamples.push_back(Detail::RunBatch(reference, referenceIterations) * 1e9 /
                                   static_cast<double>(referenceIterations));
    }
    return {Detail::Median(std::move(velaSamples)), Detail::Median(std::move(referenceSamples))};
}

// Median nanoseconds per iteration of one body (for a reference that is not a loop body, time it
// with this and the figure separately).
template <class Body>
double Measure(Body&& body, const MeasureOptions& options = {}) {
    const std::uint64_t iterations = Detail::Calibrate(body, options.sampleSeconds, options.warmupSeconds);
    std::vector<double> samples;
    for (int i = 0; i < options.samples; ++i)
        samples.push_back(Detail::RunBatch(body, iterations) * 1e9 / static_cast<double>(iterations));
    return Detail::Median(std::move(samples));
}

// ---- the program -------------------------------------------------------------------------------

// Runs the figures named on the command line (all when none; a name selects every figure it is a
// prefix of), prints the table and writes results.json. Exit code: 0 when every selected figure
// ran (a figure over its target is reported, not a failure), 1 when a figure failed to run, 2 on
// bad arguments or an unknown name.
int RunMain(int argc, char** argv);

}  // namespace Vela::Bench
