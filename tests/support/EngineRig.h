#pragma once

#include <deque>
#include <string>
#include <vector>

#include "Sampler.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"
#include "support/FakeAudioDevice.h"
#include "support/FakeMidiDevice.h"
#include "support/GigBuilder.h"
#include "support/TempDirectory.h"

namespace Varnox::test {

struct DeviceSettings {
    unsigned fragment = 256;  ///< The frames of a cycle.
    unsigned rate = 44100;
    unsigned outputs = 2;
};

struct Recording {
    std::vector<float> left;   ///< Output 0.
    std::vector<float> right;  ///< Output 1.
};

/// The disk thread's idle sleep of 30 ms and one pass, in frames of the default rate: more than a
/// new stream waits for it, since the order wakes it.
inline constexpr size_t kDiskAsleepFrames = 44'100 * 40 / 1000;

/// A real sampler with the gig engine, the fake drivers, one MIDI port and a directory for files.
/// A process has one at a time. It takes no control lock.
class RigSampler {
public:
    RigSampler();
    /// Puts the process-wide limits and the master volume back as it found them.
    ~RigSampler();

    FakeAudioDevice& AddDevice(const DeviceSettings& settings = {});
    /// Writes a file of a new name and returns its path.
    std::string Write(const GigBuilder& gig);

private:
    const int maxVoices;
    const int maxStreams;
    const double masterVolume;
    FakeAudioDriver audioDriver;
    FakeMidiDriver midiDriver;
    int files = 0;

public:
    TempDirectory directory;
    Sampler sampler;
    FakeMidiDevice& midi;
};

/// A sampler channel with the gig engine, on the MIDI channel of its own index (modulo 16).
class RigChannel {
public:
    RigChannel(RigSampler& owner, FakeAudioDevice& device);

    // These load on the calling thread; the next cycle plays the instrument.

    void Load(const std::string& path, unsigned index = 0);
    void Load(const GigBuilder& gig) { Load(owner.Write(gig)); }
    /// An instrument that plays `wave` on every key, with unity note 60.
    void Load(const Wave& wave, CellEdit edit = {});

    // Through the port, for that frame of the next cycle.

    void NoteOn(int key, int velocity = 127, int frame = 0);
    void NoteOff(int key, int frame = 0);
    void Control(int controller, int value, int frame = 0);
    void Bend(int value, int frame = 0);

    /// Runs the device for `frames`, in cycles of `block` frames (0 for the device's fragment), and
    /// lets the disk keep up, though only after `diskAsleepFrames`: until then the disk thread is
    /// held off, as if it slept through the orders. A benchmark calls `device.Render()` and
    /// `CatchUpWithDisk()` instead.
    Recording Render(size_t frames, unsigned block = 0, size_t diskAsleepFrames = 0);
    /// One whole fragment.
    Recording Render() { return Render(device.MaxSamplesPerCycle()); }
    /// Renders until the engine has no voice left. False if some still sound after `maxFrames`.
    [[nodiscard]] bool RenderUntilSilent(size_t maxFrames = 1 << 20);

    /// The channel's, as of the last cycle.
    int Voices() const { return static_cast<int>(channel.GetVoiceCount()); }
    gig::Engine& engine() const { return static_cast<gig::Engine&>(*channel.GetEngine()); }

    RigSampler& owner;
    FakeAudioDevice& device;  ///< The one it was made with.
    SamplerChannel& samplerChannel;
    gig::EngineChannel& channel;

private:
    MidiInputPort& port;
    const unsigned midiChannel;
};

/// The sampler with its first device and channel:
///
///     EngineRig rig({.fragment = 64});
///     rig.Load({.signal = Constant(16384), .loop = {0, 1000}});
///     rig.NoteOn(60);
///     const Recording out = rig.Render(4410);
class EngineRig : public RigSampler, public RigChannel {
public:
    explicit EngineRig(const DeviceSettings& settings = {})
        : RigChannel(*this, AddDevice(settings)) {}

    /// On the first device, and so in the same engine. Connecting it silences that engine.
    RigChannel& AddChannel() { return AddChannel(device); }
    /// `rig.AddChannel(rig.AddDevice())` gives a second engine.
    RigChannel& AddChannel(FakeAudioDevice& on) { return others.emplace_back(*this, on); }

private:
    std::deque<RigChannel> others;
};

}  // namespace Varnox::test
