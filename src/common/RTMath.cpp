/*
 * Fills the pitch table during static initialization, so later lookups need no pow call, and
 * supplies the inverse conversion and the clock.
 */
#include "common/RTMath.h"

#include <chrono>
#include <cmath>

namespace {

// The 1200th root of two: 1200 cents make one octave.
constexpr double kRatioOfOneCent = 1.000577789506555;
constexpr int kTimeStampShift = 8;

}  // namespace

float RTMathBase::CentsToFreqTable[];
const float* const RTMathBase::pCentsToFreqTable = InitCentsToFreqTable();

float* RTMathBase::InitCentsToFreqTable() {
    // Points at the centre, so index -4800 is the first element and 4800 the last.
    float* middle = CentsToFreqTable + kMaxCents;
    for (int cents = -kMaxCents; cents <= kMaxCents; ++cents)
        middle[cents] = static_cast<float>(std::pow(kRatioOfOneCent, cents));
    return middle;
}

double RTMathBase::FreqRatioToCents(double freqRatio) {
    return std::log(freqRatio) / std::log(kRatioOfOneCent);
}

RTMathBase::time_stamp_t RTMathBase::CreateTimeStamp() {
    const std::chrono::nanoseconds now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<time_stamp_t>(now.count()) >> kTimeStampShift;
}
