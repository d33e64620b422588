/*
 * Checks how the sampler numbers channels and devices, what it refuses, how it resets and when it
 * sends statistics. Each test drives the sampler through the fixture and mostly compares the
 * recorded reports as exact, ordered lists, so an extra or misplaced report fails too. Both suite
 * names are aliases of one fixture class and just group the results.
 */
#include "drivers/midi/MidiInstrumentMapper.h"
#include "sampler/SamplerFixture.h"

namespace Varnox::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::Key;
using testing::Pair;

using SamplerModel = SamplerFixture;
using Statistics = SamplerFixture;

TEST_F(SamplerModel, ChannelIndexFollowsTheHighestInUse) {
    for (int i = 0; i < 3; ++i) sampler->AddSamplerChannel();
    sampler->RemoveSamplerChannel(1u);
    // Channel 1 is already gone, so this does nothing: the journal below has "removing 1" once.
    sampler->RemoveSamplerChannel(1u);
    EXPECT_EQ(sampler->GetSamplerChannel(1), nullptr);
    // Channels 0 and 2 are left, and the new one gets 2 + 1 = 3 instead of filling the gap at 1.
    EXPECT_EQ(sampler->AddSamplerChannel()->Index(), 3);
    EXPECT_THAT(sampler->GetSamplerChannels(), ElementsAre(Key(0), Key(2), Key(3)));
    EXPECT_THAT(reports.Take(),
                ElementsAre("added 0", "channels 1", "added 1", "channels 2", "added 2",
                            "channels 3", "removing 1", "channels 2", "added 3", "channels 3"));

    // With no highest index left, numbering starts at 0 again.
    sampler->RemoveAllSamplerChannels();
    EXPECT_EQ(sampler->AddSamplerChannel()->Index(), 0);
}

TEST_F(SamplerModel, DeviceIndexIsTheLowestFree) {
    auto* first = AddAudio();
    auto* second = AddAudio();
    sampler->DestroyAudioOutputDevice(first);
    // Unlike a channel, a device fills the gap: 0 is free and 1 is taken, so this one becomes 0.
    auto* third = AddAudio("4");
    EXPECT_THAT(sampler->GetAudioOutputDevices(), ElementsAre(Pair(0, third), Pair(1, second)));
    EXPECT_EQ(third->ChannelCount(), 4u);
    EXPECT_THAT(reports.Take(), ElementsAre("audio devices 1", "audio devices 2", "audio devices 1",
                                            "audio devices 2"));

    // Different port counts tell the two devices apart in the journal, since both get index 0.
    sampler->DestroyMidiInputDevice(AddMidi("3"));
    auto* midi = AddMidi();
    EXPECT_THAT(sampler->GetMidiInputDevices(), ElementsAre(Pair(0, midi)));
    EXPECT_THAT(reports.Take(),
                ElementsAre("created ports 3", "midi devices 1", "destroying ports 3",
                            "midi devices 0", "created ports 1", "midi devices 1"));
}

TEST_F(SamplerModel, BadNameParameterOrForeignDeviceChangesNothing) {
    // Driver names are matched by case: the fixture creates its devices with "FAKE".
    EXPECT_EQ(ErrorOf([&] { sampler->CreateMidiInputDevice("fake", {}); }),
              "There is no midi input driver 'fake'.");
    EXPECT_EQ(ErrorOf([&] { AddAudio("-1"); }), "Invalid device parameter value: too small");
    EXPECT_EQ(ErrorOf([&] { AddMidi("101"); }), "Invalid device parameter value: too big");
    // These devices come straight from the drivers and were never the sampler's, so it must leave
    // them alone. The temporary that Create() returns lives until the end of the statement, which
    // keeps the pointer valid during the call.
    sampler->DestroyAudioOutputDevice(audioDriver.Create().get());
    sampler->DestroyMidiInputDevice(midiDriver.Create().get());

    EXPECT_EQ(sampler->AudioOutputDevices() + sampler->MidiInputDevices(), 0u);
    EXPECT_THAT(reports.Take(), IsEmpty());
}

TEST_F(SamplerModel, DeviceOrPortInUseCannotBeRemoved) {
    auto* audio = AddAudio();
    auto* midi = AddMidi("3");
    // Channel 0 sits on port 2 of another MIDI device. The errors below must name channel 1, so a
    // check that compared port numbers without the device would be caught.
    AddChannel(nullptr, AddMidi("3"), 0, 2);
    SamplerChannel* user = AddChannel(audio, midi, 0, 2);
    reports.Take();

    EXPECT_EQ(ErrorOf([&] { sampler->DestroyAudioOutputDevice(audio); }),
              "Sampler channel 1 is still connected to the audio output device.");
    EXPECT_EQ(ErrorOf([&] { sampler->DestroyMidiInputDevice(midi); }),
              "Sampler channel 1 is still connected to the midi input device.");
    // Going from three ports to two drops port 2, the one that channel 1 listens to.
    const auto shrink = [&] { midi->DeviceParameters().at("PORTS")->SetValue("2"); };
    EXPECT_EQ(ErrorOf(shrink), "Sampler channel 1 is still connected to MIDI port 2");
    EXPECT_THAT(reports.Take(), IsEmpty());
    // A refusal has to come before anything is stopped, so both devices are still running.
    EXPECT_TRUE(audio->IsPlaying() && midi->listening);

    // Ports 0 and 1 survive the change, so the same call now succeeds.
    user->SetMidiInputPort(1);
    shrink();
    EXPECT_EQ(midi->PortCount(), 2u);
    user->SetAudioOutputDevice(AddAudio());
    sampler->DestroyAudioOutputDevice(audio);
    EXPECT_EQ(sampler->AudioOutputDevices(), 1u);
}

TEST_F(SamplerModel, ResetRemovesEverythingInOrderAndKeepsTheListeners) {
    // The two devices may be created in either order, as C++ leaves the order of arguments open.
    // Taking the journal below keeps that out of the comparison.
    AddChannel(AddAudio(), AddMidi());
    MidiInstrumentMapper::AddMap("keys");
    reports.Take();

    // Channels have to go first, because a device that a channel still uses cannot be destroyed.
    sampler->Reset();
    EXPECT_THAT(EngineFactory::EngineInstances(), IsEmpty());
    EXPECT_THAT(EngineChannelFactory::EngineChannelInstances(), IsEmpty());
    EXPECT_THAT(MidiInstrumentMapper::Maps(), IsEmpty());
    // Its reports at the end of the list show that the listeners outlived the reset.
    sampler->AddSamplerChannel();
    EXPECT_THAT(reports.Take(),
                ElementsAre("removing 0", "channels 0", "destroying ports 1", "midi devices 0",
                            "audio devices 0", "added 0", "channels 1"));
}

TEST_F(SamplerModel, FailingResetEndsTheProcess) {
    // This style runs the test binary afresh for the child process instead of just forking, so
    // threads of the parent cannot leave locks held in it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct : AudioDeviceCountListener {
        void AudioDeviceCountChanged(int) override { throw Exception("failed"); }
    } failing;
    const auto reset = [&] {
        AddAudio();
        // Added after the device, so that its creation does not throw and the first count change
        // this listener sees is the one inside Reset().
        sampler->AddAudioDeviceCountListener(&failing);
        sampler->Reset();
    };
    EXPECT_EXIT(reset(), testing::ExitedWithCode(1),
                "Exception occured while trying to delete all audio output devices, exiting.\n$");
}

TEST_F(Statistics, CountsAreSentWhenTheyChangeAndFillTextsAlways) {
    auto* midi = AddMidi();
    // This channel has no engine and the next one has no audio device; neither appears in the
    // statistics, which begin with channel 2.
    sampler->AddSamplerChannel();
    AddChannel(nullptr, nullptr);
    SamplerChannel* channel = AddChannel(AddAudio(), midi);
    reports.Take();

    sampler->fireStatistics();
    // A channel's first counts are sent even at 0, whereas the totals are still 0 and stay silent.
    EXPECT_THAT(reports.Take(), ElementsAre("voices 2 0", "streams 2 0", "fill 2 [1]50%"));
    sampler->fireStatistics();
    EXPECT_THAT(reports.Take(), ElementsAre("fill 2 [1]50%"));

    AddChannel(AddAudio(), midi);
    // Channels 2 and 3 listen to the same port and MIDI channel, so one note gives each a voice
    // and the total is 2.
    NoteOn(midi);
    Fake(channel).SetDiskStreamCount(5);
    dynamic_cast<FakeEngine&>(*Fake(channel).GetEngine()).streams = 5;
    reports.Take();
    sampler->fireStatistics();
    EXPECT_THAT(reports.Take(),
                ElementsAre("voices 2 1", "streams 2 5", "fill 2 [1]50%", "voices 3 1",
                            "streams 3 0", "fill 3 [1]50%", "total streams 5", "total voices 2"));
}

TEST_F(Statistics, ChannelThatReusesAnIndexReportsAfresh) {
    auto* audio = AddAudio();
    // If the counts sent for the first channel 0 were remembered, the second round would find 0
    // unchanged and send the fill text alone.
    for (int round = 0; round < 2; ++round) {
        SamplerChannel* channel = AddChannel(audio, nullptr);
        reports.Take();
        sampler->fireStatistics();
        EXPECT_THAT(reports.Take(), ElementsAre("voices 0 0", "streams 0 0", "fill 0 [1]50%"));
        sampler->RemoveSamplerChannel(channel);
    }
}

TEST_F(Statistics, WaitForASubscriber) {
    bool subscribed = false;
    sampler->SetStatisticsSubscribedCallback([&] { return subscribed; });
    AddChannel(AddAudio(), nullptr);
    reports.Take();
    sampler->fireStatistics();
    EXPECT_THAT(reports.Take(), IsEmpty());

    subscribed = true;
    // Counts held back earlier were not marked as sent, so the zeros still go out as new.
    sampler->fireStatistics();
    EXPECT_THAT(reports.Take(), ElementsAre("voices 0 0", "streams 0 0", "fill 0 [1]50%"));
}

}  // namespace
}  // namespace Varnox::test
