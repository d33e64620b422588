#include <gmock/gmock.h>

#include "ExpectedNote.h"
#include "Tones.h"

namespace Varnox::test {
namespace {

using namespace gig::midi;
using testing::Each;
using testing::HasSubstr;
using testing::Not;

/// An engine of `voices` voices, with those keys sounding since an earlier cycle.
void Fill(RigChannel& channel, int voices, std::initializer_list<int> keys,
          const GigBuilder& gig = ToneKeys()) {
    channel.engine().SetMaxVoices(voices);
    channel.Load(gig);
    Press(channel, keys);
    channel.Render();
}

TEST(Stealing, TakesFromTheNotesOwnKeyAndThenFromTheOldestKey) {
    EngineRig rig;
    Fill(rig, 3, {61, 60, 62});

    rig.NoteOn(62);
    EXPECT_EQ(Heard(rig), 2 + 1 + 4);
    rig.NoteOn(63);
    EXPECT_EQ(Heard(rig), 1 + 4 + 8);
    Press(rig, {64, 65});
    EXPECT_EQ(Heard(rig), 8 + 16 + 32);
    EXPECT_EQ(rig.engine().VoiceCountMax(), 3);
}

TEST(Stealing, EmptiesItsOwnChannelBeforeTheNextOnes) {
    EngineRig rig;
    RigChannel& second = rig.AddChannel();
    RigChannel& third = rig.AddChannel();
    Fill(rig, 5, {60, 61});
    second.Load(ToneKeys());
    third.Load(ToneKeys());
    Press(second, {62});
    Press(third, {63, 63});
    rig.Render();

    Press(second, {64, 65, 66, 67});
    EXPECT_EQ(Heard(rig), 2 + 16 + 32 + 64 + 128);
    EXPECT_EQ(third.Voices(), 0);
}

TEST(Stealing, SparesVoicesOfTheSameFragment) {
    EngineRig rig;
    Fill(rig, 2, {});
    Press(rig, {60, 61, 62});
    EXPECT_THAT(Printed([&] { rig.Render(); }),
                HasSubstr("Max. voice thefts per audio fragment reached"));
    EXPECT_EQ(Heard(rig), 3);
}

TEST(Stealing, GivesUpWhenEveryVoiceIsAlreadyKilled) {
    EngineRig rig;
    RigChannel& second = rig.AddChannel();
    Fill(rig, 1, {60});
    second.Load(ToneKeys());

    // Mono mode kills without using up the budget.
    rig.Control(kMonoModeOn, 0);
    ASSERT_EQ(Heard(rig), 0);
    rig.NoteOn(61);
    rig.Render();
    rig.NoteOn(62);
    second.NoteOn(63);
    EXPECT_EQ(Printed([&] { rig.Render(); }), "");
    EXPECT_EQ(Heard(rig), 0);
}

/// A victim's fade-out at this rate: its room is 2.5 ms, but at least two steps and a frame. It
/// falls from 1.029 by 32 / 110.25 in a step of 32 frames.
struct FadeOut {
    explicit FadeOut(unsigned rate) : room(std::max(static_cast<int>(rate * 0.0025) - 1, 65)) {}
    int room;  ///< The frames that a block needs for a fade-out to end within it.
    double longest = 1.029 * 110.25 + 2 * 32;  ///< From the kill to its end, the most it may take.
};

/// A note on a key other than the one that sounds, which takes its voice at `frame` of a cycle of
/// `block` frames. In a block with room for the victim's fade-out the note is heard by the end of
/// that same cycle. In a shorter one it waits for the fade-out, in blocks of the same size.
void StealAt(EngineRig& rig, int& key, const FadeOut& fade, unsigned block, unsigned frame) {
    key = key == 60 ? 61 : 60;
    const long weight = 1 << (key - 60);
    rig.NoteOn(key, 127, static_cast<int>(frame));
    Recording out;
    std::string printed;
    unsigned rendered = 0;
    do {
        printed += Printed([&] { out = rig.Render(block, block); });
        rendered += block;
    } while (WeightOf(out.left.back()) < 0.9 * weight && rendered < frame + fade.longest + block);
    EXPECT_THAT(printed, Not(HasSubstr("voice stealing didn't work out")));
    EXPECT_GT(WeightOf(out.left.back()), 0.9 * weight) << "frame " << frame << " of " << block;
    if (static_cast<int>(block) >= fade.room) {
        EXPECT_EQ(rendered, block) << "frame " << frame << " of " << block;
    }
    EXPECT_EQ(Heard(rig), weight);
}

TEST(Stealing, VictimFadesOutInTimeAtEveryRateAndBlock) {
    // Around a fade-out's three sub-fragments, and 2.5 ms: 109 frames at 44100 Hz, 479 at 192000.
    const unsigned kRates[] = {8000, 22050, 26000, 26400, 44100, 48000, 96000, 192000};
    const unsigned kBlocks[] = {1,   2,   31,  32,  33,  63,  64,  65,  96,  97,
                                100, 108, 109, 128, 250, 256, 478, 479, 512, 4096};
    // A host may announce the largest block and render less.
    constexpr unsigned kLargestBlock = 65536;
    for (const unsigned rate : kRates) {
        for (const unsigned fragment : kBlocks) {
            SCOPED_TRACE(testing::Message() << fragment << " frames at " << rate << " Hz");
            EngineRig rig({.fragment = fragment, .rate = rate});
            Fill(rig, 1, {60});
            const FadeOut fade(rate);
            int key = 60;
            for (const unsigned block : {fragment, fragment / 3 + 1}) {
                for (const unsigned frame : {0u, block / 2, block - 1}) {
                    StealAt(rig, key, fade, block, frame);
                }
            }
        }
        SCOPED_TRACE(testing::Message() << kLargestBlock << " frames at " << rate << " Hz");
        EngineRig rig({.fragment = kLargestBlock, .rate = rate});
        Fill(rig, 1, {60});
        const FadeOut fade(rate);
        int key = 60;
        for (const unsigned block : kBlocks) StealAt(rig, key, fade, block, block - 1);
        StealAt(rig, key, fade, kLargestBlock, kLargestBlock - 1);
    }
}

TEST(Stealing, ANoteThatEndsWhileItWaitsForItsVoiceDoesNotHang) {
    const std::function<void(RigChannel&)> kEndings[] = {
        [](RigChannel& c) { c.NoteOff(61, 100); },
        [](RigChannel& c) { c.Control(kAllNotesOff, 0, 100); },
        [](RigChannel& c) {
            c.Control(kSustain, 127, 20);
            c.NoteOff(61, 50);
            c.Control(kSustain, 0, 100);
        }};
    EngineRig rig;
    for (const auto& end : kEndings) {
        Fill(rig, 1, {60});
        rig.NoteOn(61, 127, 10);
        end(rig);
        // The new note at its start level, and the victim on its way down in 2.5 ms.
        EXPECT_NEAR(WeightOf(rig.Render().left[60]), 2 * 1.029 + (1 - 60 / 110.25), 0.03);
        EXPECT_EQ(Heard(rig), 0);
    }
}

TEST(Stealing, ANoteThatWaitsOverShortBlocksMeetsWhatCameMeanwhile) {
    // Blocks of 8 frames: the victim's fade-out lasts some 13 of them, and the note waits. What
    // reaches the note in that time reaches it as it starts.
    constexpr unsigned kBlock = 8;
    const struct {
        const char* what;
        std::function<void(RigChannel&)> meanwhile;
        long heard;
    } kCases[] = {
        {"nothing", [](RigChannel&) {}, 2},
        {"its note-off", [](RigChannel& c) { c.NoteOff(61, 3); }, 0},
        {"its note-off under the pedal, then the pedal let go",
         [](RigChannel& c) {
             c.Control(kSustain, 127, 1);
             c.NoteOff(61, 3);
             c.Control(kSustain, 0, 5);
         },
         0},
        {"its note-off under the pedal",
         [](RigChannel& c) {
             c.Control(kSustain, 127, 1);
             c.NoteOff(61, 3);
         },
         2},
        {"a panic", [](RigChannel& c) { c.Control(kAllSoundOff, 0, 3); }, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.what);
        EngineRig rig;
        Fill(rig, 1, {60});
        rig.NoteOn(61, 127, 2);
        std::string printed = Printed([&] { rig.Render(kBlock, kBlock); });
        c.meanwhile(rig);
        printed += Printed([&] { rig.Render(kBlock, kBlock); });
        EXPECT_EQ(rig.Voices(), 1);  // The victim, still on its way down.
        printed += Printed([&] { rig.Render(kSettleFrames, kBlock); });
        EXPECT_EQ(printed, "");
        EXPECT_EQ(Heard(rig), c.heard);
    }
}

TEST(Stealing, ANoteOffThatReachesAWaitingNoteLeavesItsReleaseTriggerVoiceAlone) {
    // Key 61 sounds with a release-trigger layer, 60 and 62 with plain tones, and they fill the
    // engine's three voices. A second note on 61 takes the voice of the first and waits for its
    // fade-out. An editor's change frees the voice of 62 while no cycle runs (the engine takes it
    // over itself once it has waited its limit for one), so that the note-off finds a voice for
    // its release-trigger sound while the note still waits. That note-off reaches the waiting
    // note, and nothing else.
    constexpr int kReleaseWeight = 4;
    // A sound of its own length, far beyond a short release: released early, it would be gone
    // long before.
    constexpr uint32_t kReleaseFrames = 3 * kSettleFrames;
    GigBuilder gig;
    InstrumentPlan& plan = gig.AddInstrument();
    plan.AddRegion(60, 60, AddTone(gig, 1)).UnityNote(60).Edit(ShortRelease);
    plan.AddRegion(61, 61)
        .UnityNote(61)
        .Dimension(::gig::dimension_releasetrigger, 2)
        .Samples({AddTone(gig, 2),
                  gig.AddSample({.frames = kReleaseFrames,
                                 .signal = Constant(kReleaseWeight * kValuePerWeight)})})
        .Edit([](::gig::DimensionRegion& cell) {
            ShortRelease(cell);
            cell.ReleaseTriggerDecay = 200;  // Not quieter for the time the key was held.
        });
    plan.AddRegion(62, 62, AddTone(gig, 8)).UnityNote(62).Edit(ShortRelease);

    for (const unsigned block : {1u, 7u}) {
        SCOPED_TRACE(testing::Message() << "blocks of " << block);
        EngineRig rig;
        Fill(rig, 3, {61, 60, 62}, gig);
        rig.Render(kSettleFrames, block);
        rig.NoteOn(61);
        rig.Render(block, block);
        rig.engine().Suspend(RegionOf(rig, 62));

        rig.NoteOff(61);
        std::string printed = Printed([&] { rig.Render(block, block); });
        // The key's first voice still fades out, and the note waits.
        EXPECT_EQ(rig.Voices(), 3);
        // By now the victim has faded out, and the waiting note has started, been let go and
        // ended its short release; the release-trigger sound plays on at its weight.
        Recording out;
        printed += Printed([&] { out = rig.Render(kSettleFrames, block); });
        EXPECT_NEAR(WeightOf(out.left.back()), 1 + kReleaseWeight, 0.05);
        EXPECT_EQ(rig.Voices(), 2);
        // Until its sample ends.
        printed += Printed([&] { out = rig.Render(kReleaseFrames - kSettleFrames, block); });
        EXPECT_EQ(printed, "");
        EXPECT_EQ(Heard(rig), 1);
        EXPECT_EQ(rig.Voices(), 1);
    }
}

TEST(Stealing, EveryKillInBlocksShorterThanItsFadeOutFadesOut) {
    // The voice of key 60, weight 1, is cut off by a theft, a note of its key group or a panic.
    // Neither it nor what follows it falls by more than a step's share of the fade-out in a frame.
    const struct {
        const char* what;
        int voices;
        std::function<void(RigChannel&)> kill;
    } kCases[] = {
        {"a theft", 1, [](RigChannel& c) { c.NoteOn(63, 127, 0); }},
        {"its key group", 2, [](RigChannel& c) { c.NoteOn(62, 127, 0); }},
        {"a panic", 2, [](RigChannel& c) { c.Control(kAllSoundOff, 0, 0); }},
    };
    // 60 and 62 share a group. The levels stay flat but for the fade-out.
    GigBuilder gig;
    InstrumentPlan& plan = gig.AddInstrument();
    for (const int key : {60, 62, 63}) {
        plan.AddRegion(key, key, AddTone(gig, key == 60 ? 1 : 4))
            .UnityNote(key)
            .Edit(FlatEnvelope)
            .KeyGroup(key == 63 ? 0 : 1);
    }
    for (const auto& c : kCases) {
        for (const unsigned block : {1u, 7u, 64u}) {
            SCOPED_TRACE(testing::Message() << c.what << ", blocks of " << block);
            EngineRig rig;
            Fill(rig, c.voices, {60}, gig);
            rig.Render(1001, 256);
            c.kill(rig);
            const std::vector<float> out = rig.Render(512, block).left;
            double steepest = 0;
            for (size_t i = 1; i < out.size(); ++i) {
                steepest = std::max(steepest, WeightOf(out[i - 1]) - WeightOf(out[i]));
            }
            // At most 32 / 110.25 of the level in a step of 32 frames, from 1.029.
            EXPECT_LT(steepest, 1.029 / 110.25 * 1.01);
            EXPECT_GT(steepest, 0);
        }
    }
}

struct Panic {
    int controller;
    int value;
    int before;  ///< A controller turned on in an earlier cycle, or 0.
};

/// Key 61 takes the voice of key 60 at frame 10, and the panic follows at frame 100.
void PanicWhileANoteWaits(const Panic& panic) {
    EngineRig rig;
    RigChannel& other = rig.AddChannel();
    rig.Load(ToneKeys());
    if (panic.before != 0) rig.Control(panic.before, 127);
    // In mono mode a note kills the last one, and cannot take its voice.
    Fill(panic.before == kMonoModeOn ? other : rig, 1, {60});

    rig.NoteOn(61, 127, 10);
    rig.Control(panic.controller, panic.value, 100);
    Recording out;
    EXPECT_EQ(Printed([&] { out = rig.Render(); }), "");
    // Heard until the sub-fragment of the panic, as with a voice of its own.
    EXPECT_GT(WeightOf(out.left[95]), 1.5);
    EXPECT_THAT(rig.Render().left, Each(0));
    EXPECT_EQ(Heard(rig), 0);
}

TEST(Stealing, APanicAlsoSilencesANoteThatWaitsForItsVoice) {
    // Each kills every voice of the channel, the last four by a change of mode from what `before`
    // set.
    const Panic kPanics[] = {{kAllSoundOff, 0, 0},
                             {kPortamento, 127, 0},
                             {kPortamento, 0, kPortamento},
                             {kMonoModeOn, 0, 0},
                             {kPolyModeOn, 0, kMonoModeOn}};
    for (const Panic& panic : kPanics) {
        SCOPED_TRACE(testing::Message()
                     << "controller " << panic.controller << " to " << panic.value);
        PanicWhileANoteWaits(panic);
    }
}

TEST(Stealing, ANoteAfterThePanicKeepsTheVoiceThatItStole) {
    EngineRig rig;
    RigChannel& other = rig.AddChannel();
    other.Load(ToneKeys());
    Fill(rig, 3, {64});
    Press(other, {60, 63});
    rig.Render();

    // A theft and a kill each use up one of the fragment's three.
    rig.NoteOn(61, 127, 10);  // From its own channel.
    rig.Control(kAllSoundOff, 0, 100);
    rig.NoteOn(62, 127, 150);  // From the other.
    EXPECT_EQ(Heard(rig), 4 + 8);
}

TEST(Stealing, InMonoModeTheNextNoteEndsOneThatWaitsForItsVoice) {
    EngineRig rig;
    RigChannel& other = rig.AddChannel();
    rig.Load(ToneKeys());
    rig.Control(kMonoModeOn, 0);
    Fill(other, 2, {60, 63});

    rig.NoteOn(61, 127, 10);
    rig.NoteOn(62, 127, 50);
    EXPECT_EQ(Heard(rig), 4);
}

TEST(Stealing, InMonoModeTheNextNoteEndsOneLetGoAsItWaitsForItsVoice) {
    EngineRig rig;
    RigChannel& other = rig.AddChannel();
    rig.Load(ToneKeys(EndlessRelease));
    rig.Control(kMonoModeOn, 0);
    Fill(other, 2, {60, 63});

    rig.NoteOn(61, 127, 10);
    rig.NoteOff(61, 20);
    rig.NoteOn(62, 127, 50);
    EXPECT_EQ(Heard(rig), 4);
}

/// Tones of weight 1, 2, 4 ... on the keys from 60 up, with 61 and 62 in key group 1 and 63 in
/// group 2.
GigBuilder GroupedToneKeys() {
    constexpr int kGroups[] = {0, 1, 1, 2, 0};
    GigBuilder gig;
    InstrumentPlan& drums = gig.AddInstrument();
    for (int i = 0; i < static_cast<int>(std::size(kGroups)); ++i) {
        drums.AddRegion(60 + i, 60 + i, AddTone(gig, 1 << i))
            .UnityNote(60 + i)
            .Edit(ShortRelease)
            .KeyGroup(kGroups[i]);
    }
    return gig;
}

struct GroupNotes {
    const char* what;
    int voices;
    std::initializer_list<int> sounding;  ///< Since an earlier cycle.
    int first;                            ///< At frame 10.
    int second;                           ///< At frame 100.
    double before;                        ///< The weight heard at frame 95.
    long after;
    bool refused = false;  ///< The second note finds the fragment's voices used up.
};

TEST(Stealing, AKeyGroupCutsOffANoteThatWaitsForItsVoice) {
    // At frame 95 the first note sounds, as does the victim of the second, and the victim of the
    // first has nearly faded out. A kill and a theft each use one of the fragment's voices.
    const GroupNotes kCases[] = {
        {"a waiting note, then another of its group", 2, {60, 64}, 61, 62, 2 + 16, 4},
        {"a waiting note, then the same again", 2, {60, 64}, 61, 61, 2 + 16, 2},
        {"a waiting note, then one of its group that finds no voice", 1, {60}, 61, 62, 2, 0, true},
        {"a note with a voice, then a waiting one", 3, {60, 64}, 61, 62, 2 + 1 + 16, 4 + 16},
        {"a waiting note, then one of another group", 2, {60, 64}, 61, 63, 2 + 16, 2 + 8},
    };
    for (const GroupNotes& notes : kCases) {
        SCOPED_TRACE(notes.what);
        EngineRig rig;
        Fill(rig, notes.voices, notes.sounding, GroupedToneKeys());
        rig.NoteOn(notes.first, 127, 10);
        rig.NoteOn(notes.second, 127, 100);
        Recording out;
        EXPECT_EQ(Printed([&] { out = rig.Render(); }),
                  notes.refused ? "Max. voice thefts per audio fragment reached (you may raise "
                                  "CONFIG_MAX_VOICES).\n"
                                : "");
        EXPECT_NEAR(WeightOf(out.left[95]), notes.before, 0.5);
        EXPECT_EQ(Heard(rig), notes.after);
    }
}

TEST(Stealing, AlsoTakesTheFrozenVoiceOfAMutedChannel) {
    EngineRig rig;
    RigChannel& second = rig.AddChannel();
    Fill(rig, 2, {60, 61});
    second.Load(ToneKeys());
    rig.channel.SetMute(1);

    second.NoteOn(62);
    EXPECT_EQ(Heard(rig), 4);
    rig.channel.SetMute(0);
    EXPECT_EQ(Heard(rig), 2 + 4);
}

}  // namespace
}  // namespace Varnox::test
