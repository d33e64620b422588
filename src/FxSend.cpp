/*
 * Routes the outputs of an engine channel to device channels or to a master effect, and keeps the
 * send's level and controller. Construction picks an id for the send, then fits the routing to the
 * outputs the channel has at that time. Setters that can refuse a value check it before they store
 * anything.
 */
#include "FxSend.h"

#include <map>
#include <utility>

#include "common/Exception.h"
#include "common/Ids.h"
#include "common/global_private.h"
#include "common/midi.h"
#include "drivers/audio/AudioOutputDevice.h"
#include "effects/EffectChain.h"
#include "engines/EngineChannel.h"

namespace Varnox {
namespace {

bool IsIndexBelow(int index, size_t count) {
    return index >= 0 && static_cast<size_t>(index) < count;
}

// Collects the ids in use as the keys of a map, the form NextId() is given. The send being built
// must not be in the channel's list yet, or its id would be read before it is set.
unsigned NextSendId(const EngineChannel& channel) {
    std::map<unsigned, const FxSend*> sends;
    for (unsigned i = 0; i < channel.GetFxSendCount(); ++i) {
        const FxSend* send = channel.GetFxSend(i);
        sends[send->Id()] = send;
    }
    const auto id = NextId(sends);
    if (!id) throw Exception("Internal error: could not find unoccupied FxSend ID.");
    return *id;
}

}  // namespace

FxSend::FxSend(EngineChannel* engineChannel, uint8_t midiController, String name)
    : engineChannel(engineChannel), id(NextSendId(*engineChannel)), name(std::move(name)) {
    // A controller above 127 throws here, and no send comes into being.
    SetMidiController(midiController);
    UpdateChannels();
}

void FxSend::SetName(String newName) {
    name = std::move(newName);
}

uint8_t FxSend::CheckedController(unsigned controller) {
    if (controller > kMaxMidiValue) {
        throw Exception("Invalid MIDI controller " + ToString(controller));
    }
    return static_cast<uint8_t>(controller);
}

void FxSend::SetMidiController(uint8_t controller) {
    midiController = CheckedController(controller);
}

void FxSend::SetLevel(float newLevel) {
    // Exchange() gives back the former level, so setting the same level again raises no flag. The
    // MIDI overload raises it at each call.
    if (level.Exchange(newLevel) != newLevel) infoChanged = true;
}

void FxSend::SetLevel(uint8_t midiValue) {
    // The mask keeps seven bits: 64 gives 64/127, about 0.504, and 200 counts as 72.
    level = static_cast<float>(midiValue & kMaxMidiValue) * (1.0f / kMaxMidiValue);
    infoChanged = true;
}

int FxSend::DestinationChannel(int sourceChannel) const {
    if (!IsIndexBelow(sourceChannel, routing.size())) return -1;
    return routing[sourceChannel];
}

void FxSend::SetDestinationChannel(int sourceChannel, int deviceChannel) {
    if (!IsIndexBelow(sourceChannel, routing.size())) {
        throw Exception("Cannot alter FxSend routing, source channel out of bounds");
    }
    const AudioOutputDevice* device = engineChannel->GetAudioOutputDevice();
    if (device && !IsIndexBelow(deviceChannel, device->ChannelCount())) {
        throw Exception("Cannot alter FxSend routing, destination channel out of bounds");
    }
    // Without a device, the engine channel's own number of outputs is the limit.
    if (!device && !IsIndexBelow(deviceChannel, engineChannel->Channels())) {
        throw Exception(
            "there is no audio device yet, so you cannot set a FxSend destination channel higher "
            "than the engine channel's amount of channels");
    }
    routing[sourceChannel] = deviceChannel;
}

void FxSend::UpdateChannels() {
    const auto outputs = static_cast<int>(engineChannel->Channels());
    const AudioOutputDevice* device = engineChannel->GetAudioOutputDevice();
    // Two outputs on a device of eight channels default to channels 6 and 7. Without a device,
    // output i defaults to channel i.
    const int firstDefault = device ? static_cast<int>(device->ChannelCount()) - outputs : 0;

    std::vector<Relaxed<int>> refitted(outputs);
    for (int i = 0; i < outputs; ++i) {
        // An output that has a route keeps it. Growing from two outputs to four leaves the first
        // two alone and gives the others firstDefault + 2 and firstDefault + 3.
        // DestinationChannel() still reads the old routing here, hence the swap only after the
        // loop.
        refitted[i] = IsIndexBelow(i, routing.size()) ? DestinationChannel(i) : firstDefault + i;
    }
    routing.swap(refitted);
}

void FxSend::SetDestinationMasterEffect(int chain, int effect) {
    const AudioOutputDevice* device = engineChannel->GetAudioOutputDevice();
    if (!device || !IsIndexBelow(chain, device->MasterEffectChainCount())) {
        throw Exception("Could not assign FX Send to master effect chain " + ToString(chain) +
                        ": effect chain doesn't exist.");
    }
    // The chain index has to pass first, because the effect is looked up through the chain.
    if (!device->MasterEffectChain(chain)->GetEffect(effect)) {
        throw Exception("Could not assign FX Send to master effect " + ToString(effect) +
                        " of effect chain " + ToString(chain) + ": effect doesn't exist.");
    }
    masterEffect = effect;
    masterEffectChain = chain;
}

}  // namespace Varnox
