#pragma once

#include <array>
#include <cmath>

namespace Varnox::gig {

/// The three-pole feedback section that all filter kinds share. The kinds are plain values without
/// virtual calls, so that a run of samples can work on a copy held in registers.
class FilterBase {
public:
    /// Clears the histories and keeps the coefficients.
    void Reset() {
        y = {};
        x1 = x2 = x3 = 0;
    }

    /// To be called after every run of at most a few dozen samples.
    void Settle(float fullScale) { Settle(y, fullScale); }

protected:
    /// The last three outputs, newest first.
    using History = std::array<float, 3>;

    void SetFeedback(float fc, float rc) {
        a1 = rc;
        a2 = fc * fc - 1;
        a3 = -rc;
    }

    /// The newest output comes last in the sum: each sample then waits for only one multiplication
    /// and one subtraction of the sample before it.
    float Feed(History& history, float input) const {
        const float output = input - a3 * history[2] - a2 * history[1] - a1 * history[0];
        history = {output, history[0], history[1]};
        return output;
    }

    float Core(float input) { return Feed(y, input); }

    void Remember(float x) {
        x3 = x2;
        x2 = x1;
        x1 = x;
    }

    /// Silences a history that has decayed, before it reaches the slow denormal numbers, and one
    /// that has run away: every setting is stable, but fast sweeps between settings need not be.
    static void Settle(History& history, float fullScale) {
        constexpr float kTiny = 1e-18f;
        constexpr float kRunaway = 1024;  // Beyond what the highest resonance can reach.
        const float size = std::abs(history[0]) + std::abs(history[1]) + std::abs(history[2]);
        if (size < kTiny || size > kRunaway * fullScale) Clear(history);
    }

    /// Out of line, so that the test above stays a branch and the next run need not wait for it.
    [[gnu::noinline]] static void Clear(History& history) { history = {}; }

    float a1 = 0, a2 = 0, a3 = 0;
    History y{};
    float x1 = 0, x2 = 0, x3 = 0;
};

class LowpassFilter : public FilterBase {
public:
    void SetParameters(float fc, float rc, float gain) {
        SetFeedback(fc, rc);
        b0 = fc * fc * gain;
    }

    float Apply(float x) { return Core(b0 * x); }

protected:
    float b0 = 0;
};

class BandpassFilter : public FilterBase {
public:
    void SetParameters(float fc, float rc, float gain) {
        SetFeedback(fc, rc);
        b0 = fc * gain;
        b2 = -b0;
    }

    float Apply(float x) {
        const float output = Core(b0 * x + b2 * x2);
        Remember(x);
        return output;
    }

private:
    float b0 = 0, b2 = 0;
};

class HighpassFilter : public FilterBase {
public:
    void SetParameters(float fc, float rc, float outputGain) {
        SetFeedback(fc, rc);
        gain = outputGain;
    }

    float Apply(float x) {
        const float output = gain * Core(x1 - x + x2 - x3);
        Remember(x);
        return output;
    }

private:
    float gain = 0;
};

class BandrejectFilter : public FilterBase {
public:
    void SetParameters(float fc, float rc, float outputGain) {
        SetFeedback(fc, rc);
        c2 = fc * fc - 1;
        gain = outputGain;
    }

    float Apply(float x) {
        const float output = gain * Core(x - x1 + c2 * x2 + x3);
        Remember(x);
        return output;
    }

private:
    float gain = 0, c2 = 0;
};

/// The lowpass twice in series, at half the level.
class LowpassTurboFilter : public LowpassFilter {
public:
    void SetParameters(float fc, float rc, float gain) {
        LowpassFilter::SetParameters(fc, rc, gain);
        b0turbo = 0.5f * b0;
    }

    float Apply(float x) { return Feed(z, b0turbo * LowpassFilter::Apply(x)); }

    void Reset() {
        LowpassFilter::Reset();
        z = {};
    }

    void Settle(float fullScale) {
        FilterBase::Settle(y, fullScale);
        FilterBase::Settle(z, fullScale);
    }

private:
    float b0turbo = 0;
    History z{};
};

}  // namespace Varnox::gig
