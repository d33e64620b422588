#include "engines/common/EventGenerator.h"

#include <algorithm>
#include <limits>

#include "common/RTMath.h"

namespace Varnox {
namespace {

uint32_t Now() {
    return static_cast<uint32_t>(RTMath::CreateTimeStamp());
}

}  // namespace

EventGenerator::EventGenerator(unsigned sampleRate)
    : sampleRate(sampleRate), fragmentBegin(Now()), fragmentEnd(fragmentBegin) {}

Event EventGenerator::CreateEvent() {
    return {this, Now()};
}

Event EventGenerator::CreateEvent(int fragmentPos) {
    return {this, int32_t{fragmentPos}};
}

void EventGenerator::UpdateFragmentTime(unsigned samplesToProcess) {
    UpdateFragmentTime(samplesToProcess, Now());
}

void EventGenerator::UpdateFragmentTime(unsigned samplesToProcess, uint32_t now) {
    fragmentBegin = fragmentEnd;
    fragmentEnd = now;
    // A host that renders offline can start two cycles within one tick.
    const uint32_t ticks = fragmentEnd - fragmentBegin;
    samplesPerTick = ticks ? static_cast<float>(fragmentSamples) / static_cast<float>(ticks) : 0;
    fragmentSamples = samplesToProcess;
}

int EventGenerator::ToFragmentPos(uint32_t timeStamp) const {
    // Unsigned first and signed afterwards, which gives the right distance across a wrap.
    const auto ticks = static_cast<int32_t>(timeStamp - fragmentBegin);
    const float position = samplesPerTick * static_cast<float>(ticks);
    using Limits = std::numeric_limits<int>;
    return static_cast<int>(std::clamp<double>(position, Limits::min(), Limits::max()));
}

}  // namespace Varnox
