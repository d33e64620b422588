#pragma once

#include <cstdint>

namespace Varnox::gig {

/// Estimates how many voices the processor could render in real time. Whoever times some synthesis
/// with `Stamp` adds to the two counters. Process-wide and unguarded: one thread at a time.
class Profiler {
public:
    static void enable() { bEnabled = true; }
    static bool isEnabled() { return bEnabled; }

    /// Clears the two counters.
    static void Reset();
    static std::uint32_t Stamp();

    /// Measures `tsPerSecond` against processor time, and keeps the thread busy meanwhile.
    static void Calibrate();

    /// 0 before anything has been profiled. `samplesPerSecond` must not be 0.
    static unsigned GetBogoVoices(unsigned samplesPerSecond);

    static double tsPerSecond;
    static std::uint64_t profilingTime;  ///< In the units of `Stamp`.
    static std::uint64_t profilingSamples;

private:
    static bool bEnabled;
};

}  // namespace Varnox::gig
