/*
 * Tests the mutex, its guard, and the condition built on it. IsFree probes the lock from a second
 * thread, since the owning thread cannot tell by itself whether others are kept out.
 */
#include <gtest/gtest.h>

#include <future>

#include "common/Condition.h"
#include "common/Mutex.h"

namespace Varnox {
namespace {

// Unlock is called even when Trylock failed. That must not release a lock held by another thread,
// which is why the first test asks twice.
bool IsFree(Mutex& mutex) {
    return std::async(std::launch::async,
                      [&] {
                          const bool taken = mutex.Trylock();
                          mutex.Unlock();
                          return taken;
                      })
        .get();
}

TEST(Mutex, ForgivesButDoesNotCount) {
    Mutex mutex;
    mutex.Lock();
    mutex.Lock();
    EXPECT_FALSE(mutex.Trylock());
    EXPECT_FALSE(IsFree(mutex));
    EXPECT_FALSE(IsFree(mutex)) << "a stranger's Unlock released it";
    // One Unlock is enough after two calls of Lock, and a further one is harmless.
    mutex.Unlock();
    EXPECT_TRUE(IsFree(mutex));
    mutex.Unlock();
    EXPECT_TRUE(IsFree(mutex));
}

TEST(Mutex, AnInnerGuardLeavesItToTheOuter) {
    Mutex mutex;
    {
        const LockGuard outer(mutex);
        { const LockGuard inner(mutex); }
        EXPECT_FALSE(IsFree(mutex));
    }
    // Passing false makes a guard that does not take the mutex.
    const LockGuard declined(mutex, false);
    EXPECT_TRUE(IsFree(mutex));
}

TEST(Condition, WaitIfReturnsWithTheMutexHeld) {
    Condition condition(true);
    EXPECT_EQ(condition.WaitIf(false), 0);
    EXPECT_FALSE(IsFree(condition));
    // The value is true, so this really waits, until the timeout of 1,000,000 ns (1 ms) has
    // passed.
    EXPECT_EQ(condition.WaitIf(true, 0, 1'000'000), ETIMEDOUT);
    EXPECT_FALSE(IsFree(condition));
    EXPECT_EQ(condition.WaitAndUnlockIf(false), 0);
    EXPECT_TRUE(IsFree(condition));
}

TEST(Condition, OnlyAChangeEndsTheWaitEvenIfItIsUndoneAtOnce) {
    Condition condition(false);

    // Holding the mutex keeps each setter back until the wait has begun.
    condition.Lock();
    // Sets the value it already has, which must not wake the waiter, so the wait runs into its
    // timeout.
    std::jthread same([&] { condition.Set(false); });
    EXPECT_EQ(condition.WaitAndUnlockIf(false, 0, 20'000'000), ETIMEDOUT);

    condition.Lock();
    // The value may be false again before the waiter runs. The wait has no timeout, so if it only
    // looked at the value it could hang here.
    std::jthread pulse([&] {
        condition.Set(true);
        condition.Set(false);
    });
    EXPECT_EQ(condition.WaitAndUnlockIf(false), 0);
}

}  // namespace
}  // namespace Varnox
