// What every start of the host pays before its window: the file-type registration when
// everything is already in place (a few reads, no write, no database tool).
#include "file_type_registration.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

static void registrationAlreadyInPlace(benchmark::State& state) {
    if (!registerFileTypes()) {
        state.SkipWithError("registration failed");
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(registerFileTypes());
}
BENCHMARK(registrationAlreadyInPlace)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Private folders: the benchmark must not touch the real desktop's registration.
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    qputenv("XDG_CONFIG_DIRS", dir.filePath("sysconfig").toUtf8());
    int qtArgc = 1;
    QCoreApplication app(qtArgc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
