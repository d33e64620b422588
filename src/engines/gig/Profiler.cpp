/*
 * Estimates a voice count: Calibrate finds the stamp ticks per second, and GetBogoVoices divides
 * them by the ticks spent per sample, so calibration comes first.
 */
#include "engines/gig/Profiler.h"

#include <ctime>

#include "common/RTMath.h"
#include "engines/common/SaturatingCast.h"

namespace Varnox::gig {

bool Profiler::bEnabled = false;
double Profiler::tsPerSecond = 0;
std::uint64_t Profiler::profilingTime = 0;
std::uint64_t Profiler::profilingSamples = 0;

void Profiler::Reset() {
    profilingTime = 0;
    profilingSamples = 0;
}

std::uint32_t Profiler::Stamp() {
    return static_cast<std::uint32_t>(RTMathBase::CreateTimeStamp());
}

void Profiler::Calibrate() {
    constexpr unsigned kAdditions = 100'000'000;

    const std::clock_t firstClock = std::clock();
    const std::uint32_t firstStamp = Stamp();
    // Volatile, so that the additions are really carried out.
    volatile unsigned sum = 0;
    for (unsigned i = 0; i < kAdditions; ++i) sum = sum + i;
    const double seconds = static_cast<double>(std::clock() - firstClock) / CLOCKS_PER_SEC;
    // The unsigned difference holds across a wrap while fewer than 2^32 ticks pass.
    tsPerSecond = (Stamp() - firstStamp) / seconds;
}

unsigned Profiler::GetBogoVoices(unsigned samplesPerSecond) {
    if (profilingSamples == 0) return 0;
    const double ticksPerSample =
        static_cast<double>(profilingTime) / static_cast<double>(profilingSamples);
    // With 3e9 ticks per second and 100 per sample, 30,000,000 / 48,000 gives 625 voices.
    return SaturatingCast<unsigned>(tsPerSecond / ticksPerSample) / samplesPerSecond;
}

}  // namespace Varnox::gig
