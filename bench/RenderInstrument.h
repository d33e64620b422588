#pragma once

#include <cstdint>

#include "support/GigBuilder.h"

namespace Varnox::bench {

// Every key has a sample of its own, and the tuning keeps even the root key interpolating.
inline constexpr int kKeys = 64;
inline constexpr int kLowestKey = 28;
inline constexpr int kRootKey = 60;
inline constexpr int kTuningCents = 7;
inline constexpr uint32_t kSampleFrames = 30000;
inline constexpr test::Loop kLoop{.start = 4000, .length = 25000};

inline constexpr uint8_t kCutoff = 80;
inline constexpr uint8_t kResonance = 30;

/// The instrument that the rendering benchmark and the whole render play: `kKeys` keys from
/// `kLowestKey`, each on a sample of its own like `wave`, with or without the lowpass.
inline test::GigBuilder RenderInstrument(const test::Wave& wave, bool lowpass, double release) {
    test::GigBuilder gig;
    test::InstrumentPlan& instrument = gig.AddInstrument();
    for (int key = kLowestKey; key < kLowestKey + kKeys; ++key) {
        instrument.AddRegion(key, key, gig.AddSample(wave))
            .UnityNote(kRootKey)
            .Edit([lowpass, release](::gig::DimensionRegion& cell) {
                cell.FineTune = kTuningCents;
                cell.EG1Release = cell.EG2Release = release;
                cell.VCFEnabled = lowpass;
                cell.VCFCutoff = kCutoff;
                cell.VCFResonance = kResonance;
            });
    }
    return gig;
}

}  // namespace Varnox::bench
