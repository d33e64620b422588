#pragma once

#include <cstdint>

#include "common/midi.h"

/// The numbers of MIDI that the engine gives a meaning to.
namespace Varnox::gig::midi {

constexpr int kPitchClassCount = 12;

/// The middle of a data byte's range.
constexpr std::uint8_t kCentre = 64;

constexpr int InvertIf(bool invert, int value) {
    return invert ? kMaxMidiValue - value : value;
}

enum Controller : std::uint8_t {
    kNoController = 0,  ///< Where an instrument names a controller. Bank select modulates nothing.
    kModulationWheel = 1,
    kBreath = 2,
    kFoot = 4,
    kPortamentoTime = 5,
    kDataEntry = 6,
    kVolume = 7,
    kPan = 10,
    kSustain = 64,
    kPortamento = 65,
    kSostenuto = 66,
    kRpnLsb = 100,
    kRpnMsb = 101,
    kAllSoundOff = 120,
    kResetAllControllers = 121,
    kAllNotesOff = 123,
    kMonoModeOn = 126,
    kPolyModeOn = 127,
    kAftertouch = 128,  ///< Channel pressure travels as one more controller.
};

constexpr int kControllerCount = kAftertouch + 1;

}  // namespace Varnox::gig::midi
