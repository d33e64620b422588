// Every kind of thread at once, for the sanitizers to watch: two audio threads, MIDI, the server,
// the loader, an editor, statistics, and the disk threads.

#include <gtest/gtest.h>

#include <random>
#include <thread>

#include "ControlLock.h"
#include "RemoteEditor.h"
#include "common/global_private.h"
#include "engines/gig/Stream.h"
#include "support/EngineRig.h"
#include "support/OpenFiles.h"

namespace Varnox::test {
namespace {

using namespace std::chrono_literals;

constexpr int kChannels = 4;
constexpr int kCommands = 150;

/// Repeats a step on a thread of its own, for as long as it lives.
class Repeater {
public:
    // The jthread asks for a stop and joins when the Repeater is destroyed, so step may refer to
    // objects that were declared before it.
    Repeater(std::chrono::microseconds pause, std::function<void()> step)
        : thread([=](std::stop_token stop) {
              for (; !stop.stop_requested(); std::this_thread::sleep_for(pause)) step();
          }) {}

private:
    std::jthread thread;
};

/// Two instruments with a streamed sample in common, and a short one.
GigBuilder TwoInstruments() {
    GigBuilder gig;
    // Longer than the 32768 frames a cache holds, and under keys 0 to 83 of both instruments, so
    // that voices of either stream the same sample.
    const SampleId streamed = gig.AddSample({.frames = 60'000, .loop = {35'000, 20'000}});
    for (const SampleId other :
         {gig.AddSample({.frames = 50'000, .channels = 2, .compressed = true}),
          gig.AddSample({.loop = {0, 1000}})}) {
        InstrumentPlan& plan = gig.AddInstrument();
        plan.AddRegion(0, 83, streamed);
        plan.AddRegion(84, 127, other);
    }
    return gig;
}

// Key 90 lies in the region that differs between the instruments. An even choice announces a
// change without making one; an odd one gives the cell one of the file's three samples and
// announces the whole file as changed.
void EditAtRandom(RemoteEditor& editor, ::gig::Instrument& instrument, unsigned choice) {
    ::gig::DimensionRegion* const cell = CellOf(instrument, 90);
    if (choice % 2 == 0) {
        editor.Change(cell, "gig::DimensionRegion", [] {});
        return;
    }
    editor.Change(instrument.GetFile(), "gig::File",
                  [&] { editor.GiveSample(cell, SampleAt(instrument, choice % 3)); });
}

TEST(LifetimeStress, EverythingAtOnceLeavesNothingBehind) {
    RigSampler rig;
    const RemoteEditor::Kind remoteEditors;
    GLOBAL_MAX_VOICES = GLOBAL_MAX_STREAMS = 24;  // Engines come and go, and stay cheap so.
    InstrumentEditorFactory::SetPluginDirectory(rig.directory.Path());
    // The fourth path does not exist, so about one load in four fails.
    const std::string files[] = {rig.Write(TwoInstruments()), rig.Write(TwoInstruments()),
                                 rig.Write(TwoInstruments()), rig.directory.Path("missing.gig")};
    FakeAudioDevice* const devices[] = {&rig.AddDevice({.fragment = 256}),
                                        &rig.AddDevice({.fragment = 512})};

    // Seeded from GoogleTest, so the sequence of commands can be repeated, though not the timing
    // of the threads.
    std::mt19937 random(testing::UnitTest::GetInstance()->random_seed());
    SCOPED_TRACE(testing::UnitTest::GetInstance()->random_seed());
    const auto anyInstrument = [&] {
        return InstrumentManager::instrument_id_t{files[random() % 4], unsigned(random() % 2)};
    };
    const auto addChannel = [&] {
        SamplerChannel* const channel = rig.sampler.AddSamplerChannel();
        channel->SetEngineType("gig");
        channel->SetMidiInput(&rig.midi, 0, midi_chan_all);
        // The load starts before the channel has a device, so it races with the connection to an
        // engine below.
        InstrumentManager::LoadInstrumentInBackground(anyInstrument(), channel->GetEngineChannel());
        channel->SetAudioOutputDevice(devices[random() % 2]);
        return channel;
    };
    SamplerChannel* channels[kChannels];
    for (SamplerChannel*& channel : channels) channel = addChannel();

    RemoteEditor* editor = &RemoteEditor::Open({files[0], 0});
    std::future<void> edit;
    std::atomic<int> audibleCycles = 0;
    const auto render = [&](FakeAudioDevice* device) {
        device->Render();
        for (const float sample : device->Samples(0)) ASSERT_TRUE(std::isfinite(sample));
        audibleCycles += device->Samples(0).back() != 0;
    };
    {
        const Repeater first(1ms, [&] { render(devices[0]); });
        const Repeater second(1ms, [&] { render(devices[1]); });
        const Repeater statistics(3ms, [&] { rig.sampler.fireStatistics(); });
        // The player has a generator of its own, since std::mt19937 is not thread-safe and random
        // belongs to the command loop. Keys 78 to 89 straddle the border at 84 between the two
        // samples, and the note-off draws its key anew, so notes overlap and go on sounding.
        const Repeater player(2ms, [&, keys = std::mt19937()]() mutable {
            rig.midi.GetPort(0)->DispatchNoteOn(78 + keys() % 12, 100, 0);
            rig.midi.GetPort(0)->DispatchNoteOff(78 + keys() % 12, 0, 0);
        });

        // The lock ends with the body and the pause comes after it, so other threads get at least
        // 4 ms a round to take the lock.
        for (int i = 0; i < kCommands; ++i, std::this_thread::sleep_for(4ms)) {
            const ControlLock lock;
            SamplerChannel*& slot = channels[random() % kChannels];
            EngineChannel& channel = *slot->GetEngineChannel();
            const auto id = anyInstrument();
            const bool editorIdle = !edit.valid() || edit.wait_for(0s) == std::future_status::ready;
            // Sixteen values give the weights: the edits and the direct load have two each, and
            // the background load gets the remaining four.
            switch (random() % 16) {
                case 0: channel.GetEngine()->SetMaxVoices(1 + random() % 40); break;
                case 1: channel.GetEngine()->SetMaxDiskStreams(random() % 40); break;
                case 2: channel.Reset(); break;
                case 3: channel.SetMute(random() % 3 == 0); break;
                case 4: slot->SetAudioOutputDevice(devices[random() % 2]); break;
                case 5:
                    rig.sampler.RemoveSamplerChannel(slot);
                    slot = addChannel();
                    break;
                case 6:
                    gig::Engine::instruments().SetModeInBackground(
                        {files[1], id.Index}, InstrumentManager::mode_t(random() % 3));
                    break;
                case 7:
                    editor->Quit();
                    edit = {};
                    editor = &RemoteEditor::Open({files[0], id.Index});
                    editor->SendNoteOnToSampler(80, 100);
                    break;
                case 8:
                case 9:
                    if (!editorIdle) break;
                    // The choice is drawn here, on the thread that owns random, and not inside the
                    // edit.
                    edit = editor->Start([choice = random()](auto& editor, auto& instrument) {
                        EditAtRandom(editor, instrument, choice);
                    });
                    break;
                case 10:
                case 11:
                    channel.PrepareLoadInstrument(id.FileName.c_str(), id.Index);
                    try {
                        channel.LoadInstrument();
                        gig::Engine::instruments().GetInstrumentInfo(id);
                    } catch (const Exception&) {
                        // Only the path without a file may fail; another exception counts as an
                        // error.
                        EXPECT_EQ(id.FileName, files[3]);
                    }
                    break;
                default: InstrumentManager::LoadInstrumentInBackground(id, &channel);
            }
        }
        editor->Quit();
        // The channels go while both audio threads, the player and the statistics still run. At
        // the end of the block the lock is destroyed first, and then the repeaters join.
        const ControlLock lock;
        rig.sampler.RemoveAllSamplerChannels();
        InstrumentManager::CancelBackgroundWork();
    }
    // Case 6 can leave the instruments of files[1] persistent, and those would keep their file
    // open. The background work is cancelled by now, so none of it can set the mode again.
    for (const unsigned index : {0, 1})
        gig::Engine::instruments().SetMode({files[1], index}, InstrumentManager::ON_DEMAND);

    EXPECT_GT(audibleCycles, 0);
    EXPECT_EQ(OpenFiles(rig.directory.Path()), 0);
    EXPECT_EQ(gig::Stream::TotalStreams, 0);
}

}  // namespace
}  // namespace Varnox::test
