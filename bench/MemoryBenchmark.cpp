// The resident memory of a process that has opened the real bundle, as a host does.

#include <sys/wait.h>

#include <fstream>
#include <thread>

#include "Measure.h"
#include "SampleFiles.h"
#include "host/Unit.h"
#include "support/ControlClient.h"
#include "support/TempDirectory.h"

namespace Varnox::bench {
namespace {

using namespace test;

constexpr uint16_t kPort = 8888;
constexpr int kRate = 44100;
constexpr uint32_t kBlock = 512;
constexpr double kRingBytes = 1 << 20;

double ResidentMegabytes() {
    double pages = 0;
    double resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / kMegabyte;
}

class Instance {
public:
    explicit Instance(const host::Bundle& bundle) : unit(bundle) {
        unit.Initialize(kRate, kBlock);
        Render();
    }

    void Render() { unit.Render(left, right); }

    host::Unit unit;

private:
    std::array<float, kBlock> left, right;
};

/// Of the whole process, in megabytes.
struct Figures {
    double before = 0;
    double after = 0;
    double rings = 0;  ///< How many were in use.
};

/// Freed memory would serve the next measurement at no visible cost, so all work is done in
/// processes of its own.
Figures InNewProcess(const std::function<Figures()>& work) {
    int ends[2];
    if (pipe(ends) != 0) throw std::runtime_error("Cannot make a pipe");
    const Descriptor answer(ends[0]);
    const QuietConsole quiet;
    Figures figures;
    if (const Descriptor childsEnd(ends[1]); fork() == 0) {
        figures = work();
        _exit(write(childsEnd.Number(), &figures, sizeof figures) < 0);
    }
    const bool answered = read(answer.Number(), &figures, sizeof figures) == sizeof figures;
    wait(nullptr);
    if (!answered) throw std::runtime_error("The measuring process has failed");
    return figures;
}

Figures OpenTwoInstances() {
    const host::Bundle bundle(VARNOX_BUNDLE);
    // What a closed instance leaves behind counts too.
    { const Instance closedAgain(bundle); }
    const Instance first(bundle);
    const double idle = ResidentMegabytes();
    const Instance second(bundle);
    return {idle, ResidentMegabytes()};
}

void IdleInstance(benchmark::State& state) {
    Figures figures;
    for (auto _ : state) figures = InNewProcess(OpenTwoInstances);
    state.counters["process_MB"] = figures.before;
    state.counters["next_instance_MB"] = figures.after - figures.before;
}
BENCHMARK(IdleInstance)->Iterations(1);

/// Until the voices have left their caches. By then the disk thread has filled their rings.
void PlayInRealTime(Instance& instance, int voices) {
    constexpr uint8_t kNoteOn = 0x90;
    constexpr std::chrono::duration<double> kBlockTime{1.0 * kBlock / kRate};
    for (uint8_t key = 0; key < voices; ++key) instance.unit.Send({kNoteOn, key, 100});

    for (size_t played = 0; played < kCachedFrames; played += kBlock) {
        instance.Render();
        std::this_thread::sleep_for(kBlockTime);
    }
}

Figures LoadAndPlay(const std::string& path, int voices) {
    const double withoutBundle = ResidentMegabytes();
    const host::Bundle bundle(VARNOX_BUNDLE);
    Instance instance(bundle);
    ControlClient client(kPort);

    const std::string answer = client.Ask("LOAD INSTRUMENT '" + path + "' 0 0");
    if (answer != "OK") throw std::runtime_error(answer);
    PlayInRealTime(instance, voices);
    return {withoutBundle, ResidentMegabytes(), std::stod(client.Ask("GET TOTAL_STREAM_COUNT"))};
}

/// Arguments: the samples, and the voices that stream.
void LoadedInstance(benchmark::State& state) {
    const Wave wave{.frames = 40'000, .signal = Constant(1), .loop = {0, 40'000}};
    const int samples = state.range(0);
    const TempDirectory directory;
    const std::string path = directory.Path("large.gig");
    InNewProcess([&] {
        LargeInstrument(samples, wave).Write(path);
        return Figures{};
    });

    Figures figures;
    for (auto _ : state) figures = InNewProcess([&] { return LoadAndPlay(path, state.range(1)); });

    const double caches = samples * kCachedFrames * wave.FrameSize();
    const double needed = (caches + figures.rings * kRingBytes) / kMegabyte;
    state.counters["rings"] = figures.rings;
    state.counters["needed_MB"] = needed;
    state.counters["process_MB"] = figures.after;
    state.counters["instance_MB"] = figures.after - figures.before;
    state.counters["ratio"] = (figures.after - figures.before) / needed;
}
BENCHMARK(LoadedInstance)->Args({64, 4})->Args({2000, 0})->Args({2000, 64})->Iterations(1);

}  // namespace
}  // namespace Varnox::bench
