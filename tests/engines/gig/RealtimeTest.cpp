/*
 * Renders cycles while a `RealtimeWatch` counts heap calls and locks, and expects none of either.
 * The first test provokes both, so that a count of zero in the others means something. The second
 * feeds random MIDI to two channels, with the loading and the disk work outside the watched part.
 * In the third, another thread edits a region while the test's thread selects an instrument map,
 * plays and renders.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <random>
#include <thread>

#include "ControlLock.h"
#include "common/Path.h"
#include "drivers/midi/MidiInstrumentMapper.h"
#include "drivers/midi/VirtualMidiDevice.h"
#include "engines/gig/InstrumentResourceManager.h"
#include "support/BusyPlay.h"
#include "support/EngineRig.h"
#include "support/RealtimeWatch.h"
#include "support/WaitUntil.h"

namespace Varnox::test {
namespace {

using namespace gig::midi;

/// At any frame of a cycle, or a little beyond.
void SendRandomMessage(EngineRig& rig, std::minstd_rand& random, unsigned frames) {
    // With 512 frames this gives 0 to 513, of which 512 and 513 lie past the last frame, 511.
    const auto frame = static_cast<int>(random() % (frames + 2));
    rig.midi.Send(RandomMessage(random), frame);
}

TEST(RealtimeWatch, SeesAllocationsAndLocksInsideTheLibrary) {
    const RealtimeWatch watch;
    Path::fromPosix("/needs/a/list");
    const ControlLock lock;
    const Offences offences = watch.Seen();
    EXPECT_GT(offences.heapCalls, 0u);
    EXPECT_GT(offences.locks, 0u);
}

TEST(AudioPath, TakesAnyMidiWithoutAllocatingOrLockingAndEndsInSilence) {
    constexpr unsigned kFragment = 512;
    EngineRig rig({.fragment = kFragment});
    RigChannel& second = rig.AddChannel();
    second.channel.AddFxSend(91, "");
    // Low limits, so that the voices run out within the 2000 cycles; the check for a maximum of 24
    // relies on it.
    rig.engine().SetMaxVoices(24);
    rig.engine().SetMaxDiskStreams(12);
    const std::string files[] = {rig.Write(BusyInstrument()), rig.Write(BusyInstrument())};
    second.Load(files[0]);

    std::minstd_rand random(1);
    float peak = 0;
    for (int cycle = 0; cycle < 2000; ++cycle) {
        if (cycle % 250 == 0) rig.Load(files[cycle / 250 % 2]);  // leaves orphans
        // Muted at cycles 400, 900, 1400 and 1900. The last one still holds after the loop, hence
        // the unmuting there.
        if (cycle % 100 == 0) second.channel.SetMute(cycle % 500 == 400);
        const unsigned frames = 1 + random() % kFragment;
        const uint8_t masterVolume[] = {0xF0, 0x7F, 0x7F, 0x04, 0x01, 0x00, 0x20, 0xF7};

        Offences offences;
        {
            // The watch has a block of its own, so that the loading, the assertions and the disk
            // work around it are not counted.
            const RealtimeWatch watch;
            for (auto left = random() % 6; left > 0; --left) SendRandomMessage(rig, random, frames);
            // Lengths of 1 to 8 bytes: only 8 includes the closing 0xF7, the others are cut short.
            rig.midi.GetPort(0)->DispatchSysex(masterVolume, 1 + random() % sizeof masterVolume);
            rig.device.Render(frames);
            offences = watch.Seen();
        }
        ASSERT_EQ(offences.heapCalls, 0u) << "cycle " << cycle;
        ASSERT_EQ(offences.locks, 0u) << "cycle " << cycle;
        for (const float sample : rig.device.Samples(0)) {
            ASSERT_TRUE(std::isfinite(sample)) << "cycle " << cycle;
            peak = std::max(peak, sample);
        }
        rig.engine().CatchUpWithDisk();
    }
    EXPECT_GT(peak, 0.1f);
    EXPECT_EQ(rig.engine().VoiceCountMax(), 24) << "nothing was stolen";
    EXPECT_GT(rig.engine().DiskStreamCountMax(), 0);

    second.channel.SetMute(0);
    rig.Render();
    for (RigChannel* channel : {static_cast<RigChannel*>(&rig), &second})
        channel->Control(kAllSoundOff, 0, 1);
    EXPECT_TRUE(rig.RenderUntilSilent());
}

// What reaches a cycle from the control side, where the easy way would be a lock or a signal.
TEST(AudioPath, ServesEditorsAndMapSelectionWithoutAllocatingOrLocking) {
    EngineRig rig;
    const std::string path = rig.Write(BusyInstrument());
    rig.Load(path);
    ::gig::Region* region = gig::Engine::instruments().Resource({path, 0})->GetRegion(60);
    VirtualMidiDevice keyboard;
    rig.channel.Connect(&keyboard);
    const auto map = static_cast<uint8_t>(MidiInstrumentMapper::AddMap("Strings"));

    Offences offences;
    {
        // Outlives the thread that sets it: locals are destroyed in reverse order, and the
        // destructor of `jthread` joins.
        std::atomic<bool> edited = false;
        const std::jthread editor([&] {
            // The voice comes from the rendering in the loop below, which in turn goes on until
            // this thread has set `edited`.
            EXPECT_TRUE(WaitUntil([&] { return rig.Voices() > 0; }));
            rig.engine().Suspend(region);
            rig.engine().Resume(region);
            edited = true;
        });

        const RealtimeWatch watch;
        for (const uint8_t id : {uint8_t{99}, map}) {  // There is no map 99.
            const uint8_t selectMap[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x10, 0x15, id};
            rig.midi.GetPort(0)->DispatchSysex(selectMap, sizeof selectMap);
        }
        keyboard.SendNoteOnToSampler(60, 100);
        rig.NoteOn(61);
        EXPECT_TRUE(WaitUntil([&] {
            rig.device.Render();
            return edited && !rig.channel.UsesNoMidiInstrumentMap();
        }));
        offences = watch.Seen();
    }
    // The keyboard is destroyed before the rig, so the channel has to let go of it here.
    rig.channel.Disconnect(&keyboard);
    EXPECT_EQ(offences.heapCalls, 0u);
    EXPECT_EQ(offences.locks, 0u);
}

}  // namespace
}  // namespace Varnox::test
