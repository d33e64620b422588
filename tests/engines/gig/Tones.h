#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

#include "engines/gig/InstrumentResourceManager.h"
#include "support/EngineRig.h"

// A tone is an endless constant sample with a weight. Give the tones of a test weights that are
// powers of two, and the level of the mix tells exactly which of them sound.

namespace Varnox::test {

constexpr int kValuePerWeight = 64;

/// A constant 16384 settles at 0.175142, at velocity 127 and with every setting at its default.
constexpr double kLevelPerWeight = 0.175142 / 16384 * kValuePerWeight;

/// Enough for an attack to settle, and for a short release to end.
constexpr size_t kSettleFrames = 2048;

/// With more than 32768 frames, a tone is streamed.
inline SampleId AddTone(GigBuilder& gig, int weight, uint32_t frames = 1000) {
    return gig.AddSample(
        {.frames = frames, .signal = Constant(weight * kValuePerWeight), .loop = {0, frames - 1}});
}

inline void ShortRelease(::gig::DimensionRegion& cell) {
    cell.EG1Release = 0.005;
}

/// So slow that a released tone keeps its weight for the length of a test.
inline void EndlessRelease(::gig::DimensionRegion& cell) {
    cell.EG1Release = 1000;
}

/// Adds an instrument that has tones of weight 1, 2, 4 ... 128 on the keys from 60 up.
inline InstrumentPlan& AddToneKeys(GigBuilder& gig, const CellEdit& edit = ShortRelease) {
    InstrumentPlan& instrument = gig.AddInstrument();
    for (int i = 0; i < 8; ++i) {
        instrument.AddRegion(60 + i, 60 + i, AddTone(gig, 1 << i)).UnityNote(60 + i).Edit(edit);
    }
    return instrument;
}

inline GigBuilder ToneKeys(const CellEdit& edit = ShortRelease) {
    GigBuilder gig;
    AddToneKeys(gig, edit);
    return gig;
}

/// The region of `key` in the channel's instrument, as an editor would change it.
inline ::gig::Region* RegionOf(const RigChannel& channel, int key) {
    return gig::Engine::instruments()
        .Resource({channel.channel.InstrumentFileName(), 0})
        ->GetRegion(key);
}

inline double WeightOf(float sample) {
    return sample / kLevelPerWeight;
}

/// Lets the mix settle, and returns the summed weights of the tones in it.
inline long Heard(RigChannel& channel) {
    return std::lround(WeightOf(channel.Render(kSettleFrames).left.back()));
}

inline void Press(RigChannel& channel, std::initializer_list<int> keys) {
    for (const int key : keys) channel.NoteOn(key);
}

/// A channel message on MIDI channel 0, as a port takes it.
using Message = std::array<uint8_t, 3>;

inline Message On(int key, int velocity = 100) {
    return {0x90, static_cast<uint8_t>(key), static_cast<uint8_t>(velocity)};
}

inline Message Off(int key) {
    return {0x80, static_cast<uint8_t>(key), 64};
}

inline Message Control(int controller, int value = 0) {
    return {0xB0, static_cast<uint8_t>(controller), static_cast<uint8_t>(value)};
}

inline Message Pedal(int controller, bool down) {
    return Control(controller, down ? 127 : 0);
}

/// Silence, with the keys of the tones and the pedals up, and the channel in poly or mono mode.
inline void Clear(EngineRig& rig, bool mono) {
    using namespace gig::midi;
    for (int key = 60; key < 68; ++key) rig.midi.Send(Off(key));
    rig.midi.Send(Control(mono ? kMonoModeOn : kPolyModeOn));
    rig.midi.Send(Control(kAllSoundOff));
    rig.midi.Send(Pedal(kSustain, false));
    rig.midi.Send(Pedal(kSostenuto, false));
    ASSERT_TRUE(rig.RenderUntilSilent());
}

/// What `action` writes to standard output.
template <class Action>
std::string Printed(Action action) {
    testing::internal::CaptureStdout();
    action();
    return testing::internal::GetCapturedStdout();
}

}  // namespace Varnox::test
