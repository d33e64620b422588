/*
 * Supplies the defaults an effect inherits: an initialization that accepts any device, and channel
 * lookups that answer null instead of reading past the lists.
 */
#include "effects/Effect.h"

#include "drivers/AudioChannel.h"

namespace Varnox {

Effect::Effect() = default;
Effect::~Effect() = default;

void Effect::InitEffect(AudioOutputDevice*) {}

AudioChannel* Effect::InputChannel(unsigned index) const {
    return index < InputChannelCount() ? vInputChannels[index].get() : nullptr;
}

AudioChannel* Effect::OutputChannel(unsigned index) const {
    return index < OutputChannelCount() ? vOutputChannels[index].get() : nullptr;
}

}  // namespace Varnox
