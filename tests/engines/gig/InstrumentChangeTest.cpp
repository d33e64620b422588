// Channels that change, reload or lose their instrument while notes stream from it.

#include <gmock/gmock.h>

#include <filesystem>

#include "ExpectedNote.h"
#include "engines/gig/InstrumentResourceManager.h"
#include "support/EngineRig.h"
#include "support/ErrorOf.h"
#include "support/OpenFiles.h"

namespace Varnox::test {
namespace {

const Wave kLong{.frames = 400'000, .channels = 2};
const Wave kShort{.frames = 9000};
// A cache holds 32768 frames of a longer sample, as InstrumentManagerTest shows, so by now the
// voices are 8192 frames into their disk streams.
constexpr size_t kWellIntoTheStream = 40'960;

struct StreamingRig : EngineRig {
    /// Holds notes of `kLong` until they play from their streams.
    explicit StreamingRig(std::initializer_list<int> keys = {60}) {
        Load(oldFile);
        for (const int key : keys) NoteOn(key);
        Render(kWellIntoTheStream);
    }

    const std::string oldFile = WriteGig(directory.Path("old.gig"), kLong);
    const std::string newFile = WriteGig(directory.Path("new.gig"), kShort);
};

TEST(InstrumentChange, OldNotesPlayToTheirEndAndThenCloseTheirFile) {
    StreamingRig rig;
    rig.Load(rig.newFile);
    // The manager forgets the name with the last channel, although a sounding voice still keeps
    // the file open.
    EXPECT_EQ(gig::Engine::instruments().GetInstrumentName({rig.oldFile, 0}), "");
    EXPECT_EQ(OpenFiles(rig.oldFile), 1);

    // Of the 400000 frames 359040 remain, so this renders past the end and the voice hands its
    // sample back.
    EXPECT_TRUE(ExpectedNote(kLong).Matches(rig.Render(kLong.frames), kWellIntoTheStream));
    EXPECT_EQ(OpenFiles(rig.oldFile), 0);
    rig.NoteOn(60);
    EXPECT_TRUE(ExpectedNote(kShort).Matches(rig.Render(10'000)));
}

TEST(InstrumentChange, ReleasedFileKeepsOnlyTheCachesThatSound) {
    EngineRig rig;
    GigBuilder gig;
    InstrumentPlan& plan = gig.AddInstrument();
    for (const int key : {60, 61, 62}) plan.AddRegion(key, key, gig.AddSample({.loop = {0, 1000}}));
    const std::string path = rig.Write(gig);
    rig.Load(path);
    // The pointers are fetched while the instrument is loaded, since the manager drops it with the
    // next Load. The note held on key 60 then keeps the file and its samples alive to the end.
    const auto samples = gig::Engine::instruments().Resource({path, 0})->GetFile()->AllSamples();
    const auto cached = [&] {
        std::vector<bool> flags;
        for (const ::gig::Sample* sample : samples) flags.push_back(sample->GetCache().Size > 0);
        return flags;
    };
    rig.NoteOn(60);
    rig.NoteOn(61);
    rig.Render();

    rig.Load(kShort);
    EXPECT_THAT(cached(), testing::ElementsAre(true, true, false));
    rig.NoteOff(61);
    rig.Render(44100);
    EXPECT_THAT(cached(), testing::ElementsAre(true, false, false));
}

// A way to end the voices of a StreamingRig other than by note-off. The name becomes part of the
// test's name, so it may hold just letters, digits and underscores.
struct Road {
    const char* name;
    void (*endVoices)(StreamingRig&);
};

const Road kRoads[] = {
    {"AllSoundOff",
     [](StreamingRig& rig) {
         // Controller 120 is MIDI's All Sound Off. It is an event for the audio cycle, hence the
         // Render, which the other entries do without.
         rig.Control(120, 0);
         rig.Render();
     }},
    {"ChannelReset", [](StreamingRig& rig) { rig.channel.Reset(); }},
    {"EngineReset", [](StreamingRig& rig) { rig.engine().Reset(); }},
    {"AnotherChannelJoins", [](StreamingRig& rig) { rig.AddChannel(); }},
    {"FewerVoices", [](StreamingRig& rig) { rig.engine().SetMaxVoices(1); }},
    {"MoreVoices", [](StreamingRig& rig) { rig.engine().SetMaxVoices(300); }},
    {"NoStreams", [](StreamingRig& rig) { rig.engine().SetMaxDiskStreams(0); }},
    {"AnotherDevice",
     [](StreamingRig& rig) { rig.samplerChannel.SetAudioOutputDevice(&rig.AddDevice()); }},
};

using EndingVoices = testing::TestWithParam<Road>;

// Counted once and handed back once, whether the voices end before the load, after it, or after
// the cycle that has made orphans of them.
TEST_P(EndingVoices, ClosesTheOldFileWheneverItHappens) {
    enum Moment { kBeforeTheLoad, kBeforeTheNextCycle, kAsOrphans };
    for (const Moment moment : {kBeforeTheLoad, kBeforeTheNextCycle, kAsOrphans}) {
        SCOPED_TRACE(moment);
        StreamingRig rig({60, 62, 64});
        if (moment != kBeforeTheLoad) rig.Load(rig.newFile);
        if (moment == kAsOrphans) rig.Render();
        EXPECT_EQ(OpenFiles(rig.oldFile), 1);

        GetParam().endVoices(rig);
        if (moment == kBeforeTheLoad) rig.Load(rig.newFile);
        EXPECT_EQ(OpenFiles(rig.oldFile), 0);
        rig.sampler.RemoveAllSamplerChannels();
        EXPECT_EQ(OpenFiles(rig.directory.Path()), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(, EndingVoices, testing::ValuesIn(kRoads),
                         [](const auto& info) { return info.param.name; });

TEST(InstrumentChange, OrphanMayEndBeforeItIsCounted) {
    TempDirectory directory;
    const std::string path = WriteGig(directory.Path("raced.gig"), kShort);
    gig::InstrumentResourceManager manager;
    gig::InstrumentEditorProxy consumer;
    ::gig::Instrument* const instrument = manager.Borrow({path, 0}, &consumer);
    ::gig::DimensionRegion* const cell = instrument->GetRegion(60)->DimensionRegions[0].get();

    // One of the two uses is returned before they are reported: -1 + 2 leaves 1, so the file stays
    // open until the second HandBackDimReg makes it 0.
    manager.HandBackDimReg(cell);
    manager.HandBackInstrument(instrument, &consumer, std::array{cell, cell});
    EXPECT_EQ(OpenFiles(path), 1);
    manager.HandBackDimReg(cell);
    EXPECT_EQ(OpenFiles(path), 0);
}

TEST(InstrumentChange, FrozenVoicesOfAMutedChannelKeepTheirSamples) {
    StreamingRig rig;
    rig.channel.SetMute(1);
    rig.Render(1024);
    rig.Load(rig.newFile);
    rig.Load(rig.oldFile);
    rig.Render(1024);
    // The released file stays open for the frozen voices, and the second load of the same path
    // opens a copy of its own instead of taking that one up again.
    EXPECT_EQ(OpenFiles(rig.oldFile), 2);

    rig.channel.SetMute(0);
    // The position is still 40960: the two renders while muted have not moved the voices on.
    EXPECT_TRUE(ExpectedNote(kLong).Matches(rig.Render(kLong.frames), kWellIntoTheStream));
    EXPECT_EQ(OpenFiles(rig.oldFile), 1);
}

TEST(InstrumentChange, LoadedBeforeThereIsADevicePlaysOnceThereIs) {
    EngineRig rig({.fragment = 1024});
    rig.channel.DisconnectAudioOutputDevice();
    rig.Load(kShort);
    // A prepared name is not a load, so connecting the device has to bring back kShort and leave
    // this name alone.
    rig.channel.PrepareLoadInstrument("only prepared", 0);

    rig.channel.Connect(&rig.device);
    rig.device.Connect(rig.channel.GetEngine());
    rig.NoteOn(60);
    EXPECT_TRUE(ExpectedNote(kShort).Matches(rig.Render(10'000)));

    rig.channel.DisconnectAudioOutputDevice();
    EXPECT_EQ(rig.channel.InstrumentStatus(), -1);
    EXPECT_EQ(OpenFiles(rig.directory.Path()), 0);
}

TEST(InstrumentReload, ChannelsOfOneEngineGoOnWithTheNewInstrument) {
    StreamingRig rig;
    RigChannel& neighbour = rig.AddChannel();
    neighbour.Load(rig.oldFile);
    rig.NoteOn(60);
    neighbour.NoteOn(64);
    rig.Render(kWellIntoTheStream);

    // A fragment of 1024 needs larger caches than the instrument has, so this load reloads it
    // beneath the other two channels, whose held notes end with the old file.
    rig.AddChannel(rig.AddDevice({.fragment = 1024})).Load(rig.oldFile);
    EXPECT_EQ(OpenFiles(rig.oldFile), 1);
    for (RigChannel* channel : {static_cast<RigChannel*>(&rig), &neighbour}) {
        EXPECT_EQ(channel->channel.InstrumentStatus(), 100);
        channel->NoteOn(60);
        EXPECT_TRUE(ExpectedNote(kLong).Matches(channel->Render(kLong.frames + 1024)));
    }
    rig.sampler.RemoveAllSamplerChannels();
    EXPECT_EQ(OpenFiles(rig.oldFile), 0);
}

TEST(InstrumentReload, FailureLeavesTheChannelsEmptyButAlive) {
    StreamingRig rig;
    // The open handle still works on Linux after the removal, so the rig is unharmed until the
    // larger fragment below forces a reload, which then cannot open the path.
    std::filesystem::remove(rig.oldFile);
    RigChannel& cause = rig.AddChannel(rig.AddDevice({.fragment = 1024}));
    EXPECT_THAT(ErrorOf([&] { cause.Load(rig.oldFile); }), testing::HasSubstr("Can't open"));

    // The rig's channel did not ask for the load, yet it loses its instrument too, as the failed
    // reload has already given up the old one.
    EXPECT_EQ(rig.channel.InstrumentStatus(), -3);
    EXPECT_EQ(OpenFiles(rig.oldFile), 0);
    rig.NoteOn(60);
    EXPECT_THAT(rig.Render().left, testing::Each(0.0f));

    rig.Load(rig.newFile);
    rig.NoteOn(60);
    EXPECT_TRUE(ExpectedNote(kShort).Matches(rig.Render(10'000)));
}

}  // namespace
}  // namespace Varnox::test
