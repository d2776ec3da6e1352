#include "runner/BenchRunner.h"

int main(int argc, char** argv) {
    return Vela::Bench::RunMain(argc, argv);
}
