#include "engines/gig/Filter.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <complex>
#include <random>
#include <vector>

#include "engines/gig/SubFragment.h"
#include "support/PlainSynthesis.h"

namespace Varnox::gig {
namespace {

using namespace ::gig;
using Complex = std::complex<double>;
using Samples = std::array<float, kSubFragmentFrames>;

constexpr vcf_type_t kTypes[] = {vcf_type_lowpass, vcf_type_bandpass, vcf_type_highpass,
                                 vcf_type_bandreject, vcf_type_lowpassturbo};

Filter MakeFilter(vcf_type_t type, float cutoff, float resonance) {
    Filter filter;
    filter.SetType(type);
    filter.SetFullScale(1);
    filter.SetParameters(cutoff, resonance, 44100);
    return filter;
}

/// The transfer function at `omega` radians per sample.
Complex Response(vcf_type_t type, test::FilterDesign design, double omega) {
    const double fc = design.fc, rc = design.rc, gain = design.gain;
    const Complex z1 = std::polar(1.0, -omega), z2 = z1 * z1, z3 = z2 * z1;
    const Complex core = gain / (1.0 + rc * z1 + (fc * fc - 1) * z2 - rc * z3);
    switch (type) {
        case vcf_type_bandpass: return core * fc * (1.0 - z2);
        case vcf_type_highpass: return core * (z1 - 1.0 + z2 - z3);
        case vcf_type_bandreject: return core * (1.0 - z1 + (fc * fc - 1) * z2 + z3);
        case vcf_type_lowpassturbo: return 0.5 * std::pow(core * fc * fc, 2);
        default: return core * fc * fc;
    }
}

TEST(Filter, EachKindHasItsFrequencyResponse) {
    constexpr std::pair<float, float> kSettings[] = {{20, 0}, {64, 50.9f}, {64, 51}, {127, 127}};
    for (const vcf_type_t type : kTypes) {
        for (const auto& [cutoff, resonance] : kSettings) {
            for (const double omega : {0.01, 0.3, 2.5}) {
                // A cosine on the left and a sine on the right are one complex tone.
                Filter left = MakeFilter(type, cutoff, resonance), right = left, mono = left;
                Samples cosine, sine, single;
                int frame = 0;
                while (frame < 2048) {
                    for (unsigned i = 0; i < kSubFragmentFrames; ++i, ++frame) {
                        cosine[i] = single[i] = static_cast<float>(std::cos(omega * frame));
                        sine[i] = static_cast<float>(std::sin(omega * frame));
                    }
                    Filter::Apply(left, cosine, right, sine);
                    mono.Apply(single);
                }
                const Complex expected = Response(type, {cutoff, resonance}, omega) *
                                         std::polar(1.0, omega * (frame - 1));
                EXPECT_LT(std::abs(Complex(cosine.back(), sine.back()) - expected), 1e-4)
                    << "type " << type << " at " << cutoff << ", " << resonance << ", " << omega;
                EXPECT_EQ(single, cosine);
            }
        }
    }
}

TEST(Filter, UnknownTypeIsTheLowpassAndResetKeepsTheCoefficients) {
    for (const vcf_type_t type : kTypes) {
        Filter filter = MakeFilter(type, 60, 20);
        const float first = filter.Apply(1);
        EXPECT_NE(filter.Apply(1), first);
        filter.Reset();
        EXPECT_EQ(filter.Apply(1), first);
    }
    const float fc = test::FilterDesign(60, 20).fc;
    EXPECT_FLOAT_EQ(MakeFilter(static_cast<vcf_type_t>(200), 60, 20).Apply(1), fc * fc);
}

/// The peak over five seconds of noise between 0 and 1, with the cutoff set for each run.
template <class Cutoff>
float PeakOfNoise(vcf_type_t type, float resonance, unsigned runLength, Cutoff cutoff) {
    std::minstd_rand random;
    std::uniform_real_distribution<float> noise;
    Filter filter = MakeFilter(type, 127, resonance);
    float peak = 0;
    for (unsigned run = 0; run * runLength < 5 * 44100; ++run) {
        filter.SetParameters(cutoff(run), resonance, 44100);
        Samples samples;
        for (unsigned i = 0; i < runLength; ++i) samples[i] = noise(random);
        filter.Apply({samples.data(), runLength});
        for (unsigned i = 0; i < runLength; ++i) {
            if (!std::isfinite(samples[i])) return INFINITY;
            peak = std::max(peak, std::abs(samples[i]));
        }
    }
    return peak;
}

TEST(Filter, StaysStableAtBothEndsOfTheCutoff) {
    for (const vcf_type_t type : kTypes) {
        for (const float cutoff : {-5.0f, 0.0f, 190.0f, 7000.0f}) {
            for (const float resonance : {0.0f, 127.0f, 255.0f}) {
                EXPECT_LT(PeakOfNoise(type, resonance, 32, [&](unsigned) { return cutoff; }), 30)
                    << "type " << type << " at " << cutoff << ", " << resonance;
            }
        }
    }
}

TEST(Filter, SweepsThatPumpItUpDoNotMakeItRunAway) {
    for (const vcf_type_t type : kTypes) {
        for (const unsigned runLength : {1, 2, 3, 32}) {
            const auto alternating = [](unsigned run) { return run % 2 ? 0.0f : 150.0f; };
            EXPECT_LT(PeakOfNoise(type, 127, runLength, alternating), 1e5)
                << "type " << type << ", runs of " << runLength;
        }
    }
}

TEST(Filter, LoudestResonanceIsNotTakenForARunaway) {
    for (const vcf_type_t type : kTypes) {
        for (const float cutoff : {5.0f, 20.0f, 127.0f, 150.0f}) {
            Filter guarded = MakeFilter(type, cutoff, 127), unguarded = guarded;
            unguarded.SetFullScale(1e9f);

            // Of all inputs within full scale, the signs of the reversed impulse response give the
            // largest output.
            std::vector<float> response(4000);
            for (float& value : response) value = unguarded.Apply(&value == response.data());
            unguarded.Reset();
            for (auto value = response.rbegin(); value != response.rend(); ++value) {
                const float input = std::copysign(1.0f, *value);
                ASSERT_EQ(guarded.Apply(input), unguarded.Apply(input)) << type << ", " << cutoff;
            }
        }
    }
}

TEST(Filter, DecaysToZeroWithoutDenormals) {
    for (const vcf_type_t type : kTypes) {
        Filter filter = MakeFilter(type, 30, 100);
        filter.Apply(1);
        Samples samples;
        for (int run = 0; run < 200; ++run) {
            samples.fill(0);
            filter.Apply(samples);
            for (const float sample : samples) ASSERT_NE(std::fpclassify(sample), FP_SUBNORMAL);
        }
        EXPECT_EQ(samples, Samples{}) << "type " << type;
    }
}

}  // namespace
}  // namespace Varnox::gig
