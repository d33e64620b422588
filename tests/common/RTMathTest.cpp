/*
 * Checks RTMath's cents and ratio conversions, typed minimum and maximum and time stamps, and that
 * Features leaves denormal floats working. Expected values come from the standard library or plain
 * arithmetic.
 */
#include "common/RTMath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "common/Features.h"

namespace {

TEST(RTMath, CentsFollowTheEqualTemperedScale) {
    for (double cents = -4800.9; cents < 4800; cents += 0.37) {
        const double ratio = std::exp2(cents / 1200);
        // The tolerance scales with the ratio, which runs from about 1/16 to 16 here.
        ASSERT_NEAR(RTMath::CentsToFreqRatio(cents), ratio, ratio * 1e-6) << cents;
        ASSERT_NEAR(RTMath::FreqRatioToCents(ratio), cents, 1e-6);
    }
}

TEST(RTMath, OctavesAreExactAndCentsBeyondTheTableStayAtItsEnds) {
    // Compared exactly: infinities stay at the end values 16 and 0.0625, and NaN gives 1.
    const std::pair<double, double> cases[] = {{0, 1},          {1200, 2},           {-1200, 0.5},
                                               {4800, 16},      {65535, 16},         {INFINITY, 16},
                                               {-4801, 0.0625}, {-INFINITY, 0.0625}, {NAN, 1}};
    for (const auto& [cents, ratio] : cases)
        EXPECT_EQ(RTMath::CentsToFreqRatio(cents), ratio) << cents;
}

TEST(RTMath, MinAndMaxCompareInTheFirstArgumentsType) {
    // As unsigned, -1 becomes the largest value, so 5 is the minimum.
    EXPECT_EQ((RTMath::Min<unsigned, int>(5, -1)), 5u);
    EXPECT_EQ(RTMath::Min(5, -1), -1);
    EXPECT_EQ(RTMath::Max(0.5f, RTMath::Float(2)), 2.0f);
}

TEST(RTMath, TimeStampsCountStepsOf256Nanoseconds) {
    const auto now = [] { return std::chrono::steady_clock::now().time_since_epoch().count(); };
    const uint64_t before = now() / 256;
    const uint64_t stamp = RTMath::CreateTimeStamp();
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, static_cast<uint64_t>(now() / 256));
}

TEST(Features, TheHostsFloatingPointModeIsLeftAlone) {
    Features::detect();
    EXPECT_FALSE(Features::enableDenormalsAreZeroMode());
    EXPECT_EQ(Features::featuresAsString(), "disabled at compile time");
    // Volatile keeps the product from being computed at compile time; flushing the denormal to
    // zero would make it 0 instead of about 1e-10.
    volatile float denormal = 1e-40f;
    EXPECT_GT(denormal * 1e30f, 0.0f);
}

}  // namespace
