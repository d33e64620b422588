// Streaming in real time, the speed of loading, and the memory that both take.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

#include "Measure.h"
#include "common/global_private.h"
#include "support/EngineRig.h"

namespace Varnox::bench {
namespace {

using namespace test;

constexpr int kKeys = 128;
// Both waves below have more frames than this, 700,000 and 40,000, so part of each sample stays
// outside the cache.
constexpr size_t kCachedFrames = 32768;
constexpr double kMegabyte = 1 << 20;

class InputFile {
public:
    explicit InputFile(const std::string& path) : descriptor(open(path.c_str(), O_RDONLY)) {}
    ~InputFile() { close(descriptor); }

    const int descriptor;
};

// The first two fields of statm are the total and the resident size, both in pages, so the first
// is read just to get past it. With pages of 4096 bytes, 25,600 resident pages give 100.
double ResidentMegabytes() {
    size_t pages = 0;
    size_t resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * sysconf(_SC_PAGESIZE) / kMegabyte;
}

// The file has just been written, and POSIX_FADV_DONTNEED leaves dirty pages where they are, so
// fsync has to come first. A length of 0 means up to the end of the file.
void DropFromPageCache(const std::string& path) {
    const InputFile file(path);
    fsync(file.descriptor);
    posix_fadvise(file.descriptor, 0, 0, POSIX_FADV_DONTNEED);
}

/// Arguments: the streams, each with 4 MiB of its own, and the seconds.
void StreamInRealTime(benchmark::State& state) {
    constexpr unsigned kBlock = 128;
    constexpr unsigned kRate = 44100;
    constexpr int kSettlingBlocks = 32;
    const int streams = state.range(0);
    const Wave wave{.frames = 700'000,
                    .signal = Constant(1 << 22),
                    .channels = 2,
                    .bits = 24,
                    .loop = {0, 700'000}};

    const QuietConsole quiet;
    RigSampler rig;
    GLOBAL_MAX_VOICES = GLOBAL_MAX_STREAMS = streams;
    FakeAudioDevice& device = rig.AddDevice({.fragment = kBlock, .rate = kRate});
    std::deque<RigChannel> channels;
    GigBuilder gig;
    // Each channel gets an instrument of its own with up to 128 keys, and each key a sample of its
    // own: 256 streams make two full channels, 8 make one with eight keys. The instrument's index
    // must equal the channel's, as the loading below relies on it.
    for (int first = 0; first < streams; first += kKeys) {
        channels.emplace_back(rig, device);
        InstrumentPlan& instrument = gig.AddInstrument();
        for (int key = 0; key < std::min(kKeys, streams - first); ++key)
            instrument.AddRegion(key, key, gig.AddSample(wave)).UnityNote(key);
    }
    state.counters["idle_MB"] = ResidentMegabytes();
    const std::string path = rig.Write(gig);
    // Taken after the file is written, so that the memory spent on building it is not charged to
    // loading and streaming.
    const double before = ResidentMegabytes();
    for (size_t i = 0; i < channels.size(); ++i) channels[i].Load(path, i);
    // Has to follow the loading, which brings parts of the file back into the page cache.
    // Otherwise the streams could be served from memory.
    DropFromPageCache(path);
    for (int i = 0; i < streams; ++i) channels[i / kKeys].NoteOn(i % kKeys);

    // All voices hold one level, so a single one without data shows in their sum.
    int dryBlocks = 0;
    float fullLevel = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int block = 0; block < state.range(1) * kRate / kBlock; ++block) {
            // Each deadline counts from the start, not from the block before, so oversleeping does
            // not add up and a late block is followed by a quick one. A block lasts 128 / 44100 s,
            // about 2.9 ms.
            std::this_thread::sleep_until(start +
                                          std::chrono::duration<double>(block) * kBlock / kRate);
            device.Render();
            const float level = std::ranges::min(device.Samples(0));
            if (block == kSettlingBlocks) fullLevel = level;
            // The margin is half of one voice's share. With 8 streams and a full level of 0.8 the
            // limit is 0.75, and one silent voice brings the sum down to 0.7. Until the settling
            // block fullLevel is 0, so the quiet start of a positive signal does not count.
            dryBlocks += level < fullLevel - fullLevel / streams / 2;
        }
    }
    // For each stream one megabyte besides its cached frames. At 6 bytes a frame the cache is
    // 0.1875 MB, so 256 streams need 304 MB.
    const double needed = streams * (1 + kCachedFrames * wave.FrameSize() / kMegabyte);
    state.counters["memory_ratio"] = (ResidentMegabytes() - before) / needed;
    state.counters["dry_blocks"] = dryBlocks;
    state.counters["lost_voices"] = streams - channels[0].engine().VoiceCount();
}
BENCHMARK(StreamInRealTime)->Args({8, 1})->Args({256, 60})->Iterations(1)->Unit(benchmark::kSecond);

const Wave kLoadedWave{.frames = 40'000, .signal = Constant(1)};

// Sixteen samples share a key, told apart by velocity: 200 samples fill 12 keys and leave 8 for a
// thirteenth. Beyond 2048 samples the keys would pass 127.
std::string WriteInstrument(RigSampler& rig, int samples) {
    constexpr int kZones = 16;
    GigBuilder gig;
    InstrumentPlan& instrument = gig.AddInstrument();
    for (int first = 0; first < samples; first += kZones) {
        std::vector<SampleId> ids(std::min(kZones, samples - first));
        std::ranges::generate(ids, [&] { return gig.AddSample(kLoadedWave); });
        instrument.AddRegion(first / kZones, first / kZones)
            .Dimension(::gig::dimension_velocity, kZones)
            .Samples(ids);
    }
    return rig.Write(gig);
}

Contender Loading(const char* name, EngineRig& rig, const std::string& path) {
    return {name, [&rig, path] {
                const double cost = ThreadNanoseconds([&] { rig.Load(path); });
                // Not timed. It replaces the instrument, so that the next round has to load the
                // file again.
                rig.Load(Wave{});
                return cost / 1e6;
            }};
}

/// The baseline reads as many bytes from each sample's place into memory of their own.
void LoadAgainstReading(benchmark::State& state) {
    const QuietConsole quiet;
    EngineRig rig;
    const size_t samples = state.range(0);
    const std::string path = WriteInstrument(rig, samples);
    // Only roughly where each sample lies. As a sample has 40,000 frames, the stride is longer
    // than a read of 32,768, so the last read still ends within the file.
    const size_t stride = std::filesystem::file_size(path) / samples;
    const size_t bytes = kCachedFrames * kLoadedWave.FrameSize();
    const auto read = [&] {
        // Declared outside the timed work, so allocating the caches counts but freeing them does
        // not.
        std::vector<std::unique_ptr<char[]>> caches(samples);
        return ThreadNanoseconds([&] {
                   const InputFile file(path);
                   for (size_t i = 0; i < samples; ++i) {
                       caches[i] = std::make_unique_for_overwrite<char[]>(bytes);
                       if (pread(file.descriptor, caches[i].get(), bytes, i * stride) < 0)
                           state.SkipWithError("read failed");
                   }
               }) /
               1e6;
    };
    CompareSideBySide(state, Loading("load_ms", rig, path), {"read_ms", read});
}
BENCHMARK(LoadAgainstReading)->Arg(200)->Arg(2000)->Iterations(15)->Unit(benchmark::kMillisecond);

// A ratio near 10 means that the cost grows in step with the number of samples; a much larger one
// means that it grows faster.
void LoadTenTimesTheSamples(benchmark::State& state) {
    const QuietConsole quiet;
    EngineRig rig;
    CompareSideBySide(state, Loading("many_ms", rig, WriteInstrument(rig, state.range(0))),
                      Loading("few_ms", rig, WriteInstrument(rig, state.range(0) / 10)));
}
BENCHMARK(LoadTenTimesTheSamples)
    ->Arg(200)
    ->Arg(2000)
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace Varnox::bench
