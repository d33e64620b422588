/*
 * Plays MIDI controllers, pedals, controller rules and sysex messages through a complete engine
 * and judges them by the rendered audio. With tone keys, Heard() adds 1 for key 60, 2 for 61, 4
 * for 62 and 8 for 63, so one number tells exactly which of them sound. With a ramp as the sample,
 * the output value tells how far into the sample playback has come, and so its pitch and gain.
 * Most tests send events, render and compare, and the order of the sends matters.
 */
#include <gmock/gmock.h>

#include "Tones.h"
#include "common/global_private.h"
#include "drivers/midi/MidiInstrumentMapper.h"

namespace Varnox::test {
namespace {

using namespace gig::midi;

// Selects registered parameter 0, 2, the coarse tuning, and then sends its value, where 64 means
// no shift. The selection has to come first, and it must be repeated for each change because the
// data entry uses it up.
void Transpose(RigChannel& channel, int semitones) {
    channel.Control(kRpnMsb, 0);
    channel.Control(kRpnLsb, 2);
    channel.Control(kDataEntry, 64 + semitones);
}

TEST(Curves, PassThroughTheirPoints) {
    EXPECT_NEAR(gig::Engine::VolumeCurve[1], 0.0023, 1e-6);
    EXPECT_NEAR(gig::Engine::VolumeCurve[64], 0.3805, 1e-6);
    EXPECT_NEAR(gig::Engine::VolumeCurve[127], 2.2, 1e-6);
    EXPECT_NEAR(gig::Engine::PanCurve[64], 0.9998, 1e-4);
    EXPECT_NEAR(gig::Engine::PanCurve[128], 1.41, 1e-6);
    EXPECT_NEAR(gig::Engine::CrossfadeCurve[64], 0.6518, 1e-4);
}

TEST(Controller, VolumePanAndBendReachLaterNotesUntilTheyAreReset) {
    EngineRig rig;
    rig.Load({.frames = 32000, .signal = Ramp()}, ShortRelease);
    // Plays one note and returns its left and right value at frame 2000. At original pitch and
    // unity gain the ramp gives 2000 there. Waiting for silence keeps one note's release out of
    // the next measurement.
    const auto frame2000OfANote = [&] {
        rig.NoteOn(60, 127, 0);
        const Recording out = rig.Render(2001);
        rig.NoteOff(60);
        EXPECT_TRUE(rig.RenderUntilSilent());
        return std::pair(WeightOf(out.left.back()) * kValuePerWeight,
                         WeightOf(out.right.back()) * kValuePerWeight);
    };

    // Clears the mark, so that the check further down sees only what the controllers changed.
    rig.channel.StatusChanged(false);
    rig.Control(kVolume, 100);
    rig.Control(kPan, 0);
    rig.Bend(-8192);
    // The full bend down is two semitones, 1.360909 is the gain of volume 100, and 1.41 is that of
    // the left side when panned hard left: about 3419. The right side gets 0.
    const double expected = 2000 * std::pow(2, -2 / 12.0) * 1.360909 * 1.41;
    EXPECT_THAT(frame2000OfANote(), testing::Pair(testing::DoubleNear(expected, 0.5), 0));
    EXPECT_TRUE(rig.channel.StatusChanged(false));
    EXPECT_EQ(rig.channel.Pan(), -1);

    // Set directly and not by a controller, yet the reset brings back the default volume too.
    rig.channel.Volume(0.5f);
    rig.Control(kResetAllControllers, 0);
    const auto plain = testing::DoubleNear(2000, 0.5);
    EXPECT_THAT(frame2000OfANote(), testing::Pair(plain, plain));
}

/// As the pedals would going up on their own. Notes played in a coarse tuning are let go too, as
/// their note-offs would not reach them in the tuning that the reset restores.
TEST(Controller, ResetAllControllersLetsGoOfWhatOnlyThePedalsHeld) {
    struct Case {
        const char* name;
        std::vector<Message> before;
        long heard;  ///< After the reset, and after the pedals go up too.
    };
    const Case kCases[] = {
        {"sustain", {Pedal(kSustain, true), On(60), Off(60)}, 0},
        {"sostenuto", {On(60), Pedal(kSostenuto, true), Off(60)}, 0},
        {"both",
         {On(60), Pedal(kSostenuto, true), Pedal(kSustain, true), On(61), Off(60), Off(61)},
         0},
        {"keys still held", {Pedal(kSustain, true), On(60), On(61), Off(60), On(62)}, 2 + 4},
        {"in a coarse tuning",
         {Control(kRpnMsb, 0), Control(kRpnLsb, 2), Control(kDataEntry, 66), On(60)},
         0},
    };
    EngineRig rig;
    rig.Load(ToneKeys());
    for (const Case& c : kCases) {
        // Each case is checked twice: right after the reset, and again after late note-offs and
        // pedal releases, which must find nothing left to end. In "keys still held", 60 was let go
        // under the pedal while 61 and 62 are down, so 2 + 4 remains.
        SCOPED_TRACE(c.name);
        Clear(rig, false);
        for (const Message& message : c.before) rig.midi.Send(message);
        rig.Render();
        rig.Control(kResetAllControllers, 0);
        EXPECT_EQ(Heard(rig), c.heard);
        for (const Message& message : c.before) {
            // Status 0x80 is a note-off; only these are sent again.
            if (message[0] == 0x80) rig.midi.Send(message);
        }
        rig.midi.Send(Pedal(kSustain, false));
        rig.midi.Send(Pedal(kSostenuto, false));
        EXPECT_EQ(Heard(rig), c.heard);
    }
}

TEST(Controller, ResetAllControllersCentresTheBendOfSoundingNotes) {
    EngineRig rig;
    rig.Load({.frames = 32000, .signal = Ramp()});
    // Measures the slope of the ramp over the last 100 frames, where 1 is the original pitch. The
    // frames before them give a change of bend time to settle.
    const auto pitchOver = [&](size_t frames) {
        const Recording out = rig.Render(frames);
        const size_t last = frames - 1;
        return WeightOf(out.left[last] - out.left[last - 100]) * kValuePerWeight / 100;
    };
    rig.Bend(8191);
    rig.NoteOn(60);
    // A bend of 8191 out of 8192 goes almost two semitones up, and two semitones are a sixth of an
    // octave.
    EXPECT_NEAR(pitchOver(1000), std::pow(2, 8191 / 8192.0 / 6), 1e-3);
    rig.Control(kResetAllControllers, 0, 100);
    EXPECT_NEAR(pitchOver(1000), 1, 1e-3);
}

TEST(Controller, AllNotesOffIgnoresThePedalAndAllSoundOffTheRelease) {
    EngineRig rig;
    rig.Load(ToneKeys());
    rig.Control(kSustain, 127);
    Press(rig, {60, 61});
    rig.Control(kAllNotesOff, 0, 100);
    // Sustain is down, but both keys are silent: this message overrides the pedal.
    EXPECT_EQ(Heard(rig), 0);

    rig.Load(ToneKeys(EndlessRelease));
    Press(rig, {60, 61});
    rig.Control(kAllNotesOff, 0, 100);
    // All Notes Off only starts the release, which never ends here, so 1 + 2 is still heard. All
    // Sound Off has to cut the voices themselves.
    EXPECT_EQ(Heard(rig), 3);
    rig.Control(kAllSoundOff, 0);
    EXPECT_EQ(rig.Render().left.back(), 0);
    EXPECT_EQ(rig.Voices(), 0);
}

TEST(Controller, CoarseTuningMovesTheKeyboardByUpToTwoOctaves) {
    EngineRig rig;
    rig.Load(ToneKeys());
    rig.NoteOn(60);
    rig.Control(kDataEntry, 70);  // For no parameter.
    EXPECT_EQ(Heard(rig), 1);

    // 40 semitones are limited to 24, so key 38 sounds as 62. Key 127 would land above the
    // keyboard and plays nothing. The sum is 4 and not 5, so key 60 no longer sounds after the
    // change of tuning.
    Transpose(rig, 40);
    rig.Control(kDataEntry, 64);  // The selection has been used up.
    rig.NoteOn(62 - 24);
    rig.NoteOn(127);
    rig.NoteOff(127);
    EXPECT_EQ(Heard(rig), 4);
    rig.NoteOff(62 - 24);
    EXPECT_EQ(Heard(rig), 0);

    // Limited to -24: key 87 sounds as 63, and key 0 would fall below the keyboard.
    Transpose(rig, -40);
    rig.NoteOn(63 + 24);
    rig.NoteOn(0);
    rig.NoteOff(0);
    EXPECT_EQ(Heard(rig), 8);
}

TEST(Pedal, SustainHoldsKeysAndCatchesThoseDyingAway) {
    EngineRig rig;
    rig.Load(ToneKeys([](auto& cell) { cell.EG1Release = 0.1; }));
    Press(rig, {60, 61, 62});
    // Key 60 is already in its release when the pedal goes down. The pedal must catch it before it
    // has died away.
    rig.NoteOff(60, 100);
    rig.Render();

    // 64 is the lowest value that counts as pedal down, and 63 below is the highest that counts as
    // up.
    rig.Control(kSustain, 64);
    rig.NoteOff(61);
    // At 44100 frames a second this is 0.2 seconds, twice the release time, so a voice that was
    // not held would be gone.
    rig.Render(8820);
    EXPECT_EQ(rig.Voices(), 3);

    rig.Control(kSustain, 63);
    rig.Render(8820);
    EXPECT_EQ(Heard(rig), 4);
}

TEST(Pedal, SostenutoHoldsOnlyTheKeysThatWereDown) {
    EngineRig rig;
    rig.Load(ToneKeys());
    Press(rig, {60, 63});
    // Catches 60 and 63, which are down now. Key 61 comes later and ends with its own note-off.
    rig.Control(kSostenuto, 127);
    rig.NoteOn(61);
    rig.Render();
    rig.NoteOff(60);
    rig.NoteOff(61);
    EXPECT_EQ(Heard(rig), 1 + 8);

    // Either pedal holds a key on its own.
    rig.Control(kSustain, 127);
    rig.Control(kSustain, 0);
    EXPECT_EQ(Heard(rig), 1 + 8);
    rig.Control(kSustain, 127);
    // Sustain has taken hold of key 60 in the meantime, so it goes on until sustain goes up as
    // well. Key 63 is still pressed all along.
    rig.Control(kSostenuto, 0);
    EXPECT_EQ(Heard(rig), 1 + 8);
    rig.Control(kSustain, 0);
    EXPECT_EQ(Heard(rig), 8);

    rig.Control(kSostenuto, 127);
    rig.NoteOff(63);
    rig.Control(kSostenuto, 0, 100);
    EXPECT_EQ(Heard(rig), 0);
}

TEST(Pedal, SostenutoLeavesNoReleaseBehindOnASilentKey) {
    EngineRig rig;
    rig.Load(ToneKeys());
    rig.NoteOn(60);
    rig.Control(kSostenuto, 127);
    rig.NoteOff(60, 10);
    rig.Control(kAllSoundOff, 0, 20);
    // The voice is gone although the pedal still holds the key. Letting the pedal go must not
    // store a release for that key, or the next note on it would end at once.
    ASSERT_TRUE(rig.RenderUntilSilent());

    rig.Control(kSostenuto, 0, 100);
    rig.Render();
    rig.NoteOn(60);
    EXPECT_EQ(Heard(rig), 1);
}

TEST(MidiRule, PlaysAndReleasesKeysWhenTheControllerCrossesItsPoints) {
    EngineRig rig;
    GigBuilder gig;
    AddToneKeys(gig).ControllerTrigger(
        4, {{.TriggerPoint = 64, .Key = 60, .Velocity = 127},
            {.TriggerPoint = 32, .Descending = true, .Key = 60, .NoteOff = true, .Velocity = 127},
            {.TriggerPoint = 100, .Key = 62, .Velocity = 200},  // Counts as 127.
            {.TriggerPoint = 100, .Key = 200, .Velocity = 127},
            {.TriggerPoint = 90, .Descending = true, .Key = 62, .Velocity = 0}});
    rig.Load(gig);

    // Each pair is a controller value and the sum heard after it. Reaching a point counts as
    // crossing it: 64 plays key 60, and 100 adds key 62 for 1 + 4 = 5. At 90 the note-on with
    // velocity 0 ends key 62, and on the way to 10 the point at 32 ends key 60. A jump from 10 to
    // 127 fires both rising points. Key 200 does not exist and adds nothing.
    const std::pair<int, long> kMoves[] = {{63, 0}, {64, 1}, {99, 1},  {100, 5}, {91, 5},
                                           {90, 1}, {10, 0}, {127, 5}, {0, 0}};
    for (const auto& [value, heard] : kMoves) {
        rig.Control(4, value);
        // Another controller moves the opposite way and must neither fire the triggers nor disturb
        // their last value.
        rig.Control(5, 127 - value);
        EXPECT_EQ(Heard(rig), heard) << "at " << value;
    }
}

TEST(MidiRule, NotesThatOneMovePlaysFollowTheOrderOfTheTriggers) {
    struct Case {
        bool onFirst;
        long heard;
    };
    for (const Case c : {Case{true, 0}, Case{false, 1}}) {
        EngineRig rig;
        GigBuilder gig;
        const ::gig::MidiRuleCtrlTrigger::trigger_t on = {
            .TriggerPoint = 64, .Key = 60, .Velocity = 127};
        const ::gig::MidiRuleCtrlTrigger::trigger_t off = {
            .TriggerPoint = 100, .Key = 60, .NoteOff = true, .Velocity = 127};
        // The note-off has the higher point, so sorting by point would give silence in both cases.
        // Only the order in the list explains the two results.
        AddToneKeys(gig).ControllerTrigger(4,
                                           c.onFirst ? std::vector{on, off} : std::vector{off, on});
        rig.Load(gig);

        // Gives the controller a known value below both points.
        rig.Control(4, 10);
        rig.Control(4, 127);  // Crosses both points.
        EXPECT_EQ(Heard(rig), c.heard) << (c.onFirst ? "note-on first" : "note-off first");
    }
}

class Sysex : public testing::Test {
protected:
    void Send(std::vector<uint8_t> message) {
        rig.midi.GetPort(0)->DispatchSysex(message.data(), message.size());
    }
    /// Two cycles, as the message's time stamp may lie beyond the first.
    void Deliver(std::vector<uint8_t> message) {
        Send(std::move(message));
        rig.Render(512);
    }

    EngineRig rig;
};

TEST_F(Sysex, SetsTheMasterVolumeOnlyFromAWholeMessage) {
    // The volume has 14 bits, low byte first: 0x40 * 128 + 0 = 8192 of 16383.
    Deliver({0xF0, 0x7F, 0x10, 0x04, 0x01, 0x00, 0x40, 0xF7});
    EXPECT_EQ(GLOBAL_VOLUME, 8192.0 / 16383);

    const std::vector<uint8_t> kIgnored[] = {{},
                                             {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0xF7},
                                             {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00},
                                             {0x7F, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x00, 0xF7},
                                             {0xF0, 0x7F, 0x7F, 0x04, 0x02, 0x00, 0x00, 0xF7},
                                             std::vector<uint8_t>(2000, 0xF0)};
    // Sent without rendering, so they queue up together, and the empty message after them brings
    // the cycles that process them. An unchanged volume shows that each was skipped whole.
    for (const auto& message : kIgnored) Send(message);
    Deliver({});
    EXPECT_EQ(GLOBAL_VOLUME, 8192.0 / 16383);

    // This one runs over the end of the ring.
    std::vector<uint8_t> padded = {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x7F, 0x7F};
    // The messages so far hold 2037 bytes, so in a ring of 2048 these 100 cross the end. The zeros
    // behind the volume bytes are ignored.
    padded.resize(100);
    Deliver(padded);
    EXPECT_EQ(GLOBAL_VOLUME, 1);
}

TEST_F(Sysex, RefusedAndDiscardedMessagesLeaveNoBytesBehind) {
    EXPECT_EQ(Printed([&] { Send(std::vector<uint8_t>(2048)); }),
              "Engine: Sysex message too large (2048 byte) for input buffer (2048 byte)!\n");
    // The queue takes one event less than kSize. Bytes of the refused message, or of those that
    // the reset discards, would stand before the next message and spoil its parsing.
    for (int i = 1; i < gig::EventQueue::kSize; ++i) Send({0xF0});
    EXPECT_EQ(Printed([&] { Send({0xF0}); }), "Engine: Input event queue full!\n");
    rig.engine().Reset();

    Deliver({0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x00, 0xF7});
    EXPECT_EQ(GLOBAL_VOLUME, 0);
}

TEST_F(Sysex, TunesEachPitchClassUntilTheEngineIsReset) {
    rig.Load({.frames = 32000, .signal = Ramp()}, ShortRelease);
    // Returns the pitch in cents relative to the sample's own: the ramp's position after 4000
    // frames, divided by 4000. Key 60 plays at the original pitch.
    const auto centsOf = [&](int key) {
        rig.NoteOn(key);
        const double position = WeightOf(rig.Render(4001).left.back()) * kValuePerWeight;
        rig.NoteOff(key);
        EXPECT_TRUE(rig.RenderUntilSilent());
        return std::lround(1200 * std::log2(position / 4000));
    };
    // The last twelve bytes tune the pitch classes from C upwards, with 64 for no change: C gets 0
    // - 64 = -64 cents, C sharp 0 and D 127 - 64 = 63.
    std::vector<uint8_t> message = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x1A, 0x40, 0,  64,
                                    127,  64,   64,   64,   64,   64,   64,   64,   64, 64};

    Deliver(message);  // Without its checksum.
    EXPECT_EQ(centsOf(60), 0);

    message.push_back(0x55);
    Deliver(message);
    // Key 72 is a C one octave up, which shows that the tuning applies to the pitch class and not
    // to a single key.
    EXPECT_EQ(centsOf(72), 1200 - 64);
    EXPECT_EQ(centsOf(61), 100);
    EXPECT_EQ(centsOf(62), 200 + 63);

    rig.engine().Reset();
    EXPECT_EQ(centsOf(60), 0);
}

TEST_F(Sysex, BindsAMapToTheChannelsThatListenToThatPart) {
    RigChannel& onPart = rig.AddChannel();
    RigChannel& onAll = rig.AddChannel();
    onAll.samplerChannel.SetMidiInputChannel(midi_chan_all);
    RigChannel& onOtherPort = rig.AddChannel();
    // Listens to all MIDI channels, but on another port, so the message must not reach it.
    onOtherPort.samplerChannel.SetMidiInput(rig.sampler.CreateMidiInputDevice("FAKE", {}), 0,
                                            midi_chan_all);
    // The map's number travels as one byte of the message.
    const auto map = static_cast<uint8_t>(MidiInstrumentMapper::AddMap("Strings"));

    Deliver({0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x15, map});
    Deliver({0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x11, 0x15, 99});  // There is no such map.
    // The unknown map 99 came last and left the earlier binding in place. The rig's first channel
    // listens to a different part and stays without a map.
    EXPECT_EQ(onPart.channel.GetMidiInstrumentMap(), map);
    EXPECT_EQ(onAll.channel.GetMidiInstrumentMap(), map);
    EXPECT_TRUE(rig.channel.UsesNoMidiInstrumentMap());
    EXPECT_TRUE(onOtherPort.channel.UsesNoMidiInstrumentMap());
}

}  // namespace
}  // namespace Varnox::test
