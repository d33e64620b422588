// Loading, sharing and describing instruments.

#include <gmock/gmock.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engines/gig/InstrumentResourceManager.h"
#include "support/EngineRig.h"
#include "support/ErrorOf.h"
#include "support/OpenFiles.h"
#include "support/WaitUntil.h"

namespace Varnox::test {
namespace {

using testing::AnyOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;
using Id = InstrumentManager::instrument_id_t;

// Writes one file with two instruments for each test: index 0, Piano, with three regions, and
// index 1, Strings, with key switches. EngineRig adds the sampler and a first channel on a device.
class InstrumentManagerTest : public testing::Test, public EngineRig {
protected:
    InstrumentManagerTest() {
        InstrumentPlan& piano = gig.AddInstrument("Piano");
        // 32768 frames just fit into a cache whole, while the next sample is one frame longer and
        // has to be streamed. The region at key 50 has no sample.
        piano.AddRegion(36, 38, gig.AddSample({.frames = 32768}));
        piano.AddRegion(40, 40, gig.AddSample({.frames = 32769, .channels = 2, .bits = 24}));
        piano.AddRegion(50, 50);
        gig.AddInstrument("Strings")
            .KeySwitches(12, 13)
            .AddRegion(60, 60, gig.AddSample({}))
            .Dimension(::gig::dimension_keyboard, 2);
        gig.Edit([](::gig::File& file) {
            file.InfoStrings->Product = "Orchestra";
            file.InfoStrings->Artists = "The players";
        });
        path = Write(gig);
    }

    /// The cached frames and the silent ones behind them, for a key of a loaded instrument.
    std::pair<uint32_t, uint32_t> Cached(unsigned index, unsigned key) {
        const ::gig::Sample& sample = *manager.Resource({path, index})->GetRegion(key)->GetSample();
        const ::gig::buffer_t cache = sample.GetCache();
        // The sizes are in bytes, so dividing by FrameSize makes samples of different widths
        // comparable.
        return {cache.Size / sample.FrameSize, cache.NullExtensionSize / sample.FrameSize};
    }

    int Open() { return OpenFiles(directory.Path()); }

    /// The ways in which a channel hands its instrument back.
    std::vector<std::pair<const char*, std::function<void(RigChannel&)>>> LetGoCases() {
        return {
            {"removed",
             [&](RigChannel& other) { sampler.RemoveSamplerChannel(&other.samplerChannel); }},
            {"moved to another device",
             [&](RigChannel& other) { other.samplerChannel.SetAudioOutputDevice(&AddDevice()); }},
            {"given an engine afresh",
             [&](RigChannel& other) { other.samplerChannel.SetEngineType("GigEngine"); }},
        };
    }

    // One manager serves all engines of the process, so an instrument that a test left loaded
    // would show up in the next one's Instruments().
    gig::InstrumentResourceManager& manager = gig::Engine::instruments();
    GigBuilder gig;
    std::string path;
};

std::vector<int> Keys(const std::array<bool, 128>& table) {
    std::vector<int> keys;
    for (int key = 0; key < 128; ++key)
        if (table[key]) keys.push_back(key);
    return keys;
}

TEST_F(InstrumentManagerTest, InstrumentsShareTheirFileUntilTheLastIsHandedBack) {
    RigChannel& other = AddChannel();
    testing::internal::CaptureStdout();
    Load(path, 0);
    other.Load(path, 1);
    // The line about the file appears once: the second load finds it open and reads just its own
    // instrument.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Loading gig file '" + path + "'...OK\n" +  //
                  "Loading gig instrument ('" + path + "',0)...OK\nCaching initial samples...OK\n" +
                  "Loading gig instrument ('" + path + "',1)...OK\nCaching initial samples...OK\n");
    EXPECT_THAT(manager.Instruments(), ElementsAre(Id{path, 0}, Id{path, 1}));
    EXPECT_EQ(other.channel.InstrumentName(), "Strings");
    EXPECT_EQ(Open(), 1);

    sampler.RemoveSamplerChannel(&samplerChannel);
    EXPECT_EQ(manager.GetInstrumentName({path, 0}), "");
    EXPECT_EQ(manager.GetInstrumentName({path, 1}), "Strings");
    EXPECT_EQ(Open(), 1);
    sampler.RemoveSamplerChannel(&other.samplerChannel);
    EXPECT_EQ(Open(), 0);
}

/// A consumer that stays in the middle of a reading that it hears of, under the manager lock, until
/// released.
class HoldingConsumer : public gig::InstrumentConsumer {
public:
    [[nodiscard]] bool WaitUntilHeld() const {
        return WaitUntil([this] { return held.load(); });
    }
    void Release() { release.count_down(); }

private:
    void ResourceToBeUpdated(::gig::Instrument*, void*&) override {}
    void ResourceUpdated(::gig::Instrument*, ::gig::Instrument*, void*) override {}
    // The first report sets held and then blocks its thread, which has the manager lock at that
    // moment. Once released, the latch stays open and later reports pass straight through.
    void OnResourceProgress(float) override {
        held = true;
        release.wait();
    }

    std::atomic<bool> held = false;
    std::latch release{1};
};

/// Reads an instrument on a thread of its own, as a slow disk would, and stays in the middle of it.
class HeldLoad final : public HoldingConsumer {
public:
    HeldLoad(gig::InstrumentResourceManager& manager, const Id& id)
        : thread([&manager, id, this] {
              // Borrow blocks in the progress report. The same consumer hands the instrument back,
              // so this load keeps nothing once finished is true.
              manager.HandBack(manager.Borrow(id, this), this);
              finished = true;
          }) {}
    ~HeldLoad() { Release(); }

    bool Finished() const { return finished; }

private:
    std::atomic<bool> finished = false;
    std::jthread thread;  // Last: it uses all the others.
};

/// Whether a thread of this process sleeps, as one that waits for a lock does.
bool Asleep(pid_t thread) {
    // The third field of the stat file is the state, and S stands for an interruptible sleep. If
    // the thread is gone, the file cannot be read, state stays empty and the answer is false.
    std::ifstream stat("/proc/self/task/" + std::to_string(thread) + "/stat");
    std::string pid, name, state;
    stat >> pid >> name >> state;  // The test's threads have no spaces in their names.
    return state == "S";
}

TEST_F(InstrumentManagerTest, ChannelOfAnotherInstrumentLetsGoWithoutWaitingForALoad) {
    for (const auto& [what, letGo] : LetGoCases()) {
        RigChannel& other = AddChannel();
        // Loaded ahead of HeldLoad, since afterwards the manager lock is taken and this load would
        // wait for it.
        other.Load(path, 1);
        other.NoteOn(60);
        other.Render();
        HeldLoad load(manager, {path, 0});
        ASSERT_TRUE(load.WaitUntilHeld());

        std::atomic<bool> done = false;
        std::jthread control([&] {
            letGo(other);
            done = true;
        });
        // The channel has to be done while the load still holds the lock; the check below shows
        // that the load was indeed still under way.
        EXPECT_TRUE(WaitUntil([&] { return done.load(); })) << what;
        EXPECT_FALSE(load.Finished()) << what;

        // The load has taken the instrument back on its way out.
        load.Release();
        control.join();
        ASSERT_TRUE(WaitUntil([&] { return load.Finished(); }));
        EXPECT_THAT(manager.Instruments(), Not(AnyOf(Contains(Id{path, 0}), Contains(Id{path, 1}))))
            << what;
        EXPECT_EQ(Open(), 0) << what;
    }
}

// A channel that lets go while its own instrument is reloaded for another one's larger fragments
// waits for the reload, which meanwhile gives it the new instrument: that one is what goes back.
TEST_F(InstrumentManagerTest, ChannelLetsGoOfTheInstrumentThatAReloadGaveItMeanwhile) {
    constexpr unsigned kLargerFragment = 4096;
    for (const auto& [what, letGo] : LetGoCases()) {
        RigChannel& player = AddChannel();
        player.Load(path, 0);
        HoldingConsumer held;
        // This borrow reads nothing, as the instrument is already loaded, so it gets no progress
        // report and does not block the test's own thread. It makes held hear of the reload.
        manager.Borrow({path, 0}, &held);
        RigChannel& larger = AddChannel(AddDevice({.fragment = kLargerFragment}));
        // The fragment of 4096 exceeds what the caches were made for, so the load becomes a
        // reload, which stops in held's progress report with the lock taken.
        std::jthread reload([&] { larger.Load(path, 0); });
        ASSERT_TRUE(held.WaitUntilHeld()) << what;

        // Stays 0 until the thread has stored its id, which the condition below checks before it
        // looks at the thread's state.
        std::atomic<pid_t> controlThread = 0;
        std::jthread control([&] {
            controlThread = gettid();
            letGo(player);
        });
        // It waits for the manager lock.
        EXPECT_TRUE(WaitUntil([&] { return controlThread && Asleep(controlThread); })) << what;
        held.Release();
        reload.join();
        control.join();

        // The reload has replaced the instrument that Borrow returned, so the current one is
        // looked up anew.
        manager.HandBack(manager.Resource({path, 0}), &held);
        sampler.RemoveSamplerChannel(&larger.samplerChannel);
        EXPECT_THAT(manager.Instruments(), Not(Contains(Id{path, 0}))) << what;
        EXPECT_EQ(Open(), 0) << what;
    }
}

TEST_F(InstrumentManagerTest, CachesSuitTheLargestFragmentThatHasAskedForThem) {
    // Persistent mode loads the instrument with no channel asking for it.
    manager.SetMode({path, 0}, InstrumentManager::PERSISTENT);
    // A sample cached whole gets silence behind it that grows with the fragment: 128 * 16 + 3 =
    // 2051 frames here, 4099 for fragments of 256 and 8195 for 512. Key 40 is cut off at 32768 of
    // its 32769 frames, so real frames follow from disk and it gets none.
    EXPECT_EQ(Cached(0, 36), std::pair(32768u, 128u * 16 + 3));
    EXPECT_EQ(Cached(0, 40), std::pair(32768u, 0u));

    Load(path);
    EXPECT_EQ(Cached(0, 36).second, 256u * 16 + 3);
    AddChannel(AddDevice({.fragment = 512})).Load(path);
    EXPECT_EQ(Cached(0, 36).second, 512u * 16 + 3);
    AddChannel(AddDevice({.fragment = 128})).Load(path);
    // A smaller fragment leaves the caches as they are, since the channel with 512 still needs
    // them.
    EXPECT_EQ(Cached(0, 36).second, 512u * 16 + 3);

    sampler.RemoveAllSamplerChannels();
    EXPECT_EQ(manager.GetMode({path, 0}), InstrumentManager::PERSISTENT);
    // While persistent, the instrument outlives its last channel; switching to ON_DEMAND lets go
    // of it.
    EXPECT_EQ(Open(), 1);
    manager.SetMode({path, 0}, InstrumentManager::ON_DEMAND);
    EXPECT_EQ(Open(), 0);
}

TEST_F(InstrumentManagerTest, ProgressRisesThroughParsingAndThenRegionByRegion) {
    struct Watcher final : gig::InstrumentConsumer {
        void ResourceToBeUpdated(::gig::Instrument*, void*&) override {}
        void ResourceUpdated(::gig::Instrument*, ::gig::Instrument*, void*) override {}
        void OnResourceProgress(float progress) override { reports.push_back(progress); }
        std::vector<float> reports;
    } watcher;
    manager.HandBack(manager.Borrow({path, 0}, &watcher), &watcher);

    ASSERT_GT(watcher.reports.size(), 4u);
    EXPECT_TRUE(std::ranges::is_sorted(watcher.reports));
    // Parsing ends at 0.9 and the three regions of the piano share the rest: 0.9 + 0.1 / 3 is
    // about 0.9333.
    EXPECT_THAT(std::vector(watcher.reports.end() - 4, watcher.reports.end()),
                testing::Pointwise(testing::FloatNear(1e-4), {0.9, 0.9333, 0.9667, 1.0}));
}

TEST_F(InstrumentManagerTest, FailedLoadReportsItsCauseAndLeavesTheChannelEmpty) {
    const Id missing{directory.Path("missing.gig"), 0};
    const Id text{directory.Write("text.gig", "This is no instrument at all."), 0};
    const Id beyond{path, 7};
    const struct {
        const Id& id;
        int status;
        String cause;
    } failures[] = {
        {missing, -2, "Can't open"},
        {text, -2, "Not a RIFF file"},
        {beyond, -3, "There's no instrument with index 7."},
    };
    EXPECT_EQ(channel.InstrumentStatus(), -1);
    for (const auto& [id, status, cause] : failures) {
        // Each round starts from a good instrument, so that a failed load has something to take
        // away.
        Load(path);
        EXPECT_EQ(channel.InstrumentStatus(), 100);
        // Clears the change that the load has left. Preparing then moves the status to 0 without
        // reporting a change, and the failed load does report one.
        channel.StatusChanged(false);
        channel.PrepareLoadInstrument(id.FileName.c_str(), id.Index);
        EXPECT_EQ(channel.InstrumentStatus(), 0);
        EXPECT_FALSE(channel.StatusChanged(false));

        EXPECT_THAT(
            ErrorOf([&] { channel.LoadInstrument(); }),
            testing::StartsWith("gig::Engine error: Failed to load instrument, cause: " + cause));
        EXPECT_EQ(channel.InstrumentStatus(), status);
        EXPECT_TRUE(channel.StatusChanged(false));
        EXPECT_EQ(channel.InstrumentFileName(), id.FileName);
        NoteOn(36);
        Render();
        EXPECT_EQ(Voices(), 0);
        EXPECT_THAT(manager.Instruments(), IsEmpty());
        EXPECT_EQ(Open(), 0);
    }
}

TEST_F(InstrumentManagerTest, DoubledPercentSignNamesASingleOne) {
    gig.Write(directory.Path("100%.gig"));
    const String name = directory.Path("100%%.gig");
    // The ids keep the name as it was given, with both percent signs, though the file on disk has
    // one.
    EXPECT_THAT(manager.GetInstrumentFileContent(name), ElementsAre(Id{name, 0}, Id{name, 1}));
    Load(name);
    EXPECT_THAT(manager.Instruments(), ElementsAre(Id{name, 0}));
}

TEST_F(InstrumentManagerTest, DescribesInstrumentsAndKeySwitchesOnlyOfLoadedOnes) {
    const auto piano = manager.GetInstrumentInfo({path, 0});
    EXPECT_EQ(piano.InstrumentName, "Piano");
    EXPECT_EQ(piano.FormatVersion, "3");
    EXPECT_EQ(piano.Product, "Orchestra");
    EXPECT_EQ(piano.Artists, "The players");
    EXPECT_THAT(Keys(piano.KeyBindings), ElementsAre(36, 37, 38, 40, 50));
    // Strings has switches on keys 12 and 13, but an unloaded instrument reports none.
    EXPECT_THAT(Keys(manager.GetInstrumentInfo({path, 1}).KeySwitchBindings), IsEmpty());
    EXPECT_EQ(Open(), 0);

    Load(path, 1);
    EXPECT_THAT(Keys(manager.GetInstrumentInfo({path, 1}).KeySwitchBindings), ElementsAre(12, 13));

    ::gig::Instrument& strings = *manager.Resource({path, 1});
    // The table has 128 entries, so a range up to 300 would run past it, and 13 to 12 runs
    // backwards. Such ranges are left out whole: keys 60 to 127 are not set either.
    strings.GetRegion(60)->KeyRange = {60, 300};
    strings.DimensionKeyRange = {13, 12};
    const auto damaged = manager.GetInstrumentInfo({path, 1});
    EXPECT_THAT(Keys(damaged.KeyBindings), IsEmpty());
    EXPECT_THAT(Keys(damaged.KeySwitchBindings), IsEmpty());
}

TEST_F(InstrumentManagerTest, QueriesFailWithTheManagersOwnException) {
    using Error = InstrumentManagerException;
    const String text = directory.Write("text.gig", "This is no instrument at all.");
    EXPECT_EQ(ErrorOf<Error>([&] {
                  manager.GetInstrumentInfo({path, 5});
              }),
              "There is no instrument 5 in " + path);
    EXPECT_EQ(ErrorOf<Error>([&] { manager.GetInstrumentFileContent(text); }), "Not a RIFF file");
    EXPECT_THAT(ErrorOf<Error>([&] {
                    manager.GetInstrumentInfo({path + ".old", 0});
                }),
                HasSubstr("Can't open"));
    // A failed query has to close the file it opened as well.
    EXPECT_EQ(Open(), 0);
}

}  // namespace
}  // namespace Varnox::test
