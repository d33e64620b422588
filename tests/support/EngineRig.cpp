/*
 * Sets up a real sampler on fake audio and MIDI devices and plays it from the calling thread.
 * RigSampler owns the devices and files; RigChannel sends events to the MIDI port, and its Render
 * then runs the audio cycles that act on them. Between cycles Render lets the disk thread catch
 * up, so the output does not depend on how fast the disk is.
 */
#include "support/EngineRig.h"

#include <algorithm>

#include "common/global_private.h"
#include "engines/gig/Registration.h"

namespace Varnox::test {
namespace {

/// Well within what a voice has in RAM at the highest pitch, yet no disk pass for every tiny block.
constexpr size_t kFramesBetweenDiskPasses = 256;

constexpr unsigned kMidiChannels = 16;

SamplerChannel& AddGigChannel(Sampler& sampler) {
    SamplerChannel& added = *sampler.AddSamplerChannel();
    added.SetEngineType("gig");
    return added;
}

void Append(std::vector<float>& recorded, std::span<const float> samples) {
    recorded.insert(recorded.end(), samples.begin(), samples.end());
}

}  // namespace

// The limits are noted before anything else, so that the destructor can restore them whatever a
// test has set.
RigSampler::RigSampler()
    : maxVoices(GLOBAL_MAX_VOICES),
      maxStreams(GLOBAL_MAX_STREAMS),
      masterVolume(GLOBAL_VOLUME),
      midi(FakeMidiDevice::Of(sampler.CreateMidiInputDevice(FakeMidiDevice::Name(), {}))) {
    gig::RegisterEngineType();
}

RigSampler::~RigSampler() {
    GLOBAL_MAX_VOICES = maxVoices;
    GLOBAL_MAX_STREAMS = maxStreams;
    GLOBAL_VOLUME = masterVolume;
}

FakeAudioDevice& RigSampler::AddDevice(const DeviceSettings& settings) {
    return FakeAudioDevice::Of(sampler.CreateAudioOutputDevice(
        FakeAudioDevice::Name(), {{"FRAGMENTSIZE", ToString(settings.fragment)},
                                  {"SAMPLERATE", ToString(settings.rate)},
                                  {"CHANNELS", ToString(settings.outputs)}}));
}

std::string RigSampler::Write(const GigBuilder& gig) {
    // The counter gives each file its own name, so a file that is still loaded is not overwritten.
    return gig.Write(directory.Path("rig" + ToString(files++) + ".gig"));
}

RigChannel::RigChannel(RigSampler& owner, FakeAudioDevice& device)
    : owner(owner),
      device(device),
      samplerChannel(AddGigChannel(owner.sampler)),
      channel(static_cast<gig::EngineChannel&>(*samplerChannel.GetEngineChannel())),
      port(*owner.midi.GetPort(0)),
      midiChannel(samplerChannel.Index() % kMidiChannels) {
    samplerChannel.SetAudioOutputDevice(&device);
    samplerChannel.SetMidiInput(&owner.midi, 0, static_cast<midi_chan_t>(midiChannel));
}

void RigChannel::Load(const std::string& path, unsigned index) {
    channel.PrepareLoadInstrument(path.c_str(), index);
    channel.LoadInstrument();
}

void RigChannel::Load(const Wave& wave, CellEdit edit) {
    GigBuilder gig;
    RegionPlan& region = gig.AddInstrument().AddRegion(0, 127, gig.AddSample(wave));
    if (edit) region.Edit(std::move(edit));
    Load(gig);
}

void RigChannel::NoteOn(int key, int velocity, int frame) {
    port.DispatchNoteOn(key, velocity, midiChannel, frame);
}

void RigChannel::NoteOff(int key, int frame) {
    port.DispatchNoteOff(key, 0, midiChannel, frame);
}

void RigChannel::Control(int controller, int value, int frame) {
    port.DispatchControlChange(controller, value, midiChannel, frame);
}

void RigChannel::Bend(int value, int frame) {
    port.DispatchPitchbend(value, midiChannel, frame);
}

Recording RigChannel::Render(size_t frames, unsigned block, size_t diskAsleepFrames) {
    if (block == 0) block = device.MaxSamplesPerCycle();
    Recording recording;
    size_t nextDiskPass = diskAsleepFrames;
    std::unique_lock<std::mutex> diskAsleep;
    // With the lock held, the disk thread cannot serve the orders of the first cycles.
    if (diskAsleepFrames > 0 && channel.GetEngine()) diskAsleep = engine().HoldDiskThread();
    for (size_t done = 0; done < frames;) {
        // The last cycle may be shorter: 600 frames in blocks of 256 run as 256, 256 and 88.
        const auto count = static_cast<unsigned>(std::min<size_t>(block, frames - done));
        device.Render(count);
        Append(recording.left, device.Samples(0));
        Append(recording.right, device.Samples(1));
        done += count;

        // Without a delay the first pass follows the first cycle, and the next ones come at least
        // 256 frames apart: with blocks of 64, after 64, 320 and 576 frames. The last cycle also
        // gets one, even if the delay is longer than the recording.
        if (channel.GetEngine() && (done >= nextDiskPass || done == frames)) {
            // The disk thread has to be let go before the engine waits for it. It then stays free
            // for the rest of the call.
            if (diskAsleep) diskAsleep.unlock();
            engine().CatchUpWithDisk();
            nextDiskPass = done + kFramesBetweenDiskPasses;
        }
    }
    return recording;
}

bool RigChannel::RenderUntilSilent(size_t maxFrames) {
    // Voices are counted after whole fragments, so the last one may run past `maxFrames`.
    for (size_t done = 0; done < maxFrames; done += device.MaxSamplesPerCycle()) {
        Render();
        if (engine().VoiceCount() == 0) return true;
    }
    return false;
}

}  // namespace Varnox::test
