/*
 * Checks how EventGenerator turns time stamps into frame positions. A position is the distance
 * from the beginning of the last complete fragment, scaled by that fragment's frames per tick.
 * Each call of UpdateFragmentTime ends one fragment and begins the next, so two calls are needed
 * before a scale exists.
 */
#include <gtest/gtest.h>

#include <climits>

#include "common/RTMath.h"
#include "engines/common/EventGenerator.h"

namespace Varnox {
namespace {

/// A generator whose last fragment had `frames` frames and lasted from `begin` for `ticks` ticks.
EventGenerator AfterFragment(unsigned frames, uint32_t begin, uint32_t ticks) {
    EventGenerator generator(44100);
    generator.UpdateFragmentTime(frames, begin);
    // This call only closes the fragment; its own 64 frames would count after a further call.
    generator.UpdateFragmentTime(64, begin + ticks);
    return generator;
}

TEST(Event, LandsAsFarIntoTheFragmentAsItArrivedIntoTheLastOne) {
    // The second begin makes the clock wrap within the fragment.
    for (const uint32_t begin : {5000u, UINT32_MAX - 100}) {
        EventGenerator generator = AfterFragment(256, begin, 1024);
        const auto frameAt = [&](int ticks) {
            return Event(&generator, uint32_t{begin + ticks}).FragmentPos();
        };
        // At 256 / 1024 = 0.25 frames a tick, -10 ticks is cut off at 0, 3 ticks is 0.75 and
        // rounds down to 0, and 1023 ticks is 255.75 and gives 255.
        EXPECT_EQ(frameAt(-10), 0u);
        EXPECT_EQ(frameAt(3), 0u);
        EXPECT_EQ(frameAt(512), 128u);
        EXPECT_EQ(frameAt(1023), 255u);
        EXPECT_EQ(frameAt(2048), 512u) << "for the engine to postpone";
    }
}

TEST(Event, KeepsItsPositionUntilItIsPostponed) {
    EventGenerator generator = AfterFragment(256, 0, 1024);
    Event event(&generator, uint32_t{1024 + 256});
    EXPECT_EQ(event.FragmentPos(), 320u);

    generator.UpdateFragmentTime(64, 2048);
    EXPECT_EQ(event.FragmentPos(), 320u);
    event.ResetFragmentPos();
    // Recomputed from the newer fragment, which had 64 frames from tick 1024 to 2048: (1280 -
    // 1024) * 64 / 1024 = 16.
    EXPECT_EQ(event.FragmentPos(), 16u);
}

TEST(Event, PostponedEventWithAGivenPositionLandsOnTheFirstFrame) {
    const auto now = [] { return static_cast<uint32_t>(RTMath::CreateTimeStamp()); };
    EventGenerator generator(44100);
    const uint32_t before = now();
    Event event = generator.CreateEvent(300);
    const uint32_t after = now();
    EXPECT_LE(event.time_stamp - before, after - before);

    generator.UpdateFragmentTime(256, after);
    EXPECT_EQ(event.FragmentPos(), 300u);
    event.ResetFragmentPos();
    // The event was stamped no later than this fragment's beginning, so its recomputed position is
    // 0 and the given 300 is forgotten.
    generator.UpdateFragmentTime(256, after + 1000);
    EXPECT_EQ(event.FragmentPos(), 0u);
}

TEST(Event, CyclesWithoutTimeBetweenThemGiveDefinedPositions) {
    EventGenerator fresh(44100);
    EXPECT_EQ(fresh.CreateEvent().FragmentPos(), 0u);
    EXPECT_EQ(AfterFragment(256, 7, 0).ToFragmentPos(500), 0);

    const EventGenerator hurried = AfterFragment(65536, 0, 1);
    // At 65536 frames a tick the product exceeds an int and is clamped. 3u << 30 is more than half
    // the clock's range, so it counts as a time before the fragment.
    EXPECT_EQ(hurried.ToFragmentPos(1u << 30), INT_MAX);
    EXPECT_EQ(hurried.ToFragmentPos(3u << 30), INT_MIN);
}

}  // namespace
}  // namespace Varnox
