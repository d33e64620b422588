/*
 * Checks how a sampler channel joins its engine, audio device and MIDI input, and what remains of
 * that wiring when one of them changes or refuses. Tests send MIDI into the input device, then
 * read what the engine channel received or the levels the audio device renders. A sounding note
 * adds its channel's volume to the level, so the numbers also tell which channels are playing.
 * Engines are shared by the channels of a device, so their number is checked as well.
 */
#include <algorithm>
#include <array>
#include <functional>

#include "drivers/midi/VirtualMidiDevice.h"
#include "engines/EngineType.h"
#include "sampler/SamplerFixture.h"

namespace Varnox::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

using Wiring = SamplerFixture;

TEST_F(Wiring, EngineDeviceAndMidiInputMayBeChosenInAnyOrder) {
    auto* audio = AddAudio();
    auto* midi = AddMidi("2");
    // Must start sorted, as next_permutation stops after the last ordering and would skip those
    // before the start. Three steps give six orders.
    std::array order{0, 1, 2};
    do {
        SCOPED_TRACE(testing::PrintToString(order));
        SamplerChannel* channel = sampler->AddSamplerChannel();
        const std::function<void()> steps[] = {
            [&] { channel->SetEngineType("fake"); },
            [&] { channel->SetAudioOutputDevice(audio); },
            [&] { channel->SetMidiInput(midi, 1, midi_chan_t{5}); },
        };
        for (const int step : order) steps[step]();

        // Only the first note matches both MIDI channel 5 and port 1. A level of 2 or 3 would mean
        // that one of the others got through.
        NoteOn(midi, 5, 1);
        NoteOn(midi, 4, 1);
        NoteOn(midi, 5, 0);
        EXPECT_THAT(Levels(audio), ElementsAre(1, 1));
        EXPECT_EQ(channel->GetMidiInputDevice(), midi);
        EXPECT_EQ(channel->GetMidiInputPort(), 1);
        EXPECT_EQ(channel->GetMidiInputChannel(), 5u);
        EXPECT_EQ(Fake(channel).GetSampler(), sampler.get());
        // Otherwise its note would add to the level of the next round on the same device.
        sampler->RemoveSamplerChannel(channel);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(Wiring, MidiReachesTheChannelsThatListenAndTheVirtualDevices) {
    auto* audio = AddAudio();
    auto* midi = AddMidi();
    SamplerChannel* onThree = AddChannel(audio, midi, 3);
    SamplerChannel* onAll = AddChannel(audio, midi, midi_chan_all);
    VirtualMidiDevice monitor;
    midi->GetPort(0)->Connect(&monitor);

    // The low half of the status byte is the MIDI channel: 0x93 is a note on channel 3, 0xB4 a
    // controller on channel 4. The channel listening on 3 therefore misses the controller.
    midi->Send({0x93, 60, 100}, 17);
    midi->Send({0xB4, 7, 90}, 18);
    midi->GetPort(0)->DispatchSysex("GS", 2);
    EXPECT_THAT(Fake(onThree).midi.Take(), ElementsAre("on 60 100 at 17"));
    EXPECT_THAT(Fake(onAll).midi.Take(), ElementsAre("on 60 100 at 17", "cc 7 90 at 18"));
    // Sysex belongs to no MIDI channel and goes to the engine. The engine shared by both channels
    // gets it once, not once per channel.
    EXPECT_THAT(dynamic_cast<FakeEngine&>(*Fake(onAll).GetEngine()).journal.Take(),
                ElementsAre("sysex GS"));
    EXPECT_TRUE(monitor.NoteIsActive(60));
    // The monitor is a local, while the port lives on in the fixture and must not keep a pointer
    // to it.
    midi->GetPort(0)->Disconnect(&monitor);
}

TEST_F(Wiring, EachMidiSetterKeepsTheRestButANewDeviceStartsAtPortZero) {
    auto* first = AddMidi("2");
    auto* second = AddMidi("2");
    SamplerChannel* channel = AddChannel(nullptr, first, 3);
    // Taking the lines empties the journal, so each result counts just the note sent by that call.
    const auto hears = [&](FakeMidiDevice* midi, unsigned midiChannel, unsigned port) {
        NoteOn(midi, midiChannel, port);
        return Fake(channel).midi.Take().size();
    };

    channel->SetMidiInputPort(1);
    EXPECT_EQ(hears(first, 3, 0), 0u);
    EXPECT_EQ(hears(first, 3, 1), 1u);
    channel->SetMidiInputChannel(midi_chan_t{9});
    EXPECT_EQ(hears(first, 3, 1), 0u);
    EXPECT_EQ(hears(first, 9, 1), 1u);
    channel->SetMidiInputDevice(second);
    EXPECT_EQ(hears(first, 9, 1), 0u);
    // MIDI channel 9 is kept, but the port falls back from 1 to 0.
    EXPECT_EQ(hears(second, 9, 0), 1u);
}

TEST_F(Wiring, BadMidiInputChangesNothingWithOrWithoutAnEngine) {
    auto* midi = AddMidi("2");
    SamplerChannel* channel = sampler->AddSamplerChannel();
    EXPECT_EQ(ErrorOf([&] { channel->SetMidiInputPort(0); }), "No MIDI input device assigned.");
    EXPECT_EQ(channel->GetMidiInputChannel(), midi_chan_all);
    channel->SetMidiInput(midi, 1, midi_chan_t{3});

    // The first round makes the bad calls without an engine, the second with the one that the
    // first has set.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ErrorOf([&] { channel->SetMidiInputPort(7); }), "There is no port 7");
        EXPECT_EQ(
            ErrorOf<MidiInputException>([&] { channel->SetMidiInput(midi, 0, midi_chan_t{17}); }),
            "MIDI channel index out of bounds");
        channel->SetEngineType("fake");
        NoteOn(midi, 3, 1);
        EXPECT_THAT(Fake(channel).midi.Take(), SizeIs(1));
    }
}

TEST_F(Wiring, ReplacedEngineChannelInheritsTheWiring) {
    auto* audio = AddAudio();
    auto* midi = AddMidi("2");
    AddChannel(audio, midi, 0);
    SamplerChannel* channel = AddChannel(audio, midi, 3, 1);
    Fake(channel).Volume(0.25f);
    NoteOn(midi);
    reports.Take();

    // Case does not matter in type names, so this is the type already in use and nothing is
    // replaced. The unknown type has to be refused before the old engine channel is given up, as
    // the kept volume shows.
    channel->SetEngineType("Fake");
    EXPECT_EQ(ErrorOf([&] { channel->SetEngineType("unheard of"); }), "Unknown engine type");
    EXPECT_EQ(Fake(channel).Volume(), 0.25f);
    EXPECT_THAT(reports.Take(), IsEmpty());

    channel->SetEngineType("FakeEngine");
    EXPECT_THAT(reports.Take(), ElementsAre("changing engine 1", "changed engine 1"));
    EXPECT_THAT(manager.journal.Take(), ElementsAre("channel deleted"));
    EXPECT_TRUE(Fake(channel).StatusChanged(false));
    NoteOn(midi, 3, 1);
    // The first channel's note still sounds at 1, and the new engine channel adds another 1. The
    // volume of 0.25 is not inherited, or the sum would be 1.25.
    EXPECT_THAT(Levels(audio), ElementsAre(2, 2));
}

TEST_F(Wiring, ChannelsOfADeviceShareAnEngineThatGoesWithTheLast) {
    auto* first = AddAudio();
    auto* second = AddAudio("1");
    auto* midi = AddMidi();
    SamplerChannel* staying = AddChannel(first, midi, 0);
    SamplerChannel* moving = AddChannel(first, midi, 1);
    EXPECT_THAT(EngineFactory::EngineInstances(), SizeIs(1));
    NoteOn(midi, 0);

    // Leaves the first engine to the other channel, whose note must go on sounding there.
    moving->SetAudioOutputDevice(second);
    Fake(moving).Volume(0.5f);
    NoteOn(midi, 1);
    EXPECT_THAT(Levels(first), ElementsAre(1, 1));
    // The device was made with one channel and has two now, as many as the engine channel needs.
    EXPECT_THAT(Levels(second), ElementsAre(0.5f, 0.5f));

    staying->SetAudioOutputDevice(second);
    // The first device has lost its last channel and with it its engine; both channels now share
    // the one on the second.
    EXPECT_THAT(EngineFactory::EngineInstances(), SizeIs(1));
    EXPECT_THAT(Levels(first), ElementsAre(0, 0));
}

TEST_F(Wiring, WhileAChannelLeavesItsDeviceItHearsNoMidiAndTheOthersSound) {
    // Static because a member function of a local class cannot use the automatic variables of the
    // function around it.
    static std::function<void()> whileLeaving;
    struct SlowToLeave : FakeEngineChannel {
        void DisconnectAudioOutputDevice() override {
            // The hook runs before the base class disconnects, and only if there is an engine to
            // leave. That is the moment in which a note could still reach a half removed channel.
            if (GetEngine() && whileLeaving) whileLeaving();
            FakeEngineChannel::DisconnectAudioOutputDevice();
        }
    };
    EngineType::Register<FakeEngine, SlowToLeave>("FAKE", "FakeEngine");
    auto* audio = AddAudio();
    auto* midi = AddMidi();
    AddChannel(audio, midi, 0);
    SamplerChannel* leaving = AddChannel(audio, midi, 1);
    NoteOn(midi, 0);

    std::vector<float> heard;
    whileLeaving = [&] {
        NoteOn(midi, 1);
        // Rendering in the middle of the move must give exactly the 1 of the staying channel: its
        // note is not interrupted, and the note just sent to the leaving one is not heard.
        heard = Levels(audio);
    };
    leaving->SetAudioOutputDevice(AddAudio());
    // The hook refers to locals of this test, and the channel disconnects again when the sampler
    // is torn down.
    whileLeaving = nullptr;
    EXPECT_THAT(heard, ElementsAre(1, 1));
}

TEST_F(Wiring, RefusingDeviceLeavesTheChannelOnItsPortWithoutADevice) {
    auto* mono = AddAudio("1");
    // The engine channel needs two channels, so this device refuses it when the two are connected.
    mono->channelLimit = 1;
    auto* midi = AddMidi();
    SamplerChannel* moved = AddChannel(AddAudio(), midi);
    SamplerChannel* typed = sampler->AddSamplerChannel();
    // Without an engine there is nothing to connect yet, so the device is accepted here and
    // refuses only when the type is set.
    typed->SetAudioOutputDevice(mono);
    typed->SetMidiInputDevice(midi);
    reports.Take();

    EXPECT_THROW(moved->SetAudioOutputDevice(mono), AudioOutputException);
    // The first failure must not leave the device noted as current, or this call could take it for
    // no change and return quietly.
    EXPECT_THROW(moved->SetAudioOutputDevice(mono), AudioOutputException)
        << "nor does a retry pass";
    EXPECT_THROW(typed->SetEngineType("fake"), AudioOutputException);
    // The change of type is reported as begun and as ended even though the call throws.
    EXPECT_THAT(reports.Take(), ElementsAre("changing engine 1", "changed engine 1"));

    NoteOn(midi);
    for (const SamplerChannel* channel : {moved, typed}) {
        EXPECT_EQ(channel->GetAudioOutputDevice(), nullptr);
        // Hearing one note each shows that both kept their engine channel and their MIDI port.
        EXPECT_THAT(Fake(channel).midi.Take(), SizeIs(1));
    }
    EXPECT_THAT(EngineFactory::EngineInstances(), IsEmpty());
}

}  // namespace
}  // namespace Varnox::test
