// Loading an instrument, against reading only the bytes that it caches.

#include <malloc.h>

#include <filesystem>

#include "Measure.h"
#include "SampleFiles.h"
#include "support/EngineRig.h"

namespace Varnox::bench {
namespace {

using namespace test;

const Wave kMono16{.frames = 40'000, .signal = Constant(1)};
const Wave kStereo24{.frames = 40'000, .signal = Constant(1), .channels = 2, .bits = 24};
/// The caches lie so far apart that the system's read-ahead does not fetch them in one sweep.
const Wave kLongMono16{.frames = 250'000, .signal = Constant(1)};

/// Runs some work on a file and returns the milliseconds that it took.
using Stopwatch = double (*)(const std::string& path, const std::function<void()>& work);

double Warm(const std::string&, const std::function<void()>& work) {
    return ThreadNanoseconds(work) / 1e6;
}

/// By the wall clock, since waiting for the disk is most of it.
double Evicted(const std::string& path, const std::function<void()>& work) {
    EvictFromPageCache(path);
    return WallNanoseconds(work) / 1e6;
}

/// New pages can cost ten times what reading into them does. That would hide the parsing, and
/// would hit only those rounds before which the allocator happened to give memory back.
void KeepFreedMemory() {
    constexpr int kLargestThreshold = 32 << 20;
    mallopt(M_TRIM_THRESHOLD, -1);
    mallopt(M_MMAP_THRESHOLD, kLargestThreshold);
}

/// From opening the file to the instrument being playable.
Contender Loading(const char* name, EngineRig& rig, const std::string& path, Stopwatch time) {
    return {name, [=, &rig] {
                const double cost = time(path, [&] { rig.Load(path); });
                rig.Load(Wave{});  // Closes the file.
                return cost;
            }};
}

/// One read for each sample, from about its place into memory of its own, and no parsing.
Contender Reading(const std::string& path, size_t samples, size_t bytes, Stopwatch time) {
    const size_t stride = std::filesystem::file_size(path) / samples;
    return {"read_ms", [=] {
                std::vector<std::unique_ptr<char[]>> caches(samples);
                return time(path, [&] {
                    const Descriptor file = OpenForReading(path);
                    for (size_t i = 0; i < samples; ++i) {
                        caches[i] = std::make_unique_for_overwrite<char[]>(bytes);
                        const ssize_t got =
                            pread(file.Number(), caches[i].get(), bytes, i * stride);
                        if (got != static_cast<ssize_t>(bytes)) throw std::runtime_error(path);
                    }
                });
            }};
}

void LoadAgainstReading(benchmark::State& state, const Wave& wave, Stopwatch time) {
    const int samples = state.range(0);
    KeepFreedMemory();
    const QuietConsole quiet;
    EngineRig rig;
    const std::string path = rig.Write(LargeInstrument(samples, wave));
    CompareSideBySide(state, Loading("load_ms", rig, path, time),
                      Reading(path, samples, kCachedFrames * wave.FrameSize(), time));
}

void LoadTenTimesTheSamples(benchmark::State& state) {
    KeepFreedMemory();
    const QuietConsole quiet;
    EngineRig rig;
    const std::string many = rig.Write(LargeInstrument(state.range(0), kMono16));
    const std::string few = rig.Write(LargeInstrument(state.range(0) / 10, kMono16));
    CompareSideBySide(state, Loading("many_ms", rig, many, Warm),
                      Loading("few_ms", rig, few, Warm));
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Arg(20)->Arg(2000)->Iterations(21);
}
BENCHMARK_CAPTURE(LoadAgainstReading, mono16, kMono16, Warm)->Apply(Sizes);
BENCHMARK_CAPTURE(LoadAgainstReading, stereo24, kStereo24, Warm)->Apply(Sizes);
BENCHMARK_CAPTURE(LoadAgainstReading, mono16_evicted, kLongMono16, Evicted)->Apply(Sizes);
BENCHMARK(LoadTenTimesTheSamples)->Apply(Sizes);

}  // namespace
}  // namespace Varnox::bench
