/*
 * Follows MIDI events from an input port to whatever is connected to it: engine channels, virtual
 * devices and sysex listeners. The fixture connects one fake channel to MIDI channel 5 and one to
 * all channels of the same port. Tests send raw bytes through the device or call the port's
 * dispatch methods, then read the channels' journals. For program changes the port looks up the
 * channel's instrument map, and the fake instrument manager journals the loading. Maps, sysex
 * listeners and that manager are shared by the process, so tests clear what they leave or find
 * there.
 */
#include <gtest/gtest.h>

#include <thread>

#include "drivers/midi/MidiInstrumentMapper.h"
#include "drivers/midi/VirtualMidiDevice.h"
#include "support/ErrorOf.h"
#include "support/FakeEngine.h"
#include "support/FakeMidiDevice.h"
#include "support/WaitUntil.h"

namespace Varnox::test {
namespace {

using Lines = Journal::Lines;
using Mapper = MidiInstrumentMapper;

constexpr auto kChannel5 = midi_chan_t{5};

class MidiInputPortTest : public testing::Test {
protected:
    MidiInputPortTest() {
        RegisterFakeEngine();
        port.Connect(&five, kChannel5);
        port.Connect(&omni, midi_chan_all);
    }
    ~MidiInputPortTest() override {
        // The members are destroyed after this body, so background loading is cancelled while the
        // channels still exist. The maps are static and would otherwise be there in the next test.
        InstrumentManager::CancelBackgroundWork();
        Mapper::RemoveAllMaps();
    }

    static void Map(int map, midi_prog_index_t index, const String& file, float volume = 1) {
        // The 3 is the instrument's index in its file. It comes back in journal lines such as
        // "loading viola 3".
        Mapper::AddOrReplaceEntry(map, index, {"FAKE", file, 3, Mapper::UNCHANGED, volume});
    }

    FakeMidiDriver driver;
    std::unique_ptr<FakeMidiDevice> device = driver.Create({{"PORTS", "2"}});
    // The order of these members matters: the reference needs the device to exist, and the
    // channels, declared last, are destroyed while their port is still there.
    MidiInputPort& port = *device->GetPort(0);
    FakeEngineChannel five, omni;
};

TEST_F(MidiInputPortTest, DecodesRawMessages) {
    // The high half of the status byte is the kind of message, the low half the channel. A note-on
    // with velocity 0 becomes a note-off, and channel pressure becomes controller 128, with its
    // unused third byte ignored. For the bend 0x01, 0x40 the value is 64 * 128 + 1 - 8192 = 1. The
    // 9 is the position passed to Send below.
    const std::pair<std::array<uint8_t, 3>, Lines> cases[] = {
        {{0x95, 60, 100}, {"on 60 100 at 9"}},
        {{0x95, 60, 0}, {"off 60 0 at 9"}},
        {{0x85, 60, 64}, {"off 60 64 at 9"}},
        {{0xB5, 0, 5}, {"cc 0 5 at 9"}},
        {{0xD5, 80, 0xFF}, {"cc 128 80 at 9"}},
        {{0xE5, 0x00, 0x00}, {"bend -8192 at 9"}},
        {{0xE5, 0x01, 0x40}, {"bend 1 at 9"}},
        {{0xE5, 0x7F, 0x7F}, {"bend 8191 at 9"}},
        {{0xA5, 60, 16}, {}},
        {{0xF5, 60, 16}, {}},
        {{0x15, 60, 16}, {}},
    };
    for (const auto& [message, expected] : cases) {
        device->Send(message, 9);
        // The plus turns the byte into an int, which would otherwise be printed as a character.
        EXPECT_EQ(five.midi.Take(), expected) << "status " << +message[0];
    }
}

TEST_F(MidiInputPortTest, EventsWithoutAPositionArePassedOnWithoutOne) {
    port.DispatchNoteOn(127, 127, 5);
    port.DispatchNoteOff(0, 0, 5);
    port.DispatchControlChange(7, 127, 5);
    port.DispatchPitchbend(-1, 5);
    EXPECT_EQ(five.midi.Take(), (Lines{"on 127 127", "off 0 0", "cc 7 127", "bend -1"}));
}

TEST_F(MidiInputPortTest, EventReachesItsOwnChannelAndThoseListeningToAll) {
    port.DispatchNoteOn(5, 1, 5);
    port.DispatchNoteOn(6, 1, 6);
    // Channel 16 stands for all channels. The omni channel is therefore found twice, as the
    // event's own channel and as one that listens to all, and hears the note twice.
    port.DispatchNoteOn(16, 1, 16);
    device->GetPort(1)->DispatchNoteOn(99, 1, 5);
    EXPECT_EQ(five.midi.Take(), (Lines{"on 5 1"}));
    EXPECT_EQ(omni.midi.Take(), (Lines{"on 5 1", "on 6 1", "on 16 1", "on 16 1"}));
}

TEST_F(MidiInputPortTest, ValuesOutOfRangeReachNobody) {
    VirtualMidiDevice monitor;
    port.Connect(&monitor);
    // Each triple has one value just past its limit: the key, the velocity or the channel. The
    // others are valid, so each check has to work by itself.
    for (const auto& [key, velocity, channel] : {std::array{128, 1, 0}, {1, 128, 0}, {1, 1, 17}}) {
        port.DispatchNoteOn(key, velocity, channel);
        port.DispatchNoteOff(key, velocity, channel);
    }
    // Controller 128 would be valid, since channel pressure is passed on under that number, so the
    // first refused one is 129.
    port.DispatchControlChange(129, 1, 0);
    port.DispatchControlChange(1, 128, 0);
    port.DispatchControlChange(1, 1, 17);
    port.DispatchPitchbend(8192, 0);
    port.DispatchPitchbend(-8193, 0);
    port.DispatchPitchbend(0, 17);
    port.DispatchBankSelectMsb(128, 0);
    port.DispatchBankSelectLsb(1, 17);
    // Without any map a program number is dropped anyway. With one, the range check is what has to
    // stop the two calls below.
    Mapper::AddMap("Any");
    port.DispatchProgramChange(128, 0);
    port.DispatchProgramChange(1, 17);

    EXPECT_EQ(omni.midi.Take(), Lines{});
    EXPECT_EQ(omni.GetMidiBankLsb() + omni.GetMidiProgram(), 0);
    EXPECT_FALSE(monitor.NotesChanged());
}

TEST_F(MidiInputPortTest, ConnectingMovesAChannelAndBothSidesKnow) {
    // This takes the change left by the fixture's own connection. Connecting again to the same
    // channel, or failing to connect to channel 17, must not raise a new one.
    five.StatusChanged(false);
    port.Connect(&five, kChannel5);
    EXPECT_EQ(ErrorOf<MidiInputException>([&] { port.Connect(&five, midi_chan_t{17}); }),
              "MIDI channel index out of bounds");
    EXPECT_FALSE(five.StatusChanged(false));

    port.Connect(&five, midi_chan_t{6});
    EXPECT_TRUE(five.StatusChanged(false));
    EXPECT_EQ(five.MidiChannel(), 6u);
    port.DispatchPitchbend(5, 5);
    port.DispatchPitchbend(6, 6);
    EXPECT_EQ(five.midi.Take(), Lines{"bend 6"});

    MidiInputPort& other = *device->GetPort(1);
    // A channel has one input port at a time, so connecting it here takes it off the first port.
    // The bend sent there next is not heard.
    other.Connect(&five, kChannel5);
    EXPECT_EQ(five.GetMidiInputPort(), &other);
    port.DispatchPitchbend(6, 6);
    other.Disconnect(&five);
    EXPECT_EQ(five.GetMidiInputPort(), nullptr);
    other.DispatchPitchbend(5, 5);
    EXPECT_EQ(five.midi.Take(), Lines{});
}

TEST_F(MidiInputPortTest, VirtualDeviceHearsEveryMidiChannelOncePerConnection) {
    VirtualMidiDevice monitor, stranger;
    port.Connect(&monitor);
    // The second connection counts separately. The note-on arrives twice, and after one Disconnect
    // the note-off arrives once, so one of the two note-ons is still open and the key stays
    // active.
    port.Connect(&monitor);
    port.DispatchNoteOn(60, 90, 11);
    port.Disconnect(&stranger);
    port.Disconnect(&monitor);
    port.DispatchNoteOff(60, 30, 11);
    EXPECT_TRUE(monitor.NoteIsActive(60));
    EXPECT_EQ(monitor.NoteOnVelocity(60), 90);
    EXPECT_EQ(monitor.NoteOffVelocity(60), 30);

    // This removes the second connection. If the next note-off still arrived, it would close the
    // last open note-on and the key would no longer be active.
    port.Disconnect(&monitor);
    port.DispatchNoteOff(60, 30, 11);
    EXPECT_TRUE(monitor.NoteIsActive(60));
}

TEST_F(MidiInputPortTest, SysexOfEveryPortReachesTheListeningEngines) {
    FakeEngine engine;
    MidiInputPort::AddSysexListener(&engine);
    // Adding a listener again has no effect: each message is heard once, and one removal is
    // enough.
    MidiInputPort::AddSysexListener(&engine);
    // The length decides, not the end of the string: 2 bytes of "abc" are "ab".
    port.DispatchSysex("abc", 2);
    device->GetPort(1)->DispatchSysex("xyz", 3);
    EXPECT_TRUE(MidiInputPort::RemoveSysexListener(&engine));
    EXPECT_FALSE(MidiInputPort::RemoveSysexListener(&engine));
    port.DispatchSysex("late", 4);
    EXPECT_EQ(engine.journal.Take(), (Lines{"sysex ab", "sysex xyz"}));
}

TEST_F(MidiInputPortTest, ProgramChangeLoadsWhatEachChannelsMapHoldsForItsBank) {
    // The first map added becomes the default, so omni will use "General" while five uses "Own".
    // Both hold an entry for the same bank and program, and the file and volume tell which map was
    // consulted.
    const int general = Mapper::AddMap("General"), own = Mapper::AddMap("Own");
    Map(general, {1, 2, 40}, "violin", 0.5f);
    Map(own, {1, 2, 40}, "viola", 0.25f);
    omni.SetMidiInstrumentMapToDefault();
    five.SetMidiInstrumentMap(own);

    auto& manager = FakeInstrumentManager::Instance();
    // The manager is shared by the process, so lines left by earlier tests are thrown away.
    manager.journal.Take();

    // Controllers 0 and 32 set the two halves of the bank, 1 and 2. Together with program 40 they
    // form the index {1, 2, 40} of both entries.
    device->Send({0xB5, 0, 1});
    device->Send({0xB5, 32, 2});
    device->Send({0xC5, 40});
    ASSERT_TRUE(manager.WaitFor("loaded violin 3"));
    // The channel connected to the event's own MIDI channel is served before those that listen to
    // all.
    EXPECT_EQ(manager.journal.Take().front(), "loading viola 3");
    EXPECT_EQ(five.InstrumentFileName(), "viola");
    EXPECT_EQ(five.Volume(), 0.25f);
    EXPECT_EQ(omni.Volume(), 0.5f);
}

TEST_F(MidiInputPortTest, ProgramChangeWithoutAnEntryLoadsNothing) {
    five.SetMidiInstrumentMapToDefault();
    testing::internal::CaptureStdout();
    port.DispatchProgramChange(7, 5);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Received MIDI program change (prog=7,ch=5)\n");
    EXPECT_EQ(five.GetMidiProgram(), 0) << "without any map even the number is dropped";

    // The entry is for program 8, but 7 is asked for. As a map now exists, the channel keeps the
    // number even though it finds nothing to load.
    Map(Mapper::AddMap("General"), {0, 0, 8}, "piano");
    port.DispatchProgramChange(7, 5);
    EXPECT_EQ(five.GetMidiProgram(), 7);
    EXPECT_EQ(five.InstrumentFileName(), "");

    port.DispatchProgramChange(8, 0);
    EXPECT_EQ(omni.InstrumentFileName(), "") << "it uses no map";
}

TEST_F(MidiInputPortTest, ChannelWhoseMapWasRemovedDoesNotHoldUpTheOthers) {
    Map(Mapper::AddMap("General"), {0, 0, 1}, "piano");
    const int doomed = Mapper::AddMap("Doomed");
    five.SetMidiInstrumentMap(doomed);
    omni.SetMidiInstrumentMapToDefault();
    Mapper::RemoveMap(doomed);

    // Five is served first and its map is gone. It must be set to use no map without an exception,
    // which would keep omni from being served.
    port.DispatchProgramChange(1, 5);
    EXPECT_TRUE(five.UsesNoMidiInstrumentMap());
    EXPECT_EQ(five.InstrumentFileName(), "");
    EXPECT_EQ(omni.InstrumentFileName(), "piano");
}

TEST_F(MidiInputPortTest, BankAndProgramNeedASampler) {
    MidiInputPort orphan(nullptr, 0);
    FakeEngineChannel channel;
    orphan.Connect(&channel, midi_chan_all);
    // With a map in place, the missing sampler is the one reason left for the program number not
    // to be stored.
    Mapper::AddMap("Any");

    testing::internal::CaptureStderr();
    orphan.DispatchBankSelectMsb(1, 0);
    orphan.DispatchBankSelectLsb(1, 0);
    orphan.DispatchProgramChange(1, 0);
    String expected;
    for (const String event : {"bank select MSB", "bank select LSB", "program change"}) {
        expected += "MidiInputPort: ERROR, no sampler instance to handle " + event +
                    ".This is a bug, please report it!\n";
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    EXPECT_EQ(channel.GetMidiBankLsb() + channel.GetMidiProgram(), 0);
}

// The sanitizers check that nothing is reached once it has been disconnected.
TEST_F(MidiInputPortTest, ListenersAndPortsComeAndGoWhileMidiArrives) {
    // Declared first, this thread is stopped and joined last, so MIDI keeps arriving until every
    // round is over.
    const std::jthread midi([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            port.DispatchNoteOn(60, 100, 0);
            port.DispatchSysex("x", 1);
        }
    });
    const auto comeAndGo = [&] {
        // Making and destroying a port while the others are busy exercises what all ports share,
        // such as the list of sysex listeners.
        const MidiInputPort newPort(nullptr, 0);
        const auto channel = std::make_unique<FakeEngineChannel>();
        const auto monitor = std::make_unique<VirtualMidiDevice>();
        const auto engine = std::make_unique<FakeEngine>();
        port.Connect(channel.get(), midi_chan_t{0});
        port.Connect(monitor.get());
        MidiInputPort::AddSysexListener(engine.get());
        // Each of the three must have heard something first, so that the removals really happen
        // amid traffic.
        EXPECT_TRUE(WaitUntil([&] {
            return monitor->NoteIsActive(60) && !channel->midi.Read().empty() &&
                   !engine->journal.Read().empty();
        }));
        MidiInputPort::RemoveSysexListener(engine.get());
        port.Disconnect(monitor.get());
        port.Disconnect(channel.get());
    };
    for (int round = 0; round < 3; ++round) {
        // Two threads connect and disconnect at once, and the end of each round joins this one.
        const std::jthread other(comeAndGo);
        comeAndGo();
    }
}

}  // namespace
}  // namespace Varnox::test
