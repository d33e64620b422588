/*
 * Tests starting, stopping, restarting and failing of threads, and aligned memory. A worker runs a
 * given function as its Main() and counts the runs, so a test can tell a real start from an
 * ignored or lost one. Cases with awkward timing use hour-long sleeps or many repetitions.
 */
#include "common/Thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <functional>

#include "common/Exception.h"
#include "support/WaitUntil.h"

namespace Varnox {
namespace {

using test::WaitUntil;

class Worker : public Thread {
public:
    explicit Worker(std::function<void(Worker&)> body)
        : Thread(false, false, 0, 0), body(std::move(body)) {}
    // Must stop here, before body is destroyed, since the running Main() still uses it.
    ~Worker() override { StopThread(); }

    int Main() override {
        ++runs;
        body(*this);
        return 0;
    }

    using Thread::Sleep;
    std::atomic<int> runs = 0;

private:
    std::function<void(Worker&)> body;
};

// Sleep() takes microseconds.
constexpr long kAnHour = 3'600'000'000;

TEST(Thread, ASleeperStopsAtOnceAndCanBeRestarted) {
    // Atomic because it is polled while the thread runs; the plain counter below is read only
    // after StopThread().
    std::atomic<int> fullSleeps = 0;
    int interruptedSleeps = 0;
    Worker worker([&](Worker& self) {
        fullSleeps += self.Sleep(1);
        interruptedSleeps += !self.Sleep(kAnHour);
    });

    for (int run = 1; run <= 3; ++run) {
        ASSERT_EQ(worker.StartThread(), 0);
        EXPECT_TRUE(worker.IsRunning());
        // Starting a running thread reports success but must not run Main() again, as the count of
        // runs confirms.
        EXPECT_EQ(worker.StartThread(), 0);
        ASSERT_TRUE(WaitUntil([&] { return fullSleeps == run; }));
        worker.StopThread();
        EXPECT_FALSE(worker.IsRunning());
        EXPECT_EQ(worker.runs, run);
        EXPECT_EQ(interruptedSleeps, run);
    }
}

TEST(Thread, AMainThatReturnsAtOnceNeverHangsTheStart) {
    Worker worker([](Worker&) {});
    // Repeated because Main() may finish at any moment relative to the return of StartThread().
    for (int run = 1; run <= 300; ++run) {
        ASSERT_EQ(worker.StartThread(), 0);
        ASSERT_TRUE(WaitUntil([&] { return !worker.IsRunning(); }));
        ASSERT_EQ(worker.runs, run);
    }
}

TEST(Thread, AStopRightAfterTheSignalToStartIsNotLost) {
    Worker worker([](Worker& self) { self.Sleep(kAnHour); });
    worker.SignalStartThread();
    worker.StopThread();
    // The early stop neither skips Main() nor leaves it in its hour of sleep.
    EXPECT_EQ(worker.runs, 1);
}

TEST(Thread, AnExceptionEndsOnlyItsThread) {
    testing::internal::CaptureStderr();
    // The temporary is destroyed at the end of the statement, so this thread ends before the next
    // begins and the messages keep their order.
    Worker([](Worker&) { throw Exception("No queue"); }).StartThread();
    Worker([](Worker&) { throw 7; }).StartThread();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "No queue\nThread ended by an unexpected exception.\n");
}

TEST(Thread, ARefusedStartIsReported) {
    // Runs the child as a fresh process instead of continuing a mere fork, which suits code that
    // starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto startWithoutQuota = [] {
        constexpr uid_t kNobody = 65534;  // the limit does not bind root
        const rlimit none{0, 0};
        if ((geteuid() == 0 && setuid(kNobody) != 0) || setrlimit(RLIMIT_NPROC, &none) != 0)
            _exit(2);
        // Exit code 2 means the limit could not be set up, 1 that the start behaved wrongly.
        Worker worker([](Worker&) {});
        _exit(worker.StartThread() == EAGAIN && !worker.IsRunning() ? 0 : 1);
    };
    EXPECT_EXIT(startWithoutQuota(), testing::ExitedWithCode(0),
                "Thread creation failed: System doesn't allow to create another thread.");
}

TEST(Thread, AlignedMemoryIsAligned) {
    for (const size_t boundary : {2, 16, 4096}) {
        void* memory = Thread::allocAlignedMem(boundary, 100);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % boundary, 0u);
        Thread::freeAlignedMem(memory);
    }
}

}  // namespace
}  // namespace Varnox
