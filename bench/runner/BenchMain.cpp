/*
 * Registers the bench types first, then lets RunMain run the figures.
 */
#include "BenchTypes.h"
#include "runner/BenchRunner.h"

int main(int argc, char** argv) {
    Vela::Bench::RegisterBenchTypes();
    return Vela::Bench::RunMain(argc, argv);
}
