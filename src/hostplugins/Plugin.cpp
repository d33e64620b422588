/*
 * Ties a plugin instance to a sampler that all counted instances in the process share. PreInit
 * takes a share in the global state, Init then creates the instance's audio and MIDI devices, and
 * AddChannel connects sampler channels to them. An instance knows its channels only by their audio
 * device, so teardown removes the channels first, then the devices, and gives up the share last.
 */
#include "hostplugins/Plugin.h"

#include <mutex>

#include "ControlLock.h"
#include "Sampler.h"
#include "common/Immortal.h"
#include "common/global_private.h"
#include "drivers/audio/AudioOutputDevicePlugin.h"
#include "drivers/midi/MidiInputDevicePlugin.h"
#include "hostplugins/PluginGlobal.h"
#include "network/Solo.h"

namespace Varnox {
namespace {

/// Guards `Plugin::global` and its count; taken before the control lock. A counted instance reads
/// the pointer without it, since it cannot change while that instance lives.
std::mutex& GlobalMutex() {
    static Immortal<std::mutex> mutex;
    return *mutex;
}

}  // namespace

PluginGlobal* Plugin::global = nullptr;

Plugin::Plugin(bool preInit) {
    if (preInit) PreInit();
}

Plugin::~Plugin() {
    if (!pre_init_done) return;
    // Needs the shared sampler, so it runs while this instance still counts. Its control lock is
    // released again before the global mutex is taken, which keeps the lock order.
    ReleaseDevices();

    const std::lock_guard guard(GlobalMutex());
    // The last instance leaves the pointer null, so a later PreInit builds a new global state.
    if (--global->instance_count == 0) delete std::exchange(global, nullptr);
}

void Plugin::PreInit() {
    if (pre_init_done) return;
    const std::lock_guard guard(GlobalMutex());
    if (!global) global = new PluginGlobal;
    ++global->instance_count;
    pre_init_done = true;
}

void Plugin::Init(int sampleRate, int fragmentSize, int channels) {
    std::map<String, String> parameters{{"SAMPLERATE", ToString(sampleRate)},
                                        {"FRAGMENTSIZE", ToString(fragmentSize)}};
    if (channels > 0) parameters["CHANNELS"] = ToString(channels);

    Sampler& sampler = *global->sampler;
    AudioOutputDevice* audio = sampler.CreateAudioOutputDevice(PluginDriver::Name(), parameters);
    Adopt(&Devices::audio_device, &dynamic_cast<AudioOutputDevicePlugin&>(*audio));
    MidiInputDevice* midi = sampler.CreateMidiInputDevice(PluginDriver::Name(), {});
    Adopt(&Devices::midi_device, &dynamic_cast<MidiInputDevicePlugin&>(*midi));
}

// The callback is set before the pointer is published, so a published device can already clear its
// slot. `slot` selects the member to change, and the other device's pointer is copied unchanged.
template <class Device>
void Plugin::Adopt(Device* Devices::*slot, Device* device) {
    const auto publish = [this, slot](Device* value) {
        devices.Update([=](Devices& copy) { copy.*slot = value; });
    };
    device->SetOwner([publish] { publish(nullptr); });
    publish(device);
}

void Plugin::InitState() {
    AddChannel(midi_chan_t{0});
}

SamplerChannel* Plugin::AddChannel(midi_chan_t midiChannel) {
    SamplerChannel* channel = global->sampler->AddSamplerChannel();
    // Comes before JoinSolo, which is handed the dereferenced engine channel.
    channel->SetEngineType("gig");
    channel->SetAudioOutputDevice(OwnDevices().audio_device);
    channel->SetMidiInputDevice(OwnDevices().midi_device);
    channel->SetMidiInputChannel(midiChannel);
    JoinSolo(*global->sampler, *channel->GetEngineChannel());
    return channel;
}

std::vector<SamplerChannel*> Plugin::OwnChannels() const {
    std::vector<SamplerChannel*> own;
    const AudioOutputDevice* device = OwnDevices().audio_device;
    // Without this check, a null device would match channels that have no audio output and claim
    // them as this instance's own.
    if (!device) return own;
    for (const auto& [index, channel] : global->sampler->GetSamplerChannels())
        if (channel->GetAudioOutputDevice() == device) own.push_back(channel);
    return own;
}

void Plugin::RemoveChannels() {
    // Walks a separate list, so removals cannot disturb an iteration over the sampler's own map.
    for (SamplerChannel* channel : OwnChannels()) global->sampler->RemoveSamplerChannel(channel);
}

void Plugin::DestroyDevices() {
    const auto [audio, midi] = OwnDevices();
    if (audio) global->sampler->DestroyAudioOutputDevice(audio);
    if (midi) global->sampler->DestroyMidiInputDevice(midi);
}

void Plugin::ReleaseDevices() {
    const ControlLock lock;
    try {
        RemoveChannels();
        DestroyDevices();
    } catch (const std::exception&) {
        // A channel that plays elsewhere still listens to the MIDI device. What is left stays with
        // the sampler, and must not call back into an instance that is gone.
        const auto [audio, midi] = OwnDevices();
        if (audio) audio->SetOwner(nullptr);
        if (midi) midi->SetOwner(nullptr);
    }
}

}  // namespace Varnox
