#include "drivers/audio/AudioOutputDeviceFactory.h"

#include "common/Immortal.h"

namespace Varnox {
namespace {

struct SafeRange {
    const char* parameter;
    int min;
    int max;
};

/// These numbers come from the network and end up as buffer sizes and divisors, so they are bounded
/// for every driver, whatever range its parameters report.
constexpr SafeRange kSafeRanges[] = {
    {"CHANNELS", 1, AudioOutputDevice::kMaxChannels},
    {"SAMPLERATE", 1000, 768000},
    {"FRAGMENTSIZE", 0, 65536},
};

}  // namespace

DriverRegistry& AudioOutputDeviceFactory::Registry() {
    static Immortal<DriverRegistry> registry("audio output");
    return *registry;
}

void AudioOutputDeviceFactory::CheckParameters(const DriverParameters& parameters) {
    for (const auto& [name, min, max] : kSafeRanges) {
        const auto found = parameters.find(name);
        if (found == parameters.end()) continue;
        ParameterLimits<int>{min, max}.CheckRange(__parse_int(found->second->Value()));
    }
}

}  // namespace Varnox
