/*
 * Keeps the mute states of the engine channels in step with their solo flags. SetSolo and JoinSolo
 * ask HasSoloChannel what the others are doing, then go through the two helpers that change a
 * single channel.
 */
#include "network/Solo.h"

#include "Sampler.h"

namespace Varnox {

namespace {

template <class Visit>
void ForEachEngineChannel(const Sampler& sampler, Visit visit) {
    for (const auto& [index, channel] : sampler.GetSamplerChannels()) {
        if (EngineChannel* engineChannel = channel->GetEngineChannel()) visit(*engineChannel);
    }
}

}  // namespace

bool HasSoloChannel(const Sampler& sampler) {
    bool found = false;
    ForEachEngineChannel(sampler, [&](EngineChannel& channel) { found |= channel.GetSolo(); });
    return found;
}

void MuteBySolo(EngineChannel& channel) {
    if (!channel.GetSolo() && channel.GetMute() == EngineChannel::kNotMuted) {
        channel.SetMute(EngineChannel::kMutedBySolo);
    }
}

void MuteNonSoloChannels(const Sampler& sampler) {
    ForEachEngineChannel(sampler, MuteBySolo);
}

void UnmuteFromSolo(EngineChannel& channel) {
    if (channel.GetMute() == EngineChannel::kMutedBySolo) channel.SetMute(EngineChannel::kNotMuted);
}

void UnmuteChannels(const Sampler& sampler) {
    ForEachEngineChannel(sampler, UnmuteFromSolo);
}

void SetSolo(const Sampler& sampler, EngineChannel& channel, bool solo) {
    if (channel.GetSolo() == solo) return;
    // Read before the flag changes: afterwards the channel would count itself, and the first solo
    // would mute nobody.
    const bool anySoloBefore = HasSoloChannel(sampler);
    channel.SetSolo(solo);
    if (solo) {
        UnmuteFromSolo(channel);
        if (!anySoloBefore) MuteNonSoloChannels(sampler);
    } else if (HasSoloChannel(sampler)) {
        // With A and B solo, switching B off mutes B, since A still is solo. Switching A off then
        // releases both.
        MuteBySolo(channel);
    } else {
        UnmuteChannels(sampler);
    }
}

void JoinSolo(const Sampler& sampler, EngineChannel& channel) {
    if (HasSoloChannel(sampler)) MuteBySolo(channel);
}

}  // namespace Varnox
