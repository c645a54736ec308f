// Start-up to the home screen's first full frame, in a new process each time, with an empty library
// and with 200 decks; reported with the toolkit's floor (a process of Qt's widgets alone, no
// library of ours mapped, that shows an empty window) and as a ratio to it. The host's own part is
// measured apart: a process that maps every library the host program maps and ends at main(),
// against one that maps only the toolkit's, and the home screen's first frame once more with the
// host's libraries mapped. Every start is measured offscreen, and on the X display too when
// DISPLAY names one (rows ending in "/xcb").
// With SKRIB_STARTUP_BASELINE set to another Release build folder (an older commit's, say), each
// start of this build is followed by one of that build, and its ratio to the same floor is printed
// beside this one's: both are measured under the same load of the machine.
#include "data/store/atomic_file.h"
#include "domain/library_organization.h"
#include "domain/skrib_document.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <optional>

namespace {

// The probe and the application library of one build.
struct Build {
    QString probe;
    QString library;
};

const Build kBuild{QStringLiteral(SKRIB_STARTUP_PROBE), QStringLiteral(SKRIB_BUILD_DIR "/data/libapp.so")};
const Build kHostBuild{QStringLiteral(SKRIB_HOST_STARTUP_PROBE), kBuild.library};
const QString kEmptyWindowProbe = QStringLiteral(SKRIB_EMPTY_WINDOW_PROBE);

std::optional<Build> baseline() {
    const QString folder = qEnvironmentVariable("SKRIB_STARTUP_BASELINE");
    if (folder.isEmpty()) return std::nullopt;
    return Build{folder + QStringLiteral("/bench_helpers/startup_probe"), folder + QStringLiteral("/data/libapp.so")};
}

// A private home whose support folder already has the introduction seen and `decks` decks.
struct Home {
    QTemporaryDir dir;

    explicit Home(int decks) {
        const QString support = dir.filePath("data/" SKRIB_COMPANY_NAME "/skribbets");
        QDir().mkpath(support + "/library");
        QDir().mkpath(dir.filePath("run"));
        QFile::setPermissions(dir.filePath("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        AtomicFile::write(support + "/introduction.json", R"({"introductionVersion":1})");
        QList<SkribDocument> all;
        for (int i = 0; i < decks; ++i) {
            SkribDocument d;
            d.id = QStringLiteral("00000000-0000-4000-8000-%1").arg(i, 12, 10, QLatin1Char('0'));
            d.title = QStringLiteral("Skup %1").arg(i + 1);
            d.category = QStringLiteral("Područje %1").arg(i % 7);
            for (int c = 0; c < 30; ++c) {
                SkribCard card;
                card.id = QStringLiteral("c%1").arg(c);
                card.question.text = QStringLiteral("Pitanje %1 o temi skupa %2?").arg(c).arg(i);
                card.answer.text = QStringLiteral("Odgovor %1, nešto dulji tekst odgovora za skup %2.").arg(c).arg(i);
                d.cards.append(card);
            }
            AtomicFile::write(support + "/library/" + d.id + ".skribbet", encodeSkribArchive(d));
            all.append(d);
        }
        AtomicFile::write(support + "/library/library_index.json", LibraryOrganization::rebuild(all).encode());
    }

    QProcessEnvironment environment(const QString& platform) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", dir.path());
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        env.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        env.insert("QT_QPA_PLATFORM", platform);
        return env;
    }
};

double runProbe(const Home& home, const QString& platform, const QString& program, const QStringList& arguments) {
    QProcess probe;
    probe.setProcessEnvironment(home.environment(platform));
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer timer;
    timer.start();
    probe.start(program, arguments);
    if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0) return -1;
    return timer.nsecsElapsed() / 1e9;
}

// The home screen's first frame.
double runOnce(const Home& home, const QString& platform, const Build& build) {
    return runProbe(home, platform, build.probe, {build.library});
}

// The floor: an empty window's first frame.
double runFloor(const Home& home, const QString& platform) { return runProbe(home, platform, kEmptyWindowProbe, {}); }

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void emptyWindowFloor(benchmark::State& state, const QString& platform) {
    Home home(0);
    runFloor(home, platform);  // warms the file cache
    for (auto _ : state) {
        const double t = runFloor(home, platform);
        if (t < 0) {
            state.SkipWithError("the probe failed");
            return;
        }
        state.SetIterationTime(t);
    }
}

void startUp(benchmark::State& state, int decks, const QString& platform) {
    Home home(decks);
    const std::optional<Build> before = baseline();
    // The first starts warm the file cache.
    runOnce(home, platform, kBuild);
    runFloor(home, platform);
    if (before) runOnce(home, platform, *before);
    // The floor is measured right after each start, so both see the same load of the machine.
    std::vector<double> times, floor, beforeTimes;
    for (auto _ : state) {
        const double t = runOnce(home, platform, kBuild);
        const double b = before ? runOnce(home, platform, *before) : 0;
        const double f = runFloor(home, platform);
        if (t < 0 || b < 0 || f < 0) {
            state.SkipWithError("the probe failed");
            return;
        }
        state.SetIterationTime(t);
        times.push_back(t);
        if (before) beforeTimes.push_back(b);
        floor.push_back(f);
    }
    if (!times.empty()) {
        state.counters["ratio_to_floor"] = median(times) / median(floor);
        state.counters["floor_ms"] = median(floor) * 1000;
        if (before) {
            state.counters["baseline_ms"] = median(beforeTimes) * 1000;
            state.counters["baseline_ratio_to_floor"] = median(beforeTimes) / median(floor);
        }
    }
}

// Runs `measured` and then `floor` once in every iteration, so that both see the same load of the
// machine; the iteration takes the time of `measured`. False once a run failed.
template <typename Measured, typename Floor>
bool alternate(benchmark::State& state, Measured measured, Floor floor, std::vector<double>& times,
               std::vector<double>& floors) {
    for (auto _ : state) {
        const double t = measured();
        const double f = floor();
        if (t < 0 || f < 0) {
            state.SkipWithError("the probe failed");
            return false;
        }
        state.SetIterationTime(t);
        times.push_back(t);
        floors.push_back(f);
    }
    return true;
}

// The host's own loading: to main() with the host's libraries, against to main() with the toolkit's.
void hostLoading(benchmark::State& state) {
    Home home(0);
    const QString platform = QStringLiteral("offscreen");
    const QStringList atMain{QStringLiteral("--at-main")};
    runProbe(home, platform, kHostBuild.probe, atMain);
    runProbe(home, platform, kEmptyWindowProbe, atMain);
    std::vector<double> host, toolkit;
    if (!alternate(
            state, [&] { return runProbe(home, platform, kHostBuild.probe, atMain); },
            [&] { return runProbe(home, platform, kEmptyWindowProbe, atMain); }, host, toolkit))
        return;
    state.counters["toolkit_only_ms"] = median(toolkit) * 1000;
    state.counters["host_own_ms"] = (median(host) - median(toolkit)) * 1000;
    state.counters["ratio_to_toolkit"] = median(host) / median(toolkit);
}

// The home screen's first frame in a process that maps what the host maps, against the floor.
void hostStartUp(benchmark::State& state, const QString& platform) {
    Home home(0);
    runOnce(home, platform, kHostBuild);
    runFloor(home, platform);
    std::vector<double> times, floor;
    if (!alternate(
            state, [&] { return runOnce(home, platform, kHostBuild); }, [&] { return runFloor(home, platform); },
            times, floor))
        return;
    state.counters["floor_ms"] = median(floor) * 1000;
    state.counters["ratio_to_floor"] = median(times) / median(floor);
}

// Offscreen always; on X too when there is a display to show on.
QStringList platforms() {
    QStringList out{QStringLiteral("offscreen")};
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) out << QStringLiteral("xcb");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const auto timed = [](benchmark::internal::Benchmark* b) {
        b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(21);
    };
    timed(benchmark::RegisterBenchmark("hostLoading", hostLoading));
    for (const QString& platform : platforms()) {
        const std::string tail = QString(QLatin1Char('/') + platform).toStdString();
        timed(benchmark::RegisterBenchmark(("hostStartUp" + tail).c_str(), hostStartUp, platform));
        timed(benchmark::RegisterBenchmark(("startUp/empty_window_floor" + tail).c_str(), emptyWindowFloor, platform));
        timed(benchmark::RegisterBenchmark(("startUp/home_empty_library" + tail).c_str(), startUp, 0, platform));
        timed(benchmark::RegisterBenchmark(("startUp/home_200_decks" + tail).c_str(), startUp, 200, platform));
    }
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
