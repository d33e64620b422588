/*
 * Adapts the common plug-in core to an Audio Unit host. Initialize does the slow work under the
 * control lock: it counts the instance and builds its devices and channel. Render and
 * HandleMidiEvent then reach the devices through guards without taking that lock, and both report
 * success even when their device is gone.
 */
#include "hostplugins/au/PluginAU.h"

#include <algorithm>
#include <iterator>

#include "ControlLock.h"
#include "drivers/audio/AudioOutputDevicePlugin.h"
#include "drivers/midi/MidiInputDevicePlugin.h"

namespace {

constexpr OSStatus kVersion = 26;
constexpr int kOutputChannels = 2;

constexpr AudioUnitClassInfo kIdentity{.type = {'a', 'u', 'm', 'u'},
                                       .subtype = {'V', 'x', 'S', 'm'},
                                       .manufacturer = {'V', 'r', 'n', 'x'},
                                       .version = kVersion,
                                       .presetName = "Varnox"};

}  // namespace

extern "C" OSStatus PluginAUEntry(ComponentParameters* parameters, void* storage) {
    return ComponentEntryPoint<PluginAU>::Dispatch(parameters, static_cast<PluginAU*>(storage));
}

PluginAU::PluginAU()
    : MusicDeviceBase(kIdentity, /*inputs=*/0, /*outputs=*/1, /*groups=*/0, /*parts=*/0),
      Plugin(/*preInit=*/false) {}

OSStatus PluginAU::Version() {
    return kVersion;
}

OSStatus PluginAU::Initialize() {
    MusicDeviceBase::Initialize();
    // Must come before the lock is taken: the first instance starts threads that take the same
    // lock, and waits for the server to be ready.
    PreInit();

    const Varnox::ControlLock lock;
    // A host may initialize a unit again. The old channels have to go first, because
    // DestroyDevices throws while one still uses a device.
    RemoveChannels();
    DestroyDevices();
    Init(static_cast<int>(GetOutput(0)->GetStreamFormat().mSampleRate),
         static_cast<int>(GetMaxFramesPerSlice()), kOutputChannels);
    InitState();
    return noErr;
}

OSStatus PluginAU::Render(uint32_t&, const AudioTimeStamp&, uint32_t frames) {
    const AudioBufferList& list = GetOutput(0)->GetBufferList();
    // Has to live until the function returns, since it is what keeps the device alive during
    // rendering.
    const DevicesInUse inUse = UseDevicesToRender();
    Varnox::AudioOutputDevicePlugin* device = inUse->audio_device;

    for (uint32_t i = 0; i < list.mNumberBuffers; ++i) {
        auto* samples = static_cast<float*>(list.mBuffers[i].mData);
        if (device) {
            // The device renders straight into the host's memory, so each buffer must be set
            // before the Render call below.
            device->Channel(i)->SetBuffer(samples);
        } else {
            std::fill_n(samples, frames, 0.0f);
        }
    }
    if (device) device->Render(frames);
    return noErr;
}

OSStatus PluginAU::HandleMidiEvent(uint8_t status, uint8_t channel, uint8_t data1, uint8_t data2,
                                   uint32_t startFrame) {
    if (!IsInitialized()) return kAudioUnitErr_Uninitialized;
    const DevicesInUse inUse = UseDevicesForMidi();
    if (!inUse->midi_device) return noErr;

    // The host passes the two halves of the status byte separately: status 0x90 and channel 2 give
    // 0x92.
    const uint8_t message[] = {static_cast<uint8_t>(status | channel), data1, data2};
    if (!Varnox::StartsWithWholeMessage(message, std::size(message))) return noErr;

    Varnox::MidiInputPort& port = *inUse->midi_device->Port();
    const auto frame = static_cast<int32_t>(startFrame);
    if (status == Varnox::kControlChange) {
        // Not through the port's decoder, which would take controllers 0 and 32 as a bank select.
        port.DispatchControlChange(data1, data2, channel, frame);
    } else {
        port.DispatchRaw(message, frame);
    }
    return noErr;
}
