#pragma once

// What the stand-ins share among themselves.

#include <CoreAudio/CoreAudioTypes.h>

#include <functional>
#include <string_view>

namespace simulator {

/// The process's one `State`. It is never destroyed: a device may play on while the process exits.
template <class State>
State& The() {
    static State* const state = new State;
    return *state;
}

/// The base of what LiveObjects() counts.
struct Counted {
    Counted();
    ~Counted();
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;
};

/// The status with which a test wants this call to fail, or noErr.
OSStatus PlannedFailure(std::string_view call, uint32_t property = 0);

/// Waits until `deliver` has run.
void RunOnOwnThread(const std::function<void()>& deliver);

/// Whether a living audio device has this UID.
bool HasAudioDevice(std::string_view uid);

/// Undoes HoldClock(), and forgets what was played while it held.
void ReleaseClock();

}  // namespace simulator
