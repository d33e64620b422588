#pragma once

#include <span>

#include "engines/gig/FilterKinds.h"
#include "sorvel/gig.h"

namespace Varnox::gig {

/// One channel of a voice's filter: any of the five kinds, a lowpass at first. Audio thread.
class Filter {
public:
    /// An unknown type selects the lowpass. Histories and coefficients stay as they are.
    void SetType(::gig::vcf_type_t newType) { type = newType; }

    /// The largest input to expect, by which the filter notices that it has run away.
    void SetFullScale(float level) { fullScale = level; }

    /// Cutoff and resonance are in controller units, and are limited to the range in which the
    /// filter is stable. Instruments rely on the sample rate making no difference.
    void SetParameters(float cutoff, float resonance, float sampleRate);

    float Apply(float sample);

    /// Filters a run of at most one sub-fragment in place.
    void Apply(std::span<float> run);

    /// Filters two runs of one length with two filters of one type. Each sample has to wait for the
    /// one before it, so the second channel costs next to nothing.
    static void Apply(Filter& left, std::span<float> leftRun, Filter& right,
                      std::span<float> rightRun);

    /// Clears the histories of all kinds and keeps their coefficients.
    void Reset();

private:
    /// Calls `action` with the member pointer of the selected kind.
    template <class Action>
    void WithActiveKind(Action action) const;

    ::gig::vcf_type_t type = ::gig::vcf_type_lowpass;
    float fullScale = 0x1p31f;
    LowpassFilter lowpass;
    LowpassTurboFilter lowpassTurbo;
    BandpassFilter bandpass;
    HighpassFilter highpass;
    BandrejectFilter bandreject;
};

}  // namespace Varnox::gig
