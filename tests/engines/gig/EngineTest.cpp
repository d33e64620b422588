/*
 * Drives the GIG engine through sampler channels on a fake audio device and checks what still
 * sounds after limits, wiring, instruments or suspensions change. Each tone has a weight and Heard
 * adds up the weights found in the output, so one number tells which notes play: 3 is key 60 with
 * weight 1 plus key 61 with weight 2. Notes and controllers wait as events until the engine
 * renders, so where a Render or Heard stands between the calls is part of each case. The
 * suspension tests either render here while another thread suspends, or suspend with no rendering
 * at all. The last test lets audio, MIDI and statistics threads run against a main thread that
 * rewires the channels.
 */
#include <gmock/gmock.h>

#include <atomic>
#include <future>
#include <limits>
#include <thread>

#include "Tones.h"
#include "engines/EngineFactory.h"
#include "engines/TemporaryEngine.h"
#include "engines/gig/InstrumentResourceManager.h"
#include "support/ErrorOf.h"
#include "support/WaitUntil.h"

namespace Varnox::test {
namespace {

using namespace gig::midi;
using testing::Each;
using testing::HasSubstr;

// Long enough that a note is still sounding after the renders of 40'000 frames below, by which
// time it plays from its disk stream.
constexpr uint32_t kStreamedFrames = 100'000;

/// Streamed tones of weight 1 and 2 on keys 60 and 61.
GigBuilder StreamedKeys() {
    GigBuilder gig;
    InstrumentPlan& instrument = gig.AddInstrument();
    instrument.AddRegion(60, 60, AddTone(gig, 1, kStreamedFrames));
    instrument.AddRegion(61, 61, AddTone(gig, 2, kStreamedFrames));
    return gig;
}

/// Runs `action` on a thread of its own, while this one renders.
template <class Action>
void WhileRendering(RigChannel& channel, Action action) {
    // The launch policy matters: a deferred task would report neither ready nor timeout from
    // wait_for, and the loop would render forever.
    std::future<void> done = std::async(std::launch::async, action);
    while (done.wait_for(std::chrono::microseconds(100)) != std::future_status::ready) {
        channel.device.Render();
    }
    // Rethrows here whatever `action` threw on its own thread.
    done.get();
}

TEST(Engine, WithoutADeviceDescribesItself) {
    const RigSampler rig;
    const TemporaryEngine engine("gigengine");
    EXPECT_EQ(engine->EngineName(), "GIG");
    EXPECT_EQ(engine->Description(), "Gigasampler Format Engine");
    EXPECT_EQ(engine->Version(), "1.99");

    engine->SetMaxVoices(3);
    engine->SetMaxDiskStreams(4);
    engine->Reset();
    EXPECT_EQ(engine->MaxVoices(), 3);
    EXPECT_EQ(engine->MaxDiskStreams(), 4);
    EXPECT_EQ(engine->DiskStreamCount(), 0);
    EXPECT_EQ(engine->DiskStreamBufferFillBytes(), "");
}

TEST(Engine, IsSharedByTheChannelsOfADeviceAndGoesWithTheLast) {
    EngineRig rig;
    RigChannel& second = rig.AddChannel();
    RigChannel& third = rig.AddChannel();
    RigChannel& elsewhere = rig.AddChannel(rig.AddDevice());
    EXPECT_EQ(&second.engine(), &rig.engine());
    EXPECT_NE(&elsewhere.engine(), &rig.engine());

    // Stealing finds its way by the positions of the channels that remain.
    rig.channel.DisconnectAudioOutputDevice();
    second.engine().SetMaxVoices(1);
    second.Load(ToneKeys());
    third.Load(ToneKeys());
    second.NoteOn(60);
    EXPECT_EQ(Heard(second), 1);
    // The engine may play one voice, so this note has to take the one of the second channel: 2 is
    // key 61 alone, where both together would give 3.
    third.NoteOn(61);
    EXPECT_EQ(Heard(second), 2);

    second.channel.DisconnectAudioOutputDevice();
    third.channel.DisconnectAudioOutputDevice();
    EXPECT_THAT(EngineFactory::EngineInstances(), testing::ElementsAre(&elsewhere.engine()));
    // A channel without a device must put up with notes and a reset, and add nothing to the output
    // of the device it left.
    third.NoteOn(60);
    third.channel.Reset();
    EXPECT_THAT(third.Render().left, Each(0));
}

// The failed move costs the channel its former engine too. It was that engine's last channel, so
// no instance is left at all.
TEST(Engine, ThatCannotGetTwoOutputsIsNotKept) {
    EngineRig rig;
    FakeAudioDevice& mono = rig.AddDevice({.outputs = 1});
    mono.channelLimit = 1;
    EXPECT_THAT(ErrorOf([&] { rig.samplerChannel.SetAudioOutputDevice(&mono); }),
                HasSubstr("Audio output device unable to provide 2 audio channels, cause: "));
    EXPECT_EQ(rig.channel.GetEngine(), nullptr);
    EXPECT_THAT(EngineFactory::EngineInstances(), testing::IsEmpty());
}

TEST(Engine, HasNothingToWarnOfWhereAFadeOutOutlastsAFragment) {
    // The frames that a whole fade-out needs: 2.5 ms less one frame, and at least the three
    // sub-fragments in which it takes its steps, the last of them one frame long. A shorter
    // fragment leaves the fade-out to go on into the next.
    const struct {
        unsigned rate;
        unsigned fadeOut;
    } kRates[] = {{8000, 65}, {22050, 65}, {26400, 65}, {27000, 66}, {44100, 109}, {192000, 479}};
    // At 44100 Hz, 2.5 ms are 110 whole frames, which less one gives 109. At 26400 Hz they are 66,
    // giving 65, and below that rate the minimum holds: two sub-fragments of 32 frames and one
    // frame of the third. The fragments tried are the smallest possible, one frame too short and
    // just long enough.
    for (const auto [rate, fadeOut] : kRates) {
        for (const unsigned fragment : {1u, fadeOut - 1, fadeOut}) {
            // Capturing starts before the rig exists, and the rig is gone before the text is
            // fetched, so output from both construction and destruction counts.
            testing::internal::CaptureStderr();
            { const EngineRig rig({.fragment = fragment, .rate = rate}); }
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "")
                << fragment << " frames at " << rate << " Hz";
        }
    }
}

TEST(Engine, KeepsItsEventsWhileDisabledAndPausesNest) {
    EngineRig rig;
    rig.Load(ToneKeys());
    rig.engine().Disable();
    rig.NoteOn(60);
    EXPECT_EQ(Heard(rig), 0);
    rig.engine().Enable();
    EXPECT_EQ(Heard(rig), 1);

    {
        const gig::Engine::Pause pause(&rig.engine());
        // Adding a send returns while the outer pause is still in force. The engine must stay
        // silent until `pause` is destroyed, and the held note then goes on.
        rig.channel.AddFxSend(91, "");
        EXPECT_EQ(Heard(rig), 0);
    }
    EXPECT_EQ(Heard(rig), 1);
}

TEST(Engine, ResettingAChannelSilencesAllAndForgetsOnlyItsOwnControllers) {
    EngineRig rig;
    RigChannel& second = rig.AddChannel();
    for (RigChannel* channel : std::initializer_list<RigChannel*>{&rig, &second}) {
        channel->Load(ToneKeys());
        channel->Control(kSustain, 127);
        channel->NoteOn(60);
    }
    // Rendering here also makes both channels take up their sustain pedals, so the reset below has
    // controller state to forget.
    ASSERT_EQ(Heard(rig), 2);

    // Still waiting as an event when the reset comes, so the silence below shows that pending
    // events are dropped as well.
    rig.NoteOn(61);
    rig.channel.Reset();
    EXPECT_EQ(second.Voices(), 0);
    EXPECT_EQ(rig.engine().VoiceCountMax(), 0);
    EXPECT_EQ(Printed([&] { EXPECT_THAT(rig.Render().left, Each(0)); }), "");

    // The reset channel has forgotten its pedal, so its note-off ends key 62. The second channel's
    // pedal is still down and holds key 63, whose weight of 8 is all that remains.
    rig.NoteOn(62);
    rig.NoteOff(62, 100);
    second.NoteOn(63);
    second.NoteOff(63, 100);
    EXPECT_EQ(Heard(rig), 8);
}

TEST(Engine, LimitsChangeUnderStreamingNotesAndBadOnesChangeNothing) {
    EngineRig rig;
    gig::Engine& engine = rig.engine();
    rig.Load(StreamedKeys());
    Press(rig, {60, 61});
    rig.Render(40'000);
    EXPECT_EQ(rig.channel.GetDiskStreamCount(), 2);
    EXPECT_EQ(engine.DiskStreamCount(), 2);

    EXPECT_EQ(ErrorOf([&] { engine.SetMaxVoices(0); }),
              "Maximum voices for an engine cannot be set lower than 1");
    EXPECT_EQ(ErrorOf([&] { engine.SetMaxDiskStreams(-1); }),
              "Maximum disk streams for an engine cannot be set lower than 0");
    EXPECT_EQ(ErrorOf([&] { engine.SetMaxDiskStreams(std::numeric_limits<int>::max()); }),
              "Could not allocate disk streams");
#ifndef __SANITIZE_ADDRESS__  // The sanitizers end the process where an allocation would fail.
#ifndef __SANITIZE_THREAD__
    EXPECT_EQ(ErrorOf([&] { engine.SetMaxVoices(std::numeric_limits<int>::max()); }),
              "FATAL: Could not resize voice pool!");
#endif
#endif
    // Both notes play on and the limit is as before, so a refused or failed change must leave
    // pools and voices untouched.
    EXPECT_EQ(Heard(rig), 3);
    EXPECT_EQ(engine.MaxDiskStreams(), 90);

    // A change that succeeds ends the notes that are playing, and so does the one of the voice
    // limit further down.
    engine.SetMaxDiskStreams(1);
    EXPECT_EQ(Heard(rig), 0);
    // Key 61 comes first and gets the single stream. Key 60 cannot play on past the part of its
    // sample held in memory, so after 40'000 frames just the weight of 2 is left.
    Press(rig, {61, 60});
    rig.Render(40'000);
    EXPECT_EQ(Heard(rig), 2);

    engine.SetMaxVoices(200);
    EXPECT_EQ(Heard(rig), 0);
    rig.Load(ToneKeys());
    for (int i = 0; i < 200; ++i) rig.NoteOn(60);
    EXPECT_EQ(Heard(rig), 200);
}

TEST(Suspension, TakesOneRegionOutOfPlayUntilItIsResumed) {
    EngineRig rig;
    rig.Load(StreamedKeys());
    ::gig::Region* region = RegionOf(rig, 60);
    Press(rig, {60, 60});
    rig.Render(40'000);

    // Voices of the region are playing, so the audio side has to keep running for them to end
    // while the other thread waits in Suspend.
    WhileRendering(rig, [&] { rig.engine().Suspend(region); });
    EXPECT_EQ(rig.engine().DiskStreamBufferFillBytes(), "");
    Press(rig, {60, 61});
    EXPECT_EQ(Heard(rig), 2);

    WhileRendering(rig, [&] { rig.engine().Resume(region); });
    rig.NoteOn(60);
    // Key 61 may have outrun its stream meanwhile.
    EXPECT_THAT(Heard(rig), testing::AnyOf(1, 3));
}

TEST(Suspension, NeedsNoCycleAndFindsVoicesBehindAnOrphan) {
    EngineRig rig;
    rig.Load(ToneKeys());
    rig.NoteOn(60);
    rig.Render();
    // The note of the first instrument sounds on as an orphan, the voice of an instrument its
    // channel no longer has. It accounts for the first 1 of the sum.
    rig.Load(StreamedKeys());
    Press(rig, {60, 61});
    ASSERT_EQ(Heard(rig), 1 + 1 + 2);

    // Nothing renders during this call, so it must end the region's voice without the help of an
    // audio cycle. The orphan plays on, although it was started by the same key.
    rig.engine().Suspend(RegionOf(rig, 60));
    rig.NoteOn(60);
    EXPECT_EQ(Heard(rig), 1 + 2);
}

TEST(Suspension, EndsWithAnInstrumentChangeOnAnyChannel) {
    EngineRig rig;
    RigChannel& second = rig.AddChannel();
    rig.Load(ToneKeys());
    WhileRendering(rig, [&] { rig.engine().Suspend(RegionOf(rig, 60)); });
    rig.NoteOn(60);
    EXPECT_EQ(Heard(rig), 0);

    // Loading on another channel lifts the suspension. The note refused before does not come back:
    // the sum is 1, not 2.
    second.Load(ToneKeys());
    rig.NoteOn(60);
    EXPECT_EQ(Heard(rig), 1);
}

TEST(Suspension, OfTheWholeEngineEndsEveryVoiceAndStream) {
    EngineRig rig;
    rig.Load(StreamedKeys());
    Press(rig, {60, 61});
    rig.Render(40'000);

    rig.engine().SuspendAll();
    EXPECT_EQ(rig.engine().DiskStreamBufferFillBytes(), "");
    rig.engine().Suspend(RegionOf(rig, 60));  // An editor's change within its larger one.
    Press(rig, {60, 61});
    EXPECT_EQ(Heard(rig), 0);
    // The notes pressed during the suspension were kept and start now. Key 60 stays silent because
    // its region's own suspension outlasts the larger one, which leaves the 2 of key 61.
    rig.engine().ResumeAll();
    EXPECT_EQ(Heard(rig), 2);
}

// Mostly for the sanitizers.
TEST(Engine, IsRewiredWhileMidiAudioAndStatisticsRun) {
    EngineRig rig({.outputs = 4});
    RigChannel& second = rig.AddChannel();
    const std::string path = rig.Write(StreamedKeys());
    gig::Engine& engine = rig.engine();
    rig.Load(path);
    {
        // `step` is copied into the thread, but what it captured by reference must outlive it. The
        // threads are declared in this inner block, so their destructors request a stop and join
        // before the rig is used again below.
        const auto repeat = [](auto step) {
            return std::jthread([step](const std::stop_token& stop) {
                for (int i = 0; !stop.stop_requested(); ++i) {
                    step(i);
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                }
            });
        };
        const std::jthread audio = repeat([&](int) { rig.device.Render(); });
        const std::jthread midi = repeat([&](int i) {
            std::array<uint8_t, 3> sysex = {0xF0, 0x00, 0xF7};
            rig.midi.GetPort(0)->DispatchSysex(sysex.data(), sysex.size());
            rig.channel.SendNoteOn(60 + i % 2, 100);
            second.channel.SendNoteOn(60, 100);
            rig.Control(i % 2 ? kPan : kResetAllControllers, i % 128);
        });
        const std::jthread statistics = repeat([&](int) {
            engine.DiskStreamBufferFillPercentage();
            engine.DiskStreamCount();
        });

        for (int round = 1; round <= 4; ++round) {
            second.Load(path);
            // Waits for the MIDI thread to get a note playing on the second channel, so that each
            // round changes things under live voices.
            ASSERT_TRUE(WaitUntil([&] { return second.Voices() > 0; }));
            FxSend* send = rig.channel.AddFxSend(91, "");
            // Goes through outputs 1, 2, 3 and 0, which is why the rig has four of them.
            rig.channel.SetOutputChannel(0, round % 4);
            rig.channel.Pan(0.5f);
            rig.channel.Volume(0.5f);
            rig.channel.SetMute(round % 2);
            engine.SetMaxDiskStreams(8 * round);
            engine.SetMaxVoices(4 * round);
            second.channel.DisconnectAudioOutputDevice();
            rig.channel.RemoveFxSend(send);
            rig.channel.Reset();
            // Undoes the disconnection above, so the next round finds the second channel on the
            // shared engine again.
            second.channel.Connect(&rig.device);
        }
    }
    rig.Control(kAllSoundOff, 0, 255);
    EXPECT_TRUE(rig.RenderUntilSilent());
}

}  // namespace
}  // namespace Varnox::test
