/*
 * Tests two ways of passing state between threads: a configuration whose readers lock a published
 * copy, and a condition that a pusher sets and a processing loop polls. Extra threads play the
 * slow reader, the real-time loop or a rival pusher. Atomics used for counting are relaxed where
 * the tested class itself must provide the ordering.
 */
#include "common/SynchronizedConfig.h"

#include <gtest/gtest.h>

#include "common/ConditionServer.h"
#include "support/WaitUntil.h"

namespace Varnox {
namespace {

using test::WaitUntil;

TEST(SynchronizedConfig, ASwitchPublishesAtOnceAndWaitsForTheOldReader) {
    using Config = SynchronizedConfig<int>;
    Config config;
    Config::Reader slow(config), quick(config);
    const int& old = slow.Lock();

    std::atomic<bool> updated = false;
    // Needs its own thread, because Update() does not return while slow still holds the old value.
    std::thread writer([&] {
        // Adding instead of assigning would reveal an edit applied twice, as 10 instead of 5.
        config.Update([](int& copy) { copy += 5; });
        updated = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return *Config::ReadGuard(quick) == 5; }));
    EXPECT_EQ(old, 0);
    EXPECT_FALSE(updated);

    slow.Unlock();
    writer.join();
    EXPECT_EQ(config.GetConfigForUpdate(), 5);
}

TEST(SynchronizedConfig, ReadersSeeWholeEditsInOrderWhileOthersComeAndGo) {
    using Config = SynchronizedConfig<std::vector<size_t>>;
    constexpr size_t kEdits = 30;
    Config config;
    std::atomic<size_t> seen = 0;

    // Readers register and leave all the time, so updates meet a changing set of them.
    const std::jthread visitor([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            { const Config::Reader reader(config); }
            std::this_thread::yield();
        }
    });
    const std::jthread realTime([&] {
        Config::Reader reader(config);
        while (seen < kEdits) {
            const Config::ReadGuard list(reader);
            EXPECT_GE(list->size(), seen);
            // Edits append 0, 1, 2 and so on, so an element differing from its index would mean a
            // torn or misordered edit.
            for (size_t i = 0; i < list->size(); ++i) EXPECT_EQ((*list)[i], i);
            seen.store(list->size(), std::memory_order_relaxed);
        }
    });

    for (size_t edit = 0; edit < kEdits; ++edit) {
        config.Update([&](auto& list) { list.push_back(edit); });
        // Relaxed, so that only the configuration itself orders the two threads.
        EXPECT_TRUE(WaitUntil([&] { return seen.load(std::memory_order_relaxed) > edit; }));
    }
}

TEST(ConditionServer, APushAnswersWithTheFormerValue) {
    ConditionServer disabled;
    EXPECT_FALSE(disabled.GetUnsafe());
    EXPECT_FALSE(*disabled.Push(true));
    EXPECT_TRUE(disabled.GetUnsafe() && disabled.Pop());
    disabled.RttDone();
    EXPECT_TRUE(*disabled.PushAndUnlock(false));
    // Another thread would hang here if PushAndUnlock() had kept the lock.
    std::thread([&] { EXPECT_FALSE(*disabled.PushAndUnlock(false)); }).join();
}

TEST(ConditionServer, APusherHasTheDataToItself) {
    ConditionServer disabled;
    // Deliberately not atomic: only the condition's handshake keeps the pusher's read apart from
    // the loop's increment.
    long plainData = 0;
    std::atomic<long> cycles = 0;

    // Declared before the other pusher and so joined after it, which keeps the cycles coming that
    // the pusher waits for.
    std::jthread audio([&](const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            if (!disabled.Pop()) {
                ++plainData;
                cycles.fetch_add(1, std::memory_order_relaxed);
            }
            disabled.RttDone();
            std::this_thread::yield();
        }
    });
    const auto pushRepeatedly = [&] {
        for (int i = 0; i < 10; ++i) {
            disabled.Push(true);
            const long before = cycles.load(std::memory_order_relaxed);
            // Equal counts show that Push(true) returned outside a cycle, not between the two
            // increments.
            EXPECT_EQ(plainData, before);
            disabled.PushAndUnlock(false);
            EXPECT_TRUE(WaitUntil([&] { return cycles.load(std::memory_order_relaxed) > before; }));
        }
    };
    const std::jthread other(pushRepeatedly);
    pushRepeatedly();
}

}  // namespace
}  // namespace Varnox
