/*
 * Checks where a channel's sound ends up, by reading the weight of the sounding tones on each
 * output of the device. Key 60 weighs 1, 62 weighs 4 and 67 weighs 128, so a sum tells which tones
 * reached an output. The tests move outputs, set the pan, and feed FX sends to other outputs or to
 * a master effect, also when that destination has gone.
 */
#include <gmock/gmock.h>

#include <limits>

#include "FxSend.h"
#include "Tones.h"
#include "effects/EffectChain.h"
#include "support/ErrorOf.h"
#include "support/TestEffect.h"

namespace Varnox::test {
namespace {

using testing::ElementsAre;

/// Lets the mix settle, and returns the weight on each output of the device.
std::vector<long> Outputs(RigChannel& channel) {
    channel.Render(kSettleFrames);
    std::vector<long> weights;
    for (unsigned i = 0; i < channel.device.ChannelCount(); ++i) {
        weights.push_back(std::lround(WeightOf(channel.device.Samples(i).back())));
    }
    return weights;
}

TEST(Routing, OutputsMoveUnderASoundingNoteAndBadOnesAreRefused) {
    EngineRig rig({.outputs = 4});
    rig.Load(ToneKeys());
    rig.NoteOn(62);
    EXPECT_THAT(Outputs(rig), ElementsAre(4, 4, 0, 0));

    // Only the left side moves, from output 0 to 3. The refused calls after it must leave the
    // routing as it is, hence 0, 4, 0, 4.
    rig.channel.SetOutputChannel(0, 3);
    EXPECT_EQ(ErrorOf([&] { rig.channel.SetOutputChannel(1, 4); }),
              "Invalid audio output device channel 4");
    EXPECT_EQ(ErrorOf([&] { rig.channel.SetOutputChannel(2, 0); }),
              "Invalid engine audio channel 2");
    EXPECT_EQ(ErrorOf([&] { rig.channel.OutputChannel(2); }), "Invalid engine audio channel 2");
    EXPECT_THAT(Outputs(rig), ElementsAre(0, 4, 0, 4));

    rig.channel.DisconnectAudioOutputDevice();
    EXPECT_EQ(rig.channel.OutputChannel(0), -1);
    EXPECT_EQ(ErrorOf([&] { rig.channel.SetOutputChannel(0, 0); }),
              "No audio output device connected yet.");
}

TEST(Routing, PanIsKeptInMidiSteps) {
    EngineRig rig;
    // Steps of 1/64, from -1 to 63/64. -0.03 is -1.92 steps and is kept as -1, towards the centre.
    // The last two are beyond any integer, and converting them without a limit would be undefined.
    const std::pair<float, float> kSteps[] = {{1, 63 / 64.0f},
                                              {-1, -1},
                                              {-0.03f, -1 / 64.0f},
                                              {1e30f, 63 / 64.0f},
                                              {-std::numeric_limits<float>::infinity(), -1}};
    for (const auto& [given, kept] : kSteps) {
        rig.channel.Pan(given);
        EXPECT_EQ(rig.channel.Pan(), kept);
    }
}

TEST(FxSend, AddsOnlyItsOwnChannelAtTheLevelOfItsController) {
    EngineRig rig({.outputs = 4});
    RigChannel& dry = rig.AddChannel();
    rig.Load(ToneKeys());
    dry.Load(ToneKeys());
    rig.NoteOn(67);
    dry.NoteOn(60);

    FxSend* send = rig.channel.AddFxSend(91, "Reverb");
    EXPECT_THAT(Outputs(rig), ElementsAre(129, 129, 0, 0));

    rig.Control(91, 32);
    rig.Control(92, 127);
    rig.channel.SetOutputChannel(1, 0);
    // Output 0 gets both sides of the 128 and the dry channel's 1, output 1 only that 1. The send
    // adds about 128 * 32 / 127, rounded to 32, on outputs 2 and 3, whatever controller 92 and the
    // moved output do.
    EXPECT_THAT(Outputs(rig), ElementsAre(257, 1, 32, 32));
    EXPECT_TRUE(send->IsInfoChanged());

    EXPECT_EQ(ErrorOf([&] { rig.channel.AddFxSend(200, ""); }), "Invalid MIDI controller 200");
    rig.channel.RemoveFxSend(send);
    // Also shows that the refused send on controller 200 was not kept.
    EXPECT_EQ(rig.channel.GetFxSend(0), nullptr);
    EXPECT_THAT(Outputs(rig), ElementsAre(257, 1, 0, 0));
}

TEST(FxSend, AnnouncesEveryChangeOfTheirNumber) {
    // Declared before the rig, so that it outlives the sampler that calls it.
    struct : FxSendCountListener {
        void FxSendCountChanged(int channel, int count) override {
            heard.emplace_back(channel, count);
        }
        std::vector<std::pair<int, int>> heard;
    } listener;
    EngineRig rig;
    gig::EngineChannel& channel = rig.AddChannel().channel;
    rig.sampler.AddFxSendCountListener(&listener);

    FxSend* first = channel.AddFxSend(91, "");
    FxSend* second = channel.AddFxSend(93, "");
    channel.RemoveFxSend(first);
    EXPECT_EQ(channel.GetFxSend(0), second);
    EXPECT_THAT(listener.heard, ElementsAre(std::pair(1, 1), std::pair(1, 2), std::pair(1, 1)));
}

TEST(FxSend, FeedsAMasterEffectAndReportsOneThatHasGone) {
    TestEffect effect(2, 1, 2);  // Doubles the left side.
    EngineRig rig;
    EffectChain* chain = rig.device.AddMasterEffectChain();
    chain->AppendEffect(&effect);
    rig.Load(ToneKeys());
    FxSend* send = rig.channel.AddFxSend(91, "");
    send->SetLevel(0.25f);
    send->SetDestinationMasterEffect(0, 0);
    rig.NoteOn(62);
    // A quarter of 4 goes into the effect and comes back doubled on the left, 4 + 2. Nothing is
    // added on the right.
    EXPECT_THAT(Outputs(rig), ElementsAre(6, 4));

    // The send keeps its destination when the effect goes. A cycle then reports the left side only
    // and leaves the send out, while the channel's own sound plays on.
    chain->RemoveEffect(0);
    EXPECT_EQ(Printed([&] { rig.Render(); }),
              "Engine::RouteAudio() Error: invalid FX send (L) destination effect 0 of effect "
              "chain 0\n");
    rig.device.RemoveMasterEffectChain(0);
    EXPECT_EQ(Printed([&] { rig.Render(); }),
              "Engine::RouteAudio() Error: invalid FX send (L) destination effect chain 0\n");
    EXPECT_THAT(Outputs(rig), ElementsAre(4, 4));
}

TEST(FxSend, FollowsItsChannelToADeviceWithLongerFragmentsAndFewerOutputs) {
    EngineRig rig({.fragment = 128, .outputs = 3});
    rig.channel.AddFxSend(91, "")->SetLevel(1.0f);
    rig.channel.AddFxSend(93, "")->SetLevel(1.0f);

    // The sends were made for three outputs, and a right side that goes to output 2 finds only 0
    // and 1 here. They were also made for 128 frames and now have to carry 2048.
    FakeAudioDevice& stereo = rig.AddDevice({.fragment = 2048});
    rig.samplerChannel.SetAudioOutputDevice(&stereo);
    rig.Load(ToneKeys());
    rig.NoteOn(60);
    EXPECT_EQ(Printed([&] { stereo.Render(); }),
              "Engine::RouteAudio() Error: invalid FX send (R) destination channel (1->2)\n");

    // The first send's left side arrives, and nothing after the broken one.
    EXPECT_NEAR(WeightOf(stereo.Samples(0).back()), 1, 1e-3);
    EXPECT_NEAR(WeightOf(stereo.Samples(1).back()), 2, 1e-3);
}

}  // namespace
}  // namespace Varnox::test
