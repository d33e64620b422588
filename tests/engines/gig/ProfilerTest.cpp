/*
 * Checks the profiler's calibration and its estimate of the voices that fit into real time.
 */
#include "engines/gig/Profiler.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Varnox::gig {
namespace {

TEST(Profiler, CountsTheVoicesThatFitIntoRealTime) {
    Profiler::Calibrate();
    EXPECT_GT(Profiler::tsPerSecond, 0);
    EXPECT_TRUE(std::isfinite(Profiler::tsPerSecond));

    Profiler::tsPerSecond = 1'000'000;
    Profiler::profilingTime = 250;
    Profiler::profilingSamples = 1000;
    // 1,000,000 / 44100 is about 22.68 a frame; at 250 / 1000 for a voice that makes 90.7, cut to
    // 90.
    EXPECT_EQ(Profiler::GetBogoVoices(44100), 90u);

    Profiler::Reset();
    EXPECT_EQ(Profiler::GetBogoVoices(44100), 0u);
}

}  // namespace
}  // namespace Varnox::gig
