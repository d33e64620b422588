#include "engines/gig/Filter.h"

#include <algorithm>

namespace Varnox::gig {
namespace {

// At cutoff 0 two poles meet at 1, and above 157 one can leave the unit circle.
constexpr float kMinCutoff = 0.25f;
constexpr float kMaxCutoff = 150;
constexpr float kMaxResonance = 127;

// The polynomial fit from controller units to coefficients.
constexpr double kFcPerCutoff = 0.0075279;
constexpr double kDampingLinear = -5.5389e-5;
constexpr double kDampingQuadratic = 1.1982e-7;

// High resonance is compensated by a lower level.
constexpr float kCompensateFrom = 51;
constexpr float kCompensationBase = 1.3762f;
constexpr float kCompensationSlope = 0.0075073f;

}  // namespace

template <class Action>
void Filter::WithActiveKind(Action action) const {
    switch (type) {
        case ::gig::vcf_type_lowpassturbo: return action(&Filter::lowpassTurbo);
        case ::gig::vcf_type_bandpass: return action(&Filter::bandpass);
        case ::gig::vcf_type_highpass: return action(&Filter::highpass);
        case ::gig::vcf_type_bandreject: return action(&Filter::bandreject);
        default: return action(&Filter::lowpass);
    }
}

void Filter::SetParameters(float cutoff, float resonance, float /*sampleRate*/) {
    cutoff = std::clamp(cutoff, kMinCutoff, kMaxCutoff);
    resonance = std::clamp(resonance, 0.0f, kMaxResonance);

    const auto fc = static_cast<float>(kFcPerCutoff * cutoff);
    const auto rc = static_cast<float>(
        (cutoff * kDampingQuadratic + kDampingLinear) * (resonance * cutoff) + (fc - 1.0));
    const float gain =
        resonance >= kCompensateFrom ? kCompensationBase - kCompensationSlope * resonance : 1;
    WithActiveKind([&](auto kind) { (this->*kind).SetParameters(fc, rc, gain); });
}

float Filter::Apply(float sample) {
    Apply(std::span(&sample, 1));
    return sample;
}

// The runs work on copies, which a store into the run cannot alias and which so stay in registers.

void Filter::Apply(std::span<float> run) {
    WithActiveKind([&](auto kind) {
        auto filter = this->*kind;
        for (float& sample : run) sample = filter.Apply(sample);
        (this->*kind = filter).Settle(fullScale);
    });
}

void Filter::Apply(Filter& left, std::span<float> leftRun, Filter& right,
                   std::span<float> rightRun) {
    left.WithActiveKind([&](auto kind) {
        auto leftFilter = left.*kind;
        auto rightFilter = right.*kind;
        for (std::size_t i = 0; i < leftRun.size(); ++i) {
            leftRun[i] = leftFilter.Apply(leftRun[i]);
            rightRun[i] = rightFilter.Apply(rightRun[i]);
        }
        (left.*kind = leftFilter).Settle(left.fullScale);
        (right.*kind = rightFilter).Settle(right.fullScale);
    });
}

void Filter::Reset() {
    lowpass.Reset();
    lowpassTurbo.Reset();
    bandpass.Reset();
    highpass.Reset();
    bandreject.Reset();
}

}  // namespace Varnox::gig
