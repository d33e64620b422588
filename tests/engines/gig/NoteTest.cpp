#include <gmock/gmock.h>

#include <algorithm>
#include <random>

#include "Tones.h"
#include "drivers/midi/VirtualMidiDevice.h"

namespace Varnox::test {
namespace {

using namespace gig::midi;
using testing::Each;
using testing::ElementsAre;

long FirstSoundingFrame(const Recording& out) {
    return std::ranges::find_if(out.left, [](float x) { return x != 0; }) - out.left.begin();
}

/// One region on all keys, whose zones play tones of weight 1, 2, 4 ...
InstrumentPlan& AddSplit(GigBuilder& gig, ::gig::dimension_t kind, int zones) {
    std::vector<SampleId> tones;
    for (int i = 0; i < zones; ++i) tones.push_back(AddTone(gig, 1 << i));
    InstrumentPlan& instrument = gig.AddInstrument();
    instrument.AddRegion(48, 72).Dimension(kind, zones).Samples(tones).Edit(ShortRelease);
    return instrument;
}

/// What one stroke of a key sounds like on its own.
long Stroke(RigChannel& channel, int key) {
    channel.NoteOn(key);
    const long heard = Heard(channel);
    channel.NoteOff(key);
    EXPECT_TRUE(channel.RenderUntilSilent());
    return heard;
}

TEST(Note, StartsAtItsFrameAndEndsAfterItsRelease) {
    EngineRig rig;
    rig.Load(ToneKeys());

    rig.NoteOn(67, 127, 100);
    const Recording out = rig.Render();
    EXPECT_EQ(FirstSoundingFrame(out), 100);
    EXPECT_NEAR(out.left[100], 0.180028 / 2, 1e-5);
    EXPECT_EQ(out.left, out.right);

    Press(rig, {60, 30});  // No region covers key 30.
    EXPECT_EQ(Heard(rig), 129);
    EXPECT_EQ(rig.Voices(), 2);

    rig.NoteOff(67);
    EXPECT_EQ(Heard(rig), 1);
    EXPECT_EQ(rig.engine().VoiceCount(), 1);
    EXPECT_EQ(rig.engine().VoiceCountMax(), 2);
}

/// Stands between messages that come a good while apart.
constexpr Message kLater = {0, 0, 0};

/// Plays `messages` from frame `first` on, in blocks of `block` frames. Those between two `kLater`
/// come `apart` frames after each other; the next group 1000 frames after the last. Returns the
/// summed weights of the tones that sound when all has settled.
long Played(EngineRig& rig, const std::vector<Message>& messages, size_t first, size_t apart,
            unsigned block) {
    std::vector<size_t> frames;
    for (size_t frame = first; const Message& message : messages) {
        if (message == kLater) {
            frame += 1000;
        } else {
            frames.push_back(frame);
            frame += apart;
        }
    }
    std::vector<Message> sent;
    std::ranges::copy_if(messages, std::back_inserter(sent), [](auto& m) { return m != kLater; });

    const size_t end = frames.back() + kSettleFrames;
    Recording out;
    for (size_t done = 0, next = 0; done < end; done += block) {
        for (; next < sent.size() && frames[next] < done + block; ++next) {
            rig.midi.Send(sent[next], static_cast<int>(frames[next] - done));
        }
        out = rig.Render(block, block);
    }
    return std::lround(WeightOf(out.left.back()));
}

/// Events on one frame, or within one step of the modulation, act in the order they came, whatever
/// the blocks: a note-off ends a note that began on its own frame, and a pedal or All Notes Off
/// acts on the notes before it and not on those after.
TEST(Note, EventsOnOneFrameActInTheirOrder) {
    const Message down = Pedal(kSustain, true);
    const Message up = Pedal(kSustain, false);
    const Message allNotesOff = Control(kAllNotesOff);
    struct Case {
        bool mono;
        std::vector<Message> messages;
        long heard;  ///< Key 60 weighs 1, 61 2, 64 16 and 67 128.
    };
    std::vector<Case> cases = {
        {false, {On(60), Off(60)}, 0},
        {false, {On(60), On(60, 0)}, 0},
        {false, {Off(60), On(60)}, 1},
        {false, {On(60), Off(60), On(60)}, 2},  // A restrike revives the dying voice.
        {false, {On(60), On(60), Off(60)}, 0},
        {false, {On(60), On(61), Off(60)}, 2},
        {false, {down, On(60), Off(60)}, 1},
        {false, {On(60), down, Off(60)}, 1},
        {false, {On(60), Off(60), down}, 1},  // The pedal catches a note dying away.
        {false, {down, On(60), Off(60), up}, 0},
        {false, {On(60), Off(60), down, up}, 0},
        {false, {On(60), down, up, Off(60)}, 0},
        {false, {On(60), allNotesOff}, 0},
        {false, {allNotesOff, On(60)}, 1},
        {false, {down, On(60), allNotesOff}, 0},
        {false, {On(60), allNotesOff, On(61)}, 2},
        {true, {On(60), Off(60)}, 0},
        {true, {On(60), On(64)}, 16},
        {true, {On(60), On(64), Off(64)}, 1},  // Key 60 is still held.
        {true, {On(60), On(64), Off(60)}, 16},
        {true, {On(60), On(64), Off(64), Off(60)}, 0},
        {true, {On(60), On(64), Off(60), Off(64)}, 0},
        {true, {down, On(60), On(64), Off(64), Off(60)}, 1},
        {true, {On(60), On(64), allNotesOff}, 0},
    };
    // A chord let go at once, in any order, whether its keys came at once or in turn.
    std::vector<int> keys = {60, 64, 67};
    do {
        for (const bool inTurn : {false, true}) {
            Case chord{true, {On(60), On(64), On(67)}, 0};
            if (inTurn) chord.messages = {On(60), kLater, On(64), kLater, On(67), kLater};
            for (const int key : keys) chord.messages.push_back(Off(key));
            cases.push_back(chord);
        }
    } while (std::ranges::next_permutation(keys).found);

    EngineRig rig;
    rig.Load(ToneKeys());
    for (const unsigned block : {1u, 7u, 64u, 256u}) {
        for (const size_t first : {0u, 251u}) {
            for (const size_t apart : {0u, 1u, 31u / 6}) {  // The longest case stays within a step.
                for (const Case& c : cases) {
                    SCOPED_TRACE(testing::Message()
                                 << "case " << &c - cases.data() << ", block " << block << ", from "
                                 << first << ", apart " << apart);
                    Clear(rig, c.mono);
                    EXPECT_EQ(Played(rig, c.messages, first, apart, block), c.heard);
                }
            }
        }
    }
}

TEST(Note, BeyondTheFragmentOpensTheNextOneAndBlocksNothing) {
    EngineRig rig;
    rig.Load(ToneKeys());

    rig.NoteOn(60, 127, 1'000'000'000);
    rig.channel.SendNoteOn(61, 127);  // Placed by its time stamp.
    EXPECT_THAT(rig.Render().left, Each(0));
    EXPECT_EQ(FirstSoundingFrame(rig.Render()), 0);
    EXPECT_EQ(Heard(rig), 3);
}

TEST(Note, InputThatMidiCannotCarryIsDropped) {
    EngineRig rig;
    rig.Load(ToneKeys());

    EXPECT_EQ(Printed([&] { rig.channel.SendNoteOn(60, 127, -1); }),
              "EngineChannel::SendNoteOn(): negative FragmentPos! Seems MIDI driver is buggy!\n");
    rig.channel.SendNoteOn(60, 128, 0);
    rig.channel.SendNoteOn(60 + 128, 127, 0);
    rig.channel.SendControlChange(129, 0, 0);
    rig.channel.SendControlChange(kPan, 255, 0);
    rig.NoteOn(61);
    EXPECT_EQ(Heard(rig), 2);
}

TEST(Note, RestrikingAKeyRevivesItsReleasingVoice) {
    EngineRig rig;
    rig.Load(ToneKeys([](auto& cell) { cell.EG1Release = 0.5; }));
    rig.NoteOn(60);
    rig.Render();
    rig.NoteOff(60);
    rig.Render();

    rig.NoteOn(60);
    rig.Render(44100);
    EXPECT_EQ(rig.Voices(), 2);
}

TEST(Note, FromAVirtualDeviceSoundsAndPortNotesReachThatDevice) {
    EngineRig rig;
    rig.Load(ToneKeys());
    VirtualMidiDevice keyboard;
    rig.channel.Disconnect(&keyboard);  // It has not joined yet.
    rig.channel.Connect(&keyboard);

    keyboard.SendNoteOnToSampler(62, 127);
    rig.NoteOn(60);
    EXPECT_EQ(Heard(rig), 5);
    EXPECT_TRUE(keyboard.NoteIsActive(60));

    keyboard.SendNoteOffToSampler(62, 0);
    EXPECT_EQ(Heard(rig), 1);

    // Even a note for which the channel has no room.
    for (int i = 1; i < gig::EventQueue::kSize; ++i) rig.Bend(0);
    EXPECT_EQ(Printed([&] { rig.NoteOff(60); }), "EngineChannel: Input event queue full!\n");
    EXPECT_FALSE(keyboard.NoteIsActive(60));

    rig.channel.Disconnect(&keyboard);
    keyboard.SendNoteOnToSampler(63, 127);
    EXPECT_EQ(Heard(rig), 1);
}

TEST(Note, AnExhaustedEventPoolCostsOneEventAndRecovers) {
    EngineRig rig;
    RigChannel& second = rig.AddChannel();
    second.Load(ToneKeys());

    for (int i = 1; i < gig::EventQueue::kSize; ++i) rig.Bend(0);
    Press(second, {60, 61, 62});
    EXPECT_EQ(Printed([&] { rig.Render(); }), "Event pool emtpy!\n");
    EXPECT_EQ(Heard(rig), 1 + 4);
}

TEST(Dimension, FollowsItsController) {
    const std::pair<::gig::dimension_t, int> kSources[] = {
        {::gig::dimension_modwheel, 1},
        {::gig::dimension_breath, 2},
        {::gig::dimension_foot, 4},
        {::gig::dimension_portamentotime, 5},
        {::gig::dimension_effect2, 13},
        {::gig::dimension_generalpurpose4, 19},
        {::gig::dimension_generalpurpose5, 80},
        {::gig::dimension_generalpurpose8, 83},
        {::gig::dimension_softpedal, 67},
        {::gig::dimension_effect5depth, 95},
        {::gig::dimension_channelaftertouch, 128}};
    EngineRig rig;
    for (const auto& [kind, controller] : kSources) {
        SCOPED_TRACE(controller);
        GigBuilder gig;
        AddSplit(gig, kind, 2);
        rig.Load(gig);
        EXPECT_EQ(Stroke(rig, 60), 1);
        rig.Control(controller, 127);
        EXPECT_EQ(Stroke(rig, 60), 2);
        rig.Control(controller, 0);
    }
}

TEST(Dimension, VelocityChoosesAZoneAndAZoneWithoutSampleIsSilent) {
    EngineRig rig;
    GigBuilder gig;
    const SampleId loud = AddTone(gig, 2);
    gig.AddInstrument()
        .AddRegion(60, 60)
        .Dimension(::gig::dimension_velocity, 2)
        .Samples({kNoSample, loud});
    rig.Load(gig);

    rig.NoteOn(60, 30);
    rig.Render();
    EXPECT_EQ(rig.Voices(), 0);
    EXPECT_EQ(Stroke(rig, 60), 2);
}

TEST(Dimension, LayersSoundTogether) {
    EngineRig rig;
    GigBuilder gig;
    AddSplit(gig, ::gig::dimension_layer, 3);
    rig.Load(gig);
    EXPECT_EQ(Stroke(rig, 60), 7);
}

TEST(Dimension, RoundRobinTurnsForEachKeyOnItsOwn) {
    EngineRig rig;
    GigBuilder gig;
    AddSplit(gig, ::gig::dimension_roundrobin, 4);
    rig.Load(gig);

    std::vector<long> heard;
    for (const int key : {60, 60, 61, 60, 60, 60}) heard.push_back(Stroke(rig, key));
    EXPECT_THAT(heard, ElementsAre(1, 2, 1, 4, 8, 1));
}

TEST(Dimension, RandomTakesTheTopBitsOfARepeatableSequence) {
    EngineRig rig;
    GigBuilder gig;
    AddSplit(gig, ::gig::dimension_random, 4);
    rig.Load(gig);

    uint32_t seed = 0;
    for (int i = 0; i < 8; ++i) {
        seed = seed * 1103515245 + 12345;
        EXPECT_EQ(Stroke(rig, 60), 1 << (seed >> 30)) << "stroke " << i;
    }
}

TEST(Dimension, KeySwitchHoldsUntilTheNextOne) {
    EngineRig rig;
    GigBuilder gig;
    AddSplit(gig, ::gig::dimension_keyboard, 3).KeySwitches(24, 26);
    rig.Load(gig);

    EXPECT_EQ(Stroke(rig, 60), 1);
    for (const int zone : {2, 0, 1}) {
        EXPECT_EQ(Stroke(rig, 24 + zone), 0);
        EXPECT_EQ(Stroke(rig, 27), 0);
        EXPECT_EQ(Stroke(rig, 60), 1 << zone);
    }
}

TEST(ReleaseTrigger, SoundsOnceAtTheNoteOffWithTheNoteOnsVelocity) {
    EngineRig rig;
    GigBuilder gig;
    const std::vector<SampleId> tones = {AddTone(gig, 1), AddTone(gig, 2)};
    gig.AddInstrument()
        .AddRegion(60, 60)
        .Dimension(::gig::dimension_releasetrigger, 2)
        .Samples(tones)
        .Edit([](auto& cell) {
            ShortRelease(cell);
            cell.ReleaseTriggerDecay = 8;
        });
    rig.Load(gig);

    rig.NoteOn(60);
    EXPECT_EQ(Heard(rig), 1);
    rig.NoteOff(60);  // With velocity 0, at which nothing would sound.
    EXPECT_EQ(Heard(rig), 2);
    rig.NoteOff(60);
    EXPECT_EQ(Heard(rig), 0);

    // Let go unheard, it would have passed before the channel is heard again.
    rig.NoteOn(60);
    rig.Render();
    rig.channel.SetMute(1);
    rig.NoteOff(60);
    rig.Render();
    rig.channel.SetMute(0);
    EXPECT_EQ(Heard(rig), 0);
}

TEST(KeyGroup, ANoteCutsOffTheLastOneOfItsGroupWithAllItsLayers) {
    EngineRig rig;
    GigBuilder gig;
    InstrumentPlan& drums = gig.AddInstrument();
    drums.AddRegion(60, 60)
        .Dimension(::gig::dimension_layer, 2)
        .Samples({AddTone(gig, 1), AddTone(gig, 2)})
        .KeyGroup(3);
    drums.AddRegion(61, 61, AddTone(gig, 4)).KeyGroup(3);
    drums.AddRegion(62, 62, AddTone(gig, 8)).KeyGroup(4);
    rig.Load(gig);

    Press(rig, {60, 62});
    EXPECT_EQ(Heard(rig), 1 + 2 + 8);
    rig.NoteOn(61);
    EXPECT_EQ(Heard(rig), 4 + 8);
    rig.NoteOn(61);
    EXPECT_EQ(Heard(rig), 4 + 8);
    rig.NoteOn(60);
    EXPECT_EQ(Heard(rig), 1 + 2 + 8);
}

TEST(KeyGroup, IsGivenUpByAKeyThatHasFallenSilent) {
    EngineRig rig;
    GigBuilder gig;
    InstrumentPlan& drums = gig.AddInstrument();
    // The second layer, which carries no group, is the last to end.
    drums.AddRegion(60, 60, gig.AddSample({.frames = 100}))
        .Dimension(::gig::dimension_layer, 2)
        .KeyGroup(3);
    drums.AddRegion(61, 61, AddTone(gig, 1)).KeyGroup(3);
    drums.AddRegion(62, 62, AddTone(gig, 2));
    rig.Load(gig);

    rig.NoteOn(60);
    ASSERT_TRUE(rig.RenderUntilSilent());
    rig.NoteOn(62);
    rig.Render();
    rig.NoteOn(61);
    EXPECT_EQ(Heard(rig), 3);
}

TEST(MonoMode, PlaysTheLastKeyAndFallsBackToTheHighestOneHeld) {
    EngineRig rig;
    rig.Load(ToneKeys());
    rig.NoteOn(67);
    rig.Render();
    rig.Control(kMonoModeOn, 0);
    EXPECT_EQ(Heard(rig), 0);
    rig.NoteOff(67);

    for (const int key : {62, 60, 63, 61}) {
        rig.NoteOn(key);
        EXPECT_EQ(Heard(rig), 1 << (key - 60));
    }
    const std::pair<int, long> kLetGo[] = {{63, 2}, {61, 4}, {62, 1}, {60, 0}};
    for (const auto& [key, heard] : kLetGo) {
        rig.NoteOff(key);
        EXPECT_EQ(Heard(rig), heard) << "after key " << key;
    }

    rig.Control(kPolyModeOn, 0);
    Press(rig, {60, 61});
    EXPECT_EQ(Heard(rig), 3);
}

TEST(MonoMode, FallsBackToKeyZeroWithItsOwnVelocity) {
    EngineRig rig;
    rig.Load({.signal = Constant(16384), .loop = {0, 500}});
    rig.Control(kMonoModeOn, 0);
    rig.NoteOn(0, 64);
    rig.NoteOn(64, 127, 100);
    rig.Render();
    rig.NoteOff(64);
    EXPECT_NEAR(rig.Render(kSettleFrames).left.back(), 0.154848, 1e-5);
}

/// A note ends all that the solo line sounds, also a held key that a note-off brought back while
/// the note it had given way to still died away, whatever the blocks and the spacing.
TEST(MonoMode, ANoteEndsTheKeyThatSoundsAgain) {
    struct Case {
        std::vector<Message> messages;
        long heard;  ///< Key 60 weighs 1, 62 4 and 64 16.
    };
    std::vector<Case> cases = {
        {{On(60), kLater, On(62), Off(62), On(62)}, 4},
        {{On(60), kLater, On(62), Off(62), On(64)}, 16},
        {{On(60), On(64), kLater, On(62), Off(62), On(62)}, 4},
        {{On(60), kLater, On(62), Off(62), On(62), Off(62)}, 1},
    };
    // Trills over the held key, with notes as long as the gaps between them, and with each note
    // coming as the one before it ends.
    Case spaced{{On(60), kLater}, 1};
    Case legato{{On(60), kLater, On(62), kLater}, 1};
    for (int note = 0; note < 20; ++note) {
        spaced.messages.insert(spaced.messages.end(), {On(62), Off(62)});
        if (note > 0) legato.messages.insert(legato.messages.end(), {Off(62), On(62), kLater});
    }
    legato.messages.push_back(Off(62));
    cases.insert(cases.end(), {spaced, legato});

    constexpr unsigned kLargestBlock = 4096;
    EngineRig rig({.fragment = kLargestBlock});
    rig.Load(ToneKeys());
    for (const unsigned block : {1u, 7u, 32u, 256u, 1024u, kLargestBlock}) {
        for (const size_t apart : {size_t{0}, size_t{1}, size_t{3}, size_t{31}, size_t{1102}}) {
            for (const Case& c : cases) {
                SCOPED_TRACE(testing::Message() << "case " << &c - cases.data() << ", block "
                                                << block << ", apart " << apart);
                Clear(rig, true);
                EXPECT_EQ(Played(rig, c.messages, 251, apart, block), c.heard);
                EXPECT_EQ(rig.Voices(), 1);
            }
        }
    }
}

/// Random play in mono mode settles on one voice of the key that a player expects: the last one
/// pressed while it is held, else the highest one still held.
TEST(MonoMode, RandomPlaySettlesOnTheKeyThatShouldSound) {
    constexpr int kKeys[] = {60, 62, 64, 65};  // Weights 1, 4, 16 and 32.
    constexpr unsigned kLargestBlock = 4096;
    constexpr unsigned kBlocks[] = {1, 7, 32, 256, kLargestBlock};
    constexpr size_t kSpacings[] = {0, 1, 3, 31};
    EngineRig rig({.fragment = kLargestBlock});
    rig.Load(ToneKeys());
    std::minstd_rand random;
    for (int sequence = 0; sequence < 300; ++sequence) {
        std::vector<Message> messages;
        std::array<bool, std::size(kKeys)> held{};
        constexpr int kNone = -1;  // An int: GCC warns that an optional here may be unset.
        int solo = kNone;
        for (int event = 0; event < 12; ++event) {
            const size_t i = random() % std::size(kKeys);
            if (held[i]) {
                messages.push_back(Off(kKeys[i]));
                held[i] = false;
                if (solo == static_cast<int>(i)) {
                    solo = kNone;
                    for (size_t k = 0; k < held.size(); ++k) {
                        if (held[k]) solo = static_cast<int>(k);
                    }
                }
            } else {
                messages.push_back(On(kKeys[i]));
                held[i] = true;
                solo = static_cast<int>(i);
            }
            if (random() % 4 == 0) messages.push_back(kLater);
        }
        const unsigned block = kBlocks[random() % std::size(kBlocks)];
        const size_t apart = kSpacings[random() % std::size(kSpacings)];
        SCOPED_TRACE(testing::Message()
                     << "sequence " << sequence << ", block " << block << ", apart " << apart);
        Clear(rig, true);
        const bool sounding = solo != kNone;
        EXPECT_EQ(Played(rig, messages, 251, apart, block), sounding ? 1 << (kKeys[solo] - 60) : 0);
        EXPECT_EQ(rig.Voices(), sounding ? 1 : 0);
    }
}

/// A voice that is killed again later in the fragment still fades out from its first kill.
TEST(Kill, ALaterOneDoesNotPutOffTheFirst) {
    struct Case {
        const char* what;
        bool mono;
        std::vector<Message> atFirst;  ///< At frame 10, after key 60 has sounded a while.
        std::vector<Message> later;    ///< At frame 1000.
        long heardBetween;             ///< At frame 500.
    };
    const Case kCases[] = {
        {"all sound off twice", false, {Control(kAllSoundOff)}, {Control(kAllSoundOff)}, 0},
        {"a mono note that gives way and comes again", true, {On(62)}, {Off(62), On(62)}, 4},
    };
    constexpr unsigned kFragment = 2048;
    EngineRig rig({.fragment = kFragment});
    rig.Load(ToneKeys());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        Clear(rig, c.mono);
        rig.midi.Send(On(60));
        rig.Render(kFragment);
        for (const Message& message : c.atFirst) rig.midi.Send(message, 10);
        for (const Message& message : c.later) rig.midi.Send(message, 1000);
        EXPECT_EQ(std::lround(WeightOf(rig.Render(kFragment).left[500])), c.heardBetween);
    }
}

TEST(Portamento, GlidesFromThePreviousKeyInTheChosenTime) {
    EngineRig rig;
    rig.Load({.frames = 32000, .signal = Ramp()}, ShortRelease);
    rig.Control(kPortamento, 127);
    rig.Control(kPortamentoTime, 1);  // 0.352 s.
    Stroke(rig, 48);

    // The ramp's slope is the pitch, which moves in a line from a half to one.
    rig.NoteOn(60);
    const Recording out = rig.Render(22050);
    const auto pitchAt = [&](double seconds) {
        const auto frame = static_cast<size_t>(seconds * 44100);
        return WeightOf(out.left[frame + 50] - out.left[frame - 50]) * kValuePerWeight / 100;
    };
    EXPECT_NEAR(pitchAt(0.088), 0.625, 0.01);
    EXPECT_NEAR(pitchAt(0.176), 0.75, 0.01);
    EXPECT_NEAR(pitchAt(0.4), 1, 0.01);
}

/// In mono mode a note glides from the key that sounds, also when a note-off went back to it while
/// the note that it gave way to still had its voice.
TEST(Portamento, GlidesFromTheHeldKeyTheSoloLineWentBackTo) {
    constexpr unsigned kFragment = 4096;
    EngineRig rig({.fragment = kFragment});
    rig.Load({.frames = 32000, .signal = Ramp()}, ShortRelease);
    rig.Control(kMonoModeOn, 0);
    rig.Control(kPortamento, 127);
    rig.Control(kPortamentoTime, 0);  // 0.1 s.
    rig.NoteOn(60);
    rig.Render(kFragment);

    // Within one fragment key 72 starts to glide up from 60, and gives way to it again.
    constexpr int kNoteOn = 2205;
    rig.NoteOn(72);
    rig.NoteOff(72, 100);
    rig.NoteOn(67, 127, kNoteOn);
    const Recording out = rig.Render(kFragment);

    // The ramp's slope is the pitch, which moves in a line from that of 60 to that of 67.
    constexpr int kAfter = 1100;
    constexpr double kGlideFrames = 0.1 * 44100;
    const double slope = out.left[kNoteOn + kAfter + 50] - out.left[kNoteOn + kAfter - 50];
    EXPECT_NEAR(WeightOf(slope) * kValuePerWeight / 100,
                1 + (std::exp2(7.0 / 12) - 1) * kAfter / kGlideFrames, 0.01);
}

TEST(Mute, FreezesHeldVoicesAndCountsAndDropsNoteOns) {
    EngineRig rig;
    rig.Load({.frames = 2000, .signal = Ramp()});
    rig.NoteOn(60);
    rig.NoteOn(48);  // At half the speed.
    rig.Render(1024);

    rig.channel.SetMute(1);
    rig.NoteOff(48);
    rig.NoteOn(72);
    EXPECT_THAT(rig.Render(4096).left, Each(0));
    EXPECT_EQ(rig.Voices(), 2);
    EXPECT_EQ(rig.engine().VoiceCount(), 0);

    // Only the key still held comes back, where it stood.
    rig.channel.SetMute(0);
    EXPECT_NEAR(WeightOf(rig.Render(512).left.back()) * kValuePerWeight, 1535, 0.1);
    EXPECT_EQ(rig.Voices(), 1);
}

/// What unmuting brings back after a channel was muted, muted by a solo elsewhere, or after the
/// events that came meanwhile: the notes that would still sound had it been heard.
TEST(Mute, LetsGoOfWhatWouldHaveEndedMeanwhile) {
    struct Case {
        const char* name;
        std::vector<Message> before;  ///< Heard.
        std::vector<Message> muted;
        long heard;
    };
    const Case kCases[] = {
        {"note-off", {On(60), On(61)}, {Off(60)}, 2},
        {"note-on of velocity 0", {On(60)}, {On(60, 0)}, 0},
        {"sustain lifted",
         {Pedal(kSustain, true), On(60), On(61), Off(60)},
         {Pedal(kSustain, false)},
         2},
        {"sostenuto lifted",
         {On(60), Pedal(kSostenuto, true), Off(60), On(61)},
         {Pedal(kSostenuto, false)},
         2},
        {"note-off under the sustain pedal", {Pedal(kSustain, true), On(60)}, {Off(60)}, 1},
        {"sustain down before the note-off", {On(60)}, {Pedal(kSustain, true), Off(60)}, 1},
        {"sustain down after the note-off", {On(60)}, {Off(60), Pedal(kSustain, true)}, 1},
        {"all notes off", {Pedal(kSustain, true), On(60)}, {Control(kAllNotesOff)}, 0},
        {"reset all controllers",
         {Pedal(kSustain, true), On(60), Off(60)},
         {Control(kResetAllControllers)},
         0},
        {"solo key let go in mono mode", {Control(kMonoModeOn), On(60), On(62)}, {Off(62)}, 1},
    };
    EngineRig rig;
    rig.Load(ToneKeys());
    for (const int mute : {1, -1}) {  // -1: muted because another channel is solo.
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.name << ", mute " << mute);
            Clear(rig, false);
            for (const Message& message : c.before) rig.midi.Send(message);
            rig.Render();
            rig.channel.SetMute(mute);
            for (const Message& message : c.muted) rig.midi.Send(message);
            rig.Render(4096);
            rig.channel.SetMute(0);
            EXPECT_EQ(Heard(rig), c.heard);
        }
    }
}

}  // namespace
}  // namespace Varnox::test
