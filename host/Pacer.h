#pragma once

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <thread>

#include "Signals.h"

namespace host {

/// Stands in for a sound card's clock. Each `Wait` ends a period, the time that the frames just
/// rendered take, and the next render follows at once, as a sound card asks for the next block.
class Pacer {
public:
    /// A rate of 0 never waits.
    explicit Pacer(double framesPerSecond) : framesPerSecond(framesPerSecond) {}

    /// Returns when the frames just rendered have had their time, or a stop is requested.
    void Wait(uint32_t frames) {
        Wait(frames, -1, [](uint64_t) { return false; });
    }

    /// The same, and meanwhile, whenever `input` has something to read, calls `onInput` with the
    /// frame of the period at which that is: what arrives during one period can then take its
    /// place in the next, a period late. Before returning it calls once more if there is still
    /// something, so nothing that has arrived waits for a further period. When `onInput` returns
    /// false, `input` is left alone until the next Wait: it has nothing after all (no writer, an
    /// unplugged device), or the next block has no room for more.
    template <class OnInput>
    void Wait(uint32_t frames, int input, OnInput onInput) {
        if (framesPerSecond == 0) return;
        // Making up for a long stall all at once would outrun the disk streams.
        constexpr Seconds kMostToMakeUp{0.05};
        constexpr Seconds kLongestNap{0.1};

        const Seconds periodStart = due;
        due = std::max(due + Seconds(frames / framesPerSecond), Now() - kMostToMakeUp);
        bool listening = input >= 0;
        for (Seconds now = Now(); !StopRequested(); now = Now()) {
            const bool over = now >= due;
            const Seconds nap = std::clamp(due - now, Seconds::zero(), kLongestNap);
            if (!listening) {
                if (over) return;
                std::this_thread::sleep_for(nap);
                continue;
            }
            const auto napTime = std::chrono::duration_cast<std::chrono::nanoseconds>(nap);
            const timespec timeout{.tv_sec = 0, .tv_nsec = napTime.count()};
            pollfd ready{.fd = input, .events = POLLIN, .revents = 0};
            if (ppoll(&ready, 1, &timeout, nullptr) > 0) {
                const double frame = (Now() - periodStart).count() * framesPerSecond;
                listening = onInput(static_cast<uint64_t>(frame));
            }
            if (over) return;
        }
    }

private:
    using Seconds = std::chrono::duration<double>;

    static Seconds Now() { return std::chrono::steady_clock::now().time_since_epoch(); }

    const double framesPerSecond;
    Seconds due = Now();
};

}  // namespace host
