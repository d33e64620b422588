// The way from the private buffers of a channel with FX sends to the device.

#include "FxSend.h"
#include "common/Console.h"
#include "drivers/AudioChannel.h"
#include "drivers/audio/AudioOutputDevice.h"
#include "effects/EffectChain.h"
#include "engines/gig/Engine.h"
#include "engines/gig/EngineChannel.h"

namespace Varnox::gig {
namespace {

constexpr const char* kInvalidSend = "Engine::RouteAudio() Error: invalid FX send";
constexpr const char* kSideNames[] = {"L", "R"};

Effect* DestinationEffect(AudioOutputDevice& device, FxSend& send, int side) {
    const int chainIndex = send.DestinationMasterEffectChain();
    const int effectIndex = send.DestinationMasterEffect();
    EffectChain* chain = device.MasterEffectChain(chainIndex);
    if (!chain) {
        Print("%s (%s) destination effect chain %d\n", kInvalidSend, kSideNames[side], chainIndex);
        return nullptr;
    }
    Effect* effect = chain->GetEffect(effectIndex);
    if (!effect) {
        Print("%s (%s) destination effect %d of effect chain %d\n", kInvalidSend, kSideNames[side],
              effectIndex, chainIndex);
    }
    return effect;
}

/// Null, with the reason printed, when the send names something that the device does not have.
AudioChannel* Destination(AudioOutputDevice& device, FxSend& send, int side) {
    const int index = send.DestinationChannel(side);
    AudioChannel* destination = nullptr;
    if (index >= 0 && send.DestinationMasterEffectChain() >= 0) {
        Effect* effect = DestinationEffect(device, send, side);
        if (!effect) return nullptr;
        destination = effect->InputChannel(index);
    } else if (index >= 0) {
        destination = device.Channel(index);
    }
    if (!destination) {
        Print("%s (%s) destination channel (%d->%d)\n", kInvalidSend, kSideNames[side], side,
              index);
    }
    return destination;
}

}  // namespace

void Engine::RouteAudio(EngineChannel& channel, unsigned samples) {
    channel.render_left->MixTo(audio_device->Channel(channel.output_left), samples);
    channel.render_right->MixTo(audio_device->Channel(channel.output_right), samples);
    MixFxSends(channel, samples);
    for (const auto& buffer : channel.fx_buffers) buffer->Clear(samples);
}

/// Gives up at the first broken destination, which would otherwise print a line for each side.
void Engine::MixFxSends(EngineChannel& channel, unsigned samples) {
    for (const auto& send : channel.fx_sends) {
        for (const int side : {EngineChannel::kLeft, EngineChannel::kRight}) {
            AudioChannel* destination = Destination(*audio_device, *send, side);
            if (!destination) return;
            channel.fx_buffers[side]->MixTo(destination, samples, send->Level());
        }
    }
}

}  // namespace Varnox::gig
