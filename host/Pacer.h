#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "Signals.h"

namespace host {

/// Stands in for a sound card's clock.
class Pacer {
public:
    /// A rate of 0 never waits.
    explicit Pacer(double framesPerSecond) : framesPerSecond(framesPerSecond) {}

    /// Returns when the frames just rendered have had their time, or a stop is requested.
    void Wait(uint32_t frames) {
        if (framesPerSecond == 0) return;
        // Making up for a long stall all at once would outrun the disk streams.
        constexpr Seconds kMostToMakeUp{0.05};
        constexpr Seconds kLongestNap{0.1};

        due = std::max(due + Seconds(frames / framesPerSecond), Now() - kMostToMakeUp);
        while (Now() < due && !StopRequested())
            std::this_thread::sleep_for(std::min(due - Now(), kLongestNap));
    }

private:
    using Seconds = std::chrono::duration<double>;

    static Seconds Now() { return std::chrono::steady_clock::now().time_since_epoch(); }

    const double framesPerSecond;
    Seconds due = Now();
};

}  // namespace host
