/*
 * Checks the background loader: order of commands, survival of failures, cancelling and shutdown.
 * A test blocks the loader inside one load, queues more work behind it, then lets the load go and
 * reads the journal of the fake manager. Holding the load makes the order of events certain
 * instead of a matter of timing.
 */
#include <gmock/gmock.h>

#include <future>

#include "engines/InstrumentManagerThread.h"
#include "support/FakeEngine.h"
#include "support/WaitUntil.h"

namespace Varnox::test {
namespace {

using testing::ElementsAre;

class Loader : public testing::Test {
protected:
    Loader() { manager.journal.Take(); }
    // This runs before the channels below are destroyed, so the loader cannot be left with a
    // pointer to one of them.
    ~Loader() override { InstrumentManager::CancelBackgroundWork(); }

    /// Starts a load that does not end before ReleaseLoads().
    void Occupy(InstrumentManagerThread& loader) {
        // Loads must be held before the load starts, or it could end at once. Waiting for the
        // journal entry ensures that the command has left the queue, so later counts of queued
        // commands do not include it.
        manager.HoldLoads();
        loader.StartNewLoad("slow", 0, &first);
        ASSERT_TRUE(manager.WaitFor("loading slow 0"));
    }

    void ExpectToWaitForTheLoad(std::future<void>& done) {
        // Still waiting after 50 ms means that the operation is blocked by the held load.
        // Releasing it must then let the operation finish, with the load completed and not
        // abandoned.
        EXPECT_EQ(done.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
        manager.ReleaseLoads();
        done.get();
        EXPECT_THAT(manager.journal.Read(), testing::Contains("loaded slow 0"));
    }

    FakeInstrumentManager& manager = FakeInstrumentManager::Instance();
    FakeEngineChannel first;
    FakeEngineChannel second;
};

TEST_F(Loader, ServesCommandsInOrderOfArrivalWithoutHoldingUpTheCaller) {
    Occupy(InstrumentManagerThread::Instance());
    manager.SetModeInBackground({"strings", 1}, InstrumentManager::PERSISTENT);
    testing::internal::CaptureStdout();
    InstrumentManager::LoadInstrumentInBackground({"piano", 2}, &second);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Scheduling 'piano' (Index=2) to be loaded in background (if not loaded yet).\n");
    // The loader is still busy with the slow load, so the file name was set by the caller's thread
    // when it scheduled the load.
    EXPECT_EQ(second.InstrumentFileName(), "piano");

    manager.ReleaseLoads();
    ASSERT_TRUE(manager.WaitFor("loaded piano 2"));
    EXPECT_THAT(manager.journal.Take(),
                ElementsAre("loading slow 0", "loaded slow 0", "mode strings 1 2",
                            "loading piano 2", "loaded piano 2"));
}

TEST_F(Loader, ReportsFailuresAndGoesOn) {
    struct : FakeEngineChannel {
        void LoadInstrument() override { throw std::bad_alloc(); }
    } starved;

    testing::internal::CaptureStderr();
    InstrumentManager::LoadInstrumentInBackground({"missing", 0}, &first);
    InstrumentManager::LoadInstrumentInBackground({"huge", 0}, &starved);
    InstrumentManager::LoadInstrumentInBackground({"piano", 0}, &second);
    // Commands are served in order, so once the third load is done both failures have been
    // printed, and the loader no longer needs the local channel.
    EXPECT_TRUE(manager.WaitFor("loaded piano 0"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "No such file: missing\n"
              "InstrumentManagerThread: some exception occured, could not finish task\n");
}

TEST_F(Loader, CancellingDropsTheQueueWaitsForTheRunningLoadAndLeavesTheLoaderUsable) {
    InstrumentManagerThread& loader = InstrumentManagerThread::Instance();
    Occupy(loader);
    InstrumentManager::LoadInstrumentInBackground({"dropped", 0}, &second);
    manager.SetModeInBackground({"dropped", 0}, InstrumentManager::PERSISTENT);
    ASSERT_EQ(loader.QueuedCommands(), 2u);

    // Cancelling blocks until the running load ends, so it needs a thread of its own. The queue
    // must be empty before that, while the load is still held.
    auto cancelled = std::async(std::launch::async, InstrumentManager::CancelBackgroundWork);
    EXPECT_TRUE(WaitUntil([&] { return loader.QueuedCommands() == 0; }));
    ExpectToWaitForTheLoad(cancelled);

    InstrumentManager::LoadInstrumentInBackground({"piano", 0}, &second);
    EXPECT_TRUE(manager.WaitFor("loaded piano 0"));
    EXPECT_THAT(manager.journal.Take(), ElementsAre("loading slow 0", "loaded slow 0",
                                                    "loading piano 0", "loaded piano 0"));
}

TEST_F(Loader, DestructorWaitsForTheRunningLoad) {
    // A loader of its own, as the shared instance cannot be destroyed by a test.
    auto loader = std::make_unique<InstrumentManagerThread>();
    Occupy(*loader);
    auto destroyed = std::async(std::launch::async, [&] { loader.reset(); });
    ExpectToWaitForTheLoad(destroyed);
}

}  // namespace
}  // namespace Varnox::test
