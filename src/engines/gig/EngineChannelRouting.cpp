// Where a channel's audio goes: its two outputs and its FX sends.

#include <algorithm>

#include "FxSend.h"
#include "SamplerChannel.h"
#include "common/global_private.h"
#include "drivers/audio/AudioOutputDevice.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"

namespace Varnox::gig {
namespace {

[[noreturn]] void ThrowInvalidEngineChannel(unsigned engineChannel) {
    throw AudioOutputException("Invalid engine audio channel " + ToString(engineChannel));
}

}  // namespace

// The count is fixed, whatever the device offers, and bounds the `engineChannel` that the setter
// and the getter below accept.
unsigned EngineChannel::Channels() const {
    return kSides;
}

// Every check comes before the assignment, so a call that throws leaves the old routing in place.
// Both sides may go to the same device channel.
void EngineChannel::SetOutputChannel(unsigned engineChannel, unsigned deviceChannel) {
    const AudioOutputDevice* device = GetAudioOutputDevice();
    if (!device) throw AudioOutputException("No audio output device connected yet.");
    if (!device->Channel(deviceChannel)) {
        throw AudioOutputException("Invalid audio output device channel " +
                                   ToString(deviceChannel));
    }
    if (engineChannel >= kSides) ThrowInvalidEngineChannel(engineChannel);

    (engineChannel == kLeft ? output_left : output_right) = static_cast<int>(deviceChannel);
    StatusChanged(true);
}

int EngineChannel::OutputChannel(unsigned engineChannel) const {
    if (engineChannel >= kSides) ThrowInvalidEngineChannel(engineChannel);
    return engineChannel == kLeft ? output_left : output_right;
}

/// The voices of a channel with sends cannot mix straight into the device, where the sends would
/// pick up the other channels too.
void EngineChannel::ChooseRenderBuffers(const AudioOutputDevice& device) {
    // `BeginChannels` asks this anew in each cycle, and `RenderCycle` calls `RouteAudio` on the
    // same condition. The two must agree, or voices would fill buffers that are not passed on.
    const bool direct = fx_sends.empty();
    render_left = direct ? device.Channel(output_left) : fx_buffers[kLeft].get();
    render_right = direct ? device.Channel(output_right) : fx_buffers[kRight].get();
}

// Sized for the longest cycle of the device, so that a shorter one fits too.
EngineChannel::FxBuffers EngineChannel::MakeFxBuffers(const AudioOutputDevice& device) {
    return {std::make_unique<AudioChannel>(kLeft, device.MaxSamplesPerCycle()),
            std::make_unique<AudioChannel>(kRight, device.MaxSamplesPerCycle())};
}

// The channel owns the send; the returned pointer is good until `RemoveFxSend` destroys it.
FxSend* EngineChannel::AddFxSend(std::uint8_t controller, String name) {
    auto send = std::make_unique<FxSend>(this, controller, std::move(name));
    FxSend* const added = send.get();
    {
        // The render cycle reads `fx_sends` and `fx_buffers`, so both change only under the pause.
        // The announcement waits until it is over.
        const Engine::Pause pause(engine);
        const AudioOutputDevice* device = GetAudioOutputDevice();
        // Only the first send makes the buffers; later ones share them.
        if (fx_sends.empty() && device) fx_buffers = MakeFxBuffers(*device);
        fx_sends.push_back(std::move(send));
    }
    AnnounceFxSendCount();
    return added;
}

void EngineChannel::RemoveFxSend(FxSend* send) {
    {
        const Engine::Pause pause(engine);
        // A pointer that is not in the list removes nothing, but the count is still announced.
        std::erase_if(fx_sends, [send](const auto& owned) { return owned.get() == send; });
        if (fx_sends.empty()) fx_buffers = {};
    }
    AnnounceFxSendCount();
}

void EngineChannel::AnnounceFxSendCount() {
    if (const SamplerChannel* owner = GetSamplerChannel()) {
        fireFxSendCountChanged(owner->Index(), static_cast<int>(fx_sends.size()));
    }
}

// Null past the end. Removing a send moves the later ones down: without send 0, the former send 1
// answers to index 0.
FxSend* EngineChannel::GetFxSend(unsigned index) const {
    return index < fx_sends.size() ? fx_sends[index].get() : nullptr;
}

unsigned EngineChannel::GetFxSendCount() const {
    return static_cast<unsigned>(fx_sends.size());
}

}  // namespace Varnox::gig
