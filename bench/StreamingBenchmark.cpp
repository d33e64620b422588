// Many streams from one large file, rendered by the clock and fed by the real disk thread.

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "Measure.h"
#include "SampleFiles.h"
#include "common/global_private.h"
#include "support/EngineRig.h"

namespace Varnox::bench {
namespace {

using namespace test;
using namespace std::chrono_literals;

constexpr int kKeys = 128;
constexpr DeviceSettings kDevice{.fragment = 128, .rate = 44100};
constexpr int kBlocksPerSecond = kDevice.rate / kDevice.fragment + 1;
constexpr std::chrono::duration<double> kBlockTime{1.0 * kDevice.fragment / kDevice.rate};

/// 4.2 MB, four times what a ring holds. All voices keep one level, so that a single one without
/// data shows in their sum.
constexpr uint32_t kFrames = 700'000;
const Wave kWave{.frames = kFrames,
                 .signal = Constant(1 << 22),
                 .channels = 2,
                 .bits = 24,
                 .loop = {0, kFrames}};

enum class PageCache { kWarm, kEvicted };

double MegabytesReadFromDisk() {
    std::ifstream counters("/proc/self/io");
    double bytes = 0;
    for (std::string name; counters >> name >> bytes && name != "read_bytes:";) {
    }
    return bytes / kMegabyte;
}

/// From the engine's report, "[1]98%,[2]97%".
int EmptiestRingPercent(const gig::Engine& engine) {
    std::istringstream report(engine.DiskStreamBufferFillPercentage());
    int emptiest = 100;
    for (int percent; report.ignore(report.str().size(), ']') >> percent;) {
        emptiest = std::min(emptiest, percent);
    }
    return emptiest;
}

/// A voice for each stream, each on a sample of its own.
class Orchestra {
public:
    explicit Orchestra(int streams) : streams(streams) {
        GLOBAL_MAX_VOICES = GLOBAL_MAX_STREAMS = streams;
        FakeAudioDevice& device = rig.AddDevice(kDevice);
        GigBuilder gig;
        for (int first = 0; first < streams; first += kKeys) {
            channels.emplace_back(rig, device);
            InstrumentPlan& instrument = gig.AddInstrument();
            for (int key = 0; key < std::min(kKeys, streams - first); ++key) {
                instrument.AddRegion(key, key, gig.AddSample(kWave)).UnityNote(key);
            }
        }
        path = rig.Write(gig);
        for (size_t i = 0; i < channels.size(); ++i) channels[i].Load(path, i);
    }

    /// All in one block, so that every ring has to be filled while the caches last.
    void Start() {
        for (int i = 0; i < streams; ++i) channels[i / kKeys].NoteOn(i % kKeys);
    }

    /// The block's lowest sample.
    float Render() {
        channels[0].device.Render();
        return std::ranges::min(channels[0].device.Samples(0));
    }

    const gig::Engine& Engine() const { return channels[0].engine(); }
    const std::string& Path() const { return path; }

private:
    const int streams;
    RigSampler rig;
    std::deque<RigChannel> channels;
    std::string path;
};

/// Arguments: the streams and the seconds.
void StreamInRealTime(benchmark::State& state, PageCache pageCache) {
    constexpr int kSettlingBlocks = 32;
    const int streams = state.range(0);
    const int blocks = state.range(1) * kBlocksPerSecond;
    const QuietConsole quiet;
    Orchestra orchestra(streams);

    // Over and over, or each loop's second pass would come from memory.
    std::jthread evictor;
    if (pageCache == PageCache::kEvicted) {
        EvictFromPageCache(orchestra.Path());
        evictor = std::jthread([&](std::stop_token stop) {
            for (; !stop.stop_requested(); std::this_thread::sleep_for(1s)) {
                EvictFromPageCache(orchestra.Path());
            }
        });
    }

    const double readBefore = MegabytesReadFromDisk();
    float fullLevel = 0;
    int dryBlocks = 0;
    int emptiestRing = 100;
    for (auto _ : state) {
        orchestra.Start();
        const auto start = std::chrono::steady_clock::now();
        for (int block = 1; block <= blocks; ++block) {
            std::this_thread::sleep_until(start + block * kBlockTime);
            const float level = orchestra.Render();
            if (block == kSettlingBlocks) fullLevel = level;
            dryBlocks += level < fullLevel - fullLevel / streams / 2;
            if (block % kBlocksPerSecond == 0) {
                emptiestRing = std::min(emptiestRing, EmptiestRingPercent(orchestra.Engine()));
            }
        }
    }
    if (fullLevel <= 0) state.SkipWithError("nothing was heard");

    state.counters["lost_voices"] = streams - orchestra.Engine().VoiceCount();
    state.counters["dry_blocks"] = dryBlocks;
    state.counters["emptiest_ring_%"] = emptiestRing;
    state.counters["disk_MB"] = MegabytesReadFromDisk() - readBefore;
}

void Sizes(benchmark::internal::Benchmark* benchmark) {
    benchmark->Args({8, 1})->Args({256, 60})->Iterations(1);
}
BENCHMARK_CAPTURE(StreamInRealTime, warm, PageCache::kWarm)->Apply(Sizes);
BENCHMARK_CAPTURE(StreamInRealTime, evicted, PageCache::kEvicted)->Apply(Sizes);

}  // namespace
}  // namespace Varnox::bench
