#pragma once

#include <cstdint>

/// Pitch conversions and the event clock. Any thread: nothing here locks or allocates.
class RTMathBase {
public:
    /// A monotonic count of 256 ns steps. Only differences mean anything; the steps are coarse so
    /// that nine minutes' worth still fits into a signed 32-bit difference.
    using time_stamp_t = uint64_t;

    static time_stamp_t CreateTimeStamp();

    /// From a table that spans four octaves each way; beyond it the result stays at 16 or 1/16.
    /// NaN gives 1.
    static double CentsToFreqRatio(double cents) {
        if (cents > -kMaxCents - 1 && cents < kMaxCents) [[likely]] {
            const int whole = static_cast<int>(cents);
            const auto fraction = static_cast<float>(cents - whole);
            const float below = pCentsToFreqTable[whole];
            return below + (pCentsToFreqTable[whole + 1] - below) * fraction;
        }
        return pCentsToFreqTable[cents > 0 ? kMaxCents : cents < 0 ? -kMaxCents : 0];
    }

    /// The ratio must be positive.
    static double FreqRatioToCents(double freqRatio);

private:
    static constexpr int kMaxCents = 4800;

    static float* InitCentsToFreqTable();

    static float CentsToFreqTable[2 * kMaxCents + 1];
    /// The entry for 0 cents, so that cents of either sign index it.
    static const float* const pCentsToFreqTable;
};

enum implementation_t { CPP };

/// `Min` and `Max` compare and answer in the type of their first argument.
template <implementation_t Implementation = CPP>
class __RTMath : public RTMathBase {
public:
    static constexpr float Float(int value) { return static_cast<float>(value); }

    template <class A, class B>
    static constexpr A Min(A a, B b) {
        return static_cast<A>(b) < a ? static_cast<A>(b) : a;
    }

    template <class A, class B>
    static constexpr A Max(A a, B b) {
        return a < static_cast<A>(b) ? static_cast<A>(b) : a;
    }
};

using RTMath = __RTMath<>;
