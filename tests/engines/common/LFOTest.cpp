/*
 * Renders a triangle LFO for one period and compares it with a written-out wave. Each LFO needs
 * trigger, then update with the controller value, then render once per step. Depths are in cents,
 * and 1200 of them reach the full scale.
 */
#include "engines/common/LFO.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace Varnox {
namespace {

using testing::FloatNear;
using testing::Pointwise;
using Wave = std::vector<float>;

/// One period of eight steps.
template <range_type_t kRange>
Wave Period(float fullScale, start_level_t start, int fixedDepth, int controllerDepth,
            std::uint16_t controllerValue, bool invert) {
    LFOTriangleIntAbsMath<kRange> lfo(fullScale);
    // 800 steps a second at 100 Hz make the eight steps of a period.
    lfo.trigger(100, start, fixedDepth, controllerDepth, invert, 800);
    lfo.update(controllerValue);
    Wave wave(8);
    for (float& value : wave) value = lfo.render();
    return wave;
}

TEST(LFO, UnsignedTriangleRunsBetweenZeroAndTheDepth) {
    const auto period = Period<lfo_range_unsigned>;
    const auto fromBottom = Pointwise(FloatNear(1e-6f), Wave{.25, .5, .75, 1, .75, .5, .25, 0});
    const auto fromTop = Pointwise(FloatNear(1e-6f), Wave{.75, .5, .25, 0, .25, .5, .75, 1});

    EXPECT_THAT(period(1, lfo_start_min, 1200, 1200, 0, false), fromBottom);
    EXPECT_THAT(period(1, lfo_start_max, 0, 1200, 127, true), fromBottom);
    // The depth is the fixed part plus the controller's share: 700 + 635 * 100 / 127 = 1200.
    EXPECT_THAT(period(1, lfo_start_max, 700, 635, 100, false), fromTop);
    EXPECT_THAT(period(1, lfo_start_min, 1200, 0, 127, true), fromTop);
}

TEST(LFO, SignedTriangleStartsInTheMiddleAndANegativeDepthInvertsIt) {
    const auto period = Period<lfo_range_signed>;
    const auto up = Pointwise(FloatNear(1e-3f), Wave{300, 600, 300, 0, -300, -600, -300, 0});
    const auto down = Pointwise(FloatNear(1e-3f), Wave{-300, -600, -300, 0, 300, 600, 300, 0});

    EXPECT_THAT(period(1200, lfo_start_mid, 600, 0, 0, false), up);
    EXPECT_THAT(period(1200, lfo_start_mid, 600, 0, 0, true), down);
    // The depth is -100 - 500 = -600, which gives the same wave as 600 with the invert flag.
    EXPECT_THAT(period(1200, lfo_start_mid, -100, -500, 127, false), down);
}

TEST(LFO, FrequencyAboveTheStepRateAliases) {
    LFOTriangleIntAbsMath<lfo_range_unsigned> lfo(1);
    // One step covers 1000.25 periods. Whole periods drop out, and a quarter of a period up from
    // the bottom is half the height.
    lfo.trigger(1000.25f, lfo_start_min, 1200, 0, false, 1);
    lfo.update(0);
    EXPECT_NEAR(lfo.render(), 0.5, 1e-6);
}

}  // namespace
}  // namespace Varnox
