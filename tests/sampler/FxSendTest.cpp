/*
 * Checks effect sends from their creation to the sound they produce. A send taps the signal of its
 * engine channel at its own level and adds it to channels of the audio device or feeds it to a
 * master effect. Tests add sends to a channel, change level or routing, and read the result from
 * the send, the listener reports or the rendered levels.
 */
#include "effects/EffectChain.h"
#include "sampler/SamplerFixture.h"
#include "support/TestEffect.h"

namespace Varnox::test {
namespace {

using testing::ElementsAre;

using FxSends = SamplerFixture;

TEST_F(FxSends, IdFollowsTheHighestAndCountsReachTheSamplersListeners) {
    // Takes index 0, so that the reports must carry the index 1 of the channel under test.
    sampler->AddSamplerChannel();
    SamplerChannel* channel = AddChannel(nullptr, nullptr);
    channel->SetEngineType("FakeEngine");
    EngineChannel& sends = Fake(channel);
    reports.Take();

    FxSend* first = sends.AddFxSend(91, "reverb");
    EXPECT_EQ(first->Id(), 0u);
    EXPECT_EQ(sends.AddFxSend(93, "chorus")->Id(), 1u);
    sends.RemoveFxSend(first);
    // Id 2 is one more than the highest in use. The freed 0 is not given out again, and the count
    // of 1 would have collided with the chorus.
    EXPECT_EQ(sends.AddFxSend(127, "delay")->Id(), 2u);
    EXPECT_EQ(ErrorOf([&] { sends.AddFxSend(128, ""); }), "Invalid MIDI controller 128");
    // Four changes give four reports; the refused controller adds none.
    EXPECT_THAT(reports.Take(), ElementsAre("sends 1 1", "sends 1 2", "sends 1 1", "sends 1 2"));
}

TEST_F(FxSends, OnlyTheLevelRaisesTheChangedFlag) {
    FxSend& send = *Fake(AddChannel(nullptr, nullptr)).AddFxSend(91, "reverb");
    // Reads and clears the flag, so that each check sees only the calls since the last one.
    const auto takeFlag = [&] {
        const bool changed = send.IsInfoChanged();
        send.SetInfoChanged(false);
        return changed;
    };
    send.SetName("hall");
    send.SetMidiController(92);
    send.SetDestinationChannel(0, 1);
    send.Reset();
    EXPECT_FALSE(takeFlag());

    send.SetLevel(1.5f);
    EXPECT_TRUE(takeFlag());
    EXPECT_EQ(send.Level(), 1.5f);
    // The byte type selects the MIDI form of SetLevel, where 127 is full level and 255 is limited
    // to it. The float form above accepts levels beyond 1.
    for (const uint8_t value : {127, 255}) {
        send.SetLevel(value);
        EXPECT_TRUE(takeFlag());
        EXPECT_FLOAT_EQ(send.Level(), 1);
    }
}

TEST_F(FxSends, StartOnTheLastChannelsOfTheDevice) {
    auto* audio = AddAudio("6");
    auto* midi = AddMidi();
    FxSend& send = *Fake(AddChannel(audio, midi)).AddFxSend(91, "");
    send.SetLevel(0.5f);
    NoteOn(midi);
    // The two send channels start at 6 - 2 = 4, clear of the dry signal on channels 0 and 1.
    EXPECT_THAT(Levels(audio), ElementsAre(1, 1, 0, 0, 0.5f, 0.5f));

    send.SetDestinationChannel(0, 2);
    // The update must keep the explicit route to channel 2 and leave the second one on channel 5.
    send.UpdateChannels();
    EXPECT_THAT(Levels(audio), ElementsAre(1, 1, 0.5f, 0, 0, 0.5f));
}

TEST_F(FxSends, BadRoutingChangesNothing) {
    SamplerChannel* channel = AddChannel(nullptr, nullptr);
    FxSend& send = *Fake(channel).AddFxSend(91, "");
    const auto route = [&](int source, int destination) {
        return ErrorOf([&] { send.SetDestinationChannel(source, destination); });
    };
    // Without a device the limit is the engine channel's own two channels, so 2 is the first
    // invalid destination.
    EXPECT_EQ(route(0, 2),
              "there is no audio device yet, so you cannot set a FxSend destination channel higher "
              "than the engine channel's amount of channels");
    EXPECT_EQ(ErrorOf([&] { send.SetDestinationMasterEffect(0, 0); }),
              "Could not assign FX Send to master effect chain 0: effect chain doesn't exist.");

    channel->SetAudioOutputDevice(AddAudio("6"));
    for (const int source : {-1, 2}) {
        EXPECT_EQ(route(source, 0), "Cannot alter FxSend routing, source channel out of bounds");
        EXPECT_EQ(send.DestinationChannel(source), -1);
    }
    for (const int destination : {-1, 6}) {
        EXPECT_EQ(route(0, destination),
                  "Cannot alter FxSend routing, destination channel out of bounds");
    }
    // The chain now exists but is empty, which leads to the second message, about the effect.
    channel->GetAudioOutputDevice()->AddMasterEffectChain();
    EXPECT_EQ(
        ErrorOf([&] { send.SetDestinationMasterEffect(0, 3); }),
        "Could not assign FX Send to master effect 3 of effect chain 0: effect doesn't exist.");

    // The send was made without a device and stays on 0 and 1 when the one with six channels
    // arrives. Failed calls must not have moved it either.
    EXPECT_EQ(send.DestinationChannel(0), 0);
    EXPECT_EQ(send.DestinationChannel(1), 1);
    EXPECT_EQ(send.DestinationMasterEffectChain(), -1);
}

TEST_F(FxSends, CycleRunsTheEnginesAndThenTheMasterEffects) {
    auto* audio = AddAudio();
    auto* midi = AddMidi();
    TestEffect twice(2, 2, 2), tenfold(2, 2, 10);
    EffectChain* chain = audio->AddMasterEffectChain();
    chain->AppendEffect(&twice);
    chain->AppendEffect(&tenfold);
    FxSend& send = *Fake(AddChannel(audio, midi)).AddFxSend(91, "");
    send.SetLevel(0.5f);
    NoteOn(midi);

    send.SetDestinationMasterEffect(0, 0);
    // The send enters the first effect: 0.5 * 2 * 10 = 10, plus the dry 1. Entering at the second
    // effect below skips the doubling: 0.5 * 10 = 5, plus 1.
    EXPECT_THAT(Levels(audio), ElementsAre(11, 11));
    send.SetDestinationMasterEffect(0, 1);
    EXPECT_THAT(Levels(audio), ElementsAre(6, 6));
}

}  // namespace
}  // namespace Varnox::test
