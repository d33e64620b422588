#include <gmock/gmock.h>

#include "Tones.h"

namespace Varnox::test {
namespace {

using namespace gig::midi;
using testing::HasSubstr;

/// An engine of `voices` voices, with those keys sounding since an earlier cycle.
void Fill(RigChannel& channel, int voices, std::initializer_list<int> keys) {
    channel.engine().SetMaxVoices(voices);
    channel.Load(ToneKeys());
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

TEST(Stealing, VictimFadesOutInTimeWhereverTheNoteFalls) {
    const DeviceSettings kDevices[] = {{256, 44100}, {250, 22050}, {512, 96000}, {100, 44100},
                                       {64, 48000},  {33, 44100},  {1, 44100}};
    for (const DeviceSettings& settings : kDevices) {
        SCOPED_TRACE(testing::Message() << settings.fragment << " frames at " << settings.rate);
        EngineRig rig(settings);
        Fill(rig, 1, {60});  // The voices are new, and need their fade-out set up once more.

        int key = 60;
        for (const unsigned block : {settings.fragment, settings.fragment / 3 + 1}) {
            for (const unsigned frame : {0u, block / 2, block - 1}) {
                rig.NoteOn(++key, 127, static_cast<int>(frame));
                rig.Render(block);
                EXPECT_EQ(Heard(rig), 1 << (key - 60)) << "frame " << frame << " of " << block;
            }
        }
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
