/*
 * Compares Filter with references worked out apart from it, and probes its limits with noise,
 * sweeps and worst-case signals. MakeFilter gives the tests a fresh filter at 44100 Hz with full
 * scale 1, and copies of it serve as twins with equal coefficients. Response holds the closed-form
 * frequency response, while FilterInDoubles runs the recurrence itself, sample by sample. Filter
 * keeps its history between calls of Apply, so a test that feeds one filter twice for a comparison
 * calls Reset in between.
 */
#include "engines/gig/Filter.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    // The denominator mirrors the feedback in FilterInDoubles::Core. At omega 0 it comes to 1 + rc
    // + fc * fc - 1 - rc = fc * fc, so the lowpass passes a constant input with just its gain.
    const Complex core = gain / (1.0 + rc * z1 + (fc * fc - 1) * z2 - rc * z3);
    switch (type) {
        case vcf_type_bandpass: return core * fc * (1.0 - z2);
        // The numerator equals (z1 - 1) * (1 - z2), which is zero at omega 0, so a constant input
        // is blocked.
        case vcf_type_highpass: return core * (z1 - 1.0 + z2 - z3);
        case vcf_type_bandreject: return core * (1.0 - z1 + (fc * fc - 1) * z2 + z3);
        case vcf_type_lowpassturbo: return 0.5 * std::pow(core * fc * fc, 2);
        default: return core * fc * fc;
    }
}

TEST(Filter, EachKindHasItsFrequencyResponse) {
    // Resonances 50.9 and 51 lie on either side of the step at which the gain leaves 1: at 51 it
    // is 1.3762 - 0.0075073 * 51, about 0.993.
    constexpr std::pair<float, float> kSettings[] = {{20, 0}, {64, 50.9f}, {64, 51}, {127, 127}};
    for (const vcf_type_t type : kTypes) {
        for (const auto& [cutoff, resonance] : kSettings) {
            for (const double omega : {0.01, 0.3, 2.5}) {
                // A cosine on the left and a sine on the right are one complex tone.
                Filter left = MakeFilter(type, cutoff, resonance), right = left, mono = left;
                Samples cosine, sine, single;
                int frame = 0;
                // 2048 frames let the transient of the start die away, so that the last sample
                // shows the steady state that Response describes.
                while (frame < 2048) {
                    for (unsigned i = 0; i < kSubFragmentFrames; ++i, ++frame) {
                        cosine[i] = single[i] = static_cast<float>(std::cos(omega * frame));
                        sine[i] = static_cast<float>(std::sin(omega * frame));
                    }
                    Filter::Apply(left, cosine, right, sine);
                    mono.Apply(single);
                }
                // The counter is already one past the last sample, so that sample's phase is omega
                // * (frame - 1).
                const Complex expected = Response(type, {cutoff, resonance}, omega) *
                                         std::polar(1.0, omega * (frame - 1));
                // With real coefficients the two channels stay the real and imaginary parts, so
                // one distance checks both magnitude and phase.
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
        // The same input gives another output because the first sample is now in the history.
        // After Reset the exact first value must return without a new call of SetParameters.
        EXPECT_NE(filter.Apply(1), first);
        filter.Reset();
        EXPECT_EQ(filter.Apply(1), first);
    }
    const float fc = test::FilterDesign(60, 20).fc;
    // The first output of a lowpass after silence is the input times fc * fc and the gain, which
    // is 1 at resonance 20. With fc about 0.4517 that is about 0.204.
    EXPECT_FLOAT_EQ(MakeFilter(static_cast<vcf_type_t>(200), 60, 20).Apply(1), fc * fc);
}

/// The peak over five seconds of noise between 0 and 1, with the cutoff set for each run.
template <class Cutoff>
float PeakOfNoise(vcf_type_t type, float resonance, unsigned runLength, Cutoff cutoff) {
    std::minstd_rand random;
    std::uniform_real_distribution<float> noise;
    Filter filter = MakeFilter(type, 127, resonance);
    float peak = 0;
    // runLength must not exceed kSubFragmentFrames, the size of the buffer. Runs of 32 frames take
    // 6891 rounds to cover 220500 frames.
    for (unsigned run = 0; run * runLength < 5 * 44100; ++run) {
        filter.SetParameters(cutoff(run), resonance, 44100);
        Samples samples;
        for (unsigned i = 0; i < runLength; ++i) samples[i] = noise(random);
        filter.Apply({samples.data(), runLength});
        for (unsigned i = 0; i < runLength; ++i) {
            // std::max(peak, NaN) returns peak, so a NaN would go unnoticed without this check.
            if (!std::isfinite(samples[i])) return INFINITY;
            peak = std::max(peak, std::abs(samples[i]));
        }
    }
    return peak;
}

TEST(Filter, StaysStableAtBothEndsOfTheCutoff) {
    for (const vcf_type_t type : kTypes) {
        // At 7000 the formula in FilterInDoubles would give fc about 52.7, with which the
        // recurrence diverges, so the bound holds only if Filter sets limits of its own.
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
            // Even runs use 150 and odd ones 0. Settings that are stable on their own can still
            // add energy when they are switched while the history is full.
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
            // So high a full scale puts a limit tied to it out of reach, which makes this twin the
            // plain linear filter.
            unguarded.SetFullScale(1e9f);

            // Of all inputs within full scale, the signs of the reversed impulse response give the
            // largest output.
            std::vector<float> response(4000);
            for (float& value : response) value = unguarded.Apply(&value == response.data());
            unguarded.Reset();
            // The last output sums response[k] times the input k frames earlier, so equal signs
            // turn each term positive. For a response of 0.5, -0.25 the input is -1, 1 and the
            // last output 0.5 + 0.25 = 0.75.
            for (auto value = response.rbegin(); value != response.rend(); ++value) {
                const float input = std::copysign(1.0f, *value);
                ASSERT_EQ(guarded.Apply(input), unguarded.Apply(input)) << type << ", " << cutoff;
            }
        }
    }
}

/// The filter as its formula gives it, computed in doubles.
class FilterInDoubles {
public:
    // fc is declared ahead of rc and so is ready when rc uses it. Cutoff and resonance of 127 give
    // fc about 0.956, rc about -0.692 and gain about 0.423. Nothing is limited here, so the cutoff
    // has to be one at which the recurrence is stable.
    FilterInDoubles(vcf_type_t type, double cutoff, double resonance)
        : type(type),
          fc(0.0075279 * cutoff),
          rc((cutoff * 1.1982e-7 - 5.5389e-5) * (resonance * cutoff) + (fc - 1)),
          gain(resonance >= 51 ? 1.3762 - 0.0075073 * resonance : 1) {}

    double Apply(double x) {
        double y;
        switch (type) {
            case vcf_type_bandpass: y = Core(y1, fc * gain * (x - x2)); break;
            case vcf_type_highpass: y = gain * Core(y1, x1 - x + x2 - x3); break;
            case vcf_type_bandreject: y = gain * Core(y1, x - x1 + (fc * fc - 1) * x2 + x3); break;
            case vcf_type_lowpassturbo:
                y = Core(y2, 0.5 * fc * fc * gain * Core(y1, fc * fc * gain * x));
                break;
            default: y = Core(y1, fc * fc * gain * x);
        }
        // The oldest goes first; the other way round, x would end up in all three.
        x3 = x2;
        x2 = x1;
        x1 = x;
        return y;
    }

    /// The sum of the magnitudes of the feedback section's impulse response: how far the rounding
    /// of one sample can carry into all that follow.
    double FeedbackGain() const {
        FilterInDoubles section = *this;
        double sum = 0;
        for (int n = 0; n < 100000; ++n) sum += std::abs(section.Core(section.y1, n == 0 ? 1 : 0));
        return sum;
    }

private:
    using History = std::array<double, 3>;

    double Core(History& y, double u) const {
        const double output = u - rc * y[0] - (fc * fc - 1) * y[1] + rc * y[2];
        y = {output, y[0], y[1]};
        return output;
    }

    vcf_type_t type;
    double fc, rc, gain;
    History y1{}, y2{};
    double x1 = 0, x2 = 0, x3 = 0;
};

TEST(Filter, HighResonanceStaysNearTheFilterInDoubles) {
    constexpr float kResonance = 127;
    for (const vcf_type_t type : kTypes) {
        for (const float cutoff : {10.0f, 127.0f}) {
            Filter filter = MakeFilter(type, cutoff, kResonance), probe = filter;
            probe.SetFullScale(1e9f);
            FilterInDoubles exact(type, cutoff, kResonance);

            // The input that drives the resonance hardest: the signs of the reversed response.
            std::vector<float> input(8000);
            for (float& value : input) value = probe.Apply(&value == input.data());
            std::ranges::reverse(input);
            for (float& value : input) value = std::copysign(1.0f, value);

            double error = 0, peak = 0;
            // The size of the input has to be a multiple of kSubFragmentFrames, or the last copy
            // would read past its end.
            for (std::size_t start = 0; start < input.size(); start += kSubFragmentFrames) {
                Samples run;
                std::copy_n(&input[start], run.size(), run.begin());
                filter.Apply(run);
                for (std::size_t i = 0; i < run.size(); ++i) {
                    const double expected = exact.Apply(input[start + i]);
                    error = std::max(error, std::abs(run[i] - expected));
                    peak = std::max(peak, std::abs(expected));
                }
            }
            // Each sample takes three products and three differences, each rounded to within half
            // a unit in the last place of at most the peak, and the feedback carries that rounding
            // on into every later sample. The turbo has two sections in series.
            const double perSample = 6 * 0x1p-24 * peak;
            const int sections = type == vcf_type_lowpassturbo ? 2 : 1;
            EXPECT_LT(error, sections * perSample * exact.FeedbackGain())
                << "type " << type << " at " << cutoff;
            EXPECT_GT(peak, 1) << "the input should ring the resonance";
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
            // The whole decay is checked, since a denormal on the way would be gone from the last
            // run.
            for (const float sample : samples) ASSERT_NE(std::fpclassify(sample), FP_SUBNORMAL);
        }
        EXPECT_EQ(samples, Samples{}) << "type " << type;
    }
}

}  // namespace
}  // namespace Varnox::gig
