/*
 * Puts a real Sampler between fake audio, MIDI and engine parts and turns its notifications into
 * short journal texts. The helpers create devices and channels through the sampler's own calls,
 * and the recorder, which is subscribed to each sampler the fixture makes, notes what follows. A
 * test reads the texts with Take(), which also empties the journal, so a Take() after the setup
 * leaves just the reports of the next step.
 */
#pragma once

#include <gmock/gmock.h>

#include "Sampler.h"
#include "engines/EngineFactory.h"
#include "support/ErrorOf.h"
#include "support/FakeAudioDevice.h"
#include "support/FakeEngine.h"
#include "support/FakeMidiDevice.h"

namespace Varnox::test {

/// Writes down all that a sampler and its channels report.
class SamplerRecorder : public Journal,
                        ChannelCountListener,
                        EngineChangeListener,
                        AudioDeviceCountListener,
                        MidiDeviceCountListener,
                        FxSendCountListener,
                        VoiceCountListener,
                        StreamCountListener,
                        BufferFillListener,
                        TotalVoiceCountListener,
                        TotalStreamCountListener {
public:
    // Engine changes are not subscribed to here, because those listeners belong to a channel and
    // not to the sampler: ChannelAdded does it for each new channel. A channel added before this
    // call would report no engine changes.
    void ListenTo(Sampler& sampler) {
        sampler.AddChannelCountListener(this);
        sampler.AddAudioDeviceCountListener(this);
        sampler.AddMidiDeviceCountListener(this);
        sampler.AddFxSendCountListener(this);
        sampler.AddVoiceCountListener(this);
        sampler.AddStreamCountListener(this);
        sampler.AddBufferFillListener(this);
        sampler.AddTotalVoiceCountListener(this);
        sampler.AddTotalStreamCountListener(this);
    }

private:
    void ChannelCountChanged(int count) override { Add("channels", count); }
    void ChannelAdded(SamplerChannel* channel) override {
        Add("added", channel->Index());
        channel->AddEngineChangeListener(this);
    }
    void ChannelToBeRemoved(SamplerChannel* channel) override { Add("removing", channel->Index()); }
    void EngineToBeChanged(int channel) override { Add("changing engine", channel); }
    void EngineChanged(int channel) override { Add("changed engine", channel); }
    void AudioDeviceCountChanged(int count) override { Add("audio devices", count); }
    void MidiDeviceCountChanged(int count) override { Add("midi devices", count); }
    void MidiDeviceCreated(MidiInputDevice* device) override {
        Add("created ports", device->PortCount());
    }
    // The device still exists during this call, so its port count is read now and the journal
    // keeps just the number.
    void MidiDeviceToBeDestroyed(MidiInputDevice* device) override {
        Add("destroying ports", device->PortCount());
    }
    // With a channel, its index comes before the value: "voices 2 1" is one voice on channel 2.
    void FxSendCountChanged(int channel, int count) override { Add("sends", channel, count); }
    void VoiceCountChanged(int channel, int count) override { Add("voices", channel, count); }
    void StreamCountChanged(int channel, int count) override { Add("streams", channel, count); }
    void BufferFillChanged(int channel, String fill) override { Add("fill", channel, fill); }
    void TotalVoiceCountChanged(int count) override { Add("total voices", count); }
    void TotalStreamCountChanged(int count) override { Add("total streams", count); }
};

/// A real sampler with the fake engine type and the fake drivers.
class SamplerFixture : public testing::Test {
protected:
    SamplerFixture() {
        RegisterFakeEngine();
        // The manager is one instance shared by the tests of a process, so whatever an earlier
        // test left in its journal is dropped first.
        manager.journal.Take();
        NewSampler();
    }

    // This body runs before any member is destroyed, so the sampler and the drivers still exist
    // while loads are released and background work is cancelled.
    ~SamplerFixture() override {
        manager.ReleaseLoads();
        InstrumentManager::CancelBackgroundWork();
    }

    void NewSampler() {
        // Assignment alone would build the new sampler before deleting the old one, and for a
        // moment two would exist.
        sampler.reset();
        sampler = std::make_unique<Sampler>();
        reports.ListenTo(*sampler);
    }

    // The value is text so that a test can also pass a bad one, such as "-1", and see the creation
    // throw.
    FakeAudioDevice* AddAudio(const char* channels = "2") {
        return &FakeAudioDevice::Of(
            sampler->CreateAudioOutputDevice("FAKE", {{"CHANNELS", channels}}));
    }

    FakeMidiDevice* AddMidi(const char* ports = "1") {
        return &FakeMidiDevice::Of(sampler->CreateMidiInputDevice("FAKE", {{"PORTS", ports}}));
    }

    // A null device leaves that side of the channel unconnected, and without a MIDI device the
    // port and MIDI channel are ignored.
    SamplerChannel* AddChannel(AudioOutputDevice* audio, MidiInputDevice* midi,
                               unsigned midiChannel = 0, int port = 0) {
        SamplerChannel* channel = sampler->AddSamplerChannel();
        channel->SetEngineType("fake");
        if (audio) channel->SetAudioOutputDevice(audio);
        if (midi) channel->SetMidiInput(midi, port, midi_chan_t{midiChannel});
        return channel;
    }

    static FakeEngineChannel& Fake(const SamplerChannel* channel) {
        return FakeEngineChannel::Of(channel->GetEngineChannel());
    }

    static void NoteOn(FakeMidiDevice* midi, unsigned midiChannel = 0, unsigned port = 0) {
        // The low four bits of a note-on status hold the MIDI channel, so channel 3 gives 0x93.
        // From 16 on, the sum would no longer be a note-on.
        midi->Send({static_cast<uint8_t>(0x90 + midiChannel), 60, 100}, 0, port);
    }

    /// The level of each channel in the device's next cycle.
    static std::vector<float> Levels(FakeAudioDevice* audio) {
        std::vector<float> levels;
        for (const auto& channel : audio->Record(1)) levels.push_back(channel.front());
        return levels;
    }

    FakeAudioDriver audioDriver;
    FakeMidiDriver midiDriver;
    FakeInstrumentManager& manager = FakeInstrumentManager::Instance();
    SamplerRecorder reports;
    // Declared last and so destroyed first, while the recorder it reports to and the drivers are
    // still there.
    std::unique_ptr<Sampler> sampler;
};

}  // namespace Varnox::test
