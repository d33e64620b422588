/*
 * Checks instrument loads that run on the loader thread while channels are used, rewired or
 * removed. Tests hold a load at a known point, queue others behind it, act on the channels, and
 * compare the journal of loads and deletions with the expected order. The later tests keep threads
 * busy with audio, MIDI and statistics during rewiring, and let the process exit while a thread
 * still uses the sampler. The instrument manager and its journal are shared by the whole process,
 * so steps that compare a journal empty it first.
 */
#include <atomic>
#include <cstdlib>
#include <functional>
#include <thread>

#include "ControlLock.h"
#include "drivers/midi/MidiInstrumentMapper.h"
#include "engines/InstrumentManagerThread.h"
#include "sampler/SamplerFixture.h"
#include "support/WaitUntil.h"

namespace Varnox::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

/// Repeats a step on a thread of its own until it goes out of scope.
class Repeating {
public:
    // The step is copied into the thread's function, because the caller's function object may be a
    // temporary that ends with the constructor call.
    explicit Repeating(const std::function<void()>& step)
        : thread([this, step](const std::stop_token& stop) {
              for (; !stop.stop_requested(); ++rounds) {
                  step();
                  std::this_thread::sleep_for(std::chrono::microseconds(50));
              }
          }) {}

    // Compares with the count at the time of the call, so rounds from before do not satisfy it. A
    // round already under way does.
    [[nodiscard]] bool WaitForARound() const {
        return WaitUntil([this, before = rounds.load()] { return rounds > before; });
    }

private:
    // Declared before the thread, which uses it at once. On destruction the thread goes first: it
    // is asked to stop and joined while the counter still exists.
    std::atomic<int> rounds = 0;
    std::jthread thread;
};

/// Made before any sampler, and so destroyed after the exit has stopped the loader. That late, a
/// thread must still be able to use the sampler, and no load may run.
struct Survivor {
    // Set only in the child process of the exit test. Elsewhere it stays null and the destructor
    // does nothing.
    const Repeating* thread = nullptr;

    ~Survivor() {
        if (!thread) return;
        Journal& journal = FakeInstrumentManager::Instance().journal;
        // Drops what was loaded before the exit, so that a load found below must have started
        // after the loader was stopped.
        journal.Take();
        for (int round = 0; round < 20; ++round) {
            // Test assertions can no longer report here, so an abort turns the exit code the
            // parent expects into a failure.
            if (!thread->WaitForARound()) std::abort();
        }
        if (std::ranges::count(journal.Take(), "loading piano 0") > 0) std::abort();
    }
} survivor;

class BackgroundLoads : public SamplerFixture {
protected:
    static void MapProgram(midi_prog_index_t index, const char* file) {
        // Adds a map only if there is none, so repeated calls fill the same map 0.
        if (MidiInstrumentMapper::Maps().empty()) MidiInstrumentMapper::AddMap("");
        MidiInstrumentMapper::AddOrReplaceEntry(
            0, index,
            {.EngineName = "fake", .InstrumentFile = file, .InstrumentIndex = 2, .Volume = 0.5f});
    }

    static void Load(const SamplerChannel* channel, const char* file) {
        InstrumentManager::LoadInstrumentInBackground({file, 0}, channel->GetEngineChannel());
    }

    /// Ends the held load, and returns all that the loader has done once its queue is empty.
    Journal::Lines FinishLoads() {
        // The release has to come before the wait, since a held load would keep the queue from
        // draining.
        manager.ReleaseLoads();
        EXPECT_TRUE(
            WaitUntil([] { return !InstrumentManagerThread::Instance().QueuedCommands(); }));
        // An empty queue may still leave the last load running, and the journal is to include its
        // end.
        InstrumentManager::CancelBackgroundWork();
        return manager.journal.Take();
    }

    /// `remove` gets a channel with one load running and one queued. Another channel has one
    /// queued.
    Journal::Lines RemoveDuringLoads(const std::function<void(SamplerChannel*)>& remove) {
        auto* audio = AddAudio();
        SamplerChannel* channel = AddChannel(audio, AddMidi());
        SamplerChannel* other = AddChannel(audio, nullptr);
        manager.journal.Take();
        manager.HoldLoads();
        Load(channel, "running");
        // Once the loader has taken the first load, the next two are certain to stay in the queue
        // behind it.
        EXPECT_TRUE(manager.WaitFor("loading running 0"));
        Load(channel, "queued");
        Load(other, "other");
        remove(channel);
        return FinishLoads();
    }
};

TEST_F(BackgroundLoads, ProgramChangeLoadsTheMappedInstrumentWithoutWaitingForIt) {
    auto* midi = AddMidi();
    SamplerChannel* mapped = AddChannel(AddAudio(), midi);
    SamplerChannel* unmapped = AddChannel(nullptr, midi);
    Fake(mapped).SetMidiInstrumentMapToDefault();
    MapProgram({0, 0, 5}, "piano");
    MapProgram({1, 2, 5}, "strings");

    manager.HoldLoads();
    // Controllers 0 and 32 select bank 1 and 2, and the program change then picks 5. That is the
    // entry for strings; ignoring the bank would load piano.
    midi->Send({0xB0, 0, 1});
    midi->Send({0xB0, 32, 2});
    midi->Send({0xC0, 5, 0});
    // The load is still held, so status 0 shows that the program change returned without it. The
    // volume from the map applies at once.
    EXPECT_EQ(Fake(mapped).InstrumentStatus(), 0);
    EXPECT_EQ(Fake(mapped).Volume(), 0.5f);

    EXPECT_THAT(FinishLoads(), ElementsAre("loading strings 2", "loaded strings 2"));
    EXPECT_EQ(Fake(mapped).InstrumentStatus(), 100);
    EXPECT_EQ(Fake(unmapped).InstrumentFileName(), "");
}

TEST_F(BackgroundLoads, RemovalDropsQueuedLoadsAndOutlastsTheRunningOneInEverySampler) {
    // The running load ends before its channel is deleted, because it still uses that channel. The
    // queued one is dropped, and the load of the other channel goes on.
    const auto onlyTheOtherGoesOn =
        ElementsAre("loading running 0", "loaded running 0", "channel deleted", "loading other 0",
                    "loaded other 0");
    // Both channels go. The first deletion is that of the channel whose load was only queued,
    // since the other has to outlast its running load.
    const auto nothingGoesOn =
        ElementsAre("loading running 0", "channel deleted", "loaded running 0", "channel deleted");

    // The second round runs on the sampler that the last step of the first one made.
    for (int samplers = 0; samplers < 2; ++samplers) {
        EXPECT_THAT(RemoveDuringLoads([&](auto* c) { sampler->RemoveSamplerChannel(c); }),
                    onlyTheOtherGoesOn);
        EXPECT_THAT(RemoveDuringLoads([&](auto* c) { c->SetEngineType("FakeEngine"); }),
                    onlyTheOtherGoesOn);
        // Clears the channels left by the steps above, whose deletions would otherwise show in the
        // next journal.
        sampler->Reset();
        EXPECT_THAT(RemoveDuringLoads([&](auto*) { sampler->Reset(); }), nothingGoesOn);
        EXPECT_THAT(RemoveDuringLoads([&](auto*) { NewSampler(); }), nothingGoesOn);
    }
}

// For the sanitizers: every kind of thread at once, against each way of rewiring.
TEST_F(BackgroundLoads, RewiringIsSafeWhileAudioMidiLoadsAndStatisticsRun) {
    FakeAudioDevice* const audio[] = {AddAudio(), AddAudio()};
    auto* midi = AddMidi();
    MapProgram({0, 0, 5}, "piano");
    {
        // The three threads live in this block, so they are joined before the loads are finished
        // and counted.
        const Repeating render([&] {
            for (FakeAudioDevice* device : audio) device->Render();
        });
        const Repeating play([&] {
            NoteOn(midi);
            midi->Send({0xC0, 5, 0});
        });
        const Repeating statistics([&] { sampler->fireStatistics(); });

        SamplerChannel* channel = nullptr;
        const std::function<void()> steps[] = {
            [&] { channel = AddChannel(audio[0], midi); },
            [&] { Fake(channel).SetMidiInstrumentMapToDefault(); },
            [&] { channel->SetAudioOutputDevice(audio[1]); },
            [&] { channel->SetEngineType("FakeEngine"); },
            [&] { Fake(channel).SetMidiInstrumentMap(0); },
            [&] { sampler->RemoveSamplerChannel(channel); },
        };
        for (int round = 0; round < 20; ++round) {
            for (const auto& step : steps) {
                // Waiting before each step lets notes and program changes arrive between
                // rewirings. It is done before taking the lock, which covers the step alone.
                ASSERT_TRUE(play.WaitForARound());
                const ControlLock lock;
                step();
            }
        }
    }
    // Each of the 20 rounds deletes two engine channels, one when the type changes and one when
    // the sampler channel is removed.
    EXPECT_EQ(std::ranges::count(FinishLoads(), "channel deleted"), 40);
    EXPECT_THAT(EngineFactory::EngineInstances(), IsEmpty());
}

TEST_F(BackgroundLoads, ProcessExitsWhileThreadsUseTheSampler) {
    // The child runs the test binary afresh instead of continuing from a fork, which would copy
    // only one of the threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto exitInMidFlight = [&] {
        SamplerChannel* channel = AddChannel(AddAudio(), AddMidi());
        const Repeating server([&] {
            sampler->fireStatistics();
            const ControlLock lock;
            channel->SetEngineType("FakeEngine");
            Load(channel, "piano");
        });
        survivor.thread = &server;
        ASSERT_TRUE(manager.WaitFor("loaded piano 0"));
        // std::exit destroys static objects but not locals, so the server thread keeps running
        // throughout the exit.
        std::exit(0);
    };
    EXPECT_EXIT(exitInMidFlight(), testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace Varnox::test
